/*
 * Drives an exhaust's smoke and flame emitters from the car's engine, speed and gas. StartStep
 * finds the car and the smoke emitter, and FrameStep does nothing until it has both; each frame
 * then runs Smoke before Flame. Both write the smoke's emission switch, so Flame, coming second,
 * has the last word.
 */
#include "game/vehicles/tyx_exhaust.h"

#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_create_audio_source.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

void Tyx_Exhaust::StartStep() {
  Tyx_Settings& settings = *Tyx_Settings::Instance();
  if (settings.dontUseAnyParticleEffects) {
    engine::Destroy(gameObject());
    // The rest would set up an object that is on its way out, sound source included.
    return;
  }
  carController = GetComponentInParent<Tyx_CarControllerV3>(true);
  particle = GetComponent<engine::render::ParticleSystem>();
  if (flame.get() != nullptr) {
    engine::audio::AudioClip* clip =
        settings.exhaustFlameClips.empty() ? nullptr : settings.exhaustFlameClips.front().get();
    flameSource = Tyx_CreateAudioSource::NewAudioSource(gameObject(), kFlameSourceName, 10.0f, 25.0f, 1.0f, clip,
                                                        false, false, false);
  }
}

void Tyx_Exhaust::FrameStep() {
  Tyx_CarControllerV3* car = carController.get();
  engine::render::ParticleSystem* smoke = particle.get();
  if (car == nullptr || smoke == nullptr) return;
  Smoke(*car, *smoke);
  Flame(*car, *smoke);
}

void Tyx_Exhaust::Smoke(Tyx_CarControllerV3& car, engine::render::ParticleSystem& smoke) {
  if (!car.engineRunning || car.speed >= kSmokeTopSpeed) {
    smoke.emission().enabled = false;
    return;
  }
  smoke.emission().enabled = true;
  // Gas of 0.35 still gives thin smoke and 0.36 thick; by default that is 5 against 50 particles a
  // second.
  const bool thick = car._gasInput() > kThickSmokeGas;
  smoke.emission().rateOverTime = thick ? maxEmission : minEmission;
  smoke.main().startSpeed = thick ? maxSpeed : minSpeed;
  smoke.main().startSize = thick ? maxSize : minSize;
}

void Tyx_Exhaust::Flame(Tyx_CarControllerV3& car, engine::render::ParticleSystem& smoke) {
  // A remotely controlled copy passes here even with its engine flag off, so FlameOn or a preview
  // can still light its flame.
  if (!car.engineRunning && !car.remoteControl) {
    smoke.emission().enabled = false;
    FlameOff();
    return;
  }
  if (!FlameOn && !previewFlames) {
    FlameOff();
    return;
  }
  engine::render::ParticleSystem* fire = flame.get();
  if (fire == nullptr) return;
  fire->emission().enabled = true;
  // Remote copies take the normal colour whatever the gas; on a local car gas 0.2 burns boost
  // colours and 0.6 normal ones.
  const bool normal = car.remoteControl || car._gasInput() > kBoostColourGas;
  if (normal) {
    fire->main().startColor = IsPolice ? flameColorPolice : flameColor;
  } else {
    fire->main().startColor = IsPolice ? boostFlameColorPolice : boostFlameColor;
  }
}

void Tyx_Exhaust::FlameOff() {
  if (engine::render::ParticleSystem* fire = flame.get()) fire->emission().enabled = false;
  if (engine::audio::AudioSource* source = flameSource.get(); source != nullptr && source->isPlaying()) source->Stop();
}

void Tyx_Exhaust::ClonedStep(const engine::CloneMap& map) {
  carController = map.Map(carController);
  particle = map.Map(particle);
  flame = map.Map(flame);
  flameSource = map.Map(flameSource);
}

}  // namespace game
