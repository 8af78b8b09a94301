/*
 * Gives a shared world object its view at creation and ties its master-switch handler to the
 * enable and disable steps. hub_ doubles as the subscribed flag: EnableStep sets it and
 * DisableStep clears it, so a repeated enable does not subscribe twice.
 */
#include "game/world/world_net.h"

#include <cmath>

#include "engine/net/client.h"
#include "game/match/kz_net_callbacks.h"

namespace game {

engine::net::NetView& ViewOrAdd(engine::GameObject& object) {
  if (engine::net::NetView* found = engine::net::NetView::Of(object)) return *found;
  return *object.AddComponent<engine::net::NetView>();
}

bool WorldFinite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool WorldFinite(engine::Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

void kz_WorldNetObject::CreationStep() {
  kz_NetHelper::CreationStep();
  ViewOrAdd(gameObject());
}

void kz_WorldNetObject::EnableStep() {
  kz_NetHelper::EnableStep();
  // An object enabled while offline stays unsubscribed until its next EnableStep; connecting later
  // does not subscribe it by itself.
  if (hub_ || !engine::net::Client::Current().IsConnected()) return;
  kz_NetCallbacks* hub = kz_NetCallbacks::Instance();
  if (hub == nullptr) return;
  hub_ = hub;
  hub->OnMasterClientSwitchedEvent.Subscribe(this, &kz_WorldNetObject::OnMasterClientSwitched);
}

void kz_WorldNetObject::DisableStep() {
  auto* hub = static_cast<kz_NetCallbacks*>(hub_.get());
  hub_ = {};
  if (hub != nullptr) hub->OnMasterClientSwitchedEvent.Unsubscribe(this, &kz_WorldNetObject::OnMasterClientSwitched);
  kz_NetHelper::DisableStep();
}

}  // namespace game
