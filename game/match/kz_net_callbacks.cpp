/*
 * Passes the networking client's callbacks on as events and keeps the score book of
 * kz_NetExtensions in step with the room. Several hubs may be alive at once: each raises its own
 * events, but only the one Instance() returns touches the book. Where a callback does both, the
 * book is brought up to date before the event is raised.
 */
#include "game/match/kz_net_callbacks.h"

#include "game/foundation/scene_service.h"
#include "game/match/kz_net_extensions.h"

namespace game {

namespace {
using Hub = SceneService<kz_NetCallbacks, ServicePolicy::FoundOnly, FirstInScenes<kz_NetCallbacks>>;
}

kz_NetCallbacks* kz_NetCallbacks::Instance() { return Hub::Instance(); }

void kz_NetCallbacks::CreationStep() {
  // Claims the place only when the service finds no hub, so a later hub does not displace the
  // first.
  if (Hub::Instance() == nullptr) Hub::Claim(*this);
}

void kz_NetCallbacks::OnPlayerEntered(const engine::net::Player& player) { OnPlayerEnter.Raise(player); }
void kz_NetCallbacks::OnMasterSwitched(const engine::net::Player& newMaster) {
  OnMasterClientSwitchedEvent.Raise(newMaster);
}
void kz_NetCallbacks::PlayerLeftRoom(const engine::net::Player& player) { OnPlayerLeft.Raise(player); }
void kz_NetCallbacks::OnLeftRoom() {
  // Increments booked in the old room must not be matched against the next room's scores.
  if (Instance() == this) kz_NetExtensions::ForgetScoreWrites();
  OnLeft.Raise();
}
void kz_NetCallbacks::OnJoinedRoom() {
  if (Instance() == this) kz_NetExtensions::ForgetScoreWrites();
  OnJoined.Raise();
}
void kz_NetCallbacks::OnJoinRoomFailed(int code, const std::string& text) { onFailJoinRoom.Raise(code, text); }
void kz_NetCallbacks::OnDisconnected(engine::net::DisconnectCause cause) { OnDisconnect.Raise(cause); }
void kz_NetCallbacks::OnJoinedLobby() { OnJoinLobby.Raise(); }

void kz_NetCallbacks::OnRoomPropertiesChanged(const engine::ValueTextTable& changed) {
  // One hub per device keeps the score increments' books, however many scenes hold one.
  if (Instance() == this) kz_NetExtensions::ScoresArrived(changed);
  RoomPropertiesUpdate.Raise(changed);
}

void kz_NetCallbacks::OnPropertiesWriteFailed(int actor, const engine::ValueTextTable& current) {
  // Actor 0 is taken as a write to the room; a failed write to a player's properties holds no
  // score.
  if (actor == 0 && Instance() == this) kz_NetExtensions::ScoreWriteFailed(current);
}

}  // namespace game
