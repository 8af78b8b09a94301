#include "game/cars/kz_vehicle_enter_trigger.h"

#include "game/cars/vehicle_manager.h"
#include "game/players/human_player.h"

namespace game {

namespace {

constexpr const char* kPlayerTag = "Player";

// The local player's own copy behind the collider, or null.
HumanPlayer* LocalPlayerOf(const engine::Ref<engine::physics::Collider>& other) {
  const engine::physics::Collider* collider = other.get();
  if (collider == nullptr || collider->gameObject().tag() != kPlayerTag) return nullptr;
  auto* player = collider->gameObject().GetComponent<HumanPlayer>();
  return player != nullptr && player->IsLocal() ? player : nullptr;
}

}  // namespace

void kz_VehicleEnterTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  HumanPlayer* player = LocalPlayerOf(other);
  if (player != nullptr && Vehicle) Vehicle->OnEnterDetector(player);
}

void kz_VehicleEnterTrigger::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  // The exit of a collider destroyed meanwhile has no object left to ask.
  if (LocalPlayerOf(other) != nullptr && Vehicle) Vehicle->OnExitDetector();
}

void kz_VehicleEnterTrigger::ClonedStep(const engine::CloneMap& map) { Vehicle = map.Map(Vehicle); }

}  // namespace game
