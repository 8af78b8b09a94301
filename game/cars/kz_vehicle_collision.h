#pragma once
// kz_VehicleCollision: turns the collisions of a match car into car damage, on the device that
// runs the car's view only. A Police car rams Gang cars and hurts itself on anything else; a
// Gang car is hurt by Police cars only; an abandoned car past its smoke time is wrecked by any
// hard contact. Hits within 0.5 s of the last counted one, soft landings, the car's own
// colliders and objects tagged "NonDamage" count nothing.

#include <cstdint>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "game/match/kz_net_helper.h"

namespace game {

class VehicleManager;

class kz_VehicleCollision : public kz_NetHelper {
  BC_COMPONENT(kz_VehicleCollision, kz_NetHelper)

 public:
  static constexpr float RepeatTime = 0.5f;     // s after a counted hit
  static constexpr float LandingDot = 0.9f;     // contact normal against the car's up axis
  static constexpr float LandingFactor = 10.0f; // threshold factor of a hit from below

  float maxCollisionDamageOther = 90.0f;  // ram damage of a Police car at full impact
  float maxCollisionDamageSelf = 90.0f;   // what a Police car takes itself at full impact
  float minCollisionForceToDamage = 20.0f;  // m/s
  float deathlyImpactForce = 60.0f;         // m/s of full damage
  engine::AssetRef<engine::audio::AudioClip> collisionAudio;
  std::vector<engine::Ref<engine::physics::Collider>> localColliders;
  double LastTime = 0.0;  // game time before which collisions are ignored
  bool StopDetect = false;
  engine::Ref<VehicleManager> vehicle;
  float currentDamage = 90.0f;

  // Sends the ram upgrade (on with its damage, or off) to every copy, kept for late joiners.
  void DamageUpgrade(bool upgrade, float value);
  // Receiver: only from the car's runner, with a finite value of at least 0.
  void OnDamageUpgrade(bool upgrade, float value);

  static void RegisterMethods(engine::MethodBuilder<kz_VehicleCollision>& m);
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
  void CollisionEnterStep(const engine::physics::Collision& collision) override;

 private:
  bool IsOwn(const engine::physics::Collider* collider) const;
  bool HasTag(const char* tag) const;
};

}  // namespace game
