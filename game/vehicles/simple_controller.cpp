/*
 * Hands the scene's first car to the registry and to the first driving camera, then starts it;
 * both lookups come first, so a scene lacking either is left unchanged.
 */
#include "game/vehicles/simple_controller.h"

#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_small_parts.h"

namespace game {

void SimpleController::StartStep() {
  Tyx_CarControllerV3* car = engine::FindFirst<Tyx_CarControllerV3>();
  Tyx_Camera* rig = engine::FindFirst<Tyx_Camera>();
  if (car == nullptr || rig == nullptr) {
    DisableForMissingReference(*this, "SimpleController", car == nullptr ? "car in the scene" : "driving camera in the scene");
    return;
  }
  Tyx_SceneManager::Instance()->RegisterPlayer(car);
  rig->playerCar = car;
  if (Tyx_CameraConfig* config = car->GetComponent<Tyx_CameraConfig>()) config->SetCameraSettings();
  // Set after registration, so the car ends up controllable whatever RegisterPlayer left here.
  car->canControl = true;
  car->StartEngine();
}

}  // namespace game
