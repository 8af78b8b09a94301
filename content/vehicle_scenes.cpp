/*
 * Puts the vehicle layer's objects into a scene. The registry is built directly, while the camera
 * rig and touch canvas are instantiated from templates, so AddVehicleTemplates has to have
 * registered those first.
 */
#include "content/vehicle_scenes.h"

#include "content/vehicle_templates.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_scene_manager.h"

namespace content {

engine::GameObject* AddVehicleSceneManager() {
  engine::GameObject* object = engine::GameObject::Create(game::Tyx_SceneManager::kObjectName);
  auto* manager = object->AddComponent<game::Tyx_SceneManager>();
  manager->registerFirstVehicleAsPlayer = false;
  manager->disableUIWhenNoPlayerVehicle = false;
  return object;
}

// Returns null when the template yields no object, so a caller has to check before using the
// camera.
game::Tyx_Camera* AddDrivingCamera() {
  engine::GameObject* rig = engine::Instantiate(engine::Templates::Get(kDrivingCameraTemplate));
  if (rig == nullptr) return nullptr;
  rig->SetName(kDrivingCameraTemplate);
  rig->SetActive(true);
  return rig->GetComponent<game::Tyx_Camera>();
}

engine::GameObject* AddDrivingCanvas() {
  engine::GameObject* canvas = engine::Instantiate(engine::Templates::Get(kDrivingCanvasTemplate));
  if (canvas == nullptr) return nullptr;
  // The instance takes the template's own name, so a lookup by that constant finds it.
  canvas->SetName(kDrivingCanvasTemplate);
  canvas->SetActive(true);
  return canvas;
}

}  // namespace content
