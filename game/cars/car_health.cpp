/*
 * Turns hits and repairs into one health count shared by all copies of a car, and takes the car
 * apart when it reaches zero. Damage sends raw points to everyone in OnCarDamage, but only the
 * device controlling the view answers, sending the scaled change to SetVehicleHealth, where each
 * copy applies it. Reaching zero runs Destroyed once, followed by the delayed Deactivate and
 * NetDestroy. SyncHealth stands apart: it sets an absolute value sent by the master. Receivers
 * check the sender first and log what they refuse.
 */
#include "game/cars/car_health.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/cars/cars_calls.h"
#include "game/cars/kz_vehicle_collision.h"
#include "game/cars/kz_vehicle_ui.h"
#include "game/cars/tyx_network_sync.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/prefab_pool.h"
#include "game/match/kz_ui_manager.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

namespace {

using engine::net::CallOptions;
using engine::net::Client;
using engine::net::NetView;
using engine::net::Target;

void Refuse(const CarHealth& health, const char* call, int sender, const char* why) {
  engine::Log::Warning("CarHealth '" + health.gameObject().name() + "': \"" + call + "\" from actor " +
                       std::to_string(sender) + " refused: " + why);
}

}  // namespace

// Only the upper bound is tested, so this relies on Bat being the highest kind and on no gaps
// below it. On false, type is left untouched.
bool ReadDamageType(std::uint8_t value, DamageType& type) {
  if (value > static_cast<std::uint8_t>(DamageType::Bat)) return false;
  type = static_cast<DamageType>(value);
  return true;
}

void CarHealth::RegisterMethods(engine::MethodBuilder<CarHealth>& m) {
  m.Method(cars_calls::kOnCarDamage, &CarHealth::OnCarDamage);
  m.Method(cars_calls::kSetVehicleHealth, &CarHealth::SetVehicleHealth);
  m.Method(cars_calls::kSyncHealth, &CarHealth::SyncHealth);
  m.Method(cars_calls::kDeactivate, &CarHealth::Deactivate);
  m.Method(cars_calls::kNetDestroy, &CarHealth::NetDestroy);
}

// Starts from the configured maxHealth and damageMultiplier, so the initial values of Health and
// currentDamageMultiplier in the class do not count.
void CarHealth::CreationStep() {
  Health = maxHealth;
  currentDamageMultiplier = damageMultiplier;
  if (!manager) manager = GetComponent<VehicleManager>();
}

void CarHealth::ClonedStep(const engine::CloneMap& map) { manager = map.Map(manager); }

// With a manager, its car record alone decides, even if the field is empty; the component lookup
// serves only a car without one.
kz_VehicleCollision* CarHealth::Collision() const {
  return manager ? manager->Car.vehicleCollision.get() : GetComponent<kz_VehicleCollision>();
}

// At factor 0.45 a hit of 10 gives floor(4.5), a change of -4, and a hit of 1 gives 0.
// MassiveDamage gives -14400, far beyond the default 200 points.
int CarHealth::ChangeFor(int damage) const {
  // Single-precision product, as the factor is stored: 0.7 x 100 is 70, not 69.99.
  const float scaled = currentDamageMultiplier * static_cast<float>(damage);
  return -static_cast<int>(std::floor(scaled));
}

void CarHealth::Damage(int damage, int damagerID, DamageType type) {
  NetView* view = GetComponent<NetView>();
  const auto kind = static_cast<std::uint8_t>(type);
  if (view == nullptr) {
    OnCarDamage(damage, damagerID, kind);
    return;
  }
  view->Call(cars_calls::kOnCarDamage, CallOptions(Target::All), damage, damagerID, kind);
}

// Skips OnCarDamage, so the armour factor does not touch the amount. Receivers accept the change
// only from the sender that controls the view, so a call made on another device is refused by the
// copies.
void CarHealth::OnHealthUp(int amount) {
  NetView* view = GetComponent<NetView>();
  const auto kind = static_cast<std::uint8_t>(DamageType::NoType);
  if (view == nullptr) {
    SetVehicleHealth(amount, -1, kind);
    return;
  }
  view->Call(cars_calls::kSetVehicleHealth, CallOptions(Target::AllInServiceOrder), amount, std::int32_t{-1}, kind);
}

void CarHealth::OnCarDamage(std::int32_t damage, std::int32_t damager, std::uint8_t type) {
  const int sender = CallSenderActor();
  NetView* view = GetComponent<NetView>();
  DamageType kind = DamageType::NoType;
  if (damage < 0) return Refuse(*this, "OnCarDamage", sender, "negative damage");
  if (!ReadDamageType(type, kind)) return Refuse(*this, "OnCarDamage", sender, "unknown damage type");
  // A hit is found on the shooter's device, so any member may send one, naming himself or
  // nobody; the car's runner also credits its own collision damage to the other car's driver.
  const bool runner = view == nullptr || SenderControlsView(*view, sender);
  // Actor 3 may name 3 or -1; naming 5 passes only if actor 3 controls this car's view.
  if (damager != sender && damager != -1 && !runner) {
    return Refuse(*this, "OnCarDamage", sender, "the damager is someone else");
  }
  // Every copy makes the checks above, but only one may answer, or the same hit would be
  // subtracted several times.
  if (view != nullptr && !view->IsControlledHere()) return;
  if (Health <= 0) return;
  const std::int32_t change = ChangeFor(damage);
  if (view == nullptr) {
    // Without a view the change is applied directly, in the same call.
    SetVehicleHealth(change, damager, type);
    return;
  }
  view->Call(cars_calls::kSetVehicleHealth, CallOptions(Target::AllInServiceOrder), change, damager, type);
}

// Applies a signed change: negative for damage, positive for a repair. Because the changes arrive
// in the service's order, capping at maxHealth gives the same result on each copy; a repair and a
// hit in swapped order could end differently.
void CarHealth::SetVehicleHealth(std::int32_t change, std::int32_t damager, std::uint8_t type) {
  const int sender = CallSenderActor();
  const NetView* view = GetComponent<NetView>();
  DamageType kind = DamageType::NoType;
  if (view != nullptr && !SenderControlsView(*view, sender)) {
    return Refuse(*this, "SetVehicleHealth", sender, "the sender does not run the car");
  }
  if (!ReadDamageType(type, kind)) return Refuse(*this, "SetVehicleHealth", sender, "unknown damage type");
  // A destroyed car stays destroyed: hits in flight and the last burn change nothing more.
  if (Health <= 0) return;
  // The sum is made in 64 bits so that a huge repair cannot overflow before the cap: 190 + 50
  // becomes 200.
  Health = static_cast<int>(std::min<long long>(maxHealth, static_cast<long long>(Health) + change));
  if (manager && manager->IsHumanPlayerInside()) {
    kz_UIManager* hud = kz_UIManager::Instance();
    if (kz_VehicleUI* bars = hud != nullptr ? hud->VehicleUI.get() : nullptr) bars->SetHealth(HealthPart());
  }
  if (Health > 0) return;
  // An overshoot such as 90 - 135 = -45 is stored as zero before Destroyed runs, so any further
  // change arriving from there stops at the check above.
  Health = 0;
  Destroyed(damager, kind);
  if (manager) {
    if (Tyx_CarControllerV3* c = manager->Car.controller.get()) c->KillEngine();
  }
  // Each copy gets here, but the event is raised only on the device of the player credited with
  // the kill.
  if (damager == Client::Current().localActor()) EventManager::OnDestroyCar();
  Invoke(cars_calls::kDeactivate, DeactivateDelay);
}

// Velocities are written only to a body that is not kinematic; either kind is put to sleep.
void CarHealth::StopBody() {
  engine::physics::Rigidbody* body = manager ? manager->Car.rigidbody.get() : GetComponent<engine::physics::Rigidbody>();
  if (body == nullptr) return;
  if (!body->isKinematic()) {
    body->SetVelocity(engine::Vector3::zero);
    body->SetAngularVelocity(engine::Vector3::zero);
  }
  body->Sleep();
}

// Runs on every copy; the part under the view check, which stops collision detection and tells the
// manager who did it, happens only where the car is controlled.
void CarHealth::Destroyed(int damager, DamageType type) {
  engine::GameObject& car = gameObject();
  // Must come before SetActive(false) below, after which the car would count as inactive and no
  // explosion would appear.
  if (!ExplosionParticles.empty() && car.activeInHierarchy()) {
    const engine::Transform& t = transform();
    if (engine::GameObject* fx = PrefabPool::Instantiate(ExplosionParticles, t.position(), t.rotation(), nullptr)) {
      fx->transform().SetLocalScale(engine::Vector3::one);
      PrefabPool::Destroy(*fx, ExplosionLifetime);
    }
  }
  StopBody();
  const NetView* view = GetComponent<NetView>();
  if (view == nullptr || view->IsControlledHere()) {
    if (kz_VehicleCollision* collision = Collision()) collision->StopDetect = true;
    if (manager) manager->OnLocalDestroyed(damager, type);
  }
  // The object is inactive from here, so Deactivate and NetDestroy both depend on delayed calls
  // still reaching an inactive object.
  car.SetActive(false);
  Invoke(cars_calls::kNetDestroy, DestroyDelay);
}

// Comes after DeactivateDelay, 2 s before NetDestroy, and switches off the controller and the body
// stream on each copy.
void CarHealth::Deactivate() {
  if (!manager) return;
  if (Tyx_CarControllerV3* c = manager->Car.controller.get()) c->SetEnabled(false);
  if (Tyx_NetworkSync* sync = manager->Car.networkSync.get()) sync->SetEnabled(false);
}

// Each copy that saw the destruction schedules this, and control is checked only when the delay
// ends, so a device that took over the view in the meantime still removes the wreck.
void CarHealth::NetDestroy() {
  // The runner of the view (the master for a room-owned car) takes the wreck and its kept
  // calls out of the room, so a late joiner never receives it.
  NetView* view = GetComponent<NetView>();
  if (view != nullptr && !view->IsControlledHere()) return;
  Client::Current().Destroy(gameObject());
}

void CarHealth::SyncHealth(std::int32_t health) {
  const int sender = CallSenderActor();
  const engine::net::Player* member = Client::Current().GetPlayer(sender);
  // If the sender is not found among the players, only a call from this device itself passes.
  const bool fromMaster = member != nullptr ? member->isMaster : sender == Client::Current().localActor();
  if (!fromMaster) return Refuse(*this, "SyncHealth", sender, "only the master sends it");
  // Replaces the count instead of adding to it, held within 0 and maxHealth: 500 becomes 200 by
  // default. A value of 0 does not start the destruction here.
  Health = std::clamp<int>(health, 0, maxHealth);
  if (kz_VehicleCollision* collision = Collision()) collision->StopDetect = false;
  StopBody();
}

}  // namespace game
