#pragma once
// The on-foot framework's trigger zones, placed by scene builders:
//   Qek_OutOfMapTrigger   counts each player's time inside the volume down from
//                         timeUntilDeath; reaching 0 has no effect.
//   Qek_SwimmingTrigger   gives entering rigid bodies a buoyancy at the top of the water volume
//                         and takes it away when they leave.
//   Qek_PlayerTriggerZone a damage zone whose hooks do nothing.
//   Qek_CameraTrigger     on the player's camera collider: hands its trigger contacts to the
//                         hub's movement.

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"

namespace game {

class Qek_PlayerBehaviour;

struct OutOfMapPlayer {
  engine::Ref<Qek_PlayerBehaviour> pb;
  float timeLeft = 0.0f;
};

class Qek_OutOfMapTrigger : public engine::Behaviour {
  BC_COMPONENT(Qek_OutOfMapTrigger, engine::Behaviour)

 public:
  float timeUntilDeath = 10.0f;
  int deathSoundCategory = 0;
  std::vector<OutOfMapPlayer> playersOutOfMap;

  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void FrameStep() override;
};

class Qek_SwimmingTrigger : public engine::Behaviour {
  BC_COMPONENT(Qek_SwimmingTrigger, engine::Behaviour)

 public:
  engine::Ref<engine::physics::Collider> col;
  engine::AssetRef<engine::audio::AudioClip> playerEnterSound;
  bool enableBouyancyForEnteringRigidbodies = false;

  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override { col = map.Map(col); }
};

class Qek_PlayerTriggerZone : public engine::Behaviour {
  BC_COMPONENT(Qek_PlayerTriggerZone, engine::Behaviour)

 public:
  float damageOnEnter = 0.0f;
  float damageOnStayPerSecond = 0.0f;
  float damageOnExit = 0.0f;
  bool killOnEnter = false;
  bool killOnExit = false;
  int deathSoundCategory = 0;
};

class Qek_CameraTrigger : public engine::Behaviour {
  BC_COMPONENT(Qek_CameraTrigger, engine::Behaviour)

 public:
  engine::Ref<Qek_PlayerBehaviour> pb;

  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override { pb = map.Map(pb); }
};

}  // namespace game
