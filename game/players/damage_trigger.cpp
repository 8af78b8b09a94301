/*
 * Knocks a player down when a driven car enters the trigger volume fast enough. TriggerEnterStep
 * filters the collider and finds the car's speed and driver, then RunOver drops the body as a
 * ragdoll on whichever copy it runs. The local copy goes on to deal the damage; a remote one
 * schedules ResetComponents, which lifts the body again unless the player is dead by then.
 */
#include "game/players/damage_trigger.h"

#include "engine/net/view.h"
#include "game/cars/tyx_network_sync.h"
#include "game/cars/vehicle_manager.h"

#include "game/players/human_player.h"
#include "game/players/kz_player_damage.h"
#include "game/players/player_seat_state.h"
#include "game/players/players_calls.h"
#include "game/players/qek_player_behaviour.h"

namespace game {

void DamageTrigger::RegisterMethods(engine::MethodBuilder<DamageTrigger>& m) {
  // Invoke in RunOver calls this by name, so it has to be registered here.
  m.Method(players_calls::kResetComponents, &DamageTrigger::ResetComponents);
}

void DamageTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  const engine::physics::Collider* collider = other.get();
  // The mask holds one bit per layer: layer 10 is tested against 1024.
  if (collider == nullptr || (mask & (1 << collider->gameObject().layer())) == 0) return;
  const VehicleManager* car = collider->gameObject().GetComponentInParent<VehicleManager>();
  Player* driver = car != nullptr ? car->player() : nullptr;
  // Empty cars do nothing, and neither does the car this player drives himself.
  if (driver == nullptr || driver == static_cast<Player*>(player.get())) return;
  // Where the car's view is run its body knows the speed; elsewhere the last received one.
  float sqrSpeed = 0.0f;
  // If neither source exists the speed stays 0, which RunOver rejects.
  const engine::net::NetView* carView = car->view();
  const engine::physics::Rigidbody* body = car->Car.rigidbody.get();
  if (carView != nullptr && carView->IsControlledHere() && body != nullptr) {
    sqrSpeed = body->velocity().sqrMagnitude();
  } else if (const Tyx_NetworkSync* sync = car->Car.networkSync.get()) {
    sqrSpeed = sync->SqrSpeed();
  }
  int damager = -1;
  if (const auto* human = dynamic_cast<const HumanPlayer*>(driver)) {
    if (const engine::net::NetView* driverView = human->components.NetView.get()) damager = driverView->ownerActor();
  }
  RunOver(sqrSpeed, damager);
}

void DamageTrigger::RunOver(float sqrSpeed, int damager) {
  // Exactly 25 is still too slow, and the negated test refuses NaN as well.
  if (!(sqrSpeed > MinSqrSpeed) || !player) return;
  ActivateRagdoll();
  // Tested after the fall so that local and remote copies both drop at once; the timer belongs to
  // remote copies.
  if (!player->IsLocal()) {
    Invoke(players_calls::kResetComponents, Wait);
    return;
  }
  if (kz_PlayerDamage* damage = player->components.PlayerDamage.get()) {
    damage->DoDamage(KillDamage, damager, DamageType::Car);
  }
}

void DamageTrigger::ActivateRagdoll() {
  if (!player) return;
  if (RagdollController* ragdoll = player->components.RagdollController.get()) {
    ragdoll->transform().SetLocalPosition(engine::Vector3::zero);
  }
  if (player->components.CharacterController) player->components.CharacterController->SetEnabled(false);
  if (Qek_PlayerBehaviour* hub = player->components.behaviour.get()) hub->ActivateRagdoll(true, false);
}

void DamageTrigger::ResetComponents() {
  if (!player) return;
  const kz_PlayerDamage* damage = player->components.PlayerDamage.get();
  // A death that arrived during the wait leaves the body lying.
  if (damage != nullptr && damage->IsDead()) return;
  DeactivateRagdoll();
}

void DamageTrigger::DeactivateRagdoll() {
  if (!player) return;
  if (RagdollController* ragdoll = player->components.RagdollController.get()) {
    ragdoll->transform().SetLocalPosition(engine::Vector3::zero);
  }
  const auto* seat = player->GetComponent<PlayerSeatState>();
  // A player who is driving by now keeps the controller and ragdoll state he has; switching the
  // capsule on would put it inside the car.
  if (seat != nullptr && seat->IsDriving()) return;
  if (player->components.CharacterController) player->components.CharacterController->SetEnabled(true);
  if (Qek_PlayerBehaviour* hub = player->components.behaviour.get()) hub->ActivateRagdoll(false, false);
}

void DamageTrigger::ClonedStep(const engine::CloneMap& map) { player = map.Map(player); }

}  // namespace game
