/*
 * Turns a contact reported by physics into damage, a sound and a pause before the next counted
 * hit. CollisionEnterStep first filters the contact, then scales the impact speed to a part of
 * full damage, and the tags on both sides choose which car pays. The ram strength it uses,
 * currentDamage, is shared state: DamageUpgrade sends a change through the car's view, and
 * OnDamageUpgrade checks it and stores it on the receiving copy. LastTime ties the hits together,
 * since a counted one moves it forward.
 */
#include "game/cars/kz_vehicle_collision.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/cars/car_destroy_timer.h"
#include "game/cars/car_health.h"
#include "game/cars/cars_calls.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/global_audio_system.h"
#include "game/players/human_player.h"

namespace game {

namespace {

using engine::net::CallOptions;
using engine::net::Client;
using engine::net::NetView;
using engine::net::Target;

double Now() { return engine::Device::Current()->time().time; }

// Neither a driver of this device nor one reported by another sits in the car.
bool Empty(const VehicleManager& car) { return !car.LocalInVehicle && !car.RemoteInVehicle; }

// A car without a destroy timer never counts as abandoned, and one whose timer has run out stops
// counting as soon as somebody sits in it.
bool Abandoned(const VehicleManager& car) {
  const CarDestroyTimer* timer = car.Car.carDestroyTimer.get();
  return Empty(car) && timer != nullptr && timer->IsDestroy();
}

// A car without a CarHealth takes no damage and raises no error, so callers need not check for
// one.
void Hurt(VehicleManager& car, int damage, int damager, DamageType type) {
  if (CarHealth* health = car.Car.carHealth.get()) health->Damage(damage, damager, type);
}

// The actor credited with what this car does: its human driver's owner, else nobody.
int DriverActor(const VehicleManager& car) {
  // The cast gives null for an empty seat as well as for a driver who is not a HumanPlayer; both
  // end as actor -1, as does a human without a view.
  const auto* human = dynamic_cast<const HumanPlayer*>(car.player());
  const NetView* view = human != nullptr ? human->NetView() : nullptr;
  return view != nullptr ? view->ownerActor() : -1;
}

}  // namespace

void kz_VehicleCollision::RegisterMethods(engine::MethodBuilder<kz_VehicleCollision>& m) {
  m.Method(cars_calls::kOnDamageUpgrade, &kz_VehicleCollision::OnDamageUpgrade);
}

void kz_VehicleCollision::CreationStep() {
  kz_NetHelper::CreationStep();
  // Contacts in the very frame of creation are ignored, because a hit needs a time strictly later
  // than LastTime.
  LastTime = Now();
  currentDamage = maxCollisionDamageOther;
  if (!vehicle) vehicle = GetComponent<VehicleManager>();
}

void kz_VehicleCollision::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  // The list must point at the copy's own colliders, or IsOwn and HasTag would go on asking about
  // the original's.
  for (auto& collider : localColliders) collider = map.Map(collider);
  vehicle = map.Map(vehicle);
}

void kz_VehicleCollision::DamageUpgrade(bool upgrade, float value) {
  NetView* v = view();
  // With no view or no room there is nobody to send to, so the receiver is run directly and its
  // value check still applies.
  if (v == nullptr || !Client::Current().IsInRoom()) {
    OnDamageUpgrade(upgrade, value);
    return;
  }
  // Only the last state matters to a late joiner.
  Client::Current().ForgetKeptCalls(*v, cars_calls::kOnDamageUpgrade);
  // The older kept calls are dropped before this one is sent; the other way round, this one would
  // be forgotten too.
  v->Call(cars_calls::kOnDamageUpgrade, CallOptions::Kept(Target::All), upgrade, value);
}

void kz_VehicleCollision::OnDamageUpgrade(bool upgrade, float value) {
  const int sender = CallSenderActor();
  const NetView* v = view();
  const char* why = nullptr;
  // A car without a view skips the sender check, which is what lets the direct call from
  // DamageUpgrade through. The value is tested even when the upgrade is being switched off.
  if (v != nullptr && !SenderControlsView(*v, sender)) {
    why = "the sender does not run the car";
  } else if (!std::isfinite(value) || value < 0.0f) {
    why = "the damage is not a number of at least 0";
  }
  if (why != nullptr) {
    engine::Log::Warning("kz_VehicleCollision '" + gameObject().name() + "': \"OnDamageUpgrade\" from actor " +
                         std::to_string(sender) + " refused: " + why);
    return;
  }
  currentDamage = upgrade ? value : maxCollisionDamageOther;
}

bool kz_VehicleCollision::IsOwn(const engine::physics::Collider* collider) const {
  return std::any_of(localColliders.begin(), localColliders.end(),
                     [collider](const auto& own) { return own.get() == collider; });
}

// One tagged collider is enough to make the whole car a Police or Gang car; entries whose collider
// is gone are passed over.
bool kz_VehicleCollision::HasTag(const char* tag) const {
  return std::any_of(localColliders.begin(), localColliders.end(), [tag](const auto& own) {
    return own.get() != nullptr && own->gameObject().CompareTag(tag);
  });
}

void kz_VehicleCollision::CollisionEnterStep(const engine::physics::Collision& collision) {
  if (StopDetect || !isMine()) return;
  const engine::physics::Collider* other = collision.collider.get();
  if (other == nullptr || IsOwn(other) || other->gameObject().CompareTag("NonDamage")) return;
  VehicleManager* self = vehicle.get();
  if (self == nullptr) return;

  const float impact = collision.relativeVelocity.magnitude();
  // The part of full damage: an impact of 30 m/s against 60 gives 0.5, so a ram of 90 does 45.
  // Anything from 60 m/s up gives 1.
  const float k = std::clamp(impact / deathlyImpactForce, 0.0f, 1.0f);
  const int damager = self->IsHumanPlayerInside() ? Client::Current().localActor() : -1;
  const bool police = HasTag("Police");
  const bool gang = HasTag("Gang");
  float threshold = minCollisionForceToDamage;
  if (!collision.contacts.empty() &&
      engine::Vector3::Dot(collision.contacts.front().normal, transform().up()) > LandingDot) {
    // With the default 20 m/s a landing counts only above 200 m/s. The dot product passes 0.9 when
    // the contact normal is within about 26 degrees of the car's up axis.
    threshold *= LandingFactor;  // a hit from below: a landing
  }
  // Written as a negated comparison so that an impact that is not a number is dropped as well.
  if (!(impact > threshold)) return;
  if (!(Now() > LastTime)) return;
  if (engine::audio::AudioClip* clip = collisionAudio.get()) {
    GlobalAudioSystem::PlayClipAtPoint(clip, transform().position(), k + 0.2f);
  }

  VehicleManager* otherCar = other->gameObject().GetComponentInParent<VehicleManager>();
  if (otherCar == self) otherCar = nullptr;
  const kz_VehicleCollision* otherRam = otherCar != nullptr ? otherCar->Car.vehicleCollision.get() : nullptr;
  if (police && other->gameObject().CompareTag("Gang")) {
    // A Gang-tagged object that belongs to no car takes nothing, and the Police car does not hurt
    // itself on it either, because this branch has already been chosen. The cast cuts the fraction
    // off.
    if (otherCar != nullptr) Hurt(*otherCar, static_cast<int>(k * currentDamage), damager, DamageType::Car);
  } else if (gang && other->gameObject().CompareTag("Police") && otherCar != nullptr) {
    // The strength is the other car's own, upgrade included; a car without this component rams
    // with this car's base value.
    const float ram = otherRam != nullptr ? otherRam->currentDamage : maxCollisionDamageOther;
    Hurt(*self, static_cast<int>(k * ram), DriverActor(*otherCar), DamageType::Car);
  } else if (police) {
    Hurt(*self, static_cast<int>(k * maxCollisionDamageSelf), -1, DamageType::NoType);
  } else if (Abandoned(*self)) {
    Hurt(*self, CarHealth::MassiveDamage, -1, DamageType::NoType);
  }
  // Stands outside the chain above, so an abandoned car that was hit is wrecked whatever the tags
  // decided for this one.
  if (otherCar != nullptr && Abandoned(*otherCar)) Hurt(*otherCar, CarHealth::MassiveDamage, -1, DamageType::NoType);
  // The pause starts even when nobody was hurt: after a hit at 10.0 s, one at 10.4 s is ignored
  // and one at 10.6 s counts.
  LastTime = Now() + RepeatTime;
}

}  // namespace game
