#pragma once
// Glue between scene objects and the networking client, without messages of their own.
//
// NetworkObject switches its object on or off when it is created, by whether the client is
// connected and whether it runs the network view on the object or above it, so that one
// template can carry parts for the owner only, for the others only, online or offline.

#include <cstdint>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"
#include "engine/net/view.h"

namespace game {

// Whether the current device's client is connected. A device that never used the network has
// no client and is not connected; asking makes none.
bool NetworkConnected();

class NetworkObject : public engine::net::NetComponent {
  BC_COMPONENT(NetworkObject, engine::net::NetComponent)

 public:
  enum class ObjectType : std::uint8_t {
    LocalOnly = 0,        // only when not connected
    NetworkOnly = 1,      // only when connected
    NetworkLocal = 2,     // connected, with a view this client runs
    NetworkOpponent = 3,  // connected, with a view this client does not run
    NetworkSwap = 4,      // connected with a view run elsewhere, or not connected
    OnlySelf = 5,         // connected with a view run here, or not connected
  };

  ObjectType type = ObjectType::LocalOnly;

  // Whether an object of `type` is active, given the connection and the view.
  static bool ActiveFor(ObjectType type, bool connected, bool hasView, bool owned);

  void CreationStep() override;
  // A networked creation: NetworkLocal is active exactly when this client created the
  // object, NetworkOpponent exactly when another client did.
  void OnNetCreated(const engine::net::MessageInfo& info) override;
};

}  // namespace game
