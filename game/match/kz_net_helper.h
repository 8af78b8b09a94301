#pragma once
// kz_NetHelper: the base of the match's components on networked objects. It answers whether
// this device runs the object, whether it is connected or the room's master, finds players,
// views and their objects, caches the object's sound source and the game controller object,
// destroys over the network and opens or closes the current room.

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/value.h"
#include "engine/net/client.h"
#include "engine/net/types.h"
#include "engine/net/view.h"

namespace game {

class kz_NetHelper : public engine::net::NetComponent {
  BC_COMPONENT(kz_NetHelper, engine::net::NetComponent)

 public:
  // True without a view (a plain local object); otherwise whether this device runs the view:
  // its owner, or the master for room objects and scene views.
  bool isMine() const;
  bool isConnected() const;
  bool IsMaster() const;
  // The local player's nickname while connected, else "None".
  std::string LocalName() const;
  // A new list of the room's players in actor order; empty outside a room.
  std::vector<const engine::net::Player*> AllPlayerList() const;
  engine::net::NetView* FindPlayerView(int viewId) const;
  engine::GameObject* FindPlayerRoot(int viewId) const;
  // The first active object named exactly as the player's nickname, or null.
  engine::GameObject* FindNetPlayer(const engine::net::Player* player) const;

  engine::Transform& Root();
  engine::Transform* Parent();
  // The sound source on this object; looked up while the cache is empty.
  engine::audio::AudioSource* Source();
  // The first object tagged "GameController"; two separate caches, each looked up while empty.
  engine::GameObject* LobbyManager();
  engine::GameObject* GameManager();

  // Destroys the object on every device of the room (here only outside a room).
  void NetworkDestroy(engine::GameObject& object);
  // While connected, raises the custom event `id` with the content; the bool is not used.
  void NewNetEvent(int id, engine::Value content, bool unused, engine::net::EventOptions options);
  // While connected, sets the room's visible and open flags to `active`; otherwise logs an
  // error and changes nothing.
  static void SetRoomActive(bool active);

  engine::Ref<engine::audio::AudioSource> _source;
  engine::Ref<engine::GameObject> _lobbyManager;
  engine::Ref<engine::GameObject> _gameController;
};

}  // namespace game
