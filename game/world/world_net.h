#pragma once
// What the shared world objects have in common: the view they stream through (added in the
// creation step when the object has none) and a link to the scene's callback hub for the
// master switch, held while the device is connected.

#include <functional>

#include "engine/core/event.h"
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

// A subscription to kz_NetCallbacks::OnMasterClientSwitchedEvent that remembers the hub it
// went to, so it is taken back from that hub even after another one claimed the place.
class MasterSwitchLink {
 public:
  using Handler = std::function<void(const engine::net::Player&)>;
  MasterSwitchLink() = default;
  // A copied component starts unsubscribed.
  MasterSwitchLink(const MasterSwitchLink&) {}
  MasterSwitchLink& operator=(const MasterSwitchLink&) { return *this; }
  ~MasterSwitchLink() { Stop(); }
  // Subscribes while the device is connected and the open scenes hold a hub.
  void Listen(Handler handler);
  void Stop();

 private:
  engine::Ref<engine::Object> hub_;
  engine::EventToken token_;
};

// The base of the room-shared world objects that answer the master switch: it makes sure the
// object has a view in its creation step and hears the switch while enabled and connected.
class kz_WorldNetObject : public kz_NetHelper {
  BC_COMPONENT(kz_WorldNetObject, kz_NetHelper)

 public:
  virtual void OnMasterClientSwitched(const engine::net::Player& newMaster) = 0;

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;

 private:
  MasterSwitchLink masterSwitch_;
};

}  // namespace game
