/*
 * Answers the match components' questions about ownership, connection, players and views, mostly
 * by asking the device's current client afresh on each call. Only the sound source and the two
 * controller objects are cached. Calls that change the room or raise events check the connection
 * first, while the lookups return null or an empty answer when they find nothing.
 */
#include "game/match/kz_net_helper.h"

#include "engine/core/log.h"

namespace game {

using engine::net::Client;

bool kz_NetHelper::isMine() const {
  engine::net::NetView* v = view();
  // Without a view the object is local, so components work unchanged on objects that are not
  // networked.
  return v == nullptr || v->IsControlledHere();
}

bool kz_NetHelper::isConnected() const { return Client::Current().IsConnected(); }

bool kz_NetHelper::IsMaster() const { return Client::Current().IsMasterClient(); }

std::string kz_NetHelper::LocalName() const {
  const Client& client = Client::Current();
  if (!client.IsConnected()) return "None";
  // Outside a room the client's own nickname is the local player's.
  const engine::net::Player* local = client.LocalPlayer();
  return local != nullptr ? local->nickname : client.nickname();
}

std::vector<const engine::net::Player*> kz_NetHelper::AllPlayerList() const { return Client::Current().PlayerList(); }

engine::net::NetView* kz_NetHelper::FindPlayerView(int viewId) const { return Client::Current().FindView(viewId); }

engine::GameObject* kz_NetHelper::FindPlayerRoot(int viewId) const {
  engine::net::NetView* v = FindPlayerView(viewId);
  // This is the object that carries the view, not the top of its hierarchy as in Root().
  return v == nullptr ? nullptr : &v->gameObject();
}

engine::GameObject* kz_NetHelper::FindNetPlayer(const engine::net::Player* player) const {
  if (player == nullptr) return nullptr;
  // A nickname comes from a peer: it is matched as a whole name, never read as a path.
  engine::GameObject* found = nullptr;
  engine::detail::VisitActiveComponents([&](engine::Component& c) {
    // Looking only at transforms tests each object by one component; returning false moves on to
    // the next.
    if (dynamic_cast<engine::Transform*>(&c) == nullptr || c.gameObject().name() != player->nickname) return false;
    found = &c.gameObject();
    return true;
  });
  return found;
}

engine::Transform& kz_NetHelper::Root() { return transform().root(); }

engine::Transform* kz_NetHelper::Parent() { return transform().parent(); }

engine::audio::AudioSource* kz_NetHelper::Source() {
  // A failed search is not remembered, so the next call searches again; callers must handle null.
  // The two controller lookups below work the same way.
  if (!_source) _source = GetComponent<engine::audio::AudioSource>();
  return _source.get();
}

engine::GameObject* kz_NetHelper::LobbyManager() {
  if (!_lobbyManager) _lobbyManager = engine::GameObject::FindWithTag("GameController");
  return _lobbyManager.get();
}

engine::GameObject* kz_NetHelper::GameManager() {
  if (!_gameController) _gameController = engine::GameObject::FindWithTag("GameController");
  return _gameController.get();
}

void kz_NetHelper::NetworkDestroy(engine::GameObject& object) { Client::Current().Destroy(object); }

void kz_NetHelper::NewNetEvent(int id, engine::Value content, bool unused, engine::net::EventOptions options) {
  (void)unused;
  Client& client = Client::Current();
  if (!client.IsConnected()) return;
  // The id travels as one byte, so callers must keep it within 0 to 255: 300 would go out as 44.
  client.SendEvent(static_cast<std::uint8_t>(id), std::move(content), std::move(options));
}

void kz_NetHelper::SetRoomActive(bool active) {
  Client& client = Client::Current();
  if (!client.IsConnected()) {
    engine::Log::Error("kz_NetHelper.SetRoomActive(): no connection, the room cannot be switched");
    return;
  }
  // Visible and open are two separate updates, both set to the same value.
  client.SetRoomVisible(active);
  client.SetRoomOpen(active);
}

}  // namespace game
