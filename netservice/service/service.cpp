/*
 * Runs the server side of lobbies and rooms: it takes link events and client messages, changes the
 * shared state, and sends replies and relays through a ServiceOutput. The entry points at the end
 * build a short-lived Core around that state and the caller's clock and hand it the work. A
 * message passes the limits in Accept and then goes to Dispatch, which answers pings and sign-ins,
 * refuses other messages until the client is signed in, and passes in-room messages to a Handle
 * overload. Clients, rooms and partitions point at one another, so leaving a seat and removing a
 * room must follow the order given there. Pump drains the host's events, runs the timed work and
 * then flushes.
 */
#include "netservice/service/service.h"

#include <cmath>
#include <string>
#include <utility>

#include "netservice/protocol/codec.h"
#include "netservice/service/filter.h"
#include "netservice/service/service_state.h"

namespace netservice {
namespace {

// Joins several lambdas into one visitor. Overload resolution prefers a lambda naming the exact
// message type to the generic `auto` one, which therefore acts as the fallback.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The block of the last actor ends at the int's top, so the bounds are reckoned wider.
bool InBlock(std::int32_t viewId, std::int32_t actor) {
  // Both ends are excluded. With a block size B, actor 2 owns the ids 2B+1 to 3B-1; the ids 1 to
  // B-1 are left to scene views.
  const std::int64_t base = std::int64_t{actor} * kViewIdBlock;
  return viewId > base && viewId < base + kViewIdBlock;
}

// Whom a relayed call or event reaches: the others, all, the master, or those `chosen` takes.
template <class Receivers, class Chosen>
auto Reaches(Receivers receivers, std::int32_t sender, std::int32_t master, Chosen chosen) {
  // Everything is captured by value, so the master is the one at the time of the call; what
  // `chosen` itself refers to must outlive the returned test. Any value besides the three named
  // goes to `chosen`, which is why both callers first refuse values past their last enumerator.
  return [=](std::int32_t a) {
    switch (receivers) {
      case Receivers::Others: return a != sender;
      case Receivers::All: return true;
      case Receivers::Master: return a == master;
      default: return chosen(a);
    }
  };
}

// The service's work on one call: references to its parts.
class Core {
 public:
  // Holds references and one time stamp, so a Core must not outlive the entry call that made it.
  // All steps of that call see the same `now`.
  Core(ServiceOutput& output, const ServiceSettings& settings, ServiceCounters& counters,
       Service::State& state, double start, double now)
      : out_(output), set_(settings), count_(counters), st_(state), start_(start), now_(now) {}

  // Times sent to clients count from the service's start, while token buckets, expiry times and
  // timers use the caller's clock in `now_`. The two must not be mixed.
  double ServiceTime() const { return now_ - start_; }

  // ---- traffic ------------------------------------------------------------------------

  void SendBytes(PeerId peer, Channel channel, const Bytes& bytes) {
    // Counted per receiver: one broadcast to ten players adds ten messages and ten times the
    // bytes.
    count_.messagesOut += 1;
    count_.bytesOut += bytes.size();
    out_.Send(peer, channel, bytes);
  }
  void Send(PeerId peer, const ServiceMessage& message) {
    SendBytes(peer, ChannelFor(message), Encode(message));
  }
  void Log(ServiceLogLevel level, const std::string& line) { out_.Log(level, line); }

  void Refuse(PeerId peer, std::uint32_t request, MessageType type, ErrorCode code,
              std::string text) {
    count_.refused += 1;
    Log(ServiceLogLevel::Debug, "refused " + std::string(MessageTypeName(type)) + " from client " +
                                    std::to_string(peer) + ": " + text);
    // The text is moved out last, since the log line above still needs it.
    Send(peer, Refused{request, type, code, std::move(text)});
  }

  // Sends one encoding to every active player of the room that `want` accepts. `bytes` keeps
  // that encoding (still empty when nobody wanted it), so a caller caching the message reuses it.
  template <class Want>
  void Broadcast(Room& room, const ServiceMessage& message, Want want, Channel channel, Bytes& bytes) {
    // Inactive players have had their peer reset to 0 and must be skipped. When the caller has
    // already filled `bytes`, they go out as they are, so they must be the encoding of `message`.
    for (const auto& [actor, player] : room.players) {
      if (player.inactive || !want(actor)) continue;
      if (bytes.empty()) bytes = Encode(message);
      SendBytes(player.peer, channel, bytes);
    }
  }
  template <class Want>
  void Broadcast(Room& room, const ServiceMessage& message, Want want) {
    Bytes bytes;
    Broadcast(room, message, want, ChannelFor(message), bytes);
  }
  void BroadcastAll(Room& room, const ServiceMessage& message) {
    Broadcast(room, message, [](std::int32_t) { return true; });
  }
  void BroadcastOthers(Room& room, std::int32_t sender, const ServiceMessage& message) {
    Broadcast(room, message, [sender](std::int32_t a) { return a != sender; });
  }

  // Brings a client's claimed sending time into the window the service accepts. With a service
  // time of 100 and a lag limit of 2, 97 becomes 98 and 105 becomes 100. NaN and infinities become
  // the current time, because clamp cannot order a NaN.
  double ClampSent(double sent) const {
    const double t = ServiceTime();
    if (!std::isfinite(sent)) return t;
    return std::clamp(sent, t - set_.maxSentTimeLag, t);
  }

  // ---- clients ------------------------------------------------------------------------

  void Connected(PeerId peer) {
    // Tested before insertion, so with a limit of 100 the hundredth client is still taken. A
    // refused peer gets no entry in `clients`, and later events for it are ignored by the entry
    // points.
    if (st_.clients.size() >= set_.maxClients) {
      Log(ServiceLogLevel::Warning, "client " + std::to_string(peer) + " refused: server full");
      Send(peer, Disconnecting{DisconnectCause::ServerFull, "server full"});
      out_.Close(peer);
      return;
    }
    Client& client = st_.clients[peer];
    client.peer = peer;
    // The buckets start full, so a new client may use its whole allowance at once: a message
    // burst, one second of matchmaking and one minute of room creations.
    client.messages.tokens = set_.messageBurst;
    client.messages.last = now_;
    client.matchmaking.tokens = set_.matchmakingPerSecond;
    client.matchmaking.last = now_;
    client.roomCreations.tokens = set_.roomsCreatedPerMinute;
    client.roomCreations.last = now_;
    Log(ServiceLogLevel::Info, "client " + std::to_string(peer) + " connected");
  }

  // Ends a client's session: its room seat, lobby and partition count.
  void Forget(Client& client, bool timedOut) {
    // The seat is given up first, while the client still has its partition, and the entry in
    // `clients` goes last. `client` refers into that entry and dangles once this returns.
    if (client.room != nullptr) {
      Room& room = *client.room;
      // Only a timeout keeps the seat, and only in a room with a player time to live. A kick, a
      // drop or an ordinary disconnect gives it up for good.
      const bool stay = timedOut && room.options.playerTtl > 0;
      LeaveSeat(*client.partition, room, client.actor, stay);
      client.room = nullptr;
    }
    // The partition is null until sign-in, so a client that never signed in changes no count.
    if (client.partition != nullptr) {
      LeaveLobbyList(client);
      client.partition->online -= 1;
    }
    if (auto it = st_.userIds.find(client.userId); it != st_.userIds.end()) st_.userIds.erase(it);
    st_.clients.erase(client.peer);
  }

  // Forgets the client and closes its link after what was sent to it.
  void Close(Client& client) {
    // Copied first, because Forget destroys the client.
    const PeerId peer = client.peer;
    Forget(client, false);
    out_.Close(peer);
  }

  // Tells the client why, closes its link and forgets it.
  void Drop(Client& client, DisconnectCause cause, std::string text) {
    Log(ServiceLogLevel::Info, "client " + std::to_string(client.peer) + " disconnected: " +
                                   DisconnectCauseName(cause));
    // The reason must be sent before the link is closed. `client` no longer exists after this
    // method, so callers return without touching it.
    Send(client.peer, Disconnecting{cause, std::move(text)});
    Close(client);
  }

  // Rate limit of every message; false drops it. Ten seconds over the rate disconnects.
  bool Admit(Client& client) {
    if (client.messages.Take(set_.messagesPerSecond, set_.messageBurst, now_)) {
      // One admitted message does not end a flood, since a client over the rate still gets some
      // through. The episode ends only when more than a second has passed since the last drop.
      if (client.floodStart >= 0 && now_ - client.lastDrop > 1.0) client.floodStart = -1;
      return true;
    }
    count_.dropped += 1;
    client.droppedSinceLog += 1;
    // Drops at 0, 0.8 and 1.6 seconds form one episode that began at 0. A drop after a gap of more
    // than a second starts a new one.
    if (client.floodStart < 0 || now_ - client.lastDrop > 1.0) client.floodStart = now_;
    client.lastDrop = now_;
    // At most one warning a second per client, carrying the number of drops since the previous
    // one.
    if (now_ - client.lastFloodLog >= 1.0) {
      Log(ServiceLogLevel::Warning, "client " + std::to_string(client.peer) + " over the message rate: dropped " +
                                        std::to_string(client.droppedSinceLog));
      client.lastFloodLog = now_;
      client.droppedSinceLog = 0;
    }
    // Must stay last: Drop destroys the client. The time allowed is the setting, measured from the
    // start of the episode.
    if (now_ - client.floodStart >= set_.floodDisconnectAfter) {
      Drop(client, DisconnectCause::Flooding, "flooding");
    }
    return false;
  }

  // The client gets a general text, while the precise reason goes to the debug log only. Request 0
  // is used because no request number has been read. The client may be gone on return, as too many
  // such messages end the session.
  void Malformed(Client& client, ErrorCode code, const std::string& why) {
    count_.malformed += 1;
    client.malformed += 1;
    Log(ServiceLogLevel::Debug, "client " + std::to_string(client.peer) + " sent a malformed message: " + why);
    const char* text = code == ErrorCode::MessageTooLarge ? "message too large" : "malformed message";
    Refuse(client.peer, 0, MessageType::Unknown, code, text);
    if (client.malformed >= set_.malformedBeforeDisconnect) {
      Drop(client, DisconnectCause::ProtocolError, "protocol error");
    }
  }

  // Counts one message of `size` bytes, then the rate and size limits; false: it goes no further.
  bool Accept(Client& client, std::size_t size) {
    // Counted before the limits, so the totals include traffic that is then thrown away. The rate
    // check comes before the size check, so an oversized message also spends a token. On false the
    // client may already be destroyed.
    count_.messagesIn += 1;
    count_.bytesIn += size;
    if (!Admit(client)) return false;
    if (size > set_.wire.maxMessage) {
      Malformed(client, ErrorCode::MessageTooLarge, "message of " + std::to_string(size) + " bytes");
      return false;
    }
    return true;
  }

  // The transport dropped a packet past its limit unread: the client is off protocol.
  void Oversized(Client& client) {
    // Unlike a message that Accept finds too large, this ends the session at once, whatever the
    // client's earlier count. It is counted both as oversized and as malformed.
    count_.oversized += 1;
    count_.malformed += 1;
    Log(ServiceLogLevel::Warning, "client " + std::to_string(client.peer) + " sent a packet past the size limit");
    Drop(client, DisconnectCause::ProtocolError, "protocol error");
  }

  void Received(Client& client, std::span<const std::uint8_t> bytes) {
    // The limits come before decoding, so messages over the rate cost no decoding work.
    if (!Accept(client, bytes.size())) return;
    std::string error;
    std::optional<ClientMessage> message = DecodeClientMessage(bytes, set_.wire, &error);
    if (!message) {
      Malformed(client, ErrorCode::Malformed, error);
      return;
    }
    Dispatch(client, *message);
  }

  // ---- dispatch -----------------------------------------------------------------------

  void Dispatch(Client& client, const ClientMessage& message) {
    // Answered before the sign-in check, so a client can read the service time without being
    // signed in.
    if (const auto* ping = std::get_if<Ping>(&message)) {
      Send(client.peer, Pong{ping->clientTime, ping->sequence, ServiceTime()});
      return;
    }
    if (const auto* auth = std::get_if<Authenticate>(&message)) {
      HandleAuthenticate(client, *auth);
      return;
    }
    if (!client.authenticated) {
      Refuse(client.peer, RequestOf(message), TypeOf(message), ErrorCode::NotAuthenticated, "not authenticated");
      return;
    }
    // The empty lambdas for Authenticate and Ping are needed although both were handled above:
    // otherwise the generic lambda would take them, and InRoom has no Handle overload for them to
    // compile against. A new message type without a lambda of its own is treated as an in-room
    // message and needs a Handle overload.
    std::visit(Overloaded{
                   [&](const Authenticate&) {},
                   [&](const Ping&) {},
                   [&](const JoinLobby& m) { HandleJoinLobby(client, m); },
                   [&](const LeaveLobby& m) { HandleLeaveLobby(client, m); },
                   [&](const CreateRoom& m) { HandleCreateRoom(client, m); },
                   [&](const JoinRoom& m) { HandleJoinRoom(client, m); },
                   [&](const JoinRandomRoom& m) { HandleJoinRandom(client, m); },
                   [&](const LookUpFriends& m) { HandleFriends(client, m); },
                   [&](const SetNickname& m) { HandleNickname(client, m); },
                   [&](const auto& m) { InRoom(client, m); },
               },
               message);
  }

  // The request number a refusal echoes; 0 for messages that carry none.
  template <class M>
  static std::uint32_t RequestOf(const M& m) {
    // Decided at compile time: a message type gets its number echoed simply by having a `request`
    // member.
    if constexpr (requires { m.request; }) {
      return m.request;
    } else {
      return 0;
    }
  }
  static std::uint32_t RequestOf(const ClientMessage& message) {
    // Overload resolution prefers this non-template for a whole ClientMessage; it opens the
    // variant and lands in the template above.
    return std::visit([](const auto& m) { return RequestOf(m); }, message);
  }

  template <class M>
  void InRoom(Client& client, const M& m) {
    // This gives the Handle overloads their precondition: `room` is the client's own room and
    // client.actor has a seat in it.
    if (client.room == nullptr) {
      Refuse(client.peer, RequestOf(m), M::kType, ErrorCode::NotInRoom, "not in a room");
      return;
    }
    Room& room = *client.room;
    Handle(client, room, m);
  }

  // ---- connection ---------------------------------------------------------------------

  void HandleAuthenticate(Client& client, const Authenticate& m) {
    // Signing in happens once per connection. Apart from a repeated sign-in, a failure here closes
    // the link; the answer is always sent before the closing.
    if (client.authenticated) {
      Refuse(client.peer, m.request, m.kType, ErrorCode::AlreadyAuthenticated, "already authenticated");
      return;
    }
    if (m.appId.empty()) {
      Drop(client, DisconnectCause::InvalidAppId, "invalid app id");
      return;
    }
    std::string region = m.region;
    // An empty region means the first configured one. With no regions configured, nothing can be
    // found below and the sign-in is refused.
    if (region.empty() && !set_.regions.empty()) region = set_.regions.front();
    if (std::find(set_.regions.begin(), set_.regions.end(), region) == set_.regions.end()) {
      Refuse(client.peer, m.request, m.kType, ErrorCode::UnknownRegion, "unknown region");
      Close(client);
      return;
    }
    // Two different limits share one error code here: the nickname has its own, and the user id
    // uses the one for property keys.
    if (m.nickname.size() > set_.maxNicknameBytes || m.userId.size() > set_.maxKeyLength) {
      Refuse(client.peer, m.request, m.kType, ErrorCode::NicknameTooLong, "nickname or user id too long");
      Close(client);
      return;
    }
    std::string userId = m.userId;
    if (userId.empty()) {
      do {
        // The counter moves on with each try, so the loop passes over numbers whose names clients
        // already use.
        userId = "user-" + std::to_string(st_.nextUserId++);
      } while (st_.userIds.count(userId) != 0);
    }
    st_.userIds.insert(userId);
    // App id, version and region together separate the players: rooms, lobbies, friends and
    // statistics are not shared between keys.
    const std::string key = m.appId + "/" + m.appVersion + "/" + region;
    Partition& partition = st_.partitions[key];
    partition.name = key;
    partition.online += 1;
    // The pointer stays usable because partitions are erased only in Shutdown, which clears the
    // clients as well.
    client.partition = &partition;
    client.authenticated = true;
    client.userId = userId;
    client.nickname = m.nickname;
    client.nextStatistics = now_ + set_.statisticsInterval;
    Log(ServiceLogLevel::Info, "client " + std::to_string(client.peer) + " signed in to " + key + " as " + userId);
    Send(client.peer, Authenticated{m.request, userId, region, ServiceTime()});
  }

  void HandleNickname(Client& client, const SetNickname& m) {
    if (m.nickname.size() > set_.maxNicknameBytes) {
      Refuse(client.peer, 0, m.kType, ErrorCode::NicknameTooLong, "nickname too long");
      return;
    }
    client.nickname = m.nickname;
    if (client.room == nullptr) return;
    Room& room = *client.room;
    // The seat holds its own copy of the nickname, taken on joining. It must follow, because later
    // joiners are shown that copy.
    room.players.at(client.actor).nickname = m.nickname;
    BroadcastOthers(room, client.actor, NicknameChanged{client.actor, m.nickname});
  }

  Statistics StatisticsOf(const Partition& partition) const {
    // `peers` counts all links of the service, signed in or not; the other figures belong to this
    // partition. With 10 online and 4 in rooms, 6 are on the master. Inactive seats are not
    // counted as in a room.
    Statistics s;
    s.rooms = static_cast<std::int32_t>(partition.rooms.size());
    s.playersOnline = partition.online;
    s.playersInRooms = partition.inRooms;
    s.playersOnMaster = partition.online - partition.inRooms;
    s.peers = static_cast<std::int32_t>(st_.clients.size());
    s.cachedBytes = partition.cacheBytes;
    return s;
  }

  void HandleFriends(Client& client, const LookUpFriends& m) {
    // Checked first, because each id asked for costs a walk over the clients.
    if (m.userIds.size() > set_.maxFriendsLookUp) {
      Refuse(client.peer, m.request, m.kType, ErrorCode::TooManyFriends, "too many user ids");
      return;
    }
    FriendsFound answer;
    answer.request = m.request;
    // One answer per id, in the order asked, repeated and unknown ids included; an id not found in
    // the client's own partition is reported as offline.
    for (const std::string& id : m.userIds) {
      FriendInfo info;
      info.userId = id;
      for (const auto& [peer, other] : st_.clients) {
        if (other.partition != client.partition || other.userId != id) continue;
        info.online = true;
        if (other.room != nullptr) {
          info.inRoom = true;
          info.roomName = other.room->name;
        }
        break;
      }
      answer.friends.push_back(std::move(info));
    }
    Send(client.peer, answer);
  }

  // ---- lobbies ------------------------------------------------------------------------

  RoomListEntry EntryOf(const Room& room, bool removed) const {
    // Also used by random matchmaking, so a change to what is listed changes what filters can see.
    // The password is never listed, only whether there is one, and keys named for the lobby but
    // not set are left out.
    RoomListEntry e;
    e.name = room.name;
    e.open = room.options.open;
    e.visible = room.options.visible;
    e.removed = removed;
    e.playerCount = room.activeCount;
    e.maxPlayers = room.options.maxPlayers;
    e.hasPassword = !room.options.password.empty();
    for (const std::string& key : room.options.lobbyKeys) {
      auto it = room.options.properties.find(key);
      if (it != room.options.properties.end()) e.properties.emplace(key, it->second);
    }
    return e;
  }

  // Tells the room's lobby what changed; invisible or removed rooms go once, flagged removed.
  void NotifyLobby(Partition& partition, Room& room, bool removed) {
    // `listed` remembers whether the lobby was last told the room is there. Hiding a listed room
    // sends one removal and clears it; changes made while hidden then stop at the next line, and
    // showing the room again sends a normal entry.
    const bool list = !removed && room.options.visible;
    if (!list && !room.listed) return;
    room.listed = list;
    auto members = partition.lobbyMembers.find(room.lobby);
    if (members == partition.lobbyMembers.end() || members->second.empty()) return;
    RoomList update;
    update.full = false;
    update.rooms.push_back(EntryOf(room, !list));
    // Encoded once for all members of the lobby.
    const Bytes bytes = Encode(ServiceMessage(update));
    for (PeerId peer : members->second) SendBytes(peer, Channel::Reliable, bytes);
  }

  void LeaveLobbyList(Client& client) {
    // Makes the method harmless for clients in no lobby, so callers need not check.
    if (!client.inLobby) return;
    client.partition->lobbyMembers[client.lobby].erase(client.peer);
    client.inLobby = false;
  }

  void HandleJoinLobby(Client& client, const JoinLobby& m) {
    if (client.room != nullptr) {
      Refuse(client.peer, m.request, m.kType, ErrorCode::AlreadyInRoom, "in a room");
      return;
    }
    // Leaves the previous lobby first; otherwise a client switching lobbies would stay in the old
    // member set and go on receiving its updates.
    LeaveLobbyList(client);
    Partition& partition = *client.partition;
    client.lobby = LobbyKey{m.lobby.name, m.lobby.type};
    client.inLobby = true;
    partition.lobbyMembers[client.lobby].insert(client.peer);
    Send(client.peer, LobbyJoined{m.request, m.lobby});
    // The full list follows the confirmation within the same call, so a client has the whole list
    // before the first partial update reaches it.
    RoomList list;
    list.full = true;
    for (const auto& [seq, room] : partition.byCreation) {
      if (room->lobby == client.lobby && room->options.visible) list.rooms.push_back(EntryOf(*room, false));
    }
    Send(client.peer, list);
    Send(client.peer, StatisticsOf(partition));
    // Statistics have just been sent, so the periodic ones wait a full interval.
    client.nextStatistics = now_ + set_.statisticsInterval;
  }

  void HandleLeaveLobby(Client& client, const LeaveLobby& m) {
    // Confirmed even when the client was in no lobby.
    LeaveLobbyList(client);
    Send(client.peer, LobbyLeft{m.request});
  }

  // ---- matchmaking --------------------------------------------------------------------

  void JoinFail(Client& client, std::uint32_t request, JoinOperation op, ErrorCode code, std::string text) {
    // The counterpart of Refuse for matchmaking: it counts as a refusal too, but names the
    // operation that failed and writes no log line.
    count_.refused += 1;
    Send(client.peer, JoinFailed{request, op, code, std::move(text)});
  }

  // Checks shared by every way into a room; false answered the request.
  bool MayMatch(Client& client, std::uint32_t request, JoinOperation op,
                const engine::ValueTextTable& playerProperties) {
    // The token is spent before the other checks, so failing requests use up the rate as well.
    if (!client.matchmaking.Take(set_.matchmakingPerSecond, set_.matchmakingPerSecond, now_)) {
      JoinFail(client, request, op, ErrorCode::TooManyRequests, "too many matchmaking requests");
      return false;
    }
    if (client.room != nullptr) {
      JoinFail(client, request, op, ErrorCode::AlreadyInRoom, "already in a room");
      return false;
    }
    if (const char* bad = CheckKeys(playerProperties, 0, set_.maxPlayerKeys)) {
      JoinFail(client, request, op, bad == kTooMany ? ErrorCode::TooManyKeys : ErrorCode::KeyTooLong, bad);
      return false;
    }
    return true;
  }

  // Callers tell the two apart by address, not by text, so CheckKeys must return these very
  // constants.
  static constexpr const char* kTooMany = "too many property keys";
  static constexpr const char* kKeyTooLong = "property key too long";

  // nullptr when the keys fit: their length, and `existing` + new keys within `limit`.
  const char* CheckKeys(const engine::ValueTextTable& table, std::size_t existing, std::size_t limit) const {
    // Null values count towards the limit here, although they are dropped when the table is
    // stored.
    for (const auto& [key, v] : table) {
      if (key.size() > set_.maxKeyLength) return kKeyTooLong;
    }
    if (existing + table.size() > limit) return kTooMany;
    return nullptr;
  }

  void HandleCreateRoom(Client& client, const CreateRoom& m) {
    const auto op = JoinOperation::Create;
    // All checks come before the first change to the partition, so a refused creation leaves no
    // room behind.
    if (!MayMatch(client, m.request, op, m.playerProperties)) return;
    Partition& partition = *client.partition;
    if (m.name.size() > set_.maxKeyLength) {
      JoinFail(client, m.request, op, ErrorCode::InvalidName, "room name too long");
      return;
    }
    if (const char* bad = CheckKeys(m.options.properties, 0, set_.maxRoomKeys)) {
      JoinFail(client, m.request, op, bad == kTooMany ? ErrorCode::TooManyKeys : ErrorCode::KeyTooLong, bad);
      return;
    }
    for (const double ttl : {m.options.emptyRoomTtl, m.options.playerTtl}) {
      // NaN would pass a plain `ttl < 0` test, hence the finite check.
      if (!std::isfinite(ttl) || ttl < 0) {
        JoinFail(client, m.request, op, ErrorCode::InvalidTimeToLive,
                 "times to live must be finite and not negative");
        return;
      }
    }
    std::string name = m.name;
    if (name.empty()) {
      do {
        name = "room-" + std::to_string(partition.nextRoomSequence) + "-" + std::to_string(client.peer);
      } while (partition.rooms.count(name) != 0);
    } else if (partition.rooms.count(name) != 0) {
      JoinFail(client, m.request, op, ErrorCode::NameTaken, "room name taken");
      return;
    }
    if (partition.rooms.size() >= set_.maxRoomsPerPartition) {
      // Logged once when the limit is hit; RemoveRoom clears the flag when there is space again.
      if (!partition.roomsFullLogged) {
        Log(ServiceLogLevel::Warning, partition.name + " holds " + std::to_string(partition.rooms.size()) +
                                          " rooms: creations refused");
        partition.roomsFullLogged = true;
      }
      JoinFail(client, m.request, op, ErrorCode::PartitionRoomLimit, "too many rooms in this region");
      return;
    }
    // Turns a rate per minute into one per second: 6 a minute refills a token every ten seconds,
    // in a bucket of 6. This token is taken last, so a creation refused for its name or options
    // does not use it up.
    const double perSecond = set_.roomsCreatedPerMinute / 60.0;
    if (!client.roomCreations.Take(perSecond, set_.roomsCreatedPerMinute, now_)) {
      JoinFail(client, m.request, op, ErrorCode::RoomCreationRate, "too many rooms created in the last minute");
      return;
    }
    // Nothing can fail from here on. The room's address is kept in byCreation and in its clients,
    // so it must not move while other rooms come and go.
    Room& room = partition.rooms[name];
    room.partition = &partition;
    room.name = name;
    room.lobby = LobbyKey{m.lobby.name, m.lobby.type};
    room.sequence = partition.nextRoomSequence++;
    room.options = m.options;
    // Times to live over the maximum are shortened, not refused.
    room.options.emptyRoomTtl = std::min(room.options.emptyRoomTtl, set_.maxRoomTtl);
    room.options.playerTtl = std::min(room.options.playerTtl, set_.maxRoomTtl);
    // Null stands for an absent property, so it is never stored; SetProperties keeps the same rule
    // by erasing on null.
    for (auto it = room.options.properties.begin(); it != room.options.properties.end();) {
      it = it->second.isNull() ? room.options.properties.erase(it) : std::next(it);
    }
    room.emptySince = now_;
    partition.byCreation[room.sequence] = &room;
    Log(ServiceLogLevel::Info, "room " + name + " created in " + partition.name);
    // Sent before Seat, so the client learns of the creation before RoomJoined. The lobby hears of
    // the room only at the end of Seat, with its first player already counted.
    Send(client.peer, RoomCreated{m.request, name});
    Seat(client, partition, room, m.request, m.playerProperties);
  }

  // Why the room cannot take a joiner by name, or Ok.
  ErrorCode Refusal(const Room& room, const std::string& password, std::string& text) const {
    // The order decides which reason is given: a joiner with the wrong password is not told
    // whether the room is closed or full.
    if (room.options.password != password) {
      text = "wrong password";
      return ErrorCode::WrongPassword;
    }
    if (!room.options.open) {
      text = "room closed";
      return ErrorCode::RoomClosed;
    }
    // A maximum of 0 means no limit. Inactive players do not count, so their seats can be filled
    // by others.
    if (room.options.maxPlayers != 0 && room.activeCount >= room.options.maxPlayers) {
      text = "room full";
      return ErrorCode::RoomFull;
    }
    // Limits the actor numbers ever given out, not the players present, because numbers are not
    // reused. With a limit of 100, actor 100 is still seated and the next joiner is refused.
    if (room.nextActor > set_.maxActorsPerRoom) {
      text = "room has had too many players";
      return ErrorCode::RoomActorLimit;
    }
    return ErrorCode::Ok;
  }

  void HandleJoinRoom(Client& client, const JoinRoom& m) {
    const auto op = JoinOperation::Join;
    if (!MayMatch(client, m.request, op, m.playerProperties)) return;
    Partition& partition = *client.partition;
    // Visibility is not tested: a hidden room can still be joined by its name.
    auto it = partition.rooms.find(m.name);
    if (it == partition.rooms.end()) {
      JoinFail(client, m.request, op, ErrorCode::RoomNotFound, "room not found");
      return;
    }
    std::string text;
    if (const ErrorCode code = Refusal(it->second, m.password, text); code != ErrorCode::Ok) {
      JoinFail(client, m.request, op, code, text);
      return;
    }
    Seat(client, partition, it->second, m.request, m.playerProperties);
  }

  static bool PropertiesExpected(const engine::ValueTextTable& listed, const engine::ValueTextTable& expected) {
    // An empty `expected` accepts any room. A key the room does not list fails, even if the room
    // has that property.
    for (const auto& [key, value] : expected) {
      auto it = listed.find(key);
      if (it == listed.end() || !(it->second == value)) return false;
    }
    return true;
  }

  void HandleJoinRandom(Client& client, const JoinRandomRoom& m) {
    const auto op = JoinOperation::JoinRandom;
    if (!MayMatch(client, m.request, op, m.playerProperties)) return;
    std::optional<RoomFilter> filter;
    // An empty filter means none at all and is not parsed, as the grammar has no empty text. A bad
    // filter is refused before any room is looked at.
    if (!m.filter.empty()) {
      filter = RoomFilter::Parse(m.filter);
      if (!filter) {
        JoinFail(client, m.request, op, ErrorCode::InvalidFilter, "invalid filter");
        return;
      }
    }
    Partition& partition = *client.partition;
    const LobbyKey lobby{m.lobby.name, m.lobby.type};
    std::vector<Room*> matches;
    for (const auto& [seq, room] : partition.byCreation) {
      std::string text;
      if (room->lobby != lobby || !room->options.visible) continue;
      // Passing an empty password leaves out rooms that have one, along with closed and full
      // rooms.
      if (Refusal(*room, std::string(), text) != ErrorCode::Ok) continue;
      // An exact match, not an upper bound; 0 accepts any size.
      if (m.expectedMaxPlayers != 0 && room->options.maxPlayers != m.expectedMaxPlayers) continue;
      // Matchmaking sees what the lobby lists of a room, nothing more.
      const engine::ValueTextTable listed = EntryOf(*room, false).properties;
      if (!PropertiesExpected(listed, m.expectedProperties)) continue;
      if (filter && !filter->Matches(listed)) continue;
      matches.push_back(room);
    }
    if (matches.empty()) {
      JoinFail(client, m.request, op, ErrorCode::NoMatchFound, "no match found");
      return;
    }
    // Without serial mode the first match is taken, which keeps filling the same room while it
    // still matches.
    Room* chosen = matches.front();
    if (m.mode == MatchmakingMode::Serial) {
      // Round robin in creation order: the room after the one the previous serial join got.
      std::uint64_t& last = partition.serialLast[lobby];
      for (Room* room : matches) {
        if (room->sequence > last) {
          chosen = room;
          break;
        }
      }
      last = chosen->sequence;
    }
    Seat(client, partition, *chosen, m.request, m.playerProperties);
  }

  static PlayerInfo InfoOf(const Player& player) {
    return PlayerInfo{player.actor, player.nickname, player.userId, player.inactive, player.properties};
  }

  // Puts the client in the room: the room as it stands, then its cache, then the others learn.
  void Seat(Client& client, Partition& partition, Room& room, std::uint32_t request,
            const engine::ValueTextTable& playerProperties) {
    // Must precede the lobby update at the end, or the joiner would still be sent the listing of
    // the room just entered.
    LeaveLobbyList(client);
    // Numbers only go up within a room, so an actor's block of view ids never passes to someone
    // else.
    const std::int32_t actor = room.nextActor++;
    Player& player = room.players[actor];
    player.actor = actor;
    player.peer = client.peer;
    player.nickname = client.nickname;
    player.userId = client.userId;
    for (const auto& [key, value] : playerProperties) {
      if (!value.isNull()) player.properties.emplace(key, value);
    }
    room.activeCount += 1;
    partition.inRooms += 1;
    // Master 0 means there is none: a new room, or one whose remaining players are all inactive.
    if (room.master == 0) room.master = actor;
    client.room = &room;
    client.actor = actor;
    Log(ServiceLogLevel::Info, "client " + std::to_string(client.peer) + " joined room " + room.name +
                                   " as actor " + std::to_string(actor));

    RoomJoined joined;
    joined.request = request;
    joined.name = room.name;
    joined.open = room.options.open;
    joined.visible = room.options.visible;
    joined.maxPlayers = room.options.maxPlayers;
    joined.properties = room.options.properties;
    joined.lobbyKeys = room.options.lobbyKeys;
    joined.emptyRoomTtl = room.options.emptyRoomTtl;
    joined.playerTtl = room.options.playerTtl;
    joined.cleanupCache = room.options.cleanupCache;
    joined.masterActor = room.master;
    joined.localActor = actor;
    // Includes the joiner, who has been added above, and leaves out inactive players.
    for (const auto& [a, p] : room.players) {
      if (!p.inactive) joined.players.push_back(InfoOf(p));
    }
    joined.serviceTime = ServiceTime();
    // Must go out before the ownership and cache messages below, which refer to this room.
    Send(client.peer, joined);

    // Scene views someone took over, then the cache in its order.
    for (const auto& [id, view] : room.views) {
      // Root 0 marks a scene view, which has no creation message to carry its owner. An owner of 0
      // is the normal state and is not sent.
      if (view.root == 0 && view.owner != 0) Send(client.peer, OwnershipChanged{0, id, view.owner});
    }
    for (const auto& [key, entry] : room.cache) {
      if (entry.kind == CacheKind::Creation) {
        // The cached bytes name the owner at creation. If someone has since taken over a room
        // object, say actor 3 in place of 0, it is encoded anew with the current owner. The view
        // is present because RemoveObject erases the creation entry along with the views.
        const std::int32_t owner = room.views.at(entry.viewId).owner;
        if (owner != entry.creation.owner) {
          ObjectCreated now = entry.creation;
          now.owner = owner;
          Send(client.peer, now);
          continue;
        }
      }
      // Cache keys grow, so entries go out in the order they were kept and a creation precedes the
      // calls on its views. Kept events go reliably here, even if first raised as unreliable.
      SendBytes(client.peer, Channel::Reliable, entry.encoded);
    }
    // The others hear of the player only after the joiner has been sent the room and its cache.
    BroadcastOthers(room, actor, PlayerEntered{InfoOf(player)});
    NotifyLobby(partition, room, false);
  }

  // ---- leaving ------------------------------------------------------------------------

  void EraseCache(Room& room, std::map<std::uint64_t, CacheEntry>::iterator it) {
    // The size is read before the entry is erased. Clearing the log flag below lets the warning
    // appear again when the cache next fills up.
    UncountCache(room, it->second.encoded.size());
    room.cache.erase(it);
    if (room.cache.size() < set_.roomCacheEntries && room.cacheBytes < set_.roomCacheBytes) room.cacheFullLogged = false;
  }

  // Takes `bytes` off the room's, its partition's and the service's cached totals.
  void UncountCache(Room& room, std::size_t bytes) {
    // The three totals are raised together in AddCache and must fall by the same amount; being
    // unsigned, they would wrap on any mismatch.
    room.cacheBytes -= bytes;
    room.partition->cacheBytes -= bytes;
    st_.cacheBytes -= bytes;
    if (room.partition->cacheBytes < set_.partitionCacheBytes) room.partition->cacheFullLogged = false;
    if (st_.cacheBytes < set_.serviceCacheBytes) st_.cacheFullLogged = false;
  }

  template <class Pred>
  void EraseCacheIf(Room& room, Pred pred) {
    for (auto it = room.cache.begin(); it != room.cache.end();) {
      // Taken before the erase, which invalidates `it`.
      auto next = std::next(it);
      if (pred(it->second)) EraseCache(room, it);
      it = next;
    }
  }

  // Removes an object, its views, its creation and the kept calls of its views.
  void RemoveObject(Room& room, std::int32_t root) {
    // Changes the room's state only; telling the clients is up to the caller. An unknown root does
    // nothing.
    auto it = room.objects.find(root);
    if (it == room.objects.end()) return;
    // A copy, because the ids are still needed while the object's parts are being erased; as a set
    // it also makes the test on each cache entry cheap.
    std::set<std::int32_t> ids(it->second.viewIds.begin(), it->second.viewIds.end());
    // Key 0 means the creation was not kept, as happens when the room's cache was full.
    if (it->second.cacheKey != 0) {
      auto entry = room.cache.find(it->second.cacheKey);
      if (entry != room.cache.end()) EraseCache(room, entry);
    }
    EraseCacheIf(room, [&](const CacheEntry& e) { return e.kind == CacheKind::Call && ids.count(e.viewId) != 0; });
    for (std::int32_t id : ids) room.views.erase(id);
    room.objects.erase(it);
  }

  // The player leaves the room, or turns inactive (seat, properties and objects kept).
  void LeaveSeat(Partition& partition, Room& room, std::int32_t actor, bool stayInactive) {
    auto pit = room.players.find(actor);
    if (pit == room.players.end()) return;
    Player& player = pit->second;
    // An inactive player was taken off the counts when he turned inactive, so they must not fall
    // again when his seat expires.
    const bool wasActive = !player.inactive;
    PlayerLeft left;
    left.actor = actor;
    left.inactive = stayInactive;
    if (wasActive) {
      room.activeCount -= 1;
      partition.inRooms -= 1;
    }
    if (stayInactive) {
      player.inactive = true;
      // The link is gone; peer 0 keeps its number from being used for this seat later.
      player.peer = 0;
      player.inactiveUntil = now_ + room.options.playerTtl;
    }
    // Hands over to the first active player found, or to nobody (0). The leaver must be excluded
    // by number, since he is still in the map and, when leaving for good, not marked inactive.
    if (room.master == actor) {
      room.master = 0;
      for (const auto& [a, p] : room.players) {
        if (!p.inactive && a != actor) {
          room.master = a;
          break;
        }
      }
    }
    left.masterActor = room.master;
    // Room views he ran go back to the room (the master runs them).
    for (auto& [id, view] : room.views) {
      // Done for players turning inactive too, so room objects are not left with an absent owner.
      // The ids are reported so that clients can follow the change.
      if (view.roomObject && view.owner == actor) {
        view.owner = 0;
        left.revertedViewIds.push_back(id);
      }
    }
    if (!stayInactive) {
      if (room.options.cleanupCache) {
        // Roots are collected first, because RemoveObject erases from the map being walked.
        std::vector<std::int32_t> mine;
        for (const auto& [root, object] : room.objects) {
          if (!object.roomOwned && object.creator == actor) mine.push_back(root);
        }
        for (std::int32_t root : mine) RemoveObject(room, root);
        left.destroyedViewIds = std::move(mine);
        // What is left after the objects: the player's kept calls on views he did not create, and
        // the events kept while he stays. Events kept for the room remain.
        EraseCacheIf(room, [&](const CacheEntry& e) {
          return e.sender == actor && (e.kind == CacheKind::Call || (e.kind == CacheKind::Event && !e.roomOwned));
        });
      }
      // `player` and `pit` are dead from here on.
      room.players.erase(pit);
    }
    Log(ServiceLogLevel::Info, "actor " + std::to_string(actor) + (stayInactive ? " inactive in room " : " left room ") + room.name);
    // An expiring inactive player is announced a second time, now as gone for good. The test skips
    // only a player who was inactive already and stays so.
    if (wasActive || !stayInactive) BroadcastAll(room, left);
    // Inactive players hold the room; once nobody is left it waits its time to live.
    if (room.players.empty()) {
      room.emptySince = now_;
      // RemoveRoom destroys `room` and tells the lobby itself, so nothing may follow it. Callers
      // must expect the room to be gone after LeaveSeat.
      if (room.options.emptyRoomTtl <= 0) {
        RemoveRoom(partition, room);
        return;
      }
    }
    NotifyLobby(partition, room, false);
  }

  void RemoveRoom(Partition& partition, Room& room) {
    Log(ServiceLogLevel::Info, "room " + room.name + " removed from " + partition.name);
    // Comes first, while the room's name, lobby and options can still be read for the listing.
    NotifyLobby(partition, room, true);
    // Whatever is still cached comes off the partition's and the service's totals, which outlive
    // the room.
    UncountCache(room, room.cacheBytes);
    // Tested before the erase below: holding 100 rooms of 100 now means 99 afterwards, so a
    // creation fits again.
    if (partition.rooms.size() <= set_.maxRoomsPerPartition) partition.roomsFullLogged = false;
    partition.byCreation.erase(room.sequence);
    // Copied, because the room's own name is destroyed during the erase. Every pointer to the room
    // dangles afterwards, so no client may still be seated in it.
    const std::string name = room.name;
    partition.rooms.erase(name);
  }

  // ---- in-room requests -----------------------------------------------------------------

  void Handle(Client& client, Room& room, const LeaveRoom& m) {
    Partition& partition = *client.partition;
    // Read before LeaveSeat, which may destroy the room. The client's links to it are cleared
    // beforehand for the same reason, and `room` is not used after that call.
    const bool stay = m.stayInactive && room.options.playerTtl > 0;
    const std::int32_t actor = client.actor;
    client.room = nullptr;
    client.actor = 0;
    LeaveSeat(partition, room, actor, stay);
    client.nextStatistics = now_ + set_.statisticsInterval;
    // The leaver is not among the receivers of PlayerLeft, so this is his only answer.
    Send(client.peer, LeftRoom{m.request});
  }

  bool IsMaster(const Client& client, const Room& room) const { return room.master == client.actor; }

  void Handle(Client& client, Room& room, const SetProperties& m) {
    engine::ValueTextTable* target = nullptr;
    // Actor 0 addresses the room's properties; any other number must be the sender's own.
    if (m.actor == 0) {
      target = &room.options.properties;
    } else if (m.actor == client.actor) {
      target = &room.players.at(client.actor).properties;
    } else {
      Refuse(client.peer, m.request, m.kType, ErrorCode::NotOwnPlayer, "only your own player's properties may be set");
      return;
    }
    // Counts what the request would change before changing anything, so it is applied as a whole
    // or not at all. With 10 keys of 10 in use, adding one and removing one gives 10 + 1 - 1 and
    // passes. Only present keys count as removed, so the sum cannot go below zero.
    std::size_t added = 0;
    std::size_t removed = 0;
    for (const auto& [key, value] : m.properties) {
      if (key.size() > set_.maxKeyLength) {
        Refuse(client.peer, m.request, m.kType, ErrorCode::KeyTooLong, kKeyTooLong);
        return;
      }
      const bool present = target->count(key) != 0;
      if (!value.isNull() && !present) added += 1;
      if (value.isNull() && present) removed += 1;
    }
    const std::size_t limit = m.actor == 0 ? set_.maxRoomKeys : set_.maxPlayerKeys;
    if (target->size() + added - removed > limit) {
      Refuse(client.peer, m.request, m.kType, ErrorCode::TooManyKeys, kTooMany);
      return;
    }
    // A compare-and-set: the changes apply only if every expected value still holds. An expected
    // null means the key must be absent.
    if (m.hasExpected) {
      bool holds = true;
      for (const auto& [key, value] : m.expected) {
        auto it = target->find(key);
        const bool present = it != target->end();
        if (value.isNull() ? present : (!present || !(it->second == value))) {
          holds = false;
          break;
        }
      }
      if (!holds) {
        PropertiesFailed failed;
        failed.request = m.request;
        failed.actor = m.actor;
        failed.text = "properties changed meanwhile";
        // Collects the present value of each key expected or to be set, with null for absent ones,
        // so the answer shows the sender what stands now.
        auto current = [&](const std::string& key) {
          auto it = target->find(key);
          failed.current[key] = it == target->end() ? engine::Value() : it->second;
        };
        for (const auto& [key, v] : m.expected) current(key);
        for (const auto& [key, v] : m.properties) current(key);
        // Counted by hand, because this answer does not go through Refuse.
        count_.refused += 1;
        Send(client.peer, failed);
        return;
      }
    }
    // Holds only what really changed. Setting an equal value or removing an absent key is left
    // out, and if nothing remains no message is sent.
    engine::ValueTextTable changes;
    bool listedChanged = false;
    for (const auto& [key, value] : m.properties) {
      auto it = target->find(key);
      if (value.isNull()) {
        if (it == target->end()) continue;
        target->erase(it);
      } else if (it == target->end()) {
        target->emplace(key, value);
      } else if (!(it->second == value)) {
        it->second = value;
      } else {
        continue;
      }
      // A removed key is passed on as null, which is how the receivers learn of the removal.
      changes[key] = value;
      // Lobby members see only the listed keys, so a change to any other key does not reach them.
      if (m.actor == 0 && std::find(room.options.lobbyKeys.begin(), room.options.lobbyKeys.end(), key) !=
                              room.options.lobbyKeys.end()) {
        listedChanged = true;
      }
    }
    if (changes.empty()) return;
    BroadcastAll(room, PropertiesChanged{client.actor, m.actor, std::move(changes)});
    if (listedChanged) NotifyLobby(*client.partition, room, false);
  }

  void Handle(Client& client, Room& room, const SetRoomFlags& m) {
    if (m.hasOpen) room.options.open = m.open;
    if (m.hasVisible) room.options.visible = m.visible;
    // Carries both flags as they now stand, even when only one was set. The lobby update after it
    // turns into a removal when the room has just been hidden.
    BroadcastAll(room, RoomFlagsChanged{client.actor, room.options.open, room.options.visible});
    NotifyLobby(*client.partition, room, false);
  }

  void Handle(Client& client, Room& room, const Kick& m) {
    if (!IsMaster(client, room)) {
      Refuse(client.peer, 0, m.kType, ErrorCode::NotMaster, "only the master client may kick");
      return;
    }
    auto it = room.players.find(m.actor);
    // An inactive player has no link to close, so he counts as unknown here.
    if (it == room.players.end() || it->second.inactive) {
      Refuse(client.peer, 0, m.kType, ErrorCode::UnknownPlayer, "no such player");
      return;
    }
    auto target = st_.clients.find(it->second.peer);
    if (target == st_.clients.end()) return;
    // Must stay last. The drop runs through LeaveSeat, which erases the player and may remove the
    // room; if the master kicks himself, `client` is destroyed too.
    Drop(target->second, DisconnectCause::Kicked, "kicked by the master client");
  }

  void AddCache(Room& room, CacheEntry entry, std::uint64_t* key = nullptr) {
    // The room's own limits only stop the keeping: callers have already delivered the message.
    // `*key` is then left untouched.
    if (room.cache.size() >= set_.roomCacheEntries || room.cacheBytes + entry.encoded.size() > set_.roomCacheBytes) {
      if (!room.cacheFullLogged) {
        Log(ServiceLogLevel::Warning, "room " + room.name + " cache is full: delivered, not cached");
        room.cacheFullLogged = true;
      }
      return;
    }
    const std::uint64_t k = room.nextCacheKey++;
    // The sizes are added before the entry is moved into the map, after which its bytes can no
    // longer be counted.
    room.cacheBytes += entry.encoded.size();
    room.partition->cacheBytes += entry.encoded.size();
    st_.cacheBytes += entry.encoded.size();
    room.cache.emplace(k, std::move(entry));
    if (key != nullptr) *key = k;
  }

  // Whether `bytes` more fit the partition's and the service's cache budgets; when not, the
  // request is refused and goes nowhere.
  bool CacheFits(Client& client, MessageType type, std::size_t bytes) {
    Partition& partition = *client.partition;
    // Unlike the room limit in AddCache, these two budgets refuse the request outright, so callers
    // must ask before they change or send anything. Filling a budget exactly is allowed. Each
    // warning is logged once, until UncountCache brings the total below its budget.
    if (partition.cacheBytes + bytes > set_.partitionCacheBytes) {
      if (!partition.cacheFullLogged) {
        Log(ServiceLogLevel::Warning, partition.name + " room caches hold " + std::to_string(partition.cacheBytes) +
                                          " bytes: cached requests refused");
        partition.cacheFullLogged = true;
      }
      Refuse(client.peer, 0, type, ErrorCode::PartitionCacheFull, "the room caches of this region are full");
      return false;
    }
    if (st_.cacheBytes + bytes > set_.serviceCacheBytes) {
      if (!st_.cacheFullLogged) {
        Log(ServiceLogLevel::Warning, "room caches hold " + std::to_string(st_.cacheBytes) +
                                          " bytes: cached requests refused");
        st_.cacheFullLogged = true;
      }
      Refuse(client.peer, 0, type, ErrorCode::ServiceCacheFull, "the room caches of the service are full");
      return false;
    }
    return true;
  }

  void Handle(Client& client, Room& room, const CreateObject& m) {
    if (m.roomOwned && !IsMaster(client, room)) {
      Refuse(client.peer, 0, m.kType, ErrorCode::NotMaster, "only the master client may create room objects");
      return;
    }
    std::set<std::int32_t> ids;
    for (std::int32_t id : m.viewIds) {
      // The set catches ids repeated within the message, and the block check keeps two players
      // from choosing the same id. The whole list is checked before anything is stored.
      if (!InBlock(id, client.actor) || room.views.count(id) != 0 || !ids.insert(id).second) {
        Refuse(client.peer, 0, m.kType, ErrorCode::InvalidViewId, "view id outside your block or in use");
        return;
      }
    }
    if (ids.empty()) {
      Refuse(client.peer, 0, m.kType, ErrorCode::InvalidViewId, "an object needs a view id");
      return;
    }
    // The first id is the root: it names the object in room.objects and in the messages that
    // destroy it.
    const std::int32_t root = m.viewIds.front();
    // The owner of a room object starts as 0, which leaves the master in control until someone
    // takes it over.
    ObjectCreated created{client.actor, m.viewIds, m.templateName, m.position, m.rotation, m.group, m.data,
                          m.roomOwned ? 0 : client.actor, client.actor, ClampSent(m.sentTime), m.roomOwned};
    Bytes encoded = Encode(ServiceMessage(created));
    // Asked before the object and its views are stored, so a refusal leaves nothing to undo.
    if (!CacheFits(client, m.kType, encoded.size())) return;
    NetObject& object = room.objects[root];
    object.viewIds = m.viewIds;
    object.creator = client.actor;
    object.roomOwned = m.roomOwned;
    for (std::int32_t id : m.viewIds) room.views[id] = View{root, created.owner, m.roomOwned};
    CacheEntry entry;
    entry.kind = CacheKind::Creation;
    entry.sender = client.actor;
    entry.viewId = root;
    entry.roomOwned = m.roomOwned;
    entry.encoded = std::move(encoded);
    // The sender gets no copy. This loop has to run before AddCache, which moves the encoded bytes
    // away.
    for (const auto& [actor, player] : room.players) {
      if (!player.inactive && actor != client.actor) SendBytes(player.peer, Channel::Reliable, entry.encoded);
    }
    // Kept beside the bytes so that Seat can encode the creation again with another owner.
    entry.creation = std::move(created);
    AddCache(room, std::move(entry), &object.cacheKey);
  }

  void Handle(Client& client, Room& room, const DestroyObject& m) {
    auto view = room.views.find(m.viewId);
    // Any view of an object names it. Scene views have root 0 and cannot be destroyed; such a
    // request is only logged, without an answer.
    if (view == room.views.end() || view->second.root == 0) {
      Log(ServiceLogLevel::Debug, "destroy of unknown view " + std::to_string(m.viewId) + " dropped");
      return;
    }
    const std::int32_t root = view->second.root;
    const NetObject& object = room.objects.at(root);
    const std::int32_t owner = room.views.at(root).owner;
    // A room object may be destroyed by the master or its current owner, a player's object only by
    // its creator.
    if (object.roomOwned) {
      if (!IsMaster(client, room) && owner != client.actor) {
        Refuse(client.peer, 0, m.kType, ErrorCode::NotMaster, "only the master client may destroy room objects");
        return;
      }
    } else if (object.creator != client.actor) {
      Refuse(client.peer, 0, m.kType, ErrorCode::NotOwner, "only the owner may destroy this object");
      return;
    }
    // `view` and `object` dangle after this, which is why the root was copied out.
    RemoveObject(room, root);
    BroadcastOthers(room, client.actor, ObjectsDestroyed{client.actor, {root}});
  }

  void Handle(Client& client, Room& room, const DestroyObjectsOf& m) {
    if (m.actor != client.actor && !IsMaster(client, room)) {
      Refuse(client.peer, 0, m.kType, ErrorCode::NotMaster, "only the master client may destroy another's objects");
      return;
    }
    std::vector<std::int32_t> roots;
    for (const auto& [root, object] : room.objects) {
      // Room objects the player created are left alone. The roots are gathered first because
      // RemoveObject changes the map.
      if (!object.roomOwned && object.creator == m.actor) roots.push_back(root);
    }
    for (std::int32_t root : roots) RemoveObject(room, root);
    if (!roots.empty()) BroadcastOthers(room, client.actor, ObjectsDestroyed{client.actor, std::move(roots)});
  }

  void Handle(Client& client, Room& room, const DestroyAllObjects& m) {
    if (!IsMaster(client, room)) {
      Refuse(client.peer, 0, m.kType, ErrorCode::NotMaster, "only the master client may destroy all objects");
      return;
    }
    std::vector<std::int32_t> roots;
    // Room objects are included, and the message below goes out even when there were no objects.
    for (const auto& [root, object] : room.objects) roots.push_back(root);
    for (std::int32_t root : roots) RemoveObject(room, root);
    // Kept calls of scene views go too: the next level's joiners get none of the old ones.
    EraseCacheIf(room, [](const CacheEntry& e) { return e.kind == CacheKind::Call; });
    BroadcastOthers(room, client.actor, ObjectsDestroyed{client.actor, std::move(roots)});
  }

  // The view's controller: its owner, or the master for room-run views. nullopt: unknown view.
  std::optional<std::int32_t> Controller(const Room& room, std::int32_t viewId) const {
    auto it = room.views.find(viewId);
    if (it == room.views.end()) {
      // A scene view has no record until someone takes it over, so its id range alone makes it
      // known.
      if (viewId > 0 && viewId < kViewIdBlock) return room.master;  // a scene view nobody took
      return std::nullopt;
    }
    return it->second.owner != 0 ? it->second.owner : room.master;
  }

  void Handle(Client& client, Room& room, const TakeOwnership& m) {
    auto it = room.views.find(m.viewId);
    if (it == room.views.end()) {
      if (m.viewId <= 0 || m.viewId >= kViewIdBlock) {
        Refuse(client.peer, 0, m.kType, ErrorCode::ViewNotFound, "no such view");
        return;
      }
      // Creates the scene view's record on first use: root 0 for no object, owner 0, and marked as
      // a room view so it may be taken.
      it = room.views.emplace(m.viewId, View{0, 0, true}).first;
    }
    if (!it->second.roomObject) {
      Refuse(client.peer, 0, m.kType, ErrorCode::PlayerOwnedView, "player-owned views keep their owner");
      return;
    }
    it->second.owner = client.actor;
    // Goes to the taker as well, so all players see takeovers in the order the service handled
    // them.
    BroadcastAll(room, OwnershipChanged{client.actor, m.viewId, client.actor});
  }

  void Handle(Client& client, Room& room, const Call& m) {
    // Used only to learn whether the view is known; the caller need not control it.
    if (!Controller(room, m.viewId)) {
      Log(ServiceLogLevel::Debug, "call " + m.method + " to unknown view " + std::to_string(m.viewId) + " dropped");
      return;
    }
    // Without this check Reaches would treat an unknown target like a single player.
    if (m.target > CallTarget::Player) {
      Refuse(client.peer, 0, m.kType, ErrorCode::InvalidArgument, "unknown call target");
      return;
    }
    const std::int32_t sender = client.actor;
    const std::int32_t player = m.actor;
    auto reaches = Reaches(m.target, sender, room.master, [player](std::int32_t a) { return a == player; });
    const ServiceMessage relayed = CallRelayed{sender, m.viewId, m.method, m.args, ClampSent(m.sentTime)};
    // Calls to the master or one player are never kept.
    const bool keep = m.keep && m.target != CallTarget::Master && m.target != CallTarget::Player;
    Bytes bytes;
    if (keep) {
      // A kept call is encoded ahead, since its size is needed for the budget; Broadcast then
      // sends the same bytes. Otherwise `bytes` stays empty and is filled only if someone receives
      // the call.
      bytes = Encode(relayed);
      if (!CacheFits(client, m.kType, bytes.size())) return;
    }
    Broadcast(room, relayed, reaches, Channel::Reliable, bytes);
    if (!keep) return;
    CacheEntry entry;
    entry.kind = CacheKind::Call;
    entry.sender = sender;
    entry.viewId = m.viewId;
    entry.method = m.method;
    // Moved only after the broadcast, which reads these bytes.
    entry.encoded = std::move(bytes);
    AddCache(room, std::move(entry));
  }

  void Handle(Client& client, Room& room, const ForgetKeptCalls& m) {
    const std::optional<std::int32_t> controller = Controller(room, m.viewId);
    if (!controller) return;
    if (*controller != client.actor && !IsMaster(client, room)) {
      Refuse(client.peer, 0, m.kType, ErrorCode::NotOwner, "only the owner or the master client may forget kept calls");
      return;
    }
    // Removes the calls of all senders on this view. An empty method name stands for every method.
    EraseCacheIf(room, [&](const CacheEntry& e) {
      return e.kind == CacheKind::Call && e.viewId == m.viewId && (m.method.empty() || e.method == m.method);
    });
  }

  void Handle(Client& client, Room& room, const RaiseEvent& m) {
    if (m.code >= 200) {
      Refuse(client.peer, 0, m.kType, ErrorCode::ReservedEventCode, "event codes 200 to 255 are the service's");
      return;
    }
    const bool master = IsMaster(client, room);
    const std::int32_t sender = client.actor;
    if (m.cache == EventCache::Room && !master) {
      Refuse(client.peer, 0, m.kType, ErrorCode::NotMaster, "only the master client may cache room events");
      return;
    }
    // Raises nothing: it only takes kept events with this code out of the cache. Room events go
    // only for the master, the others only for their own sender.
    if (m.cache == EventCache::Remove) {
      EraseCacheIf(room, [&](const CacheEntry& e) {
        return e.kind == CacheKind::Event && e.code == m.code && (e.roomOwned ? master : e.sender == sender);
      });
      return;
    }
    // Remove has returned above, so these three are the only values still valid.
    if (m.cache != EventCache::None && m.cache != EventCache::WhileSenderStays && m.cache != EventCache::Room) {
      Refuse(client.peer, 0, m.kType, ErrorCode::InvalidArgument, "unknown event cache option");
      return;
    }
    if (m.receivers > EventReceivers::Actors) {
      Refuse(client.peer, 0, m.kType, ErrorCode::InvalidArgument, "unknown event receivers");
      return;
    }
    // The test below holds this set by reference, so it must live until the broadcast is done.
    const std::set<std::int32_t> actors(m.actors.begin(), m.actors.end());
    auto reaches =
        Reaches(m.receivers, sender, room.master, [&actors](std::int32_t a) { return actors.count(a) != 0; });
    const ServiceMessage relayed = EventRelayed{sender, m.code, m.content, ClampSent(m.sentTime)};
    Bytes bytes;
    // As with kept calls, the budget is asked before anyone receives the event, so a refused one
    // reaches nobody.
    if (m.cache != EventCache::None) {
      bytes = Encode(relayed);
      if (!CacheFits(client, m.kType, bytes.size())) return;
    }
    Broadcast(room, relayed, reaches, m.reliable ? Channel::Reliable : Channel::Unsequenced, bytes);
    if (m.cache == EventCache::None) return;
    CacheEntry entry;
    entry.kind = CacheKind::Event;
    entry.sender = sender;
    entry.code = m.code;
    // Marks the event as the room's, which lets it outlast its sender in LeaveSeat.
    entry.roomOwned = m.cache == EventCache::Room;
    entry.encoded = std::move(bytes);
    AddCache(room, std::move(entry));
  }

  void Handle(Client& client, Room& room, const StreamPacket& m) {
    const std::optional<std::int32_t> controller = Controller(room, m.viewId);
    // Only the controller's stream is relayed. Others are logged and not answered, and streams are
    // never kept for later joiners.
    if (!controller || *controller != client.actor) {
      Log(ServiceLogLevel::Debug, "stream of view " + std::to_string(m.viewId) + " from a non-owner dropped");
      return;
    }
    BroadcastOthers(room, client.actor,
                    StreamRelayed{client.actor, m.viewId, m.sequence, ClampSent(m.sentTime), m.payload});
  }

  // ---- time ---------------------------------------------------------------------------

  void Update() {
    for (auto& [key, partition] : st_.partitions) {
      // A copy of the list, because RemoveRoom erases from byCreation during the walk. Handling
      // one room can remove only that room, so the other pointers stay good.
      std::vector<Room*> rooms;
      for (auto& [seq, room] : partition.byCreation) rooms.push_back(room);
      for (Room* room : rooms) {
        // Copied so that the checks below can ask by name whether the room still exists; after
        // LeaveSeat the pointer may dangle.
        const std::string name = room->name;
        // Collected first, because LeaveSeat erases from the players being walked.
        std::vector<std::int32_t> expired;
        for (const auto& [actor, player] : room->players) {
          if (player.inactive && player.inactiveUntil <= now_) expired.push_back(actor);
        }
        for (std::int32_t actor : expired) {
          LeaveSeat(partition, *room, actor, false);
          if (partition.rooms.count(name) == 0) break;
        }
        if (partition.rooms.count(name) == 0) continue;
        // A room empty since 100 with a time to live of 30 goes at the first update at 130 or
        // later.
        if (room->players.empty() && now_ >= room->emptySince + room->options.emptyRoomTtl) {
          RemoveRoom(partition, *room);
        }
      }
    }
    if (now_ >= st_.nextFiguresLog) {
      // Counted from now, so a late update does not cause a series of catch-up lines.
      st_.nextFiguresLog = now_ + set_.statisticsLogInterval;
      LogFigures();
    }
    for (auto& [peer, client] : st_.clients) {
      // Only signed-in clients outside a room get the periodic statistics; leaving a room starts a
      // fresh interval.
      if (!client.authenticated || client.room != nullptr || now_ < client.nextStatistics) continue;
      client.nextStatistics = now_ + set_.statisticsInterval;
      Send(peer, StatisticsOf(*client.partition));
    }
  }

  // The service's figures for an operator: peers, rooms and cached bytes against their budgets.
  void LogFigures() {
    std::size_t rooms = 0;
    std::size_t fullest = 0;
    for (const auto& [key, partition] : st_.partitions) {
      rooms += partition.rooms.size();
      fullest = std::max(fullest, partition.rooms.size());
    }
    Log(ServiceLogLevel::Info, "figures: " + std::to_string(st_.clients.size()) + " of " +
                                   std::to_string(set_.maxClients) + " peers, " + std::to_string(rooms) +
                                   " rooms (fullest partition " + std::to_string(fullest) + " of " +
                                   std::to_string(set_.maxRoomsPerPartition) + "), " +
                                   std::to_string(st_.cacheBytes) + " of " + std::to_string(set_.serviceCacheBytes) +
                                   " cached bytes");
  }

  void Shutdown() {
    std::vector<PeerId> peers;
    for (const auto& [peer, client] : st_.clients) peers.push_back(peer);
    // One encoding serves all clients. The state is then dropped whole, without Forget, so no
    // leave messages or lobby updates are sent.
    const Bytes bytes = Encode(ServiceMessage(Disconnecting{DisconnectCause::ServerShutdown, "server shutdown"}));
    for (PeerId peer : peers) {
      SendBytes(peer, Channel::Reliable, bytes);
      out_.Close(peer);
    }
    st_.clients.clear();
    st_.partitions.clear();
    st_.userIds.clear();
    // Reset by hand, as the caches went without passing through UncountCache.
    st_.cacheBytes = 0;
  }

 private:
  ServiceOutput& out_;
  const ServiceSettings& set_;
  ServiceCounters& count_;
  Service::State& st_;
  double start_;
  double now_;
};

}  // namespace

Service::Service(ServiceOutput& output, ServiceSettings settings, double start)
    : output_(output), settings_(std::move(settings)), start_(start), state_(std::make_unique<State>()) {
  // The first figures line comes one interval after the start.
  state_->nextFiguresLog = start_ + settings_.statisticsLogInterval;
}

// Defined here because unique_ptr can delete State only where its type is complete, as
// service_state.h makes it.
Service::~Service() = default;

void Service::OnConnected(PeerId peer, double now) {
  Core(output_, settings_, counters_, *state_, start_, now).Connected(peer);
}

void Service::OnReceived(PeerId peer, std::span<const std::uint8_t> bytes, double now) {
  auto it = state_->clients.find(peer);
  // Events of peers without an entry are ignored, such as those the service has refused or already
  // closed.
  if (it == state_->clients.end()) return;
  Core(output_, settings_, counters_, *state_, start_, now).Received(it->second, bytes);
}

void Service::OnDisconnected(PeerId peer, LinkDown why, double now) {
  auto it = state_->clients.find(peer);
  // After a drop by the service the entry is already gone, so a disconnect reported later does not
  // give up the seat twice.
  if (it == state_->clients.end()) return;
  output_.Log(ServiceLogLevel::Info, "client " + std::to_string(peer) +
                                         (why == LinkDown::Timeout ? " timed out" : " disconnected"));
  Core(output_, settings_, counters_, *state_, start_, now).Forget(it->second, why == LinkDown::Timeout);
}

void Service::OnOversized(PeerId peer, double now) {
  auto it = state_->clients.find(peer);
  if (it == state_->clients.end()) return;
  Core(output_, settings_, counters_, *state_, start_, now).Oversized(it->second);
}

void Service::Receive(PeerId peer, const ClientMessage& message, double now, std::size_t size) {
  auto it = state_->clients.find(peer);
  if (it == state_->clients.end()) return;
  Core core(output_, settings_, counters_, *state_, start_, now);
  // For messages that arrive already decoded; `size` stands in for their length in the totals and
  // the size limit. Accept may destroy the client, so `it` is used again only when it returns
  // true.
  if (core.Accept(it->second, size)) core.Dispatch(it->second, message);
}

void Service::Update(double now) { Core(output_, settings_, counters_, *state_, start_, now).Update(); }

void Service::Shutdown(double now) { Core(output_, settings_, counters_, *state_, start_, now).Shutdown(); }

void Service::OnEvent(const PeerEvent& event, double now) {
  switch (event.kind) {
    case LinkEventKind::Connected: OnConnected(event.peer, now); break;
    case LinkEventKind::Received: OnReceived(event.peer, event.data, now); break;
    case LinkEventKind::Disconnected: OnDisconnected(event.peer, event.down, now); break;
    case LinkEventKind::Oversized: OnOversized(event.peer, now); break;
  }
}

void Service::Pump(Host& host, double now) {
  while (std::optional<PeerEvent> event = host.Poll()) OnEvent(*event, now);
  // Runs after the events, so a player whose timeout has just been reported already has his
  // inactive seat. Flush comes last, after the sends of both steps.
  Update(now);
  host.Flush();
}

std::size_t Service::clientCount() const { return state_->clients.size(); }

std::size_t Service::cachedBytes() const { return state_->cacheBytes; }

std::size_t Service::roomCount() const {
  std::size_t n = 0;
  for (const auto& [key, partition] : state_->partitions) n += partition.rooms.size();
  return n;
}

}  // namespace netservice
