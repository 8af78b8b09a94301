#include "content/vehicle_scenes.h"

#include "engine/core/object.h"
#include "game/vehicles/tyx_scene_manager.h"

namespace content {

engine::GameObject* AddVehicleSceneManager() {
  engine::GameObject* object = engine::GameObject::Create(game::Tyx_SceneManager::kObjectName);
  auto* manager = object->AddComponent<game::Tyx_SceneManager>();
  manager->registerFirstVehicleAsPlayer = false;
  manager->disableUIWhenNoPlayerVehicle = false;
  return object;
}

}  // namespace content
