/*
 * Lets the player choose a spawn point by clicking its icon over the level view, then flies the
 * camera there and spawns him. GuiStep draws the icons and finds the click, Select checks that
 * spawning is allowed and hides the icons, and Fly moves the camera over several frames before
 * calling the spawn manager. DrawSpawns is the switch that stops further clicks once a flight has
 * begun.
 */
#include "game/match/kz_spawn_points_selector.h"

#include "engine/core/device.h"
#include "engine/ui/canvas.h"
#include "engine/ui/gui.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_player_list_manager.h"
#include "game/match/kz_spawn_point.h"
#include "game/match/kz_ui_manager.h"
#include "game/match/spawn_manager.h"

namespace game {

namespace {

using engine::ui::GUI;

}  // namespace

void kz_SpawnPointsSelector::ClonedStep(const engine::CloneMap& map) { m_Camera = map.Map(m_Camera); }

void kz_SpawnPointsSelector::CreationStep() {
  if (!m_Camera) m_Camera = GetComponent<engine::render::Camera>();
}

SpawnManager* kz_SpawnPointsSelector::Manager() {
  if (kz_GameController* controller = kz_GameController::Instance(); controller != nullptr && controller->spawnManager) {
    return controller->spawnManager.get();
  }
  return engine::FindFirst<SpawnManager>();
}

engine::Rect kz_SpawnPointsSelector::IconRect(const kz_SpawnPoint& point, bool hovered) const {
  const engine::Vector2 screen = engine::ui::RectTransformUtility::WorldToScreenPoint(m_Camera.get(), point.transform().position());
  const engine::Vector2 gui = engine::ui::GUIUtility::ScreenToGUIPoint(screen);
  const float size = hovered ? IconSize * kHoverScale : IconSize;
  // The icon stands on the point, centred above it: size 32 at (100, 200) covers x 84 to 116 and y
  // 168 to 200.
  return {gui.x - size / 2.0f, gui.y - size, size, size};
}

void kz_SpawnPointsSelector::GuiStep() {
  if (!DrawSpawns || !m_Camera) return;
  SpawnManager* manager = Manager();
  if (manager == nullptr) return;
  const engine::Vector2 pointer = GUI::pointerPosition();
  kz_SpawnPoint* pressed = nullptr;
  for (const auto& point : manager->SpawnPoint) {
    if (!point) continue;
    // Hovering is tested against the normal size, so the enlarged icon does not widen its own hit
    // area.
    const bool hovered = IconRect(*point, false).Contains(pointer);
    const engine::Rect rect = IconRect(*point, hovered);
    GUI::DrawTexture(rect, SpawnPointIcon, hovered ? IconSelectColor : IconColor);
    // Where icons overlap, the last one drawn wins. Select waits until the loop has finished.
    if (hovered && GUI::primaryButtonDown()) pressed = point.get();
  }
  if (pressed != nullptr) Select(*pressed);
}

void kz_SpawnPointsSelector::Select(kz_SpawnPoint& point) {
  SpawnManager* manager = Manager();
  const kz_GameController* controller = kz_GameController::Instance();
  // A spawn in progress or an existing player rejects the click and leaves the icons up.
  if (manager == nullptr || manager->IsSpawning() || (controller != nullptr && controller->m_Player() != nullptr)) return;
  DrawSpawns = false;
  if (kz_UIManager* hud = kz_UIManager::Instance(); hud != nullptr && hud->PlayerList) {
    if (auto* list = hud->PlayerList->GetComponent<kz_PlayerListManager>()) list->SpawnEvent(true);
  }
  StartRoutine(Fly(point.transform().position(), point.transform().rotation()));
}

engine::Routine kz_SpawnPointsSelector::Fly(engine::Vector3 position, engine::Quaternion rotation) {
  engine::Transform& me = transform();
  const engine::Vector3 startPosition = me.position();
  const engine::Quaternion startRotation = me.rotation();
  const engine::Vector3 target = position + engine::Vector3{0.0f, kHeightAbovePoint, 0.0f};
  float d = 0.0f;
  while (d < 1.0f) {
    co_await engine::NextFrame();
    // With a duration of 2 s and frames of 0.02 s, d grows by 0.01 a frame. A duration of zero or
    // less finishes in one step and avoids the division.
    d = TransitionDuration > 0.0f
            ? d + static_cast<float>(engine::Device::Current()->time().dt) / TransitionDuration
            : 1.0f;
    const float eased = TransitionCurve.Evaluate(d);
    me.SetPositionAndRotation(engine::Vector3::Lerp(startPosition, target, engine::Mathf::Clamp01(eased)),
                              engine::Quaternion::Slerp(startRotation, rotation, eased));
  }
  // The curve need not end at exactly 1, so the final pose is set outright.
  me.SetPositionAndRotation(target, rotation);
  // The player gets the point's own position, not the raised camera target.
  if (SpawnManager* manager = Manager()) manager->SpawnPlayer(position, rotation, engine::Vector3{}, nullptr);
  gameObject().SetActive(false);
}

}  // namespace game
