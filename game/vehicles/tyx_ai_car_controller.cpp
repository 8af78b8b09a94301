/*
 * Drives a car round waypoints or after the nearest tagged car. A sphere trigger on a child object
 * reports entering colliders through its relay to DetectorEntered, which fills targetsInZone; each
 * frame FrameStep prunes that list and picks targetChase from the rest, and PhysicsStep runs the
 * shared driver steps. No trigger exit is handled: a car leaves the list by the checks in
 * FrameStep. The detector exists only once StartStep has run.
 */
#include "game/vehicles/tyx_ai_car_controller.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/physics/physics.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

namespace {

struct DriverEvents {
  engine::Event<Tyx_AICarController*> spawned;
  engine::Event<Tyx_AICarController*> destroyed;
};

// One pair of events per device, so listeners on one device are not told of another device's
// drivers.
DriverEvents& Events() { return engine::DeviceLocal<DriverEvents>::Current(); }

// A target is let go beyond this many detector radii.
constexpr float kKeepFactor = 1.25f;

}  // namespace

engine::Event<Tyx_AICarController*>& Tyx_AICarController::OnTyxAISpawned() { return Events().spawned; }
engine::Event<Tyx_AICarController*>& Tyx_AICarController::OnTyxAIDestroyed() { return Events().destroyed; }

engine::Transform* Tyx_AICarController::GetClosestEnemy(const std::vector<Tyx_CarControllerV3*>& cars) const {
  engine::Transform* best = nullptr;
  float bestDistance = 0.0f;
  const engine::Vector3 here = transform().position();
  for (Tyx_CarControllerV3* car : cars) {
    if (car == nullptr) continue;
    const float d = (car->transform().position() - here).sqrMagnitude();
    if (best == nullptr || d < bestDistance) {
      best = &car->transform();
      bestDistance = d;
    }
  }
  return best;
}

void Tyx_AICarController::DetectorEntered(const engine::physics::Collider* collider) {
  if (collider == nullptr || collider->attachedRigidbody() == nullptr) return;
  Tyx_CarControllerV3* car = collider->gameObject().GetComponentInParent<Tyx_CarControllerV3>();
  // The driver's own car would be its nearest target, at distance 0.
  if (car == nullptr || car == carController.get() || !car->gameObject().CompareTag(targetTag)) return;
  // A car can have several colliders and each one that enters arrives here, so without this scan
  // the car would be listed once per collider.
  for (const auto& held : targetsInZone) {
    if (held.get() == car) return;
  }
  targetsInZone.emplace_back(car);
}

void Tyx_AICarController::CreationStep() { carController = GetComponent<Tyx_CarControllerV3>(); }

void Tyx_AICarController::EnableStep() {
  if (OnTyxAISpawned().HasListeners()) OnTyxAISpawned().Raise(this);
}

void Tyx_AICarController::DestroyStep() {
  if (OnTyxAIDestroyed().HasListeners()) OnTyxAIDestroyed().Raise(this);
}

void Tyx_AICarController::StartStep() {
  carController = GetComponent<Tyx_CarControllerV3>();
  if (Tyx_CarControllerV3* car = carController.get()) car->externalController = true;
  rigid = GetComponent<engine::physics::Rigidbody>();
  if (!waypointsContainer) waypointsContainer = engine::FindFirst<Tyx_AIWaypointsContainer>();
  CreateNavigator();

  // The detector is a body of its own: as a collider of the car's body its trigger would
  // reach the driver as the car's, and a brake zone would count 100 m early.
  engine::GameObject* sensor = engine::GameObject::Create(kDetectorName);
  sensor->transform().SetParent(&transform(), false);
  // Kinematic, so that gravity and collisions do not move the sensor away from the car it is
  // parented to.
  sensor->AddComponent<engine::physics::Rigidbody>()->SetIsKinematic(true);
  auto* sphere = sensor->AddComponent<engine::physics::SphereCollider>();
  // The radius is copied once. Changing detectorRadius later moves the let-go distance in
  // FrameStep but not this sphere.
  sphere->SetRadius(detectorRadius);
  sphere->SetIsTrigger(true);
  sensor->AddComponent<AIDetectorRelay>()->driver = this;
  detector = sensor;
}

void Tyx_AICarController::FrameStep() {
  if (!CanControl()) return;
  PlaceNavigator();
  const engine::Vector3 here = transform().position();
  // With a radius of 100 m a car is dropped beyond 125 m. The gap keeps a car at the sphere's edge
  // from being lost and found again, which would take a fresh trigger entry.
  const float keep = kKeepFactor * detectorRadius;
  std::vector<Tyx_CarControllerV3*> remaining;
  std::erase_if(targetsInZone, [&](const engine::Ref<Tyx_CarControllerV3>& entry) {
    Tyx_CarControllerV3* car = entry.get();
    if (car == nullptr || !car->gameObject().activeInHierarchy()) return true;
    if ((car->transform().position() - here).sqrMagnitude() > keep * keep) return true;
    remaining.push_back(car);
    return false;
  });
  // Chosen anew each frame, so the driver switches as soon as another listed car is nearer, and an
  // empty list clears the target.
  targetChase = GetClosestEnemy(remaining);
}

void Tyx_AICarController::PhysicsStep() {
  if (!CanControl()) return;
  Navigation();
  FixedRaycasts();
  FeedTyx();
  Resetting();
}

void Tyx_AICarController::ClonedStep(const engine::CloneMap& map) {
  AIDriverSteps::ClonedStep(map);
  detector = map.Map(detector);
  for (auto& target : targetsInZone) target = map.Map(target);
}

void AIDetectorRelay::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  if (Tyx_AICarController* d = driver.get()) d->DetectorEntered(other.get());
}

// Left unmapped, the relay on a cloned car would report to the driver of the car it was copied
// from.
void AIDetectorRelay::ClonedStep(const engine::CloneMap& map) { driver = map.Map(driver); }

}  // namespace game
