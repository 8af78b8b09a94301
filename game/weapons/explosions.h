#pragma once
// Explosions and the camera shake. An explosion object is created whole (never pooled) on every
// device, sounds and shows itself as it starts and is destroyed `liveTime` seconds after
// Explode. The frag explosion damages players of the other team by distance on the thrower's
// device only; the blinding explosion pushes the loose bodies around it on every device.

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"

namespace game {

// Sound and particles of an explosion, played as it starts.
struct ExplosionShow {
  engine::Ref<engine::audio::AudioSource> source;
  engine::Ref<engine::render::ParticleSystem> system;
  std::vector<engine::AssetRef<engine::audio::AudioClip>> clips;

  // Puts a random clip on the source and plays it, and plays the particles with their children.
  void Play();
  void Remap(const engine::CloneMap& map);
};

class Qek_Explosion : public engine::Behaviour {
  BC_COMPONENT(Qek_Explosion, engine::Behaviour)

 public:
  float radius = 5.0f;
  int layers = 0;          // what it reaches
  int linecastLayers = 0;  // what shields from it
  float ragdollForce = 0.0f;
  float maxDamage = 150.0f;
  float minDamage = 50.0f;
  float liveTime = 5.0f;
  ExplosionShow show;

  // On the thrower's device (`idWhoShot` is this device's actor) and with `doDamage`: every
  // player of the other team in range with a clear line to his camera node is damaged once, by
  // the distance of his nearest hitbox in range; every enemy car once. On every device the
  // object goes `liveTime` seconds later.
  void Explode(bool doDamage, int idWhoShot, int gunID);

  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// Marks a rigid body whose push by a blinding explosion waits until it is no longer kinematic.
class Qek_ExplosionRigidbody : public engine::Behaviour {
  BC_COMPONENT(Qek_ExplosionRigidbody, engine::Behaviour)

 public:
  engine::Ref<engine::physics::Rigidbody> body;

  void ClonedStep(const engine::CloneMap& map) override;
};

class Qek_FlashbangExplosion : public engine::Behaviour {
  BC_COMPONENT(Qek_FlashbangExplosion, engine::Behaviour)

 public:
  float radius = 5.0f;
  float ragdollForce = 50.0f;
  int layers = 0;
  int linecastLayers = 0;
  float maxTime = 5.0f;  // seconds of blindness at the centre
  float minTime = 1.0f;  // and at the edge
  float liveTime = 5.0f;
  ExplosionShow show;

  // Blinds enemies of the shooter through the shooter framework's match mode; the object goes
  // `liveTime` seconds later.
  void Explode(bool doDamage, int idWhoShot, int gunID);
  // Waits frames while the body is kinematic, for at most 1 s of summed frame time, then pushes
  // it unless it is gone or still kinematic.
  engine::Routine ApplyExplosionForceNetworked(engine::Ref<Qek_ExplosionRigidbody> body, float explosionForce,
                                               engine::Vector3 explosionPosition, float explosionRadius);

  // Sound and particles, then the push on every rigid body in range and in clear line.
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// Shakes its node's local rotation; shakes called while one runs add up.
class Qek_CameraShake : public engine::Behaviour {
  BC_COMPONENT(Qek_CameraShake, engine::Behaviour)

 public:
  float shakeAmount = 0.0f;
  float shakeDuration = 0.0f;
  float shakePercentage = 0.0f;
  float startAmount = 0.0f;
  float startDuration = 0.0f;
  bool isRunning = false;
  bool smooth = false;
  float smoothAmount = 5.0f;

  void ShakeCamera(float amount, float duration);

 private:
  engine::Routine Shake();
};

}  // namespace game
