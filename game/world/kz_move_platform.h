#pragma once
// kz_MovePlatform: a platform that travels a list of stops, round or back and forth. With
// Sync the runner of its view (the master for a scene view) drives it and streams position
// and the change since its last message; the other copies extrapolate each message by its age
// and walk toward that point. A new master drives on from where the platform stands. The local
// player on foot who stands in its trigger rides it as its child.

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/net/types.h"
#include "engine/physics/physics.h"
#include "game/world/world_net.h"

namespace game {

class kz_MovePlatform : public kz_WorldNetObject {
  BC_COMPONENT(kz_MovePlatform, kz_WorldNetObject)

 public:
  struct PositionInfo {
    // Compared with the platform's local position.
    engine::Vector3 Position = engine::Vector3::zero;
    // m/s toward this stop.
    float Speed = 1.0f;
    // Seconds to wait on arrival.
    float DelayToNext = 0.0f;
  };

  // Within this distance of a stop the platform has arrived.
  static constexpr float kArrived = 0.02f;

  // The stops; after start entry 0 is where the platform started.
  std::vector<PositionInfo> Positions;
  bool PingPong = false;
  bool Sync = true;
  int CurrentPosition = 0;
  bool isForward = true;
  engine::Ref<engine::Transform> CurrentLocalPlayer;

  engine::Vector3 m_Direction = engine::Vector3::zero;
  engine::Vector3 m_NetworkPosition = engine::Vector3::zero;
  engine::Vector3 m_StoredPosition = engine::Vector3::zero;
  float m_Distance = 0.0f;

  void GoToNext();
  const PositionInfo& GetCurrentPosition() const { return Positions[static_cast<std::size_t>(CurrentPosition)]; }
  // Drives the platform; unless forced it ends at the next advance once another device runs
  // the view.
  engine::Routine Process(bool force);
  void OnMasterClientSwitched(const engine::net::Player& newMaster) override;
  // The engine's creation callback of a networked object holding the platform.
  void OnNetCreated(const engine::net::MessageInfo& info) override;
  void OnNetInstantiateEvent(const engine::net::MessageInfo& info) { OnNetCreated(info); }

  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) override;
  void CreationStep() override;
  void StartStep() override;
  void FrameStep() override;
  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;

 private:
  engine::RoutineHandle driver_;
};

}  // namespace game
