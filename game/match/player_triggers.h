#pragma once
// The team trigger volumes of a player (and, later, of a car): a police trigger begins a
// pursuit when a gangster's gang trigger comes within reach and stops it when he leaves, gets
// out of his car or dies; a gang trigger shows the danger label on the gangster's own screen
// while any policeman is near. Only the triggers of this device's own human player act; every
// other copy ignores its contacts, so a pursuit runs once, on the police player's device.

#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"

namespace game {

class Player;
class PursuitController;
class Tyx_NetworkSync;

class PlayerTrigger : public engine::Behaviour {
  BC_COMPONENT(PlayerTrigger, engine::Behaviour)

 public:
  // The player (or driver) the trigger belongs to; taken from the parents when not set.
  engine::Ref<Player> MyPlayer;
  // The trigger acts on this device: its player is this device's own human player. Fixed at
  // creation; the car's trigger switcher sets it for cars.
  bool IsLocal = false;
  engine::Ref<game::PursuitController> pursuitController;

  // The level's controller, taken from the match controller on first use.
  game::PursuitController* PursuitController();
  // Local, and `other`'s object carries `tag`.
  bool InteractionCondition(const engine::GameObject& other, const char* tag) const;

  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class PoliceTrigger : public PlayerTrigger {
  BC_COMPONENT(PoliceTrigger, PlayerTrigger)

 public:
  // The gangster being pursued.
  engine::Ref<Player> target;
  // The pursuit is between cars; the car step starts its timer.
  bool carPursuit = false;
  bool carPursuitActive = false;
  bool beginPursuit = true;
  // Engine time of the target's last car change, and the target then.
  float prevTime = 0.0f;
  engine::Ref<Player> prevTarget;
  // The stream of the target's car while the pursuit is between cars; its speed holds the timer.
  engine::Ref<Tyx_NetworkSync> network;

  // Forgets the target and stops the pursuit.
  void Stop();
  // Between cars: the timer runs only while the target's car is at most MinSpeed.
  void FrameStep() override;

  void EnableStep() override;
  void DisableStep() override;
  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnRemotePlayerCarStatus(Player* player, bool comeIn);
  void OnRemotePlayerDeath(Player* player);
  // The collider the target came in with; it still equals the exit's handle once destroyed.
  engine::Ref<engine::physics::Collider> targetCollider_;
  engine::EventToken carStatus_;
  engine::EventToken death_;
};

class GangTrigger : public PlayerTrigger {
  BC_COMPONENT(GangTrigger, PlayerTrigger)

 public:
  // The police players near now.
  std::vector<engine::Ref<Player>> targets;

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // The player of a police trigger on `other` that may count as near, or null.
  Player* PolicemanOn(const engine::Ref<engine::physics::Collider>& other) const;
  // Drops `player` and every policeman gone from the scene; the label hides when none is left.
  void Remove(const Player* player);
  void OnRemotePlayerDeath(Player* player);
  engine::EventToken death_;
};

}  // namespace game
