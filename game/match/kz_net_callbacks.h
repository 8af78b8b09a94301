#pragma once
// kz_NetCallbacks: the scene's hub that republishes nine of the networking client's callbacks
// as events, so a component can listen to the happenings it needs without being a callback
// object itself. The menu scene and each level scene hold one. The hub also finishes the
// score increments of kz_NetExtensions::AddScore whose conditional write lost a race.

#include <string>

#include "engine/core/event.h"
#include "engine/core/value.h"
#include "engine/net/types.h"
#include "engine/net/view.h"

namespace game {

// The client's "player left" callback shares its name with the hub's event of that name; this
// layer takes the callback and hands it on under another name.
class NetCallbacksRelay : public engine::net::NetCallbacks {
  BC_COMPONENT(NetCallbacksRelay, engine::net::NetCallbacks)

 public:
  void OnPlayerLeft(const engine::net::Player& player) final { PlayerLeftRoom(player); }
  virtual void PlayerLeftRoom(const engine::net::Player& player) { (void)player; }
};

class kz_NetCallbacks : public NetCallbacksRelay {
  BC_COMPONENT(kz_NetCallbacks, NetCallbacksRelay)

 public:
  // The registered hub; when it is gone, the first hub of the open scenes (cached). Null
  // when the open scenes hold none.
  static kz_NetCallbacks* Instance();

  engine::Event<const engine::net::Player&> OnPlayerEnter;
  engine::Event<const engine::net::Player&> OnMasterClientSwitchedEvent;
  engine::Event<const engine::net::Player&> OnPlayerLeft;
  // Only the changed keys with their new values.
  engine::Event<const engine::ValueTextTable&> RoomPropertiesUpdate;
  engine::Event<> OnLeft;
  engine::Event<> OnJoined;
  engine::Event<> OnJoinLobby;
  // The service's code and message of a failed join by name.
  engine::Event<int, const std::string&> onFailJoinRoom;
  engine::Event<engine::net::DisconnectCause> OnDisconnect;

  // Registers itself when no live hub is registered.
  void CreationStep() override;

  void OnPlayerEntered(const engine::net::Player& player) override;
  void OnMasterSwitched(const engine::net::Player& newMaster) override;
  void PlayerLeftRoom(const engine::net::Player& player) override;
  void OnLeftRoom() override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(int code, const std::string& text) override;
  void OnDisconnected(engine::net::DisconnectCause cause) override;
  void OnJoinedLobby() override;
  void OnRoomPropertiesChanged(const engine::ValueTextTable& changed) override;
  void OnPropertiesWriteFailed(int actor, const engine::ValueTextTable& current) override;
};

}  // namespace game
