#pragma once
// Tyx_Exhaust: an exhaust pipe of a car. Its smoke emitter puffs lightly at idle and thickly
// under throttle below 50 km/h, and stops at speed and with the engine off. Its flame emitter
// shows while the speed boost has switched the flame on (or in a preview), in police colours
// on police cars. The flame's sound source is made here and only ever stopped.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/audio/audio.h"
#include "engine/render/effects.h"

namespace game {

class Tyx_CarControllerV3;

class Tyx_Exhaust : public engine::Behaviour {
  BC_COMPONENT(Tyx_Exhaust, engine::Behaviour)

 public:
  static constexpr const char* kFlameSourceName = "Exhaust Flame AudioSource";
  static constexpr float kSmokeTopSpeed = 50.0f;  // km/h: no smoke from here on
  static constexpr float kThickSmokeGas = 0.35f;
  static constexpr float kBoostColourGas = 0.25f;  // at or below it the local flame burns boost colours

  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<engine::render::ParticleSystem> particle;  // the smoke, on this object
  engine::Ref<engine::render::ParticleSystem> flame;     // may be none
  engine::Ref<engine::audio::AudioSource> flameSource;

  engine::Color flameColor = engine::Color::red;
  engine::Color boostFlameColor = engine::Color::blue;
  engine::Color flameColorPolice = engine::Color::blue;
  engine::Color boostFlameColorPolice = engine::Color::blue;
  bool previewFlames = false;
  float minEmission = 5.0f;  // particles per second
  float maxEmission = 50.0f;
  float minSize = 2.5f;
  float maxSize = 5.0f;
  float minSpeed = 0.5f;
  float maxSpeed = 5.0f;
  // Written by the speed boost on every copy of the car.
  bool FlameOn = false;
  bool IsPolice = false;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Smoke(Tyx_CarControllerV3& car, engine::render::ParticleSystem& smoke);
  void Flame(Tyx_CarControllerV3& car, engine::render::ParticleSystem& smoke);
  void FlameOff();
};

}  // namespace game
