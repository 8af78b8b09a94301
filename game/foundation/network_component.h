#pragma once
// NetworkComponent is the base of components that stream their own state through the view
// of a parent object: on creation it joins that view's observed components (once).

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"
#include "engine/net/view.h"

namespace game {

class NetworkComponent : public engine::net::NetComponent {
  BC_COMPONENT(NetworkComponent, engine::net::NetComponent)

 public:
  // The view it joined; null when there is none on its object or above.
  engine::Ref<engine::net::NetView> attachedTo;

  // Writes this component's state on the owner, reads it on the other copies.
  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) override = 0;
  // The creation hook: finds the view and joins its observed components when not yet there.
  // Subclasses that override it call it first.
  virtual void AttachToView();

  void CreationStep() override { AttachToView(); }
};

}  // namespace game
