// What arrives from the service, turned into queue entries. Room traffic is held while the
// queue is paused; connection and matchmaking answers never are.

#include <type_traits>
#include <utility>

#include "engine/core/log.h"
#include "engine/net/client.h"

namespace engine::net {

namespace {
// Depends on the type, so the static_assert that uses it fires only if the final branch of Receive
// is really instantiated.
template <class>
constexpr bool kAlwaysFalse = false;

// The wire record does not supply the local and master flags here; they are worked out from the
// two actor numbers. SetMaster has to refresh the master flag when the role moves.
Player FromWire(const netservice::PlayerInfo& p, int localActor, int masterActor) {
  Player out;
  out.actor = p.actor;
  out.nickname = p.nickname;
  out.userId = p.userId;
  out.inactive = p.inactive;
  out.properties = p.properties;
  out.isLocal = p.actor == localActor;
  out.isMaster = p.actor == masterActor;
  return out;
}
}  // namespace

netservice::Lobby Client::ToWire(const LobbyRef& lobby) {
  return netservice::Lobby{lobby.name, lobby.sql ? netservice::LobbyType::Sql : netservice::LobbyType::Default};
}

// Request 0 stands for a message that answers nothing. Erasing a number that is not pending has no
// effect.
void Client::Answered(std::uint32_t request) {
  if (request != 0) pendingRequests_.erase(request);
}

void Client::BackFromJoin() {
  // Any earlier state other than InLobby comes back as Online.
  state_ = stateBeforeJoin_ == ClientState::InLobby ? ClientState::InLobby : ClientState::Online;
}

// Keeps the room's master number and the flag on each player in step. Both must change together,
// since callbacks receive copies of Player.
void Client::SetMaster(int actor) {
  room_.masterActor = actor;
  for (auto& [a, p] : room_.players) p.isMaster = a == actor;
}

// Dispatches on the message type. Request bookkeeping and clock samples are handled at once, while
// callbacks go through Post together with the room state they report, so game code sees the two
// change at the same moment. The message is taken by value so that branches can move it into their
// entry.
void Client::Receive(netservice::ServiceMessage message) {
  ++messagesReceived_;
  std::visit(
      [this](auto& m) {
        using M = std::decay_t<decltype(m)>;
        namespace ns = netservice;
        if constexpr (std::is_same_v<M, ns::Authenticated>) {
          Answered(m.request);
          authAnswered_ = true;
          // A user id that is already set wins over the one from the service.
          if (userId_.empty()) userId_ = m.userId;
          if (!m.region.empty()) region_ = m.region;
          state_ = ClientState::Online;
          SeedTime(m.serviceTime);
          nextPing_ = LocalClock();
          Post(false, [this] { Notify([](NetCallbacks& r) { r.OnConnectedToMaster(); }); });
        } else if constexpr (std::is_same_v<M, ns::Refused>) {
          Answered(m.request);
          Report(LogLevel::Warning, "network: " + std::string(ns::MessageTypeName(m.refusedType)) + " refused (" +
                       std::to_string(static_cast<int>(m.code)) + "): " + m.text);
          // No FriendsFound will follow, so the outstanding request is cleared here as well.
          if (m.refusedType == ns::MessageType::LookUpFriends) friendsRequest_ = 0;
          // The lobby was not entered, so the client counts as merely connected.
          if (m.refusedType == ns::MessageType::JoinLobby) state_ = ClientState::Online;
          const int code = static_cast<int>(m.code);
          Post(false, [this, code, text = m.text] { Notify([&](NetCallbacks& r) { r.OnRefused(code, text); }); });
        } else if constexpr (std::is_same_v<M, ns::Disconnecting>) {
          // Only the cause is stored; no callback is queued and the state stays as it is.
          pendingCause_ = m.cause;
        } else if constexpr (std::is_same_v<M, ns::Statistics>) {
          Statistics s{m.rooms, m.playersOnline, m.playersInRooms, m.playersOnMaster};
          Post(false, [this, s] {
            statistics_ = s;
            Notify([&](NetCallbacks& r) { r.OnStatistics(s); });
          });
        } else if constexpr (std::is_same_v<M, ns::LobbyJoined>) {
          Answered(m.request);
          Post(false, [this, lobby = m.lobby] {
            lobby_ = LobbyRef{lobby.name, lobby.type == ns::LobbyType::Sql};
            // A lobby answer handled while in a room must not replace the InRoom state.
            if (!inRoom_) state_ = ClientState::InLobby;
            Notify([](NetCallbacks& r) { r.OnJoinedLobby(); });
          });
        } else if constexpr (std::is_same_v<M, ns::LobbyLeft>) {
          Answered(m.request);
          Post(false, [this] {
            lobby_ = {};
            roomList_.clear();
            // The same care as on joining: a client that has moved on to another state keeps it.
            if (state_ == ClientState::InLobby) state_ = ClientState::Online;
            Notify([](NetCallbacks& r) { r.OnLeftLobby(); });
          });
        } else if constexpr (std::is_same_v<M, ns::RoomList>) {
          Post(false, [this, m = std::move(m)] {
            std::vector<RoomListing> changed;
            // A full list replaces what is known; otherwise the entries are changes to it.
            if (m.full) roomList_.clear();
            for (const auto& e : m.rooms) {
              RoomListing l{e.name, e.open, e.visible, e.removed, e.hasPassword, e.playerCount, e.maxPlayers,
                            e.properties};
              changed.push_back(l);
              // Erasing before adding keeps one listing per name. With A and B known, an update
              // that removes B and changes A leaves only A, while the callback still receives both
              // entries.
              std::erase_if(roomList_, [&](const RoomListing& x) { return x.name == e.name; });
              if (!e.removed) roomList_.push_back(l);
            }
            Notify([&](NetCallbacks& r) { r.OnRoomListUpdate(changed); });
          });
        } else if constexpr (std::is_same_v<M, ns::RoomCreated>) {
          // Only announces the creation. Room data and the InRoom state come with RoomJoined.
          Post(false, [this] { Notify([](NetCallbacks& r) { r.OnCreatedRoom(); }); });
        } else if constexpr (std::is_same_v<M, ns::RoomJoined>) {
          Answered(m.request);
          // Taken on arrival rather than in the entry, where the time spent waiting in the queue
          // would make it stale.
          SeedTime(m.serviceTime);
          Post(false, [this, m = std::move(m)] {
            inRoom_ = true;
            // Starts from an empty room so that no players or properties of an earlier one remain.
            room_ = Room{};
            room_.name = m.name;
            room_.isOpen = m.open;
            room_.isVisible = m.visible;
            room_.maxPlayers = m.maxPlayers;
            room_.properties = m.properties;
            room_.lobbyProperties = m.lobbyKeys;
            localActor_ = m.localActor;
            room_.masterActor = m.masterActor;
            for (const auto& p : m.players) room_.players[p.actor] = FromWire(p, m.localActor, m.masterActor);
            // If the list lacks the local player, his current properties are left alone.
            if (auto it = room_.players.find(localActor_); it != room_.players.end()) {
              localProperties_ = it->second.properties;
            }
            // Numbering restarts with the actor's block. NextCreatedId passes over ids still held
            // by live views.
            nextCreated_ = 1;
            state_ = ClientState::InRoom;
            Notify([](NetCallbacks& r) { r.OnJoinedRoom(); });
          });
        } else if constexpr (std::is_same_v<M, ns::JoinFailed>) {
          Answered(m.request);
          const int code = static_cast<int>(m.code);
          Post(false, [this, code, op = m.operation, text = m.text] {
            // Done before the callbacks, so that one of them can start another join without its
            // state being overwritten afterwards.
            BackFromJoin();
            Report(LogLevel::Warning, "network: join failed (" + std::to_string(code) + "): " + text);
            Notify([&](NetCallbacks& r) {
              if (op == ns::JoinOperation::Create) {
                r.OnCreateRoomFailed(code, text);
              } else if (op == ns::JoinOperation::JoinRandom) {
                r.OnJoinRandomFailed(code, text);
              } else {
                r.OnJoinRoomFailed(code, text);
              }
            });
          });
        } else if constexpr (std::is_same_v<M, ns::LeftRoom>) {
          Answered(m.request);
          // Held with the room traffic, unlike the join. The room is cleared before the callback,
          // which therefore already sees the client outside it.
          Post(true, [this] {
            ClearRoom();
            state_ = ClientState::Online;
            Notify([](NetCallbacks& r) { r.OnLeftRoom(); });
          });
        } else if constexpr (std::is_same_v<M, ns::PlayerEntered>) {
          Post(true, [this, m = std::move(m)] {
            // Checked when the entry runs, since the room may have been left while it waited.
            if (!inRoom_) return;
            Player p = FromWire(m.player, localActor_, room_.masterActor);
            // Assigning by actor number replaces any record already there, so a player cannot be
            // listed twice.
            room_.players[p.actor] = p;
            Notify([&](NetCallbacks& r) { r.OnPlayerEntered(p); });
          });
        } else if constexpr (std::is_same_v<M, ns::PlayerLeft>) {
          Post(true, [this, m = std::move(m)] { PlayerGone(m); });
        } else if constexpr (std::is_same_v<M, ns::PropertiesChanged>) {
          Post(true, [this, m = std::move(m)] { PropertiesArrived(m.sender, m.actor, m.changes); });
        } else if constexpr (std::is_same_v<M, ns::PropertiesFailed>) {
          Answered(m.request);
          Post(true, [this, m = std::move(m)] {
            Report(LogLevel::Warning, "network: conditional property write failed: " + m.text);
            Notify([&](NetCallbacks& r) { r.OnPropertiesWriteFailed(m.actor, m.current); });
          });
        } else if constexpr (std::is_same_v<M, ns::RoomFlagsChanged>) {
          Post(true, [this, m = std::move(m)] {
            room_.isOpen = m.open;
            room_.isVisible = m.visible;
          });
        } else if constexpr (std::is_same_v<M, ns::NicknameChanged>) {
          Post(true, [this, m = std::move(m)] {
            // A change for somebody no longer listed is ignored; indexing the map instead would
            // create an empty player.
            if (auto it = room_.players.find(m.actor); it != room_.players.end()) it->second.nickname = m.nickname;
          });
        } else if constexpr (std::is_same_v<M, ns::ObjectCreated>) {
          Post(true, [this, m = std::move(m)] { ObjectArrived(m); });
        } else if constexpr (std::is_same_v<M, ns::ObjectsDestroyed>) {
          Post(true, [this, m = std::move(m)] { ObjectsGone(m.viewIds); });
        } else if constexpr (std::is_same_v<M, ns::OwnershipChanged>) {
          Post(true, [this, m = std::move(m)] { OwnerArrived(m); });
        } else if constexpr (std::is_same_v<M, ns::CallRelayed>) {
          Post(true, [this, m = std::move(m)] { CallArrived(m); });
        } else if constexpr (std::is_same_v<M, ns::EventRelayed>) {
          Post(true, [this, m = std::move(m)] {
            const int code = m.code;
            Notify([&](NetCallbacks& r) { r.OnEvent(code, m.content, m.sender); });
          });
        } else if constexpr (std::is_same_v<M, ns::StreamRelayed>) {
          // The view id is given to Post along with the entry, which no other message does.
          const int view = m.viewId;
          Post(true, [this, m = std::move(m)] { StreamArrived(m); }, view);
        } else if constexpr (std::is_same_v<M, ns::Pong>) {
          // Not queued, because waiting in the queue would be measured as network delay.
          TimeSample(m.clientTime, m.serviceTime);
        } else if constexpr (std::is_same_v<M, ns::FriendsFound>) {
          Answered(m.request);
          // Cleared on arrival, before the queued callback runs.
          friendsRequest_ = 0;
          std::vector<FriendInfo> friends;
          for (const auto& f : m.friends) friends.push_back(FriendInfo{f.userId, f.online, f.inRoom, f.roomName});
          Post(false, [this, friends] { Notify([&](NetCallbacks& r) { r.OnFriendList(friends); }); });
        } else {
          // Adding a message type to the variant without a branch above stops the build here.
          static_assert(kAlwaysFalse<M>, "every service message is handled");
        }
      },
      message);
}

// Runs in a fixed order: remove the player, move the master role, announce both, then deal with
// his objects. If master 1 leaves and 2 takes over, OnMasterSwitched for 2 comes before
// OnPlayerLeft for 1.
void Client::PlayerGone(const netservice::PlayerLeft& m) {
  if (!inRoom_) return;
  auto it = room_.players.find(m.actor);
  if (it == room_.players.end()) {
    // An inactive player's time ran out: only what he left behind changes.
    LeftBehind(m);
    return;
  }
  // Copied because the map entry is erased before the callback that describes him.
  Player leaver = it->second;
  leaver.inactive = m.inactive;
  leaver.isMaster = false;
  room_.players.erase(it);  // out of the player and team lists first
  // A master number of 0 is taken as no news, and the current one stays.
  if (m.masterActor != room_.masterActor && m.masterActor != 0) {
    SetMaster(m.masterActor);
    if (const Player* master = GetPlayer(m.masterActor)) {
      // The callbacks get a copy, so they do not depend on a map entry that might change while
      // they run.
      const Player copy = *master;
      Notify([&](NetCallbacks& r) { r.OnMasterSwitched(copy); });
    }
  }
  // His objects are still there and the views he held still his.
  Notify([&](NetCallbacks& r) { r.OnPlayerLeft(leaver); });
  LeftBehind(m);
}

void Client::LeftBehind(const netservice::PlayerLeft& m) {
  // Destruction goes first, so an id that appears in both lists is no longer found below.
  ObjectsGone(m.destroyedViewIds);
  for (int id : m.revertedViewIds) {
    // Back to the room: owner 0 is what CreateObject gives room objects. No ownership callback is
    // raised for this.
    if (NetView* v = FindView(id)) v->owner_ = 0;
  }
}

}  // namespace engine::net
