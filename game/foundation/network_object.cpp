/*
 * Switches networked objects on or off by connection and view control, and joins streaming
 * components to their view. The creation step applies the full rule in ActiveFor. A networked
 * creation decides the two owner-dependent types by comparing the sender with the local actor
 * instead.
 */
#include "game/foundation/network_object.h"

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/client.h"
#include "game/foundation/network_component.h"

namespace game {

namespace {

// The device's client when one was made; a device that never used the network has none and
// is not connected.
engine::net::Client* CurrentClient() {
  engine::Device* device = engine::Device::Current();
  return device == nullptr ? nullptr : device->FindLocal<engine::net::Client>();
}

}  // namespace

bool NetworkConnected() {
  const engine::net::Client* client = CurrentClient();
  return client != nullptr && client->IsConnected();
}

bool NetworkObject::ActiveFor(ObjectType type, bool connected, bool hasView, bool owned) {
  // Ownership needs a view: NetworkLocal without one is off even when the caller passes `owned` as
  // true.
  owned = owned && hasView;
  switch (type) {
    case ObjectType::LocalOnly: return !connected;
    case ObjectType::NetworkOnly: return connected;
    case ObjectType::NetworkLocal: return connected && owned;
    case ObjectType::NetworkOpponent: return connected && hasView && !owned;
    // Offline the view is ignored; connected without a view, this type and OnlySelf are both off.
    case ObjectType::NetworkSwap: return connected ? hasView && !owned : true;
    case ObjectType::OnlySelf: return connected ? owned : true;
  }
  // Reached only by a value outside the enum, which leaves the object active.
  return true;
}

void NetworkObject::CreationStep() {
  const engine::net::NetView* view = engine::net::NetView::Of(gameObject());
  const bool owned = view != nullptr && view->IsControlledHere();
  gameObject().SetActive(ActiveFor(type, NetworkConnected(), view != nullptr, owned));
}

void NetworkObject::OnNetCreated(const engine::net::MessageInfo& info) {
  const engine::net::Client* client = CurrentClient();
  const bool byThisClient = client != nullptr && info.senderActor == client->localActor();
  // Without a client `byThisClient` is false, so NetworkLocal goes off and NetworkOpponent on;
  // other types keep their state.
  if (type == ObjectType::NetworkLocal) gameObject().SetActive(byThisClient);
  if (type == ObjectType::NetworkOpponent) gameObject().SetActive(!byThisClient);
}

void NetworkComponent::AttachToView() {
  engine::net::NetView* found = engine::net::NetView::Of(gameObject());
  attachedTo = found;
  if (found == nullptr) {
    engine::Log::Warning("NetworkComponent: no network view on " + gameObject().name() + " or above it; " +
                         ToString() + " is not streamed");
    return;
  }
  // A view that already observes this component is left alone, so it is not added twice.
  if (!found->Observes(*this)) found->Observe(*this);
}

}  // namespace game
