/*
 * Keeps track of the scene's cars, the player's car and the driving camera for other code to look
 * up. Spawn and destroy events from cars, AI drivers and cameras feed it while it is enabled.
 * Player cars and AI cars share one list, but only player spawns can change the active player.
 * Each change of player is passed on to the registered camera, so the two stay in step. Its frame
 * step handles the slow-motion key and refreshes the current camera.
 */
#include "game/vehicles/tyx_scene_manager.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/input/input.h"
#include "game/foundation/scene_service.h"
#include "game/vehicles/tyx_ai_car_controller.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

namespace {

// The registry found in the scene or made by Instance(); nothing claims it by itself.
using Service = SceneService<Tyx_SceneManager, ServicePolicy::FoundOnly, FirstInScenes<Tyx_SceneManager>>;

}  // namespace

// Creates the manager when none is found, so callers can use the result without a null check. The
// new one is claimed so that later calls return it instead of making another.
Tyx_SceneManager* Tyx_SceneManager::Instance() {
  if (Tyx_SceneManager* found = Service::Instance()) return found;
  Tyx_SceneManager* made = engine::GameObject::Create(kObjectName)->AddComponent<Tyx_SceneManager>();
  Service::Claim(*made);
  return made;
}

// Looked up on first use and kept, so the per-frame key checks do not repeat the lookup.
Tyx_Settings& Tyx_SceneManager::TyxSettings() {
  if (settings_ == nullptr) settings_ = Tyx_Settings::Instance();
  return *settings_;
}

void Tyx_SceneManager::CreationStep() {
  // The scale found here is what releasing the slow-motion key restores, even if other code has
  // changed the scale since.
  orgTimeScale = static_cast<float>(engine::Device::Current()->time().timeScale);
}

void Tyx_SceneManager::EnableStep() {
  // The callbacks capture this object, so each token must be kept and given back in DisableStep; a
  // callback left behind would outlive the manager.
  spawnedToken_ = Tyx_CarControllerV3::OnTyxPlayerSpawned().Subscribe(
      [this](Tyx_CarControllerV3* vehicle) { VehicleSpawned(vehicle); });
  destroyedToken_ = Tyx_CarControllerV3::OnTyxPlayerDestroyed().Subscribe(
      [this](Tyx_CarControllerV3* vehicle) { VehicleDestroyed(vehicle); });
  cameraToken_ = Tyx_Camera::OnWmoCameraSpawned().Subscribe([this](engine::GameObject* rig) { CameraSpawned(rig); });
  // The waypoint AI driver's car is listed while the driver lives.
  aiSpawnedToken_ = Tyx_AICarController::OnTyxAISpawned().Subscribe(
      [this](Tyx_AICarController* driver) { AISpawned(driver); });
  aiDestroyedToken_ = Tyx_AICarController::OnTyxAIDestroyed().Subscribe([this](Tyx_AICarController* driver) {
    // The list holds cars, not drivers, so the driver's car is what gets removed.
    if (driver != nullptr) VehicleDestroyed(driver->carController.get());
  });
}

void Tyx_SceneManager::AISpawned(Tyx_AICarController* driver) {
  if (driver != nullptr) ListVehicle(driver->carController.get());
}

void Tyx_SceneManager::CameraSpawned(engine::GameObject* rig) {
  if (rig == nullptr) return;
  // The latest camera to spawn replaces the earlier one; an object without the component changes
  // nothing.
  if (Tyx_Camera* camera = rig->GetComponent<Tyx_Camera>()) activePlayerCamera = camera;
}

void Tyx_SceneManager::DisableStep() {
  Tyx_CarControllerV3::OnTyxPlayerSpawned().Unsubscribe(spawnedToken_);
  Tyx_CarControllerV3::OnTyxPlayerDestroyed().Unsubscribe(destroyedToken_);
  // Cleared tokens hold no old subscription when EnableStep fills them again.
  spawnedToken_ = {};
  destroyedToken_ = {};
  Tyx_Camera::OnWmoCameraSpawned().Unsubscribe(cameraToken_);
  cameraToken_ = {};
  Tyx_AICarController::OnTyxAISpawned().Unsubscribe(aiSpawnedToken_);
  Tyx_AICarController::OnTyxAIDestroyed().Unsubscribe(aiDestroyedToken_);
  aiSpawnedToken_ = {};
  aiDestroyedToken_ = {};
}

void Tyx_SceneManager::ListVehicle(Tyx_CarControllerV3* vehicle) {
  if (vehicle == nullptr) return;
  // A car may be announced both as a player's and as an AI driver's, so it is added only if not
  // yet listed.
  const auto listed = std::find_if(allVehicles.begin(), allVehicles.end(),
                                   [vehicle](const engine::Ref<Tyx_CarControllerV3>& car) { return car.get() == vehicle; });
  if (listed == allVehicles.end()) allVehicles.emplace_back(vehicle);
}

void Tyx_SceneManager::VehicleSpawned(Tyx_CarControllerV3* vehicle) {
  if (vehicle == nullptr) return;
  ListVehicle(vehicle);
  // While the flag is set, each player car that spawns becomes the active one, not just the first.
  if (registerFirstVehicleAsPlayer) RegisterPlayer(vehicle);
}

void Tyx_SceneManager::VehicleDestroyed(Tyx_CarControllerV3* vehicle) {
  // Compared by identity: the destroyed car's handle may already read as gone.
  std::erase_if(allVehicles, [vehicle](const engine::Ref<Tyx_CarControllerV3>& car) {
    // Entries whose car is already gone are swept out too, so even a call with null tidies the
    // list.
    return car.get() == vehicle || car.get() == nullptr;
  });
}

void Tyx_SceneManager::RegisterPlayer(Tyx_CarControllerV3* vehicle) {
  activePlayerVehicle = vehicle;
  // A null vehicle clears the player and also takes the camera's target away.
  if (Tyx_Camera* camera = activePlayerCamera.get()) camera->SetTarget(vehicle != nullptr ? &vehicle->gameObject() : nullptr);
}

void Tyx_SceneManager::RegisterPlayer(Tyx_CarControllerV3* vehicle, bool isControllable) {
  // Control is set before the car becomes the active player, so the registration already finds it
  // in the wanted state.
  if (vehicle != nullptr) vehicle->SetCanControl(isControllable);
  RegisterPlayer(vehicle);
}

void Tyx_SceneManager::RegisterPlayer(Tyx_CarControllerV3* vehicle, bool isControllable, bool engineState) {
  RegisterPlayer(vehicle, isControllable);
  if (vehicle != nullptr) vehicle->SetEngine(engineState);
}

void Tyx_SceneManager::DeRegisterPlayer() {
  // Without a live player the camera is left alone. The car itself keeps its control and engine
  // state.
  if (activePlayerVehicle.get() == nullptr) return;
  activePlayerVehicle = {};
  if (Tyx_Camera* camera = activePlayerCamera.get()) camera->RemoveTarget();
}

void Tyx_SceneManager::FrameStep() {
  using engine::input::Input;
  const Tyx_Settings& settings = TyxSettings();
  // The dashboard's display switch and the record and replay keys act on activePlayerCanvas
  // and recorder; with neither set there is nothing to switch, and recordMode stays Neutral.
  engine::Time& time = engine::Device::Current()->time();
  // Acts only on the press and the release, so in between the time scale is not written here.
  if (Input::GetKeyDown(settings.slowMotionKB)) time.SetTimeScale(kSlowMotionTimeScale);
  if (Input::GetKeyUp(settings.slowMotionKB)) time.SetTimeScale(orgTimeScale);
  activeMainCamera = engine::render::Camera::current();
}

}  // namespace game
