#pragma once
// AIDriverSteps: what the team driver and the waypoint-or-chase driver share. The fields they
// both carry and the four steps of their physics step: Navigation (the navigator's steer,
// waypoint passing and laps, gas and brake inside and outside brake zones), FixedRaycasts (six
// rays), FeedTyx (the wishes into the controller) and Resetting (stuck recovery), plus the
// brake-zone branch of the car's trigger hooks. Each driver adds its own target search,
// lifecycle and events.

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"

namespace engine::nav {
class NavMeshAgent;
}

namespace game {

class Tyx_CarControllerV3;
class Tyx_AIWaypointsContainer;
class Tyx_AIBrakeZone;

enum class AIDriverType : int { FollowWaypoints = 0, ChaseTarget = 1 };

class AIDriverSteps : public engine::Behaviour {
  BC_COMPONENT(AIDriverSteps, engine::Behaviour)

 public:
  using AIType = AIDriverType;

  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<engine::physics::Rigidbody> rigid;
  engine::Ref<Tyx_AIWaypointsContainer> waypointsContainer;
  int currentWaypoint = 0;
  engine::Ref<engine::Transform> targetChase;
  std::string targetTag = "Player";
  AIType _AIType = AIType::FollowWaypoints;
  int wideRayLength = 20;
  int tightRayLength = 20;
  int sideRayLength = 3;
  int obstacleLayers = engine::physics::kAllLayers;
  float rayInput = 0.0f;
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
  engine::Ref<engine::nav::NavMeshAgent> navigator;

  void Stop();
  void Navigation();
  void FixedRaycasts();
  void FeedTyx();
  void Resetting();

  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;

 protected:
  // The team driver hands the controller handbrake 0 every step; the waypoint driver leaves it.
  virtual bool WritesHandbrake() const { return true; }
  bool CanControl() const;
  // The front axle's point: the car's position plus its forward times the front-left wheel's
  // local z.
  engine::Vector3 FrontPoint() const;
  // Where the rays start: the front point raised to the front-left wheel's local height.
  engine::Vector3 RayOrigin() const;
  engine::Vector3 FrontWheelLocal() const;
  // The child "Navigator" with a planning agent, and its placement at the front point.
  void CreateNavigator();
  void PlaceNavigator();

 private:
  // Sets the agent's destination when it is on the mesh and the destination is new.
  void Head(engine::nav::NavMeshAgent& agent, engine::Vector3 destination);

  float navigatorSteer_ = 0.0f;
  engine::Vector3 headedFor_;
};

// The brake-zone branch every AI driver runs on its car's trigger hooks: entering a zone sets
// the state from its speed (a stop zone of 0 or less warns once), leaving one clears it.
// Triggers without a zone are ignored.
void EnterBrakeZone(const engine::physics::Collider* collider, bool& inBrakeZone, float& maximumSpeedInBrakeZone);
void ExitBrakeZone(const engine::physics::Collider* collider, bool& inBrakeZone, float& maximumSpeedInBrakeZone);

// Hands a driver's wishes to the controller: gas only going forward (faded out near
// `maximumSpeed` when `limitSpeed` is set), steer (moved toward the wish by the step's time
// x 20 when smoothed), brake going forward and the gas wish as brake in reverse.
void AIFeedController(Tyx_CarControllerV3& car, float gas, float brake, float steer, bool limitSpeed,
                      float maximumSpeed, bool smoothedSteer);
// Stuck recovery: the step's time counts while the car is under 5 km/h and not moving forward;
// from 2 s it reverses, at 4 s or at `forwardAgainSpeed` km/h it drives forward and counts anew.
void AIStuckRecovery(Tyx_CarControllerV3& car, const engine::physics::Rigidbody* body, float& resetTime,
                     float forwardAgainSpeed);

}  // namespace game
