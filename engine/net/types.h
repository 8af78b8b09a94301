#pragma once
// The networking client's plain types: connection states and their texts, disconnect causes,
// call and event options, players, room options and listings, and message info.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/value.h"
#include "netservice/protocol/messages.h"

namespace engine::net {

class NetView;

enum class ClientState {
  NotConnected,
  Connecting,
  SigningIn,
  Online,
  EnteringLobby,
  InLobby,
  EnteringRoom,
  InRoom,
  LeavingRoom,
  Closing,
};
// "NotConnected", "Connecting", ... "Closing": the text shown after "Connection State: ".
const char* StateText(ClientState state);

// Why a connection ended: Requested, Timeout, ServerShutdown, Kicked, InvalidAppId,
// Flooding, ProtocolError, ServerFull.
using DisconnectCause = netservice::DisconnectCause;
inline const char* DisconnectCauseText(DisconnectCause cause) { return netservice::DisconnectCauseName(cause); }

// Who gets a remote call.
enum class Target : std::uint8_t {
  All,                // the sender's copy runs inside the call, then every other copy
  AllInServiceOrder,  // every copy, the sender's included, in the order the service relays
  Others,
  Master,
  Player,             // one actor (CallOptions::actor)
};

struct CallOptions {
  CallOptions(Target t = Target::All, int toActor = 0, bool keepForLateJoiners = false)
      : target(t), actor(toActor), keep(keepForLateJoiners) {}
  Target target = Target::All;
  int actor = 0;      // for Target::Player
  bool keep = false;  // cached for late joiners (All, AllInServiceOrder, Others only)

  static CallOptions To(int actor) { return CallOptions(Target::Player, actor); }
  static CallOptions Kept(Target t) { return CallOptions(t, 0, true); }
};

enum class EventReceivers : std::uint8_t { Others, All, Master, Actors };
enum class EventCache : std::uint8_t { None, WhileSenderStays, Room, Remove };

struct EventOptions {
  EventOptions(EventReceivers r = EventReceivers::Others, EventCache c = EventCache::None) : receivers(r), cache(c) {}
  EventReceivers receivers = EventReceivers::Others;
  std::vector<int> actors;  // for EventReceivers::Actors
  EventCache cache = EventCache::None;
};

// Lowest code the service keeps for itself; game codes are 0-199.
inline constexpr int kFirstServiceEventCode = 200;

// Reads a property as T. Integers of another width convert when the value fits, so a byte
// "team" and an int "team" read alike; anything else of the wrong kind reads as absent.
std::optional<std::int64_t> ReadInteger(const ValueTextTable& table, std::string_view key);
template <class T>
std::optional<T> ReadProperty(const ValueTextTable& table, std::string_view key);

struct Player {
  int actor = 0;  // from 1, never reused in a room: the identity of a player
  std::string nickname;
  std::string userId;
  bool isMaster = false;
  bool isLocal = false;
  bool inactive = false;
  ValueTextTable properties;

  template <class T>
  std::optional<T> Get(std::string_view key) const {
    return ReadProperty<T>(properties, key);
  }
};

struct RoomOptions {
  std::uint8_t maxPlayers = 0;  // 0: no limit
  bool isOpen = true;
  bool isVisible = true;
  ValueTextTable customProperties;
  std::vector<std::string> lobbyProperties;  // keys listed in the lobby
  double emptyRoomTtl = 0.0;                  // seconds a room without players is kept
  double playerTtl = 0.0;                     // seconds an inactive leaver keeps his seat
  bool cleanupCacheOnLeave = true;
  std::string password;                       // empty: none
};

// One entry of a lobby's room list.
struct RoomListing {
  std::string name;
  bool isOpen = true;
  bool isVisible = true;
  bool removed = false;
  bool hasPassword = false;
  int playerCount = 0;
  std::uint8_t maxPlayers = 0;
  ValueTextTable properties;  // lobby-listed keys only
};

struct LobbyRef {
  std::string name;   // empty: the default lobby
  bool sql = false;   // a lobby that accepts filters
};

struct RandomJoinOptions {
  ValueTextTable expectedProperties;
  std::uint8_t expectedMaxPlayers = 0;
  bool serial = false;  // each join takes the room after the previous join's
  std::string filter;   // "C0 < 2 AND C1 = 0"
};

struct FriendInfo {
  std::string userId;
  bool online = false;
  bool inRoom = false;
  std::string roomName;
};

struct Statistics {
  int rooms = 0;
  int playersOnline = 0;
  int playersInRooms = 0;
  int playersOnMaster = 0;
};

// What a callback knows of the message that caused it.
struct MessageInfo {
  int senderActor = 0;  // 0: the service itself
  std::string senderNickname;
  std::string senderUserId;
  double sentTime = 0.0;  // the sender's network time, clamped by the service
  Ref<NetView> view;

  bool fromService() const { return senderActor == 0; }
};

// ---------------------------------------------------------------------------------------

template <class T>
std::optional<T> ReadProperty(const ValueTextTable& table, std::string_view key) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    auto v = ReadInteger(table, key);
    if (!v || *v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        *v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
      return std::nullopt;
    }
    return static_cast<T>(*v);
  } else {
    auto it = table.find(std::string(key));
    if (it == table.end()) return std::nullopt;
    T out{};
    if (!it->second.TryGet(out)) return std::nullopt;
    return out;
  }
}

}  // namespace engine::net
