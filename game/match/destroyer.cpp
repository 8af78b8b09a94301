#include "game/match/destroyer.h"

#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/cars/car_health.h"
#include "game/cars/vehicle_manager.h"
#include "game/players/human_player.h"

namespace game::Brisk::Korvane {

void Destroyer::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  const engine::physics::Collider* collider = other.get();
  if (collider == nullptr) return;
  // A car is wrecked only where its view is run, with a human driver inside busted there;
  // elsewhere the contact does nothing.
  if (VehicleManager* car = collider->gameObject().GetComponentInParent<VehicleManager>()) {
    const engine::net::NetView* carView = car->view();
    if (carView != nullptr && !carView->IsControlledHere()) return;
    if (car->IsHumanPlayerInside()) {
      if (Player* driver = car->player()) driver->Busted();
    }
    if (CarHealth* health = car->Car.carHealth.get()) health->Damage(CarHealth::MassiveDamage);
    return;
  }
  HumanPlayer* player = collider->gameObject().GetComponent<HumanPlayer>();
  if (player == nullptr) return;
  const engine::net::NetView* view = player->NetView();
  if (view == nullptr || view->ownerActor() != engine::net::Client::Current().localActor()) return;
  player->Busted();
}

}  // namespace game::Brisk::Korvane
