/*
 * Turns the StopCar call into an engine cut, an effect and a sound, and later brings the engine
 * back. The copy that controls the view kills the engine and runs Restart; the others show their
 * effect only. Effect and engine end independently: the first by a delayed call, the second when
 * Restart finds the car slow enough.
 */
#include "game/cars/car_stopper.h"

#include <cmath>

#include "engine/net/view.h"
#include "game/cars/cars_calls.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/global_audio_system.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

void CarStopper::RegisterMethods(engine::MethodBuilder<CarStopper>& m) {
  m.Method(cars_calls::kStopCar, &CarStopper::StopCar);
  m.Method(cars_calls::kHideStopEffects, &CarStopper::HideEffects);
}

void CarStopper::CreationStep() {
  if (!manager) manager = GetComponent<VehicleManager>();
  // Needs the manager resolved just above; a controller set beforehand is kept.
  if (!carController && manager) carController = manager->Car.controller;
}

void CarStopper::ClonedStep(const engine::CloneMap& map) {
  localEffect = map.Map(localEffect);
  remoteEffect = map.Map(remoteEffect);
  manager = map.Map(manager);
  carController = map.Map(carController);
}

void CarStopper::StopCar() {
  const engine::net::NetView* view = GetComponent<engine::net::NetView>();
  // A car without a network view has no other copy, so it counts as run here.
  const bool runsHere = view == nullptr || view->IsControlledHere();
  if (runsHere) {
    // Ends a Restart still waiting from an earlier stop, which could otherwise start the engine
    // too.
    StopAllRoutines();
    if (Tyx_CarControllerV3* c = carController.get()) c->KillEngine();
    if (gameObject().activeInHierarchy()) StartRoutine(Restart());
    if (engine::GameObject* fx = localEffect.get()) fx->SetActive(true);
  } else if (engine::GameObject* fx = remoteEffect.get()) {
    fx->SetActive(true);
  }
  if (engine::audio::AudioClip* clip = audioClip.get()) {
    GlobalAudioSystem::PlayClipAtPoint(clip, transform().position(), Volume);
  }
  // A second stop within the effect time keeps the effect for its full time.
  CancelInvoke(cars_calls::kHideStopEffects);
  Invoke(cars_calls::kHideStopEffects, EffectTime);
}

void CarStopper::HideEffects() {
  if (engine::GameObject* fx = localEffect.get()) fx->SetActive(false);
  if (engine::GameObject* fx = remoteEffect.get()) fx->SetActive(false);
}

// The speed is tested before the first wait: at 0.5 km/h the loop is skipped, at 40 km/h it looks
// again each second. The absolute value covers reversing.
engine::Routine CarStopper::Restart() {
  while (carController && std::abs(carController->speed) > StopSpeed) co_await engine::WaitSeconds(StopTime);
  const engine::net::NetView* view = GetComponent<engine::net::NetView>();
  // Control may have passed to another device during the wait, so it is asked again here.
  if (view != nullptr && !view->IsControlledHere()) co_return;
  if (manager && manager->IsPlayerIn()) {
    if (Tyx_CarControllerV3* c = carController.get()) c->StartEngine();
  }
}

}  // namespace game
