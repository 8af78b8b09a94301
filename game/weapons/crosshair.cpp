/*
 * Spreads the crosshair's images by one shared distance from the middle and switches them on or
 * off together. The size sets both spread and visibility, and third person keeps the images on at
 * any size.
 */
#include "game/weapons/crosshair.h"

#include "game/players/qek_game_settings.h"

namespace game {

void Crosshair::DisplayCrosshair(float size) {
  const bool hidden = size <= 0.0f && !Qek_GameSettings::Get().isThirdPersonActive;
  const struct {
    engine::ui::Image* image;
    engine::Vector2 at;
  } parts[] = {{crosshairLeft.get(), {size, 0.0f}},
               {crosshairRight.get(), {-size, 0.0f}},
               {crosshairUp.get(), {0.0f, size}},
               {crosshairDown.get(), {0.0f, -size}}};
  for (const auto& part : parts) {
    // An image left unassigned is skipped, so a crosshair with fewer arms still works.
    if (part.image == nullptr) continue;
    part.image->SetEnabled(!hidden);
    // Hidden images keep their last position. A size of 0 in third person puts them at their
    // anchors.
    if (!hidden) engine::ui::RectOf(part.image->gameObject()).SetAnchoredPosition(part.at);
  }
}

void Crosshair::MoveCrosshairTo(engine::Vector3 position) {
  if (engine::ui::RectTransform* root = crosshairMoveRoot.get()) root->SetAnchoredPosition3D(position);
}

void Crosshair::ClonedStep(const engine::CloneMap& map) {
  crosshairRoot = map.Map(crosshairRoot);
  crosshairLeft = map.Map(crosshairLeft);
  crosshairRight = map.Map(crosshairRight);
  crosshairUp = map.Map(crosshairUp);
  crosshairDown = map.Map(crosshairDown);
  crosshairMoveRoot = map.Map(crosshairMoveRoot);
}

}  // namespace game
