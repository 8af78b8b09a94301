#pragma once
// Every message a client and the service exchange, one struct each, with a single codec
// (codec.h). A message travels as one MessagePack array: [type, field, field, ...], fields in
// the order each struct's Fields() lists them. A decoder gives missing trailing fields their
// defaults and ignores extra ones, so fields are only ever appended.
//
// How the traffic looks, for the client side:
//
// - Request and answer. A client request that has an answer carries `request`, a number the
//   client picks (non-zero, e.g. counting up); every answer to it echoes that number:
//     Authenticate{request=1}      -> Authenticated{request=1}   or Disconnecting{InvalidAppId}
//     JoinRoom{request=7}          -> RoomJoined{request=7}      or JoinFailed{request=7, code, text}
//     CreateRoom{request=8}        -> RoomCreated{8}, RoomJoined{8}   or JoinFailed{8, ...}
//     SetProperties{request=9, hasExpected}  -> (broadcast PropertiesChanged) or PropertiesFailed{9}
//   Any request the service refuses (not master, not owner, limits, ...) is answered with
//   Refused{request, refusedType, code, text}; requests without `request` get request 0.
//   After RoomJoined the service sends the room's cache in cache order (ObjectCreated,
//   CallRelayed, EventRelayed, OwnershipChanged), then live traffic.
//
// - Relayed call: the client sends Call{viewId, method, target, actor, keep, sentTime, args};
//   each receiver gets CallRelayed{sender, viewId, method, args, sentTime}. `sender` is the
//   actor the service knows the link as (never taken from the payload) and `sentTime` is the
//   sender's network time clamped by the service to [receive - 2 s, receive]. Target `All`
//   reaches the sender too (through the service): a client that runs its own copy first sends
//   `Others` instead.
//
// - Raised event: RaiseEvent{code, content, receivers, actors, cache, reliable, sentTime} ->
//   EventRelayed{sender, code, content, sentTime}. Codes 200-255 are refused. sender 0 means
//   the service itself.
//
// - Stream: StreamPacket{viewId, sequence, sentTime, payload} on the unsequenced channel ->
//   StreamRelayed{sender, viewId, sequence, sentTime, payload}, relayed only from the view's
//   current owner (the master for room-run views). `payload` is the client's own framing.
//
// - Time: Ping{clientTime, sequence} -> Pong{clientTime, sequence, serviceTime}; the service
//   clock counts seconds from 0 at service start.
//
// - Lobby and rooms: JoinLobby -> LobbyJoined, RoomList{full}, Statistics; then RoomList
//   updates. Entering a room leaves the lobby; after LeftRoom a client that wants the list
//   joins the lobby again. Destructions (ObjectsDestroyed) go to everyone but the sender, who
//   has already destroyed its copy; ids in them are objects' first view ids.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/value.h"

namespace netservice {

using Bytes = std::vector<std::uint8_t>;

// View ids: actor a's views take a * kViewIdBlock + 1 .. (a + 1) * kViewIdBlock - 1; the ids
// below kViewIdBlock are scene views.
constexpr std::int32_t kViewIdBlock = 100000;

// Transport channels: reliable ordered (control, calls, properties, events, creations,
// ownership) and unsequenced (streams, unreliable events).
enum class Channel : std::uint8_t { Reliable = 0, Unsequenced = 1 };

// Answer codes of refusals and failed joins (16 bit on the wire).
enum class ErrorCode : std::int16_t {
  Ok = 0,
  InternalError = 1,
  Malformed = 2,
  MessageTooLarge = 3,
  TooManyRequests = 4,
  InvalidAppId = 10,
  UnknownRegion = 11,
  NotAuthenticated = 12,
  AlreadyAuthenticated = 13,
  NotInRoom = 20,
  AlreadyInRoom = 21,
  NotInLobby = 22,
  RoomNotFound = 30,
  RoomFull = 31,
  RoomClosed = 32,
  WrongPassword = 33,
  NameTaken = 34,
  NoMatchFound = 35,
  InvalidFilter = 36,
  InvalidName = 37,
  RoomActorLimit = 38,
  NotMaster = 40,
  NotOwner = 41,
  NotOwnPlayer = 42,
  InvalidViewId = 43,
  ViewNotFound = 44,
  PlayerOwnedView = 45,
  ReservedEventCode = 46,
  ConditionFailed = 47,
  UnknownPlayer = 48,
  InvalidArgument = 49,
  TooManyKeys = 50,
  KeyTooLong = 51,
  NicknameTooLong = 52,
  FriendsBusy = 53,
  TooManyFriends = 54,
  InvalidTimeToLive = 55,
  RoomCreationRate = 56,
  PartitionRoomLimit = 57,
  PartitionCacheFull = 58,
  ServiceCacheFull = 59,
};

// Why a link ended; the service tells the client in Disconnecting before it closes the link.
enum class DisconnectCause : std::uint8_t {
  Requested = 0,
  Timeout = 1,
  ServerShutdown = 2,
  Kicked = 3,
  InvalidAppId = 4,
  Flooding = 5,
  ProtocolError = 6,
  ServerFull = 7,
};
const char* DisconnectCauseName(DisconnectCause cause);

enum class LobbyType : std::uint8_t { Default = 0, Sql = 1 };
enum class MatchmakingMode : std::uint8_t { Fill = 0, Serial = 1 };
// Whom a relayed call reaches. `All` includes the sender (through the service).
enum class CallTarget : std::uint8_t { Others = 0, All = 1, Master = 2, Player = 3 };
enum class EventReceivers : std::uint8_t { Others = 0, All = 1, Master = 2, Actors = 3 };
enum class EventCache : std::uint8_t { None = 0, WhileSenderStays = 1, Room = 2, Remove = 3 };
enum class JoinOperation : std::uint8_t { Create = 0, Join = 1, JoinRandom = 2 };

enum class MessageType : std::uint8_t {
  Unknown = 0,  // refusals of what did not decode
  // client -> service
  Authenticate = 1,
  JoinLobby = 2,
  LeaveLobby = 3,
  CreateRoom = 4,
  JoinRoom = 5,
  JoinRandomRoom = 6,
  LeaveRoom = 7,
  SetProperties = 8,
  SetRoomFlags = 9,
  SetNickname = 10,
  Kick = 11,
  CreateObject = 12,
  DestroyObject = 13,
  DestroyObjectsOf = 14,
  DestroyAllObjects = 15,
  TakeOwnership = 16,
  Call = 17,
  ForgetKeptCalls = 18,
  RaiseEvent = 19,
  StreamPacket = 20,
  Ping = 21,
  LookUpFriends = 22,
  // service -> client
  Authenticated = 64,
  Refused = 65,
  Disconnecting = 66,
  Statistics = 67,
  LobbyJoined = 68,
  LobbyLeft = 69,
  RoomList = 70,
  RoomCreated = 71,
  RoomJoined = 72,
  JoinFailed = 73,
  LeftRoom = 74,
  PlayerEntered = 75,
  PlayerLeft = 76,
  PropertiesChanged = 77,
  PropertiesFailed = 78,
  RoomFlagsChanged = 79,
  NicknameChanged = 80,
  ObjectCreated = 81,
  ObjectsDestroyed = 82,
  OwnershipChanged = 83,
  CallRelayed = 84,
  EventRelayed = 85,
  StreamRelayed = 86,
  Pong = 87,
  FriendsFound = 88,
};

// ---------------------------------------------------------------------------------------
// Shared records

struct Lobby {
  std::string name{};  // empty: the default lobby
  LobbyType type = LobbyType::Default;
  template <class V> void Fields(V& v) { v(name, type); }
};

struct RoomOptions {
  std::uint8_t maxPlayers = 0;  // 0: no limit
  bool open = true;
  bool visible = true;
  engine::ValueTextTable properties;
  std::vector<std::string> lobbyKeys;  // properties the lobby lists
  double emptyRoomTtl = 0;             // seconds the empty room and its cache wait
  double playerTtl = 0;                // seconds an inactive player keeps his seat
  bool cleanupCache = true;            // a leaver's cached events, kept calls and objects go
  std::string password;                // kept by the service, never listed
  template <class V> void Fields(V& v) {
    v(maxPlayers, open, visible, properties, lobbyKeys, emptyRoomTtl, playerTtl, cleanupCache,
      password);
  }
};

struct PlayerInfo {
  std::int32_t actor = 0;
  std::string nickname;
  std::string userId;
  bool inactive = false;
  engine::ValueTextTable properties;
  template <class V> void Fields(V& v) { v(actor, nickname, userId, inactive, properties); }
};

struct RoomListEntry {
  std::string name;
  bool open = true;
  bool visible = true;
  bool removed = false;
  std::int32_t playerCount = 0;
  std::uint8_t maxPlayers = 0;
  bool hasPassword = false;
  engine::ValueTextTable properties;  // lobby-listed keys only
  template <class V> void Fields(V& v) {
    v(name, open, visible, removed, playerCount, maxPlayers, hasPassword, properties);
  }
};

struct FriendInfo {
  std::string userId;
  bool online = false;
  bool inRoom = false;
  std::string roomName;
  template <class V> void Fields(V& v) { v(userId, online, inRoom, roomName); }
};

// ---------------------------------------------------------------------------------------
// Client -> service

struct Authenticate {
  static constexpr MessageType kType = MessageType::Authenticate;
  std::uint32_t request = 0;
  std::string appId;
  std::string appVersion;
  std::string region;
  std::string userId;  // empty: the service assigns a unique one
  std::string nickname;
  template <class V> void Fields(V& v) { v(request, appId, appVersion, region, userId, nickname); }
};

// Messages that carry only a request number, or a request number and a lobby.
template <MessageType T>
struct RequestMessage {
  static constexpr MessageType kType = T;
  std::uint32_t request = 0;
  template <class V> void Fields(V& v) { v(request); }
};
template <MessageType T>
struct LobbyMessage {
  static constexpr MessageType kType = T;
  std::uint32_t request = 0;
  Lobby lobby{};
  template <class V> void Fields(V& v) { v(request, lobby); }
};

using JoinLobby = LobbyMessage<MessageType::JoinLobby>;
using LeaveLobby = RequestMessage<MessageType::LeaveLobby>;

struct CreateRoom {
  static constexpr MessageType kType = MessageType::CreateRoom;
  std::uint32_t request = 0;
  std::string name;  // empty: the service generates one
  RoomOptions options;
  Lobby lobby{};
  engine::ValueTextTable playerProperties;
  template <class V> void Fields(V& v) { v(request, name, options, lobby, playerProperties); }
};

struct JoinRoom {
  static constexpr MessageType kType = MessageType::JoinRoom;
  std::uint32_t request = 0;
  std::string name;
  std::string password;
  engine::ValueTextTable playerProperties;
  template <class V> void Fields(V& v) { v(request, name, password, playerProperties); }
};

struct JoinRandomRoom {
  static constexpr MessageType kType = MessageType::JoinRandomRoom;
  std::uint32_t request = 0;
  Lobby lobby{};
  engine::ValueTextTable expectedProperties;  // equality on lobby-listed keys
  std::uint8_t expectedMaxPlayers = 0;        // non-zero: exactly that
  MatchmakingMode mode = MatchmakingMode::Fill;
  std::string filter;  // SQL lobbies: the restricted filter grammar
  engine::ValueTextTable playerProperties;
  template <class V> void Fields(V& v) {
    v(request, lobby, expectedProperties, expectedMaxPlayers, mode, filter, playerProperties);
  }
};

struct LeaveRoom {
  static constexpr MessageType kType = MessageType::LeaveRoom;
  std::uint32_t request = 0;
  bool stayInactive = false;
  template <class V> void Fields(V& v) { v(request, stayInactive); }
};

// Room (actor 0) or player properties: null removes a key. With hasExpected the write applies
// only when every expected key holds an equal value (null expected: absent).
struct SetProperties {
  static constexpr MessageType kType = MessageType::SetProperties;
  std::uint32_t request = 0;
  std::int32_t actor = 0;
  engine::ValueTextTable properties;
  bool hasExpected = false;
  engine::ValueTextTable expected;
  template <class V> void Fields(V& v) { v(request, actor, properties, hasExpected, expected); }
};

struct SetRoomFlags {
  static constexpr MessageType kType = MessageType::SetRoomFlags;
  bool hasOpen = false;
  bool open = true;
  bool hasVisible = false;
  bool visible = true;
  template <class V> void Fields(V& v) { v(hasOpen, open, hasVisible, visible); }
};

struct SetNickname {
  static constexpr MessageType kType = MessageType::SetNickname;
  std::string nickname;
  template <class V> void Fields(V& v) { v(nickname); }
};

// Requests about one actor, or one view.
template <MessageType T>
struct ActorMessage {
  static constexpr MessageType kType = T;
  std::int32_t actor = 0;
  template <class V> void Fields(V& v) { v(actor); }
};
template <MessageType T>
struct ViewMessage {
  static constexpr MessageType kType = T;
  std::int32_t viewId = 0;
  template <class V> void Fields(V& v) { v(viewId); }
};

using Kick = ActorMessage<MessageType::Kick>;

// viewIds[0] is the object's own view; further ones are views below it. Player-owned ids lie
// in the sender's block (actor * kViewIdBlock + n); room objects use the master's block too.
struct CreateObject {
  static constexpr MessageType kType = MessageType::CreateObject;
  std::vector<std::int32_t> viewIds;
  std::string templateName;
  engine::Vector3 position;
  engine::Quaternion rotation;
  std::uint8_t group = 0;
  engine::ValueList data;
  bool roomOwned = false;
  double sentTime = 0;
  template <class V> void Fields(V& v) {
    v(viewIds, templateName, position, rotation, group, data, roomOwned, sentTime);
  }
};

using DestroyObject = ViewMessage<MessageType::DestroyObject>;
using DestroyObjectsOf = ActorMessage<MessageType::DestroyObjectsOf>;

struct DestroyAllObjects {
  static constexpr MessageType kType = MessageType::DestroyAllObjects;
  template <class V> void Fields(V&) {}
};

using TakeOwnership = ViewMessage<MessageType::TakeOwnership>;

struct Call {
  static constexpr MessageType kType = MessageType::Call;
  std::int32_t viewId = 0;
  std::string method;
  CallTarget target = CallTarget::Others;
  std::int32_t actor = 0;  // CallTarget::Player
  bool keep = false;       // cached for late joiners (Others and All only)
  double sentTime = 0;
  engine::ValueList args;
  template <class V> void Fields(V& v) { v(viewId, method, target, actor, keep, sentTime, args); }
};

struct ForgetKeptCalls {
  static constexpr MessageType kType = MessageType::ForgetKeptCalls;
  std::int32_t viewId = 0;
  std::string method;  // empty: every kept call of the view
  template <class V> void Fields(V& v) { v(viewId, method); }
};

struct RaiseEvent {
  static constexpr MessageType kType = MessageType::RaiseEvent;
  std::uint8_t code = 0;
  engine::Value content;
  EventReceivers receivers = EventReceivers::Others;
  std::vector<std::int32_t> actors;  // EventReceivers::Actors
  EventCache cache = EventCache::None;
  bool reliable = true;
  double sentTime = 0;
  template <class V> void Fields(V& v) {
    v(code, content, receivers, actors, cache, reliable, sentTime);
  }
};

struct StreamPacket {
  static constexpr MessageType kType = MessageType::StreamPacket;
  std::int32_t viewId = 0;
  std::uint32_t sequence = 0;
  double sentTime = 0;
  Bytes payload;
  template <class V> void Fields(V& v) { v(viewId, sequence, sentTime, payload); }
};

struct Ping {
  static constexpr MessageType kType = MessageType::Ping;
  double clientTime = 0;
  std::uint32_t sequence = 0;
  template <class V> void Fields(V& v) { v(clientTime, sequence); }
};

struct LookUpFriends {
  static constexpr MessageType kType = MessageType::LookUpFriends;
  std::uint32_t request = 0;
  std::vector<std::string> userIds;
  template <class V> void Fields(V& v) { v(request, userIds); }
};

// ---------------------------------------------------------------------------------------
// Service -> client

struct Authenticated {
  static constexpr MessageType kType = MessageType::Authenticated;
  std::uint32_t request = 0;
  std::string userId;
  std::string region;
  double serviceTime = 0;
  template <class V> void Fields(V& v) { v(request, userId, region, serviceTime); }
};

struct Refused {
  static constexpr MessageType kType = MessageType::Refused;
  std::uint32_t request = 0;
  MessageType refusedType = MessageType::Unknown;
  ErrorCode code = ErrorCode::Ok;
  std::string text;
  template <class V> void Fields(V& v) { v(request, refusedType, code, text); }
};

// The last message before the service closes the link.
struct Disconnecting {
  static constexpr MessageType kType = MessageType::Disconnecting;
  DisconnectCause cause = DisconnectCause::Requested;
  std::string text;
  template <class V> void Fields(V& v) { v(cause, text); }
};

struct Statistics {
  static constexpr MessageType kType = MessageType::Statistics;
  std::int32_t rooms = 0;
  std::int32_t playersOnline = 0;
  std::int32_t playersInRooms = 0;
  std::int32_t playersOnMaster = 0;  // online and not in a room
  std::int32_t peers = 0;            // connected to the service, in any partition
  std::uint64_t cachedBytes = 0;     // held by the partition's room caches
  template <class V> void Fields(V& v) { v(rooms, playersOnline, playersInRooms, playersOnMaster, peers, cachedBytes); }
};

using LobbyJoined = LobbyMessage<MessageType::LobbyJoined>;
using LobbyLeft = RequestMessage<MessageType::LobbyLeft>;

// full: the lobby's whole list (replaces what the client holds); otherwise changed entries.
struct RoomList {
  static constexpr MessageType kType = MessageType::RoomList;
  bool full = false;
  std::vector<RoomListEntry> rooms;
  template <class V> void Fields(V& v) { v(full, rooms); }
};

struct RoomCreated {
  static constexpr MessageType kType = MessageType::RoomCreated;
  std::uint32_t request = 0;
  std::string name;
  template <class V> void Fields(V& v) { v(request, name); }
};

// The room as the joiner finds it: properties and players (actor order) are in place.
struct RoomJoined {
  static constexpr MessageType kType = MessageType::RoomJoined;
  std::uint32_t request = 0;
  std::string name;
  bool open = true;
  bool visible = true;
  std::uint8_t maxPlayers = 0;
  engine::ValueTextTable properties;
  std::vector<std::string> lobbyKeys;
  double emptyRoomTtl = 0;
  double playerTtl = 0;
  bool cleanupCache = true;
  std::int32_t masterActor = 0;
  std::int32_t localActor = 0;
  std::vector<PlayerInfo> players;  // active players in actor order, the joiner included
  double serviceTime = 0;
  template <class V> void Fields(V& v) {
    v(request, name, open, visible, maxPlayers, properties, lobbyKeys, emptyRoomTtl, playerTtl,
      cleanupCache, masterActor, localActor, players, serviceTime);
  }
};

struct JoinFailed {
  static constexpr MessageType kType = MessageType::JoinFailed;
  std::uint32_t request = 0;
  JoinOperation operation = JoinOperation::Join;
  ErrorCode code = ErrorCode::Ok;
  std::string text;
  template <class V> void Fields(V& v) { v(request, operation, code, text); }
};

using LeftRoom = RequestMessage<MessageType::LeftRoom>;

struct PlayerEntered {
  static constexpr MessageType kType = MessageType::PlayerEntered;
  PlayerInfo player;
  template <class V> void Fields(V& v) { v(player); }
};

// A player left (or turned inactive: his objects stay). Handle in this order: take him out of
// the lists; masterActor is the master from now on (switched when it differs); "player left";
// then destroy destroyedViewIds and give revertedViewIds back to the room.
struct PlayerLeft {
  static constexpr MessageType kType = MessageType::PlayerLeft;
  std::int32_t actor = 0;
  bool inactive = false;
  std::int32_t masterActor = 0;
  std::vector<std::int32_t> destroyedViewIds;
  std::vector<std::int32_t> revertedViewIds;
  template <class V> void Fields(V& v) {
    v(actor, inactive, masterActor, destroyedViewIds, revertedViewIds);
  }
};

// Changed keys only (null: removed). actor 0: room properties.
struct PropertiesChanged {
  static constexpr MessageType kType = MessageType::PropertiesChanged;
  std::int32_t sender = 0;
  std::int32_t actor = 0;
  engine::ValueTextTable changes;
  template <class V> void Fields(V& v) { v(sender, actor, changes); }
};

// A conditional write that did not apply; `current` holds the current values of the keys the
// write named (expected and written), null where absent.
struct PropertiesFailed {
  static constexpr MessageType kType = MessageType::PropertiesFailed;
  std::uint32_t request = 0;
  std::int32_t actor = 0;
  ErrorCode code = ErrorCode::ConditionFailed;
  std::string text;
  engine::ValueTextTable current;
  template <class V> void Fields(V& v) { v(request, actor, code, text, current); }
};

struct RoomFlagsChanged {
  static constexpr MessageType kType = MessageType::RoomFlagsChanged;
  std::int32_t sender = 0;
  bool open = true;
  bool visible = true;
  template <class V> void Fields(V& v) { v(sender, open, visible); }
};

struct NicknameChanged {
  static constexpr MessageType kType = MessageType::NicknameChanged;
  std::int32_t actor = 0;
  std::string nickname;
  template <class V> void Fields(V& v) { v(actor, nickname); }
};

// owner 0: the room's (run by the master).
struct ObjectCreated {
  static constexpr MessageType kType = MessageType::ObjectCreated;
  std::int32_t sender = 0;
  std::vector<std::int32_t> viewIds;
  std::string templateName;
  engine::Vector3 position;
  engine::Quaternion rotation;
  std::uint8_t group = 0;
  engine::ValueList data;
  std::int32_t owner = 0;
  std::int32_t creator = 0;
  double sentTime = 0;
  // A room object stays one after a member takes it over (its owner is then a player).
  bool roomOwned = false;
  template <class V> void Fields(V& v) {
    v(sender, viewIds, templateName, position, rotation, group, data, owner, creator, sentTime, roomOwned);
  }
};

struct ObjectsDestroyed {
  static constexpr MessageType kType = MessageType::ObjectsDestroyed;
  std::int32_t sender = 0;
  std::vector<std::int32_t> viewIds;
  template <class V> void Fields(V& v) { v(sender, viewIds); }
};

// owner 0: back to the room (run by the master).
struct OwnershipChanged {
  static constexpr MessageType kType = MessageType::OwnershipChanged;
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  std::int32_t owner = 0;
  template <class V> void Fields(V& v) { v(sender, viewId, owner); }
};

struct CallRelayed {
  static constexpr MessageType kType = MessageType::CallRelayed;
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  std::string method;
  engine::ValueList args;
  double sentTime = 0;
  template <class V> void Fields(V& v) { v(sender, viewId, method, args, sentTime); }
};

struct EventRelayed {
  static constexpr MessageType kType = MessageType::EventRelayed;
  std::int32_t sender = 0;
  std::uint8_t code = 0;
  engine::Value content;
  double sentTime = 0;
  template <class V> void Fields(V& v) { v(sender, code, content, sentTime); }
};

struct StreamRelayed {
  static constexpr MessageType kType = MessageType::StreamRelayed;
  std::int32_t sender = 0;
  std::int32_t viewId = 0;
  std::uint32_t sequence = 0;
  double sentTime = 0;
  Bytes payload;
  template <class V> void Fields(V& v) { v(sender, viewId, sequence, sentTime, payload); }
};

struct Pong {
  static constexpr MessageType kType = MessageType::Pong;
  double clientTime = 0;
  std::uint32_t sequence = 0;
  double serviceTime = 0;
  template <class V> void Fields(V& v) { v(clientTime, sequence, serviceTime); }
};

struct FriendsFound {
  static constexpr MessageType kType = MessageType::FriendsFound;
  std::uint32_t request = 0;
  std::vector<FriendInfo> friends;  // in request order
  template <class V> void Fields(V& v) { v(request, friends); }
};

using ClientMessage =
    std::variant<Authenticate, JoinLobby, LeaveLobby, CreateRoom, JoinRoom, JoinRandomRoom,
                 LeaveRoom, SetProperties, SetRoomFlags, SetNickname, Kick, CreateObject,
                 DestroyObject, DestroyObjectsOf, DestroyAllObjects, TakeOwnership, Call,
                 ForgetKeptCalls, RaiseEvent, StreamPacket, Ping, LookUpFriends>;

using ServiceMessage =
    std::variant<Authenticated, Refused, Disconnecting, Statistics, LobbyJoined, LobbyLeft,
                 RoomList, RoomCreated, RoomJoined, JoinFailed, LeftRoom, PlayerEntered,
                 PlayerLeft, PropertiesChanged, PropertiesFailed, RoomFlagsChanged,
                 NicknameChanged, ObjectCreated, ObjectsDestroyed, OwnershipChanged, CallRelayed,
                 EventRelayed, StreamRelayed, Pong, FriendsFound>;

MessageType TypeOf(const ClientMessage& message);
MessageType TypeOf(const ServiceMessage& message);
// "JoinRoom", "CallRelayed"...: for log lines.
const char* MessageTypeName(MessageType type);

// The channel a message travels on: streams and unreliable events go unsequenced.
Channel ChannelFor(const ClientMessage& message);
Channel ChannelFor(const ServiceMessage& message);

}  // namespace netservice
