#pragma once
// DamageTrigger: the run-over sensor on a player object's "RunOver" volume, on every copy. A
// driven car that enters it fast enough knocks the player over at once on every copy; the
// owner's copy turns it into the kill, and a remote copy that sees no death follow stands him
// up again after Wait seconds.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"

namespace game {

class HumanPlayer;

class DamageTrigger : public engine::Behaviour {
  BC_COMPONENT(DamageTrigger, engine::Behaviour)

 public:
  static constexpr int KillDamage = 32000;
  static constexpr double Wait = 4.0;
  // Square metres per square second: 5 m/s.
  static constexpr float MinSqrSpeed = 25.0f;

  engine::Ref<HumanPlayer> player;
  // Layers of the colliders that count as cars.
  int mask = 0;

  // A car with a driver hit the player at `sqrSpeed`; `damager` is the human driver's actor
  // number, -1 for the bot. Too slow: nothing.
  void RunOver(float sqrSpeed, int damager);
  // The body falls as a ragdoll; it does not die of it.
  void ActivateRagdoll();
  // By name, Wait seconds after a remote copy's fall: stands up unless the death came.
  void ResetComponents();
  void DeactivateRagdoll();

  static void RegisterMethods(engine::MethodBuilder<DamageTrigger>& m);
  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
