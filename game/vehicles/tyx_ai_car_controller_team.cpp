/*
 * Runs a bot's car: FrameStep places the navigator and finds a player to chase, and PhysicsStep
 * runs the shared driver steps and sets the car's direction. AIForwardObstacleTrigger decides when
 * that direction is backward; the two meet in the isBackwardMovement_ flag, which the trigger
 * writes and PhysicsStep reads. While the driver is enabled the object of its enter trigger is
 * inactive. The waypoint and brake zone lists have nothing here but the remapping of their
 * references on cloning.
 */
#include "game/vehicles/tyx_ai_car_controller_team.h"

#include "engine/core/device.h"
#include "engine/core/methods.h"
#include "game/cars/kz_vehicle_enter_trigger.h"
#include "game/players/player.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

using engine::Vector3;

namespace {

struct DriverEvents {
  engine::Event<Tyx_AICarControllerTeam*> spawned;
  engine::Event<Tyx_AICarControllerTeam*> destroyed;
};

DriverEvents& Events() { return engine::DeviceLocal<DriverEvents>::Current(); }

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
  // A container assigned beforehand wins; the scene is searched only when the reference is empty.
  if (!waypointsContainer) waypointsContainer = engine::FindFirst<Tyx_AIWaypointsContainer>();
  CreateNavigator();
}

void Tyx_AICarControllerTeam::FrameStep() {
  if (!CanControl()) return;
  PlaceNavigator();
  // Searches only while there is no target. With players at 30 m and 50 m the nearer one is taken
  // and kept even if the other comes closer later, and the scene-wide search does not run during a
  // chase. If nobody matches the tag, the target stays empty and the next frame searches again.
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
  // Written before FeedTyx, so the inputs fed in this step go with the direction chosen for this
  // step.
  carController->direction = isBackwardMovement_ ? -1 : 1;
  FeedTyx();
  Resetting();
}

void Tyx_AICarControllerTeam::ClonedStep(const engine::CloneMap& map) {
  AIDriverSteps::ClonedStep(map);
  enterTrigger = map.Map(enterTrigger);
}

// --- Obstacle trigger ------------------------------------------------------------------------------

void AIForwardObstacleTrigger::RegisterMethods(engine::MethodBuilder<AIForwardObstacleTrigger>& m) {
  // TriggerExitStep invokes this method by the string "Forward", so the name here and the one
  // there must change together.
  m.Method("Forward", &AIForwardObstacleTrigger::Forward);
}

// Ends a backing phase, one second after the held collider left. Clearing the hold comes with it:
// until then TriggerEnterStep turns away new obstacles.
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
  // Masking with 31 keeps the shift below within an int's 32 bits; layer 8, for instance, tests
  // the bit of value 256.
  const int layer = collider->gameObject().layer() & 31;
  if ((driver->obstacleLayers & (1 << layer)) == 0) return;
  // One collider is held at a time. Another that enters meanwhile is ignored, and its exit does
  // not start the timer because it is not the target.
  target = other;
  holding_ = true;
  driver->SetIsBackwardMovement(true);
  if (Tyx_CarControllerV3* car = driver->carController.get()) car->brakeInput = 1.0f;
}

void AIForwardObstacleTrigger::TriggerStayStep(const engine::Ref<engine::physics::Collider>& other) {
  Tyx_AICarControllerTeam* driver = AIController.get();
  // Sets the flag again on each stay, since the setter is public and another caller may have
  // cleared it while the obstacle is still there.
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
