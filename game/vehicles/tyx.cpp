/*
 * Static calls that forward to the scene registry, a given car or the settings instance and keep
 * no state of their own. Spawning is the one with steps: copy, activate, find the controller, set
 * control, register, then set the engine. SetControl and SetEngine ignore a null car, while the
 * registering calls pass the pointer on as it is.
 */
#include "game/vehicles/tyx.h"

#include "engine/core/log.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_scene_manager.h"

namespace game {

Tyx_CarControllerV3* Tyx::SpawnTyx(const engine::TemplateRef& carTemplate, engine::Vector3 position,
                                   engine::Quaternion rotation, bool registerAsPlayerVehicle, bool isControllable,
                                   bool isEngineRunning) {
  engine::GameObject* copy = engine::Instantiate(carTemplate, position, rotation);
  if (copy == nullptr) return nullptr;
  copy->SetActive(true);
  auto* vehicle = copy->GetComponent<Tyx_CarControllerV3>();
  if (vehicle == nullptr) {
    engine::Log::Error("Tyx.SpawnTyx: template '" + carTemplate.refName() + "' has no Tyx_CarControllerV3");
    // The copy is already in the scene by now, so returning null alone would leave an object
    // behind that no caller holds.
    engine::Destroy(copy);
    return nullptr;
  }
  vehicle->SetCanControl(isControllable);
  if (registerAsPlayerVehicle) Tyx_SceneManager::Instance()->RegisterPlayer(vehicle);
  if (isEngineRunning) {
    // The argument asks for an engine that runs at once; SetEngine(true) goes through the delayed
    // start instead.
    vehicle->StartEngine(true);
  } else {
    vehicle->KillEngine();
  }
  return vehicle;
}

void Tyx::RegisterPlayerVehicle(Tyx_CarControllerV3* vehicle) { Tyx_SceneManager::Instance()->RegisterPlayer(vehicle); }

void Tyx::RegisterPlayerVehicle(Tyx_CarControllerV3* vehicle, bool isControllable) {
  Tyx_SceneManager::Instance()->RegisterPlayer(vehicle, isControllable);
}

void Tyx::RegisterPlayerVehicle(Tyx_CarControllerV3* vehicle, bool isControllable, bool engineState) {
  Tyx_SceneManager::Instance()->RegisterPlayer(vehicle, isControllable, engineState);
}

void Tyx::DeRegisterPlayerVehicle() { Tyx_SceneManager::Instance()->DeRegisterPlayer(); }

void Tyx::SetControl(Tyx_CarControllerV3* vehicle, bool isControllable) {
  if (vehicle != nullptr) vehicle->SetCanControl(isControllable);
}

void Tyx::SetEngine(Tyx_CarControllerV3* vehicle, bool engineState) {
  if (vehicle != nullptr) vehicle->SetEngine(engineState);
}

void Tyx::SetMobileController(Tyx_Settings::MobileController mobileController) {
  // Written to the shared settings instance, so the change reaches whatever reads the settings,
  // not one car.
  Tyx_Settings::Instance()->mobileController = mobileController;
}

// The game has no recorder yet, so the registry never holds one and these find nothing to
// start or stop.
void Tyx::StartStopRecord() {}
void Tyx::StartStopReplay() {}
void Tyx::StopRecordReplay() {}

}  // namespace game
