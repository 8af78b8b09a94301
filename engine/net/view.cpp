/*
 * Ties views and callback listeners to the client of the device their object lives on.
 * CreationStep registers a view once its id is settled and DestroyStep removes it; EnableStep and
 * DisableStep do the same for listeners. Ownership requests and remote calls go straight to that
 * client and do nothing without one.
 */
#include "engine/net/view.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "engine/core/log.h"
#include "engine/net/client.h"

namespace engine::net {

namespace {
// The client of the device the component lives on (not whichever device is current).
Client* ClientOf(const Component& component) {
  Scene* scene = component.gameObject().scene();
  return scene == nullptr ? nullptr : &Client::Of(scene->device());
}
Client* CurrentClient() {
  Device* device = Device::Current();
  return device == nullptr ? nullptr : &device->Local<Client>();
}
}  // namespace

// A copy made by a plain Instantiate is a new object: it gets its own id when it is set up.
NetView::NetView(const NetView& other)
    : Behaviour(other),
      sync(other.sync),
      group_(other.group_),
      template_(other.template_),
      data_(other.data_),
      observed_(other.observed_) {}

void NetView::ClonedStep(const CloneMap& map) {
  // The copy constructor took over the source's references; left unmapped, the clone would go on
  // observing components of the original.
  for (auto& ref : observed_) ref = map.Map(ref);
}

bool NetView::IsControlledHere() const {
  Client* client = ClientOf(*this);
  if (client == nullptr || client->room() == nullptr) return true;
  // Actors count from 1, so 0 means no player holds the view and the master decides. A view with
  // owner 3 is run only where the local actor is 3.
  if (owner_ != 0) return owner_ == client->localActor();
  return client->IsMasterClient();
}

bool NetView::Observes(const Component& component) const {
  return std::any_of(observed_.begin(), observed_.end(),
                     [&](const Ref<Component>& r) { return r.get() == &component; });
}

void NetView::Observe(Component& component) {
  if (!Observes(component)) observed_.push_back(Ref<Component>(&component));
}

void NetView::Unobserve(const Component& component) {
  std::erase_if(observed_, [&](const Ref<Component>& r) { return r.get() == &component; });
}

void NetView::TakeOwnership() {
  if (Client* client = ClientOf(*this)) client->TakeOwnership(*this);
}

void NetView::Call(std::string_view name, CallOptions options, ValueList args) {
  if (Client* client = ClientOf(*this)) client->SendCall(*this, name, options, std::move(args));
}

NetView* NetView::Of(const GameObject& object) {
  return object.GetComponentInParent<NetView>(true);
}

NetView* NetView::Find(int id) {
  Client* client = CurrentClient();
  return client == nullptr ? nullptr : client->FindView(id);
}

void NetView::CreationStep() {
  Client* client = ClientOf(*this);
  if (client == nullptr) return;
  // A view set up by the client arrives with its id, so only the others take a scene id and the
  // scene flags. Registration comes last, when the id is known.
  if (!networkCreated_ && id_ == 0) {
    id_ = client->SceneViewId(*this);
    scenePlaced_ = true;
    roomObject_ = true;
  }
  client->RegisterView(*this);
}

void NetView::DestroyStep() {
  if (Client* client = ClientOf(*this)) client->UnregisterView(*this);
}

// ---------------------------------------------------------------------------------------

NetCallbacks::~NetCallbacks() {
  if (registration_ != 0 && client_ != nullptr) client_->Unregister(*this);
}

void NetCallbacks::EnableStep() {
  // A nonzero registration_ keeps ListenToCallbacks(true) on an already enabled component from
  // registering it twice.
  if (!listens_ || registration_ != 0) return;
  client_ = ClientOf(*this);
  if (client_ != nullptr) registration_ = client_->Register(*this);
}

void NetCallbacks::DisableStep() {
  if (registration_ != 0 && client_ != nullptr) client_->Unregister(*this);
  registration_ = 0;
}

void NetCallbacks::ListenToCallbacks(bool listen) {
  listens_ = listen;
  if (!listen) {
    // Ends a live registration at once. Turning listening on while disabled only sets the flag,
    // and the next EnableStep registers.
    DisableStep();
  } else if (isActiveAndEnabled()) {
    EnableStep();
  }
}

}  // namespace engine::net
