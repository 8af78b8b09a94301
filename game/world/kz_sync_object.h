#pragma once
// kz_SyncObject: streams the object's pose from the runner of its view (sent on change) and
// eases the other copies toward the last pose received.

#include "engine/core/math.h"
#include "engine/net/types.h"
#include "game/world/world_net.h"

namespace game {

class kz_SyncObject : public kz_WorldNetObject {
  BC_COMPONENT(kz_SyncObject, kz_WorldNetObject)

 public:
  float LerpMovement = 15.0f;
  // A new master takes the object over.
  bool TakeMaster = true;
  engine::Vector3 originPos = engine::Vector3::zero;
  engine::Quaternion originRot = engine::Quaternion::identity;
  // False until the first message.
  bool ReceiveData = false;

  void OnMasterClientSwitched(const engine::net::Player& newMaster) override;
  // The engine's creation callback of a networked object: this view goes to the master when
  // the created object belongs to the master.
  void OnNetCreated(const engine::net::MessageInfo& info) override;
  void OnNetInstantiate(const engine::net::MessageInfo& info) { OnNetCreated(info); }

  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) override;
  void StartStep() override;
  void FrameStep() override;
};

}  // namespace game
