#pragma once
// Tyx_AICarControllerV2: an AI driver that feels its way with one pair of rays sweeping from
// the sides (±80°) to the front (±3°), faster as the car picks up speed, and follows the
// navigation mesh to the current waypoint or to its chase target. `ControlCar` hands the car
// to it (set) or back to the player's input (cleared).

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"

namespace engine::nav {
class NavMeshAgent;
}

namespace game {

class Tyx_CarControllerV3;
class Tyx_AIWaypointsContainer;

class Tyx_AICarControllerV2 : public engine::Behaviour {
  BC_COMPONENT(Tyx_AICarControllerV2, engine::Behaviour)

 public:
  enum class AIType : int { FollowWaypoints = 0, ChasePlayer = 1 };
  static constexpr float RAYCAST_REPEAT_TIME = 0.25f;

  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<engine::physics::Rigidbody> rigid;
  engine::Ref<Tyx_AIWaypointsContainer> waypointsContainer;
  int currentWaypoint = 0;
  engine::Ref<engine::Transform> targetChase;
  AIType _AIType = AIType::FollowWaypoints;
  int obstacleLayers = engine::physics::kAllLayers;
  int forwardRayWidth = 20;
  int sideRayWidth = 10;
  float raySpeed = 1.0f;
  float inputInTurn = 0.9f;
  bool raycasting = false;
  float resetTime = 0.0f;
  float steerInput = 0.0f;
  float gasInput = 0.0f;
  float brakeInput = 0.0f;
  bool limitSpeed = false;
  float maximumSpeed = 100.0f;
  bool smoothedSteer = true;
  float maximumSpeedInBrakeZone = 0.0f;
  bool inBrakeZone = false;
  int lap = 0;
  int totalWaypointPassed = 0;
  int nextWaypointPassRadius = 40;
  bool ignoreWaypointNow = false;
  engine::Ref<engine::Transform> navigatorTransform;
  engine::Ref<engine::Transform> self;
  bool ControlCar = true;
  float steerInputOffset = 0.0f;
  float rayAngleDot = 0.0f;
  float dynamicRayWidth = 0.0f;
  engine::Vector3 rayPosition;
  engine::Vector3 forward;
  engine::Vector3 up;

  engine::nav::NavMeshAgent* navigator() const;
  void SetNavigator(engine::nav::NavMeshAgent* agent);

  void Navigation();
  void FixedRaycasts();
  void FeedTyx();
  void Resetting();
  // While ControlCar is set: the rays, then a frame's wait, again and again. Nothing starts it.
  engine::Routine RaycastCoroutine();

  void CreationStep() override;
  void FrameStep() override;
  void PhysicsStep() override;
  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // Logs `error` and switches the driver off.
  void Fail(const char* error);

  engine::Ref<engine::nav::NavMeshAgent> navigator_;
};

}  // namespace game
