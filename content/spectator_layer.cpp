// The spectator objects of a city level: the spectator camera's component on the level's
// "GhostCamera" object and its overlay "GhostLayer" on the screen HUD, right after the
// on-foot layer. The overlay is a clear full-screen drag area that orbits the camera, with
// the "Previous" and "Next" buttons over it.

#include <string>

#include "content/match_scenes.h"
#include "content/ui_parts.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/hud/ghost_camera.h"
#include "game/hud/hud_calls.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_ui_manager.h"

namespace content {

namespace {

using engine::GameObject;
namespace ui = engine::ui;

template <class T>
T* RootComponent() {
  for (GameObject* root : engine::SceneManager::CreationScene().roots()) {
    if (T* found = root->GetComponent<T>()) return found;
  }
  return nullptr;
}

game::GhostCamera* AddGhostCamera(GameObject& object) {
  auto* camera = object.AddComponent<game::GhostCamera>();
  camera->targetDistance = 4.0f;
  camera->targetHeight = 2.0f;
  camera->rotationSpeed = 3.0f;
  camera->heightSpeed = 2.0f;
  camera->orbitSpeed = 5.0f;
  return camera;
}

void AddGhostLayer(game::kz_UIManager& manager, game::GhostCamera& camera) {
  GameObject& hud = manager.gameObject();
  GameObject* layerObject = Child("GhostLayer", &hud);
  Stretch(*layerObject);
  if (engine::Transform* onFoot = hud.transform().Find("FPSCanvas")) {
    layerObject->transform().SetSiblingIndex(onFoot->GetSiblingIndex() + 1);
  }
  auto* layer = layerObject->AddComponent<game::GhostLayer>();
  layer->Camera = &camera;

  GameObject* drag = Child("DragArea", layerObject);
  Stretch(*drag);
  drag->AddComponent<ui::Image>()->SetColor({1.0f, 1.0f, 1.0f, 0.0f});
  // Pointer data is no argument a binding can carry, so the drag goes through code.
  drag->AddComponent<ui::EventTrigger>()->Add(
      ui::EventTriggerType::Drag, [target = engine::Ref<game::GhostCamera>(&camera)](ui::PointerEventData* data) {
        if (game::GhostCamera* c = target.get()) c->OnDrag(data);
      });

  Button("Previous", layerObject, {0.0f, 0.5f}, {40.0f, 0.0f}, "<")
      ->onClick.AddPersistentListener(*layer, game::hud_calls::kPrevPlayer);
  Button("Next", layerObject, {1.0f, 0.5f}, {-40.0f, 0.0f}, ">")
      ->onClick.AddPersistentListener(*layer, game::hud_calls::kNextPlayer);

  manager.GhostLayer = layer;
  layerObject->SetActive(false);
}

}  // namespace

void AddSpectatorObjects() {
  game::kz_GameController* controller = RootComponent<game::kz_GameController>();
  game::kz_UIManager* manager = RootComponent<game::kz_UIManager>();
  GameObject* ghost = controller != nullptr ? controller->GhostCamera.get() : nullptr;
  if (ghost == nullptr || manager == nullptr) {
    engine::Log::Error("Level: no \"GhostCamera\" object or HUD for the spectator camera");
    return;
  }
  AddGhostLayer(*manager, *AddGhostCamera(*ghost));
}

}  // namespace content
