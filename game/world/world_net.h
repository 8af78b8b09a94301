#pragma once
// What the shared world objects have in common: the view they stream through (added in the
// creation step when the object has none) and the scene hub's master switch, heard while
// enabled when the device was connected at enable.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/net/types.h"
#include "engine/net/view.h"
#include "game/match/kz_net_helper.h"

namespace game {

// The view on the object or above it; a new one on the object itself when there is none.
engine::net::NetView& ViewOrAdd(engine::GameObject& object);

bool WorldFinite(engine::Vector3 v);
bool WorldFinite(engine::Quaternion q);

// The base of the room-shared world objects that answer the master switch: it makes sure the
// object has a view in its creation step and hears the switch while enabled and connected.
class kz_WorldNetObject : public kz_NetHelper {
  BC_COMPONENT(kz_WorldNetObject, kz_NetHelper)

 public:
  kz_WorldNetObject() = default;
  // A copy starts unsubscribed.
  kz_WorldNetObject(const kz_WorldNetObject& other) : kz_NetHelper(other) {}

  virtual void OnMasterClientSwitched(const engine::net::Player& newMaster) = 0;

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;

 private:
  // The hub subscribed to, so the subscription is taken back from that one.
  engine::Ref<engine::Object> hub_;
};

}  // namespace game
