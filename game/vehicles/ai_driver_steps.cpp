/*
 * Steers a computer-driven car. FixedRaycasts turns obstacles into rayInput, Navigation combines
 * that with the direction of a path-finding agent carried at the car's nose into gas, brake and
 * steer wishes, FeedTyx writes these to the car, and Resetting backs it out when stuck. The brake
 * zone triggers leave their state for Navigation to read. Navigation, FeedTyx and Resetting use
 * carController without testing it, so a caller must be sure of it first, as CanControl can tell.
 */
#include "game/vehicles/ai_driver_steps.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/nav/nav.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

using engine::Mathf;
using engine::Vector3;

namespace {

// Needs a current device; there is no fallback here.
float StepTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

constexpr const char* kNavigatorName = "Navigator";
constexpr float kNavigatorSteerGain = 1.5f;
constexpr float kAISmoothSteerRate = 20.0f;
constexpr float kSameDestination = 0.05f;  // metres

}  // namespace

void EnterBrakeZone(const engine::physics::Collider* collider, bool& inBrakeZone, float& maximumSpeedInBrakeZone) {
  if (collider == nullptr) return;
  Tyx_AIBrakeZone* zone = collider->gameObject().GetComponent<Tyx_AIBrakeZone>();
  if (zone == nullptr) return;
  inBrakeZone = true;
  maximumSpeedInBrakeZone = zone->targetSpeed;
  // The flag lives on the zone, so the warning appears once per zone however many cars enter it.
  if (zone->targetSpeed <= 0.0f && !zone->warned) {
    zone->warned = true;
    engine::Log::Warning("Tyx_AIBrakeZone \"" + collider->gameObject().name() +
                         "\" has a target speed of 0 or less; cars stop in it");
  }
}

void ExitBrakeZone(const engine::physics::Collider* collider, bool& inBrakeZone, float& maximumSpeedInBrakeZone) {
  // The exit of a zone destroyed meanwhile has no object left to ask.
  if (collider == nullptr || collider->gameObject().GetComponent<Tyx_AIBrakeZone>() == nullptr) return;
  inBrakeZone = false;
  maximumSpeedInBrakeZone = 0.0f;
}

bool AIDriverSteps::CanControl() const {
  const Tyx_CarControllerV3* car = carController.get();
  return car != nullptr && car->canControl;
}

Vector3 AIDriverSteps::FrontWheelLocal() const {
  if (const Tyx_CarControllerV3* car = carController.get()) {
    if (const Tyx_WheelCollider* wheel = car->FrontLeftWheelCollider.get()) return wheel->transform().localPosition();
  }
  return Vector3::zero;
}

Vector3 AIDriverSteps::FrontPoint() const {
  const engine::Transform& t = transform();
  // Takes just the wheel's forward offset, so the point lies on the car's centre line and not at
  // the left wheel. A wheel at (-0.8, 0.4, 1.5) puts it 1.5 ahead of the root; without a wheel it
  // is the root itself.
  return t.position() + t.forward() * FrontWheelLocal().z;
}

Vector3 AIDriverSteps::RayOrigin() const {
  // At the wheel's height: the body's root lies on the road, and rays from there graze it, so
  // a car that rolls in a turn would take the road for a wall.
  return FrontPoint() + transform().up() * FrontWheelLocal().y;
}

void AIDriverSteps::CreateNavigator() {
  engine::GameObject* holder = engine::GameObject::Create(kNavigatorName);
  holder->transform().SetParent(&transform(), false);
  auto* agent = holder->AddComponent<engine::nav::NavMeshAgent>();
  agent->radius = 1.0f;
  // A speed of 1 keeps the desired velocity at about unit length, so its sideways part reads as a
  // steering share. The huge turning and acceleration values let it follow a bend in the path
  // without lag.
  agent->speed = 1.0f;
  agent->angularSpeed = 100000.0f;
  agent->acceleration = 100000.0f;
  agent->height = 1.0f;
  agent->avoidancePriority = 99;
  navigator = agent;
}

void AIDriverSteps::PlaceNavigator() {
  if (engine::nav::NavMeshAgent* agent = navigator.get()) agent->transform().SetPosition(FrontPoint());
}

void AIDriverSteps::Head(engine::nav::NavMeshAgent& agent, Vector3 destination) {
  // headedFor_ stays unchanged off the mesh, so the destination is tried again on a later call.
  if (!agent.isOnNavMesh()) return;
  // The same destination again plans nothing new: the agent plans again from where the frame
  // step places it, so its path already starts at the car.
  if (agent.hasPath() && (destination - headedFor_).sqrMagnitude() < kSameDestination * kSameDestination) return;
  agent.SetDestination(destination);
  headedFor_ = destination;
}

void AIDriverSteps::Stop() {
  steerInput = 0.0f;
  gasInput = 0.0f;
  brakeInput = 1.0f;
}

void AIDriverSteps::Navigation() {
  Tyx_CarControllerV3& car = *carController;
  const engine::Transform& t = transform();
  engine::nav::NavMeshAgent* agent = navigator.get();
  const Vector3 desired = agent != nullptr ? t.InverseTransformDirection(agent->desiredVelocity()) : Vector3::zero;
  // A sideways part of 0.4 gives a steer of 0.6; from about 0.67 on the clamp holds it at full
  // lock.
  navigatorSteer_ = Mathf::Clamp(desired.x * kNavigatorSteerGain, -1.0f, 1.0f);

  if (_AIType == AIType::ChaseTarget) {
    engine::Transform* target = targetChase.get();
    if (target == nullptr) {
      // Returning right away keeps the full brake; the gas and brake rules further down would
      // overwrite it.
      Stop();
      return;
    }
    if (agent != nullptr) Head(*agent, target->position());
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
    // Restarts the route when the index does not fit the list, for example after waypoints were
    // removed.
    if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = 0;
    if (engine::Transform* waypoint = container->waypoints[static_cast<std::size_t>(currentWaypoint)].get()) {
      const Vector3 at = waypoint->position();
      // The waypoint is taken at the car's own height, so one placed above or below the road still
      // counts as reached by its flat distance.
      const Vector3 local = t.InverseTransformPoint({at.x, t.position().y, at.z});
      if (agent != nullptr) Head(*agent, at);
      if (local.magnitude() < static_cast<float>(nextWaypointPassRadius)) {
        ++currentWaypoint;
        ++totalWaypointPassed;
        // With 3 waypoints, passing index 2 makes the index 3, which wraps to 0 and completes a
        // lap.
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
      // In a zone with target 40, a speed of 10 leaves 0.75 gas and a speed of 40 none. A gear
      // change cuts the gas in every branch.
      gasInput = car.changingGear ? 0.0f : Mathf::Lerp(1.0f, 0.0f, speed / maximumSpeedInBrakeZone);
    }
  } else if (speed >= 10.0f && !car.changingGear) {
    // Eases off slightly in bends: full navigator steer with no obstacle gives 0.9. An obstacle's
    // share is added back, and the sum stays between 0.75 and 1.
    gasInput = Mathf::Clamp(1.0f + std::fabs(rayInput) / 10.0f - std::fabs(navigatorSteer_) / 10.0f, 0.75f, 1.0f);
  } else {
    gasInput = car.changingGear ? 0.0f : 1.0f;
  }

  // Close obstacles take over the steering completely, so the pull towards the path cannot cancel
  // the swerve.
  const float wish = ignoreWaypointNow ? rayInput : navigatorSteer_ + rayInput;
  // In reverse the direction is -1, which flips the wheels so that the nose still swings the
  // wished way.
  steerInput = Mathf::Clamp(wish, -1.0f, 1.0f) * static_cast<float>(car.direction);

  if (inBrakeZone) {
    // Continues where the gas rule ends: with target 40 there is no brake at 40, half at 60 and
    // full at 80.
    brakeInput = maximumSpeedInBrakeZone <= 0.0f
                     ? 1.0f
                     : Mathf::Lerp(0.0f, 1.0f, (speed - maximumSpeedInBrakeZone) / maximumSpeedInBrakeZone);
  } else {
    // From speed 25 on, turning brakes a little: full steer gives 0.25 and half steer 0.125.
    brakeInput = speed >= 25.0f ? Mathf::Lerp(0.0f, 0.25f, std::fabs(steerInput)) : 0.0f;
  }
}

void AIDriverSteps::FixedRaycasts() {
  struct RaySpec {
    float angle;
    int length;
    float nearValue;
  };
  // nearValue is the steer a hit at distance 0 gives. Its sign is opposite to the ray's angle, so
  // an obstacle on the right steers left; the narrow and side rays weigh twice as much as the wide
  // ones.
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
    // Triggers are ignored, or a brake zone would be steered around like a wall.
    if (!engine::physics::Physics::Raycast(origin, direction, hit, length, obstacleLayers,
                                           engine::physics::QueryTriggerInteraction::Ignore)) {
      continue;
    }
    engine::Transform* hitTransform = hit.transform.get();
    // Skips the car's own colliders. The comparison with t works when this component sits on the
    // root object of the car.
    if (hitTransform == nullptr || &hitTransform->root() == &t) continue;
    // The push fades with distance: a narrow ray of length 20 that hits at 5 adds 0.75 of its near
    // value.
    sum += Mathf::Lerp(ray.nearValue, 0.0f, length > 0.0f ? hit.distance / length : 0.0f);
    any = true;
  }
  raycasting = any;
  // Hits on both sides subtract from one another, so raycasting can be true while rayInput is near
  // 0 and the path still steers.
  rayInput = any ? sum : 0.0f;
  ignoreWaypointNow = any && std::fabs(rayInput) > 0.5f;
}

void AIFeedController(Tyx_CarControllerV3& car, float gas, float brake, float steer, bool limitSpeed,
                      float maximumSpeed, bool smoothedSteer) {
  const bool forward = car.direction == 1;
  // Full gas up to 90 % of the limit, none at it; in reverse the gas wish is the brake.
  car.gasInput = !forward ? 0.0f
                 : limitSpeed ? gas * Mathf::Clamp01(Mathf::Lerp(10.0f, 0.0f, car.speed / maximumSpeed))
                              : gas;
  // At a step of 0.02 the smoothed steer covers 0.4 of the remaining gap per call, starting from
  // the car's present value.
  car.steerInput = smoothedSteer ? Mathf::Lerp(car.steerInput, steer, StepTime() * kAISmoothSteerRate) : steer;
  car.brakeInput = forward ? brake : gas;
}

void AIStuckRecovery(Tyx_CarControllerV3& car, const engine::physics::Rigidbody* body, float& resetTime,
                     float forwardAgainSpeed) {
  const float forward = body != nullptr ? car.transform().InverseTransformDirection(body->velocity()).z : 0.0f;
  const float dt = StepTime();
  // Slow reversing has a negative forward speed, so it keeps the timer running too. Short stalls
  // add up, because the timer is cleared solely by the last test below.
  if (car.speed <= 5.0f && forward < 1.0f) resetTime += dt;
  if (resetTime >= 2.0f) car.direction = -1;
  // Comes after the reverse test so that it wins at 4 seconds: a car that stays stuck backs up
  // from second 2 to second 4, then tries forward again with a fresh timer.
  if (resetTime >= 4.0f || car.speed >= forwardAgainSpeed) {
    car.direction = 1;
    resetTime = 0.0f;
  }
}

void AIDriverSteps::FeedTyx() {
  Tyx_CarControllerV3& car = *carController;
  if (WritesHandbrake()) car.handbrakeInput = 0.0f;
  AIFeedController(car, gasInput, brakeInput, steerInput, limitSpeed, maximumSpeed, smoothedSteer);
}

void AIDriverSteps::Resetting() { AIStuckRecovery(*carController, rigid.get(), resetTime, 25.0f); }

void AIDriverSteps::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  EnterBrakeZone(other.get(), inBrakeZone, maximumSpeedInBrakeZone);
}

void AIDriverSteps::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  ExitBrakeZone(other.get(), inBrakeZone, maximumSpeedInBrakeZone);
}

void AIDriverSteps::ClonedStep(const engine::CloneMap& map) {
  // The navigator is mapped along with the rest, so a cloned car carries and asks its own agent
  // and not the source car's.
  carController = map.Map(carController);
  rigid = map.Map(rigid);
  waypointsContainer = map.Map(waypointsContainer);
  targetChase = map.Map(targetChase);
  navigator = map.Map(navigator);
}

}  // namespace game
