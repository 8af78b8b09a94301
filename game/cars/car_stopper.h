#pragma once
// CarStopper: a beam or a trap stops a car's engine until the car has slowed to walking pace;
// then the engine starts again if a driver of this device still sits in it. The owner shows
// the local effect, the other copies the remote one, both for 2 s, with one stop sound.

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"

namespace game {

class Tyx_CarControllerV3;
class VehicleManager;

class CarStopper : public engine::Behaviour {
  BC_COMPONENT(CarStopper, engine::Behaviour)

 public:
  static constexpr float StopSpeed = 1.0f;  // km/h
  static constexpr float StopTime = 1.0f;   // s between speed checks
  static constexpr float EffectTime = 2.0f;
  static constexpr float Volume = 0.8f;

  engine::Ref<engine::GameObject> localEffect;   // shown where the car's view is run
  engine::Ref<engine::GameObject> remoteEffect;  // shown on the other copies
  engine::AssetRef<engine::audio::AudioClip> audioClip;
  engine::Ref<VehicleManager> manager;
  engine::Ref<Tyx_CarControllerV3> carController;

  // Receiver of "StopCar": any member may send it.
  void StopCar();
  void HideEffects();

  static void RegisterMethods(engine::MethodBuilder<CarStopper>& m);
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine Restart();
};

}  // namespace game
