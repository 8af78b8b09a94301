#pragma once
// Tyx_AICarControllerTeam: the driver of a bot's car. It follows the navigation mesh toward
// the nearest player of the hunted team (or round a waypoint loop), steers around obstacles
// with six rays, slows down in brake zones and backs up when stuck or blocked. It writes only
// the controller's public inputs, so the car handles as a player's car does. Beside it: the
// obstacle trigger in front of the car, brake zones and the waypoint and brake-zone lists.

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "game/vehicles/ai_driver_steps.h"

namespace game {

class kz_VehicleEnterTrigger;
class Player;

// A loop of waypoints in driving order.
class Tyx_AIWaypointsContainer : public engine::Behaviour {
  BC_COMPONENT(Tyx_AIWaypointsContainer, engine::Behaviour)

 public:
  enum class Type : int { FollowWaypoints = 0, ChaseThisObject = 1 };
  Type type = Type::FollowWaypoints;
  std::vector<engine::Ref<engine::Transform>> waypoints;
  engine::Ref<engine::Transform> target;

  void ClonedStep(const engine::CloneMap& map) override;
};

// A trigger volume where AI drivers slow down to `targetSpeed` (km/h).
class Tyx_AIBrakeZone : public engine::Behaviour {
  BC_COMPONENT(Tyx_AIBrakeZone, engine::Behaviour)

 public:
  float targetSpeed = 50.0f;
  // A zone of speed 0 or less stops the car; it warns once, the first time it is entered.
  bool warned = false;
};

// The scene's brake zones, listed for editing; no behaviour of its own.
class Tyx_AIBrakeZonesContainer : public engine::Behaviour {
  BC_COMPONENT(Tyx_AIBrakeZonesContainer, engine::Behaviour)

 public:
  std::vector<engine::Ref<engine::Transform>> brakeZones;

  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_AICarControllerTeam : public AIDriverSteps {
  BC_COMPONENT(Tyx_AICarControllerTeam, AIDriverSteps)

 public:
  // The device's class-wide events.
  static engine::Event<Tyx_AICarControllerTeam*>& OnTyxAISpawned();
  static engine::Event<Tyx_AICarControllerTeam*>& OnTyxAIDestroyed();

  engine::Ref<kz_VehicleEnterTrigger> enterTrigger;

  bool IsBackwardMovement() const { return isBackwardMovement_; }
  void SetIsBackwardMovement(bool value) { isBackwardMovement_ = value; }

  // The player nearest the car (squared distance, the earlier on ties); null for none.
  engine::Transform* GetClosestEnemy(const std::vector<Player*>& players) const;

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void StartStep() override;
  void FrameStep() override;
  void PhysicsStep() override;
  void DestroyStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool isBackwardMovement_ = false;
};

// The trigger in front of a bot's car: something on the driver's obstacle layers entering it
// makes the car back away until it has left (and 1 s more).
class AIForwardObstacleTrigger : public engine::Behaviour {
  BC_COMPONENT(AIForwardObstacleTrigger, engine::Behaviour)

 public:
  static void RegisterMethods(engine::MethodBuilder<AIForwardObstacleTrigger>& m);

  engine::Ref<Tyx_AICarControllerTeam> AIController;
  engine::Ref<engine::physics::Collider> target;

  void Forward();

  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerStayStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // A target is held until Forward runs, also once its collider is gone.
  bool holding_ = false;
};

}  // namespace game
