#include "game/vehicles/tyx_ai_car_controller_team.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/methods.h"
#include "engine/nav/nav.h"
#include "game/cars/kz_vehicle_enter_trigger.h"
#include "game/players/player.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

using engine::Mathf;
using engine::Vector3;

namespace {

struct DriverEvents {
  engine::Event<Tyx_AICarControllerTeam*> spawned;
  engine::Event<Tyx_AICarControllerTeam*> destroyed;
};

DriverEvents& Events() { return engine::DeviceLocal<DriverEvents>::Current(); }

float StepTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

constexpr const char* kNavigatorName = "Navigator";
constexpr float kNavigatorSteerGain = 1.5f;
constexpr float kSmoothSteerRate = 20.0f;
constexpr double kForwardDelay = 1.0;

}  // namespace

engine::Event<Tyx_AICarControllerTeam*>& Tyx_AICarControllerTeam::OnTyxAISpawned() { return Events().spawned; }
engine::Event<Tyx_AICarControllerTeam*>& Tyx_AICarControllerTeam::OnTyxAIDestroyed() { return Events().destroyed; }

void Tyx_AIWaypointsContainer::ClonedStep(const engine::CloneMap& map) {
  for (auto& w : waypoints) w = map.Map(w);
  target = map.Map(target);
}

void Tyx_AIBrakeZonesContainer::ClonedStep(const engine::CloneMap& map) {
  for (auto& z : brakeZones) z = map.Map(z);
}

// --- Team driver ---------------------------------------------------------------------------------

bool Tyx_AICarControllerTeam::CanControl() const {
  const Tyx_CarControllerV3* car = carController.get();
  return car != nullptr && car->canControl;
}

Vector3 Tyx_AICarControllerTeam::FrontWheelLocal() const {
  if (const Tyx_CarControllerV3* car = carController.get()) {
    if (const Tyx_WheelCollider* wheel = car->FrontLeftWheelCollider.get()) return wheel->transform().localPosition();
  }
  return Vector3::zero;
}

Vector3 Tyx_AICarControllerTeam::FrontPoint() const {
  const engine::Transform& t = transform();
  return t.position() + t.forward() * FrontWheelLocal().z;
}

Vector3 Tyx_AICarControllerTeam::RayOrigin() const {
  // At the wheel's height: the body's root lies on the road, and rays from there graze it, so
  // a car that rolls in a turn would take the road for a wall.
  return FrontPoint() + transform().up() * FrontWheelLocal().y;
}

engine::Transform* Tyx_AICarControllerTeam::GetClosestEnemy(const std::vector<Player*>& players) const {
  engine::Transform* best = nullptr;
  float bestDistance = 0.0f;
  const Vector3 here = transform().position();
  for (Player* player : players) {
    if (player == nullptr) continue;
    const float d = (player->transform().position() - here).sqrMagnitude();
    if (best == nullptr || d < bestDistance) {
      best = &player->transform();
      bestDistance = d;
    }
  }
  return best;
}

void Tyx_AICarControllerTeam::Stop() {
  steerInput = 0.0f;
  gasInput = 0.0f;
  brakeInput = 1.0f;
}

void Tyx_AICarControllerTeam::CreationStep() { carController = GetComponent<Tyx_CarControllerV3>(); }

void Tyx_AICarControllerTeam::EnableStep() {
  if (OnTyxAISpawned().HasListeners()) OnTyxAISpawned().Raise(this);
  if (kz_VehicleEnterTrigger* trigger = enterTrigger.get()) trigger->gameObject().SetActive(false);
}

void Tyx_AICarControllerTeam::DisableStep() {
  if (kz_VehicleEnterTrigger* trigger = enterTrigger.get()) trigger->gameObject().SetActive(true);
}

void Tyx_AICarControllerTeam::DestroyStep() {
  if (OnTyxAIDestroyed().HasListeners()) OnTyxAIDestroyed().Raise(this);
}

void Tyx_AICarControllerTeam::StartStep() {
  rigid = GetComponent<engine::physics::Rigidbody>();
  if (!waypointsContainer) waypointsContainer = engine::FindFirst<Tyx_AIWaypointsContainer>();
  engine::GameObject* holder = engine::GameObject::Create(kNavigatorName);
  holder->transform().SetParent(&transform(), false);
  auto* agent = holder->AddComponent<engine::nav::NavMeshAgent>();
  agent->radius = 1.0f;
  agent->speed = 1.0f;
  agent->angularSpeed = 100000.0f;
  agent->acceleration = 100000.0f;
  agent->height = 1.0f;
  agent->avoidancePriority = 99;
  navigator = agent;
}

void Tyx_AICarControllerTeam::FrameStep() {
  if (!CanControl()) return;
  if (engine::nav::NavMeshAgent* agent = navigator.get()) agent->transform().SetPosition(FrontPoint());
  if (_AIType == AIType::ChaseTarget && !targetChase) {
    std::vector<Player*> tagged;
    for (Player* player : engine::FindAll<Player>()) {
      if (player->PlayerTag() == targetTag) tagged.push_back(player);
    }
    targetChase = GetClosestEnemy(tagged);
  }
}

void Tyx_AICarControllerTeam::PhysicsStep() {
  if (!CanControl()) return;
  Navigation();
  FixedRaycasts();
  carController->direction = isBackwardMovement_ ? -1 : 1;
  FeedTyx();
  Resetting();
}

void Tyx_AICarControllerTeam::Navigation() {
  Tyx_CarControllerV3& car = *carController;
  const engine::Transform& t = transform();
  engine::nav::NavMeshAgent* agent = navigator.get();
  const Vector3 desired = agent != nullptr ? t.InverseTransformDirection(agent->desiredVelocity()) : Vector3::zero;
  navigatorSteer_ = Mathf::Clamp(desired.x * kNavigatorSteerGain, -1.0f, 1.0f);

  if (_AIType == AIType::ChaseTarget) {
    engine::Transform* target = targetChase.get();
    if (target == nullptr) {
      Stop();
      return;
    }
    if (agent != nullptr && agent->isOnNavMesh()) agent->SetDestination(target->position());
  } else if (_AIType == AIType::FollowWaypoints) {
    Tyx_AIWaypointsContainer* container = waypointsContainer.get();
    if (container == nullptr) {
      engine::Log::Error("Waypoints Container Couldn't Found!");
      Stop();
      return;
    }
    if (container->waypoints.empty()) {
      engine::Log::Error("Waypoints Container Doesn't Have Any Waypoints!");
      Stop();
      return;
    }
    const int count = static_cast<int>(container->waypoints.size());
    if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = 0;
    if (engine::Transform* waypoint = container->waypoints[static_cast<std::size_t>(currentWaypoint)].get()) {
      const Vector3 at = waypoint->position();
      const Vector3 local = t.InverseTransformPoint({at.x, t.position().y, at.z});
      if (agent != nullptr && agent->isOnNavMesh()) agent->SetDestination(at);
      if (local.magnitude() < static_cast<float>(nextWaypointPassRadius)) {
        ++currentWaypoint;
        ++totalWaypointPassed;
        if (currentWaypoint >= count) {
          currentWaypoint = 0;
          ++lap;
        }
      }
    }
  }

  const float speed = car.speed;
  if (inBrakeZone) {
    if (maximumSpeedInBrakeZone <= 0.0f) {
      // A stop zone.
      gasInput = 0.0f;
    } else {
      gasInput = car.changingGear ? 0.0f : Mathf::Lerp(1.0f, 0.0f, speed / maximumSpeedInBrakeZone);
    }
  } else if (speed >= 10.0f && !car.changingGear) {
    gasInput = Mathf::Clamp(1.0f + std::fabs(rayInput) / 10.0f - std::fabs(navigatorSteer_) / 10.0f, 0.75f, 1.0f);
  } else {
    gasInput = car.changingGear ? 0.0f : 1.0f;
  }

  const float wish = ignoreWaypointNow ? rayInput : navigatorSteer_ + rayInput;
  steerInput = Mathf::Clamp(wish, -1.0f, 1.0f) * static_cast<float>(car.direction);

  if (inBrakeZone) {
    brakeInput = maximumSpeedInBrakeZone <= 0.0f
                     ? 1.0f
                     : Mathf::Lerp(0.0f, 1.0f, (speed - maximumSpeedInBrakeZone) / maximumSpeedInBrakeZone);
  } else {
    brakeInput = speed >= 25.0f ? Mathf::Lerp(0.0f, 0.25f, std::fabs(steerInput)) : 0.0f;
  }
}

void Tyx_AICarControllerTeam::FixedRaycasts() {
  struct RaySpec {
    float angle;
    int length;
    float nearValue;
  };
  const RaySpec rays[] = {
      {25.0f, wideRayLength, -0.5f}, {-25.0f, wideRayLength, 0.5f}, {7.0f, tightRayLength, -1.0f},
      {-7.0f, tightRayLength, 1.0f}, {90.0f, sideRayLength, -1.0f}, {-90.0f, sideRayLength, 1.0f},
  };
  const engine::Transform& t = transform();
  const Vector3 origin = RayOrigin();
  float sum = 0.0f;
  bool any = false;
  for (const RaySpec& ray : rays) {
    const Vector3 direction = engine::Quaternion::AngleAxis(ray.angle, t.up()) * t.forward();
    engine::physics::RaycastHit hit;
    const float length = static_cast<float>(ray.length);
    if (!engine::physics::Physics::Raycast(origin, direction, hit, length, obstacleLayers,
                                           engine::physics::QueryTriggerInteraction::Ignore)) {
      continue;
    }
    engine::Transform* hitTransform = hit.transform.get();
    if (hitTransform == nullptr || &hitTransform->root() == &t) continue;
    sum += Mathf::Lerp(ray.nearValue, 0.0f, length > 0.0f ? hit.distance / length : 0.0f);
    any = true;
  }
  raycasting = any;
  rayInput = any ? sum : 0.0f;
  ignoreWaypointNow = any && std::fabs(rayInput) > 0.5f;
}

void Tyx_AICarControllerTeam::FeedTyx() {
  Tyx_CarControllerV3& car = *carController;
  car.handbrakeInput = 0.0f;
  if (car.direction == 1) {
    float gas = gasInput;
    if (limitSpeed) gas *= Mathf::Clamp01(Mathf::Lerp(10.0f, 0.0f, car.speed / maximumSpeed));
    car.gasInput = gas;
  } else {
    car.gasInput = 0.0f;
  }
  car.steerInput = smoothedSteer ? Mathf::Lerp(car.steerInput, steerInput, StepTime() * kSmoothSteerRate) : steerInput;
  car.brakeInput = car.direction == 1 ? brakeInput : gasInput;
}

void Tyx_AICarControllerTeam::Resetting() {
  Tyx_CarControllerV3& car = *carController;
  float forward = 0.0f;
  if (const engine::physics::Rigidbody* body = rigid.get()) forward = transform().InverseTransformDirection(body->velocity()).z;
  if (car.speed <= 5.0f && forward < 1.0f) resetTime += StepTime();
  if (resetTime >= 2.0f) car.direction = -1;
  if (resetTime >= 4.0f || car.speed >= 25.0f) {
    car.direction = 1;
    resetTime = 0.0f;
  }
}

void Tyx_AICarControllerTeam::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  const engine::physics::Collider* collider = other.get();
  if (collider == nullptr) return;
  const Tyx_AIBrakeZone* zone = collider->gameObject().GetComponent<Tyx_AIBrakeZone>();
  if (zone == nullptr) return;
  inBrakeZone = true;
  maximumSpeedInBrakeZone = zone->targetSpeed;
  if (zone->targetSpeed <= 0.0f && !zone->warned) {
    const_cast<Tyx_AIBrakeZone*>(zone)->warned = true;
    engine::Log::Warning("Tyx_AIBrakeZone \"" + collider->gameObject().name() +
                         "\" has a target speed of 0 or less; cars stop in it");
  }
}

void Tyx_AICarControllerTeam::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  const engine::physics::Collider* collider = other.get();
  // The exit of a zone destroyed meanwhile has no object left to ask.
  if (collider == nullptr || collider->gameObject().GetComponent<Tyx_AIBrakeZone>() == nullptr) return;
  inBrakeZone = false;
  maximumSpeedInBrakeZone = 0.0f;
}

void Tyx_AICarControllerTeam::ClonedStep(const engine::CloneMap& map) {
  carController = map.Map(carController);
  rigid = map.Map(rigid);
  waypointsContainer = map.Map(waypointsContainer);
  targetChase = map.Map(targetChase);
  navigator = map.Map(navigator);
  enterTrigger = map.Map(enterTrigger);
}

// --- Obstacle trigger ------------------------------------------------------------------------------

void AIForwardObstacleTrigger::RegisterMethods(engine::MethodBuilder<AIForwardObstacleTrigger>& m) {
  m.Method("Forward", &AIForwardObstacleTrigger::Forward);
}

void AIForwardObstacleTrigger::Forward() {
  if (Tyx_AICarControllerTeam* driver = AIController.get()) {
    driver->SetIsBackwardMovement(false);
    if (Tyx_CarControllerV3* car = driver->carController.get()) car->gasInput = 0.0f;
  }
  target = {};
  holding_ = false;
}

void AIForwardObstacleTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  Tyx_AICarControllerTeam* driver = AIController.get();
  const engine::physics::Collider* collider = other.get();
  if (driver == nullptr || collider == nullptr || holding_) return;
  const int layer = collider->gameObject().layer() & 31;
  if ((driver->obstacleLayers & (1 << layer)) == 0) return;
  target = other;
  holding_ = true;
  driver->SetIsBackwardMovement(true);
  if (Tyx_CarControllerV3* car = driver->carController.get()) car->brakeInput = 1.0f;
}

void AIForwardObstacleTrigger::TriggerStayStep(const engine::Ref<engine::physics::Collider>& other) {
  Tyx_AICarControllerTeam* driver = AIController.get();
  if (driver != nullptr && holding_ && other == target) driver->SetIsBackwardMovement(true);
}

void AIForwardObstacleTrigger::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  // Held identity survives the collider's destruction: its Ref compares by handle.
  if (holding_ && other == target) Invoke("Forward", kForwardDelay);
}

void AIForwardObstacleTrigger::ClonedStep(const engine::CloneMap& map) {
  AIController = map.Map(AIController);
  target = map.Map(target);
}

}  // namespace game
