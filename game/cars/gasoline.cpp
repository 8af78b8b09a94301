/*
 * Burns fuel in each physics step, caps the top speed of a car that has run dry and lifts the cap
 * on a refuel. CreationStep has to read startSpeed before a cap is set, because Refuel restores
 * that value. Changes to the level go through SetGasolineValue, which keeps it in range.
 */
#include "game/cars/gasoline.h"

#include <algorithm>

#include "engine/core/device.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/global_audio_system.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

void Gasoline::ClonedStep(const engine::CloneMap& map) {
  carManager = map.Map(carManager);
  car = map.Map(car);
}

void Gasoline::CreationStep() {
  if (!carManager) carManager = GetComponent<VehicleManager>();
  if (!car && carManager) car = carManager->Car.controller;
  if (Tyx_CarControllerV3* c = car.get()) startSpeed = c->maxspeed;
}

void Gasoline::SetGasolineValue(float value) { gasoline_ = std::clamp(value, 0.0f, 1.0f); }

bool Gasoline::engineRunning() const {
  const Tyx_CarControllerV3* c = car.get();
  return c != nullptr && c->engineRunning && c->canControl;
}

void Gasoline::PhysicsStep() {
  if (!engineRunning()) return;
  // engineRunning() has just proved that car is set. With rpmDot at 1 and the default 0.0001, a
  // full tank lasts 1 / 0.0001 = 10000 s.
  SetGasolineValue(gasoline_ - static_cast<float>(engine::Device::Current()->time().dt) * consumptionCoef * car->rpmDot);
  RefreshEngineState();
}

void Gasoline::RefreshEngineState() {
  if (gasoline_ < consumptionCoef && car) car->maxspeed = LowGasolineSpeed;
}

void Gasoline::Refuel(float value, bool playAudio) {
  SetGasolineValue(gasoline_ + value);
  // Any refuel lifts the cap, however small; if the level is still below consumptionCoef, the next
  // RefreshEngineState sets it again.
  if (Tyx_CarControllerV3* c = car.get(); c != nullptr && c->maxspeed < startSpeed) c->maxspeed = startSpeed;
  if (!playAudio) return;
  const GlobalAudioSystemConfig* config = GlobalAudioSystem::Config();
  engine::audio::AudioClip* clip = config != nullptr ? config->refuelClip.get() : nullptr;
  if (clip != nullptr) GlobalAudioSystem::PlayGuiSound(clip, config->refuelVolume);
}

void Gasoline::SetInitValue(Team team) {
  SetGasolineValue(team == Team::Police ? PoliceDefaultValue : GangDefaultValue);
}

}  // namespace game
