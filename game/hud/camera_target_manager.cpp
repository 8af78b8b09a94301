/*
 * Shows and hides on-screen markers for world targets through whichever manager was enabled last
 * on the device. The static calls look that manager up, take a marker from the pool, hang it under
 * the manager, set its target and list it; the marker then places itself in its own late step.
 * Hiding works from the same list, so a marker that is not listed is left as it is. With no
 * manager enabled, showing and finding return null and hiding returns false.
 */
#include "game/hud/camera_target_manager.h"

#include <algorithm>

#include "engine/core/device.h"
#include "game/foundation/prefab_pool.h"

namespace game {

namespace {

struct EnabledManager {
  engine::Ref<CameraTargetManager> manager;
};

}  // namespace

CameraTargetManager* CameraTargetManager::Instance() {
  return engine::DeviceLocal<EnabledManager>::Current().manager.get();
}

float CameraTargetManager::CanvasScaleFactor() {
  const CameraTargetManager* manager = Instance();
  if (manager == nullptr || !manager->canvas) return 1.0f;
  return manager->canvas->scaleFactor();
}

void CameraTargetManager::EnableStep() {
  engine::DeviceLocal<EnabledManager>::Current().manager = this;
  canvas = nullptr;
  // Starts at this object and climbs, so the nearest canvas wins; when no ancestor has one, canvas
  // stays null and CanvasScaleFactor gives 1.
  for (engine::Transform* t = &transform(); t != nullptr && !canvas; t = t->parent()) {
    canvas = t->gameObject().GetComponent<engine::ui::Canvas>();
  }
}

void CameraTargetManager::DisableStep() {
  EnabledManager& enabled = engine::DeviceLocal<EnabledManager>::Current();
  // Clears the slot only if it still holds this manager: when B is enabled after A, disabling A
  // leaves B in place.
  if (enabled.manager.get() == this) enabled.manager = nullptr;
}

CameraTargetV2* CameraTargetManager::ShowTarget(engine::Transform& target) {
  CameraTargetManager* manager = Instance();
  if (manager == nullptr) return nullptr;
  engine::GameObject* copy = PrefabPool::Instantiate(manager->targetTemplate);
  if (copy == nullptr) return nullptr;
  CameraTargetV2* marker = copy->GetComponent<CameraTargetV2>();
  if (marker == nullptr) {
    engine::Log::Error("The marker template " + manager->targetTemplate.refName() + " has no CameraTargetV2");
    // The unusable copy is switched off and not listed, so the caller gets null and no stray
    // object stays active.
    copy->SetActive(false);
    return nullptr;
  }
  copy->transform().SetParent(&manager->transform(), false);
  marker->target = &target;
  manager->activeTargets.emplace_back(marker);
  return marker;
}

CameraTargetV2* CameraTargetManager::ShowTarget(engine::Transform& target, const std::string& text,
                                                bool displayDistance, bool localized, engine::Color color,
                                                bool preview, std::shared_ptr<engine::render::Sprite> image,
                                                std::shared_ptr<engine::render::Sprite> arrow, bool alwaysInScreen) {
  (void)displayDistance;
  CameraTargetV2* marker = ShowTarget(target);
  if (marker == nullptr) return nullptr;
  // Needs no null check: a marker came back, so a manager is enabled.
  const CameraTargetManager* manager = Instance();
  marker->SetText(localized ? std::string() : text);
  // Sprites are set on each call, with the defaults as fallback, because a pooled copy can still
  // carry those of its last use.
  marker->SetImage(image ? std::move(image) : manager->defaultTarget);
  marker->SetArrow(arrow ? std::move(arrow) : manager->defaultArrow);
  marker->Color = color;
  marker->alwaysInScreen = alwaysInScreen;
  if (preview) {
    // Starts the preview already at the preview spot, as a negative fade timer skips the flight
    // in; a preview that is running keeps its timers.
    if (!marker->DisplayPreview) {
      marker->DisplayPreview = true;
      marker->previewTimer = CameraTargetV2::PREVIEW_TIME;
      marker->previewFadeTimer = -1.0f;
    }
  } else {
    marker->DisplayPreview = false;
  }
  return marker;
}

CameraTargetV2* CameraTargetManager::ShowTarget(engine::Transform& target, const std::string& text,
                                                bool displayDistance, bool localized, bool preview,
                                                std::shared_ptr<engine::render::Sprite> image,
                                                std::shared_ptr<engine::render::Sprite> arrow, bool alwaysInScreen) {
  const CameraTargetManager* manager = Instance();
  if (manager == nullptr) return nullptr;
  return ShowTarget(target, text, displayDistance, localized, manager->defaultColor, preview, std::move(image),
                    std::move(arrow), alwaysInScreen);
}

bool CameraTargetManager::HideTarget(CameraTargetV2& marker) {
  CameraTargetManager* manager = Instance();
  if (manager == nullptr) return false;
  auto& list = manager->activeTargets;
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.get() == &marker; });
  if (it == list.end()) return false;
  list.erase(it);
  marker.gameObject().SetActive(false);
  return true;
}

bool CameraTargetManager::HideTarget(const engine::Transform& target) {
  CameraTargetV2* marker = FindTarget(target);
  return marker != nullptr && HideTarget(*marker);
}

CameraTargetV2* CameraTargetManager::FindTarget(const engine::Transform& target) {
  const CameraTargetManager* manager = Instance();
  if (manager == nullptr) return nullptr;
  for (const auto& m : manager->activeTargets) {
    // The null test skips entries whose marker is gone; with two markers on one target the one
    // listed first is returned.
    if (m && m->target.get() == &target) return m.get();
  }
  return nullptr;
}

}  // namespace game
