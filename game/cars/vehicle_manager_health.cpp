// VehicleManager's side of car health and the abandoned-car timer.

#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/cars/car_destroy_timer.h"
#include "game/cars/car_health.h"
#include "game/cars/cars_calls.h"
#include "game/cars/vehicle_manager.h"

namespace game {

int VehicleManager::MaxHealth() const {
  const CarHealth* health = Car.carHealth.get();
  return health != nullptr ? health->MaxHealth() : 0;
}

int VehicleManager::Health() const {
  const CarHealth* health = Car.carHealth.get();
  return health != nullptr ? health->Health : 0;
}

void VehicleManager::HealthOnEnter(const Player& driver, bool human) {
  if (human) {
    // Only a human driver sets the armour, by whether his team is Gang; when a bot enters, the
    // armour stays as it was.
    if (CarHealth* health = Car.carHealth.get()) health->SetArmor(driver.team == Team::Gang);
  }
  if (CarDestroyTimer* timer = Car.carDestroyTimer.get()) timer->SetTime(false);
}

void VehicleManager::HealthOnExit() {
  if (CarDestroyTimer* timer = Car.carDestroyTimer.get()) timer->SetTime(true);
}

void VehicleManager::HealthOnPlayerEntered(int actor) {
  engine::net::NetView* v = view();
  engine::net::Client& client = engine::net::Client::Current();
  if (v == nullptr) return;
  // Health comes from the master, while the timer state below comes from whichever device controls
  // the view. These can be two devices, so each part has its own check and the master test must
  // not return early.
  if (client.IsMasterClient()) {
    if (const CarHealth* health = Car.carHealth.get()) {
      v->Call(cars_calls::kSyncHealth, engine::net::CallOptions::To(actor), static_cast<std::int32_t>(health->Health));
    }
  }
  if (!v->IsControlledHere()) return;
  if (CarDestroyTimer* timer = Car.carDestroyTimer.get()) timer->SyncState(actor);
}

void VehicleManager::DestroyOnOwnerDeath(int actor) {
  if (actor != OriginalOwnerID) return;
  CarDestroyTimer* timer = Car.carDestroyTimer.get();
  if (timer == nullptr) return;
  // Set before the checks below, so it also takes effect where the view is run elsewhere or the
  // car is occupied; an occupied car gets its timer from HealthOnExit instead.
  timer->CanBeDestroyed = true;
  const engine::net::NetView* v = view();
  // A car without a view counts as run here.
  const bool runsHere = v == nullptr || v->IsControlledHere();
  if (runsHere && !IsPlayerIn() && !RemoteInVehicle) timer->SetTime(true);
}

void VehicleManager::OnLocalDestroyed(int damager, DamageType type) {
  // IsPlayerIn also requires that this device runs the view, so other devices drop out here.
  if (!IsPlayerIn()) return;
  if (Player* driver = player()) driver->Busted(damager, type);
}

}  // namespace game
