/*
 * Steers a car by a navigation agent and two sweeping rays. FrameStep puts the agent and the ray
 * origin level with the front wheels and casts the rays, which leave a push in steerInputOffset.
 * PhysicsStep has Navigation turn the agent's desired velocity into steer, gas and brake, and
 * FeedTyx adds the latest push and hands the sum to the controller. With ControlCar off the inputs
 * are still worked out but not fed. A missing waypoint or target logs an error and disables the
 * driver.
 */
#include "game/vehicles/tyx_ai_car_controller_v2.h"

#include <cmath>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/nav/nav.h"
#include "game/vehicles/ai_driver_steps.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {

float StepTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

constexpr float kNavigatorSteerGain = 1.5f;
// The sweep: from 80° off the nose to 3°, at full speed from 50 km/h.
constexpr float kSweepStart = 80.0f;
constexpr float kSweepEnd = 3.0f;
constexpr float kSweepFullSpeed = 50.0f;

}  // namespace

engine::nav::NavMeshAgent* Tyx_AICarControllerV2::navigator() const { return navigator_.get(); }

void Tyx_AICarControllerV2::SetNavigator(engine::nav::NavMeshAgent* agent) { navigator_ = agent; }

void Tyx_AICarControllerV2::CreationStep() {
  carController = GetComponent<Tyx_CarControllerV3>();
  rigid = GetComponent<engine::physics::Rigidbody>();
  self = &transform();
  if (!waypointsContainer) waypointsContainer = engine::FindFirst<Tyx_AIWaypointsContainer>();
  engine::GameObject* holder = engine::GameObject::Create("Navigator");
  holder->transform().SetParent(&transform(), true);
  holder->transform().SetLocalPosition(Vector3::zero);
  auto* agent = holder->AddComponent<engine::nav::NavMeshAgent>();
  agent->radius = 1.0f;
  // At speed 1 the desired velocity has about unit length at most, so its sideways part can serve
  // as a steer value. A higher speed would make the steering sharper.
  agent->speed = 1.0f;
  agent->angularSpeed = 1000.0f;
  agent->height = 1.0f;
  agent->avoidancePriority = 50;
  navigator_ = agent;
  navigatorTransform = &holder->transform();
}

void Tyx_AICarControllerV2::FrameStep() {
  const engine::Transform& t = transform();
  Vector3 wheel = Vector3::zero;
  if (const Tyx_CarControllerV3* car = carController.get()) {
    if (const Tyx_WheelCollider* fl = car->FrontLeftWheelCollider.get()) wheel = fl->transform().localPosition();
  }
  if (engine::Transform* nav = navigatorTransform.get()) {
    // Put back every frame, so the agent stays with the car whatever its own movement did. Zero x
    // keeps it on the centre line; without a front left wheel it sits at the car's origin.
    nav->SetLocalPosition({0.0f, wheel.y, wheel.z});
    rayPosition = nav->position() + Vector3::up * 0.5f;
  } else {
    rayPosition = t.TransformPoint({0.0f, wheel.y, wheel.z}) + Vector3::up * 0.5f;
  }
  forward = t.forward();
  up = t.up();
  // Reset before the rays are cast, so they see a phase from 0 to 1 although the advance at the
  // end of this method may step past 1.
  if (rayAngleDot > 1.0f) rayAngleDot = 0.0f;
  FixedRaycasts();
  const float speed = carController ? carController->speed : 0.0f;
  // The sweep runs at half raySpeed at rest and at full raySpeed from 50 km/h. With a raySpeed of
  // 1 that is 2 s or 1 s for one sweep.
  rayAngleDot += StepTime() * Mathf::Lerp(raySpeed * 0.5f, raySpeed, speed / kSweepFullSpeed);
}

void Tyx_AICarControllerV2::FixedRaycasts() {
  steerInputOffset = 0.0f;
  // Despite the names, the widths are ray lengths. At phase 0.5 the rays stand 41.5 degrees off
  // the nose and reach halfway between the side and the forward length.
  dynamicRayWidth = Mathf::Lerp(static_cast<float>(sideRayWidth), static_cast<float>(forwardRayWidth), rayAngleDot);
  struct Sweep {
    float angle;
    float nearValue;
  };
  // The left ray pushes right (positive steer), the right one left.
  const Sweep rays[] = {{Mathf::Lerp(-kSweepStart, -kSweepEnd, rayAngleDot), 1.0f},
                        {Mathf::Lerp(kSweepStart, kSweepEnd, rayAngleDot), -1.0f}};
  bool any = false;
  for (const Sweep& ray : rays) {
    const Vector3 direction = Quaternion::AngleAxis(ray.angle, up) * forward;
    engine::physics::RaycastHit hit;
    if (!engine::physics::Physics::Raycast(rayPosition, direction, hit, dynamicRayWidth, obstacleLayers,
                                           engine::physics::QueryTriggerInteraction::Ignore)) {
      continue;
    }
    engine::Transform* hitTransform = hit.transform.get();
    // A hit on the car itself does not count. The test looks at the root of what was hit, so it
    // relies on the car being the root of its hierarchy.
    if (hitTransform == nullptr || &hitTransform->root() == &transform()) continue;
    const float fraction = dynamicRayWidth > 0.0f ? hit.distance / dynamicRayWidth : 0.0f;
    // Near hits push harder, and so do hits close to straight ahead. A hit on the left at a
    // quarter of the reach in phase 0.8 gives 0.75 * 0.8 = 0.6 to the right; equal hits on both
    // sides cancel out.
    steerInputOffset += Mathf::Lerp(ray.nearValue, 0.0f, fraction) * rayAngleDot;
    any = true;
  }
  raycasting = any;
  engine::Log::Debug("Tyx_AICarControllerV2 \"" + gameObject().name() + "\": steer offset " +
                    std::to_string(steerInputOffset));
}

engine::Routine Tyx_AICarControllerV2::RaycastCoroutine() {
  while (ControlCar) {
    FixedRaycasts();
    co_await engine::NextFrame{};
  }
}

void Tyx_AICarControllerV2::PhysicsStep() {
  Tyx_CarControllerV3* car = carController.get();
  if (car == nullptr) return;
  // Written before the canControl check, so the flag follows ControlCar even on a car that cannot
  // be controlled at the moment.
  car->externalController = ControlCar;
  if (!car->canControl) return;
  Navigation();
  // Navigation may have switched the driver off.
  if (!enabled()) return;
  if (ControlCar) {
    FeedTyx();
    Resetting();
  }
}

// Navigation returns through this call before setting any input, and PhysicsStep then finds the
// driver disabled and feeds nothing.
void Tyx_AICarControllerV2::Fail(const char* error) {
  engine::Log::Error(error);
  SetEnabled(false);
}

void Tyx_AICarControllerV2::Navigation() {
  Tyx_CarControllerV3& car = *carController;
  const engine::Transform& t = transform();
  Vector3 destination;
  if (_AIType == AIType::FollowWaypoints) {
    Tyx_AIWaypointsContainer* container = waypointsContainer.get();
    if (container == nullptr) return Fail("Waypoints Container Couldn't Found!");
    if (container->waypoints.empty()) return Fail("Waypoints Container Doesn't Have Any Waypoints!");
    const int count = static_cast<int>(container->waypoints.size());
    // Covers an index set from outside and a list that has become shorter.
    if (currentWaypoint < 0 || currentWaypoint >= count) currentWaypoint = 0;
    engine::Transform* waypoint = container->waypoints[static_cast<std::size_t>(currentWaypoint)].get();
    if (waypoint == nullptr) return Fail("Waypoints Container Doesn't Have Any Waypoints!");
    destination = waypoint->position();
    // Waypoints are passed as the team driver passes them, taken at the car's height.
    const Vector3 local = t.InverseTransformPoint({destination.x, t.position().y, destination.z});
    if (local.magnitude() < static_cast<float>(nextWaypointPassRadius)) {
      // The destination was read above, so the agent is sent to the passed waypoint for one more
      // step. With four waypoints, index 3 becomes 4, wraps to 0 and counts a lap.
      ++currentWaypoint;
      ++totalWaypointPassed;
      if (currentWaypoint >= count) {
        currentWaypoint = 0;
        ++lap;
      }
    }
  } else {
    engine::Transform* target = targetChase.get();
    if (target == nullptr) return Fail("Target Chase Couldn't Found!");
    destination = target->position();
  }

  engine::nav::NavMeshAgent* agent = navigator_.get();
  const Vector3 desired = agent != nullptr ? t.InverseTransformDirection(agent->desiredVelocity()) : Vector3::zero;
  // In the car's frame x is the sideways part: 0.4 gives a steer of 0.6, and from about 0.67 on
  // the steer is full.
  const float navigatorSteer = Mathf::Clamp(desired.x * kNavigatorSteerGain, -1.0f, 1.0f);
  if (agent != nullptr && agent->isOnNavMesh()) agent->SetDestination(destination);

  if (car.direction != 1) {
    // Backing up swings the nose the other way for the same wheel angle, so the steer is mirrored.
    steerInput = Mathf::Clamp(-navigatorSteer, -1.0f, 1.0f);
  } else {
    steerInput = ignoreWaypointNow ? 0.0f : navigatorSteer;
  }

  const float speed = car.speed;
  // A zone speed of zero or less cannot be used as the divisor below, so it is split off as full
  // brake and no gas.
  const bool stopZone = inBrakeZone && maximumSpeedInBrakeZone <= 0.0f;
  if (inBrakeZone) {
    // In a zone of 50 km/h the brake is 0 up to 50, half at 75 and full from 100. The gas below
    // mirrors it, falling from full at rest to half at 25 and none at 50.
    brakeInput = stopZone ? 1.0f
                          : Mathf::Lerp(0.0f, 1.0f, (speed - maximumSpeedInBrakeZone) / maximumSpeedInBrakeZone);
  } else {
    // Outside zones only turning brakes, and only from 25 km/h: half steer gives 0.425, full steer
    // 0.85.
    brakeInput = speed >= 25.0f ? Mathf::Lerp(0.0f, 0.85f, std::fabs(steerInput)) : 0.0f;
  }

  const float agentSpeed = agent != nullptr && agent->speed > 0.0f ? agent->speed : 1.0f;
  if (car.changingGear) {
    gasInput = 0.0f;
  } else if (inBrakeZone) {
    gasInput = stopZone ? 0.0f : Mathf::Lerp(1.0f, 0.0f, speed / maximumSpeedInBrakeZone);
  } else if (speed >= 10.0f) {
    // With an agent speed of 1, a steer of 0.3 leaves 0.7 gas, and full steer leaves inputInTurn.
    // It uses navigatorSteer, so the gas also eases off when ignoreWaypointNow has zeroed
    // steerInput.
    gasInput = Mathf::Clamp(1.0f - std::fabs(navigatorSteer / agentSpeed), inputInTurn, 1.0f);
  } else {
    gasInput = 1.0f;
  }
}

void Tyx_AICarControllerV2::FeedTyx() {
  Tyx_CarControllerV3& car = *carController;
  // The sweep's push turns with the car's direction.
  const float offset = car.direction == -1 ? -steerInputOffset : steerInputOffset;
  AIFeedController(car, gasInput, brakeInput, steerInput + offset, limitSpeed, maximumSpeed, smoothedSteer);
}

// Forward again at 20 km/h (the team driver: 25).
void Tyx_AICarControllerV2::Resetting() { AIStuckRecovery(*carController, rigid.get(), resetTime, 20.0f); }

void Tyx_AICarControllerV2::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  // The helper is given the two fields that Navigation reads when it chooses brake and gas.
  EnterBrakeZone(other.get(), inBrakeZone, maximumSpeedInBrakeZone);
}

void Tyx_AICarControllerV2::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  ExitBrakeZone(other.get(), inBrakeZone, maximumSpeedInBrakeZone);
}

// A new reference that can point into the car's own hierarchy needs a line here, or a copy would
// go on using the source car's part.
void Tyx_AICarControllerV2::ClonedStep(const engine::CloneMap& map) {
  carController = map.Map(carController);
  rigid = map.Map(rigid);
  waypointsContainer = map.Map(waypointsContainer);
  targetChase = map.Map(targetChase);
  navigatorTransform = map.Map(navigatorTransform);
  self = map.Map(self);
  navigator_ = map.Map(navigator_);
}

}  // namespace game
