/*
 * Points the level's maps at a shared target and turns team numbers into marker colours, skipping
 * maps that no longer exist.
 */
#include "game/hud/brisk_korvane_minimap_controller.h"

namespace game::Brisk::Korvane {

void MinimapController::ClonedStep(const engine::CloneMap& map) {
  // Entries are rewritten in place, so the list keeps its order and length.
  for (auto& m : maps) m = map.Map(m);
}

void MinimapController::SetMapsTarget(engine::Transform* target) {
  for (const auto& map : maps) {
    if (InteractiveMap* m = map.get()) m->target = target;
  }
}

engine::Color MinimapController::TeamColor(std::uint8_t team) const {
  switch (team) {
    case 1:
      return policeColor;
    case 2:
      return gangColor;
    default:
      return engine::Color::white;
  }
}

}  // namespace game::Brisk::Korvane
