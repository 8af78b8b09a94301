/*
 * Runs one device's networking session: connecting, matchmaking, room state, shared properties, an
 * estimate of the service's clock and the streams of views controlled here. Dispatch, before the
 * frame, drains the link, signs in once the link is up, pings, and then has RunQueue run what Post
 * put in inbox_; WriteStreams, late in the frame, gathers view state into outbox_ and sends it.
 * Requests check the current state, then send a message or, offline, post a local imitation of the
 * answer, so their callbacks come from the queue and not from inside the call. A lost link goes
 * through LinkDown or LostConnection, which reset the shared state before the callback is queued.
 */
#include "engine/net/client.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/methods.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "netservice/protocol/codec.h"
#include "netservice/transport/enet.h"
#include "engine/net/settings.h"

namespace engine::net {

// Both handlers capture this, so their ids are kept for the destructor to remove; a handler left
// behind would run on a destroyed client.
Client::Client(Device& device) : device_(device) {
  handlers_.push_back(device_.AddPhaseHandler(Phase::BeforeFrame, [this](Device&) { Dispatch(); }));
  handlers_.push_back(device_.AddPhaseHandler(Phase::AfterLate, [this](Device&) { WriteStreams(); }));
}

Client::~Client() {
  for (int id : handlers_) device_.RemovePhaseHandler(id);
}

Client& Client::Current() { return DeviceLocal<Client>::Current(); }
Client& Client::Of(Device& device) { return device.Local<Client>(); }

// Loads on first use and then returns the cached pointer. Report calls this method, so nothing in
// here may log before settings_ is set, or the two would recurse.
NetworkSettings& Client::settings() {
  if (settings_ != nullptr) return *settings_;
  // A project without a settings file gets the defaults (and connects nowhere: no app id).
  bool hasType = device_.content().resourceTypes.count("NetworkSettings") != 0;
  if (hasType) settings_ = Resources::Load<NetworkSettings>(device_, "NetworkSettings");
  if (settings_ == nullptr) {
    ownSettings_ = std::make_unique<NetworkSettings>();
    settings_ = ownSettings_.get();
  }
  // The rates are copied once, at this first load. Later edits to the settings object's rates do
  // not reach sendRate_ or serializationRate_; the setters change those.
  sendRate_ = settings_->sendRate;
  serializationRate_ = settings_->serializationRate;
  return *settings_;
}

void Client::SetGameVersion(std::string version) { settings().appVersion = std::move(version); }
// The cast is needed because settings() may still have to load and fill settings_, even for a
// read.
const std::string& Client::gameVersion() const { return const_cast<Client*>(this)->settings().appVersion; }

void Client::SetNickname(std::string nickname) {
  nickname_ = std::move(nickname);
  // The room holds its own copy of the local player, so it is updated here as well; otherwise
  // LocalPlayer() would go on showing the old name.
  if (inRoom_) {
    if (auto it = room_.players.find(localActor_); it != room_.players.end()) it->second.nickname = nickname_;
  }
  // Before the sign-in goes out it carries the nickname; after, this follows it in order.
  if (link_ != nullptr && authSent_) SendWire(netservice::SetNickname{nickname_});
}

// Defined by exclusion: any state outside these four counts, including the transitional ones such
// as EnteringRoom and LeavingRoom, and Online in offline mode.
bool Client::IsConnected() const {
  return state_ != ClientState::NotConnected && state_ != ClientState::Connecting &&
         state_ != ClientState::SigningIn && state_ != ClientState::Closing;
}

bool Client::IsReady() const { return IsConnected() && pendingRequests_.empty(); }

// --- The queue -------------------------------------------------------------------------

void Client::Post(bool holdable, std::function<void()> run, int streamView) {
  // Only queues. The work runs when RunQueue reaches it, so a caller can finish changing state
  // before any callback sees it.
  inbox_.push_back(Pending{holdable, streamView, std::move(run)});
}

// For a stream packet, the older one of the same view is dropped and the new one goes to the back.
// Holding stream 7, a call, then stream 7 again leaves the call followed by the newer stream.
void Client::Hold(Pending item) {
  if (item.streamView != 0) {
    std::erase_if(held_, [&](const Pending& p) { return p.streamView == item.streamView; });
  }
  held_.push_back(std::move(item));
}

// Works from a snapshot of ids, since a callback may register or unregister receivers and so
// change the map. A receiver added during the round is not called until the next Notify.
void Client::Notify(const std::function<void(NetCallbacks&)>& call) {
  std::vector<std::uint64_t> order;
  order.reserve(receivers_.size());
  for (const auto& [id, ref] : receivers_) order.push_back(id);
  for (std::uint64_t id : order) {
    auto it = receivers_.find(id);  // unregistered by an earlier receiver: skipped
    if (it == receivers_.end()) continue;
    NetCallbacks* receiver = it->second.get();
    // The map does not keep its receivers alive, so an entry can outlast its object or point at
    // one already marked for destruction.
    if (receiver == nullptr || receiver->pendingDestroy()) continue;
    call(*receiver);
  }
}

// Held work goes before new work, which keeps room traffic in arrival order after a pause. The
// guard turns a nested call from inside an item into a no-op, as the outer loop is still draining.
void Client::RunQueue() {
  if (dispatching_) return;
  dispatching_ = true;
  std::size_t fresh = inbox_.size();  // what arrives while running waits for the next dispatch
  while (true) {
    Pending item;
    // Tested again for each item, because an item may itself pause or resume the queue. Pausing
    // from a callback stops the remaining held items at once.
    if (!paused_ && !held_.empty()) {
      item = std::move(held_.front());
      // The item leaves the queue before it runs, since its callback may post, hold or clear
      // entries in the same deque.
      held_.pop_front();
    } else if (fresh > 0 && !inbox_.empty()) {
      // Both tests above are needed: a callback that disconnects erases entries from inbox_, so
      // fresh can be larger than what is left.
      item = std::move(inbox_.front());
      inbox_.pop_front();
      --fresh;
      if (paused_ && item.holdable) {
        Hold(std::move(item));
        continue;
      }
    } else {
      break;
    }
    item.run();
  }
  dispatching_ = false;
}

// Only flips the flag. After resuming, held items run at the next RunQueue, or in the current one
// when this is called from a callback.
void Client::PauseQueue(bool paused) { paused_ = paused; }

// Ids start at 1 and grow, which gives the map its registration order and leaves 0 to mean
// unregistered. Unregister looks the entry up by receiver.registration_, so the returned id has to
// be stored there.
std::uint64_t Client::Register(NetCallbacks& receiver) {
  const std::uint64_t id = nextRegistration_++;
  receivers_[id] = Ref<NetCallbacks>(&receiver);
  return id;
}

void Client::Unregister(NetCallbacks& receiver) {
  if (receiver.registration_ != 0) receivers_.erase(receiver.registration_);
  receiver.registration_ = 0;
}

// --- Connection --------------------------------------------------------------------------

bool Client::Connect() {
  NetworkSettings& s = settings();
  // The fixed region wins, then the first listed one. With neither, an empty name is passed on,
  // and the check against the empty list refuses it.
  std::string region = s.fixedRegion.empty() ? (s.regions.empty() ? std::string() : s.regions.front())
                                             : s.fixedRegion;
  return Connect(region);
}

// True means the attempt has started, not that it succeeded: the link comes up, and the sign-in
// goes out, in later dispatches. Offline it is true at once, with no link opened.
bool Client::Connect(std::string_view region) {
  NetworkSettings& s = settings();
  if (offline_) return true;
  if (state_ != ClientState::NotConnected) {
    Report(LogLevel::Warning, "network: Connect while " + std::string(StateText(state_)));
    return false;
  }
  if (s.appId.empty()) {
    Report(LogLevel::Error, "network: no app id set; not connecting");
    return false;
  }
  // A fixed region is checked as well, so it must also appear in the regions list.
  if (std::find(s.regions.begin(), s.regions.end(), region) == s.regions.end()) {
    Report(LogLevel::Error, "network: unknown region \"" + std::string(region) + "\"");
    return false;
  }
  if (linkFactory_) {
    link_ = linkFactory_(*this, s.server);
  } else {
    link_ = OpenUdpLink(s.server, s.disconnectTimeout);
  }
  if (link_ == nullptr) {
    Report(LogLevel::Error, "network: cannot reach " + s.server);
    return false;
  }
  // The new link starts unproven. Dispatch sets linkUp_ on the Connected event, and only then
  // sends the sign-in that authSent_ keeps from going out twice.
  linkUp_ = false;
  serverAddress_ = s.server;
  region_ = std::string(region);
  state_ = ClientState::Connecting;
  authSent_ = false;
  return true;
}

void Client::Disconnect() {
  if (offline_) {
    SetOfflineMode(false);
    return;
  }
  if (link_ == nullptr) return;
  // Set before the link closes and overwritten by LostConnection, which ends in NotConnected; no
  // answer from the service is awaited.
  state_ = ClientState::Closing;
  CloseLink();
  LostConnection(DisconnectCause::Requested);
}

void Client::CloseLink() {
  // Kept until the goodbye is out, so the service hears of it at once instead of timing out.
  link_->Disconnect();
  link_->Flush();
  // Moving the link out leaves link_ null, so sends and polls on the main link stop at once while
  // Dispatch keeps polling this one until it reports Disconnected.
  closingLink_ = std::move(link_);
}

// Returns the client to its unconnected state. The callback is posted last, so receivers already
// see NotConnected, no room and the new cause_.
void Client::LostConnection(DisconnectCause cause) {
  link_.reset();
  linkUp_ = false;
  authSent_ = false;
  authAnswered_ = false;
  friendsRequest_ = 0;
  // Their answers can no longer come; ids left here would keep IsReady false after the next
  // connection.
  pendingRequests_.clear();
  held_.clear();
  paused_ = false;
  // Room traffic not yet run belongs to a room that is going away. Connection and matchmaking
  // items stay and still run, ahead of the OnDisconnected posted below.
  std::erase_if(inbox_, [](const Pending& p) { return p.holdable; });
  ClearRoom();
  state_ = ClientState::NotConnected;
  cause_ = cause;
  lobby_ = {};
  roomList_.clear();
  timeSamples_.clear();
  // The next connection may have a different clock, so its first estimate is taken outright
  // instead of being slewed from the old offset.
  timeSynced_ = false;
  Post(false, [this, cause] { Notify([&](NetCallbacks& r) { r.OnDisconnected(cause); }); });
}

void Client::SetOfflineMode(bool offline) {
  if (offline == offline_) return;
  if (offline) {
    if (link_ != nullptr) {
      Report(LogLevel::Warning, "network: offline mode while connected; disconnecting first");
      CloseLink();
      // Posts OnDisconnected first, so receivers hear of the old connection's end before the
      // OnConnectedToMaster posted below.
      LostConnection(DisconnectCause::Requested);
    }
    offline_ = true;
    state_ = ClientState::Online;
    Post(false, [this] { Notify([](NetCallbacks& r) { r.OnConnectedToMaster(); }); });
  } else {
    ClearRoom();
    offline_ = false;
    state_ = ClientState::NotConnected;
    Post(false, [this] { Notify([](NetCallbacks& r) { r.OnDisconnected(DisconnectCause::Requested); }); });
  }
}

void Client::ClearRoom() {
  if (inRoom_) {
    // The room's objects go with the room; scene views are nobody's again.
    RemoveLocalCopies();
    // Views placed in the scene outlive the room, so they are reset: a leftover stream serial or
    // lastSent_ would carry comparisons from the old room into the next one.
    for (const auto& [id, ref] : views_) {
      if (NetView* v = ref.get(); v != nullptr && v->scenePlaced_) {
        v->owner_ = 0;
        v->lastStreamSender_ = 0;
        v->lastStreamSerial_ = 0;
        v->lastSent_.clear();
      }
    }
  }
  inRoom_ = false;
  room_ = Room{};
  localActor_ = 0;
  // Created ids start over with each room. localProperties_ is deliberately absent from this
  // reset, as it carries over to the next room.
  nextCreated_ = 1;
}

// --- Requests ------------------------------------------------------------------------------

std::uint32_t Client::NewRequest() {
  // The id stays pending until its answer, which is what makes IsReady false. Ids start at 1, so 0
  // can stand for no request, as in friendsRequest_.
  const std::uint32_t id = nextRequest_++;
  pendingRequests_.insert(id);
  return id;
}

// The argument names the calling operation for the warning. Offline there is no link, so callers
// handle offline mode before they ask this.
bool Client::CanMatchmake(const char* what) {
  if (link_ != nullptr && IsConnected() && !inRoom_) return true;
  Report(LogLevel::Warning, std::string("network: ") + what + " needs a connection outside a room");
  return false;
}

bool Client::JoinLobby(LobbyRef lobby) {
  if (offline_ || !CanMatchmake("JoinLobby")) return false;
  state_ = ClientState::EnteringLobby;
  SendWire(netservice::JoinLobby{NewRequest(), ToWire(lobby)});
  return true;
}

// state_ is left at InLobby here; the request only goes out.
bool Client::LeaveLobby() {
  if (link_ == nullptr || state_ != ClientState::InLobby) return false;
  SendWire(netservice::LeaveLobby{NewRequest()});
  return true;
}

// True means the request was sent or, offline, that the room is queued. Until then state_ is
// EnteringRoom and inRoom_ is false.
bool Client::CreateRoom(std::string name, RoomOptions options, LobbyRef lobby) {
  if (offline_) {
    if (inRoom_) return false;
    state_ = ClientState::EnteringRoom;
    // The whole room is built inside the queued item, so room state and callbacks appear together.
    // Posted as not holdable, it runs even while the queue is paused.
    Post(false, [this, name = std::move(name), options = std::move(options)] {
      inRoom_ = true;
      room_ = Room{};
      room_.name = name.empty() ? "offline room" : name;
      room_.maxPlayers = options.maxPlayers;
      room_.isOpen = options.isOpen;
      room_.isVisible = options.isVisible;
      room_.properties = options.customProperties;
      room_.lobbyProperties = options.lobbyProperties;
      room_.hasPassword = !options.password.empty();
      localActor_ = 1;
      room_.masterActor = 1;
      Player me;
      me.actor = 1;
      me.nickname = nickname_;
      me.userId = userId_;
      me.isMaster = true;
      me.isLocal = true;
      // Properties set before joining go into the player's room copy, the same way the online
      // request carries them.
      me.properties = localProperties_;
      room_.players[1] = me;
      state_ = ClientState::InRoom;
      Notify([](NetCallbacks& r) { r.OnCreatedRoom(); });
      Notify([](NetCallbacks& r) { r.OnJoinedRoom(); });
    });
    return true;
  }
  if (!CanMatchmake("CreateRoom")) return false;
  netservice::CreateRoom m;
  m.request = NewRequest();
  m.name = std::move(name);
  m.options.maxPlayers = options.maxPlayers;
  m.options.open = options.isOpen;
  m.options.visible = options.isVisible;
  m.options.properties = std::move(options.customProperties);
  m.options.lobbyKeys = std::move(options.lobbyProperties);
  m.options.emptyRoomTtl = options.emptyRoomTtl;
  m.options.playerTtl = options.playerTtl;
  m.options.cleanupCache = options.cleanupCacheOnLeave;
  m.options.password = std::move(options.password);
  m.lobby = ToWire(lobby);
  m.playerProperties = localProperties_;
  // Saved before state_ is overwritten, since the client may come from a lobby or from outside
  // one.
  stateBeforeJoin_ = state_;
  state_ = ClientState::EnteringRoom;
  SendWire(std::move(m));
  return true;
}

bool Client::JoinRoom(std::string name, std::string password) {
  if (offline_) {
    Report(LogLevel::Warning, "network: no rooms to join offline");
    // Offline the caller gets both the false result and, at a later dispatch, the failure
    // callback, so code waiting only on callbacks still moves on.
    Post(false, [this] { Notify([](NetCallbacks& r) { r.OnJoinRoomFailed(30, "room not found"); }); });
    return false;
  }
  if (!CanMatchmake("JoinRoom")) return false;
  stateBeforeJoin_ = state_;
  state_ = ClientState::EnteringRoom;
  SendWire(netservice::JoinRoom{NewRequest(), std::move(name), std::move(password), localProperties_});
  return true;
}

bool Client::JoinRandomRoom(RandomJoinOptions options, LobbyRef lobby) {
  if (offline_) {
    Post(false, [this] { Notify([](NetCallbacks& r) { r.OnJoinRandomFailed(35, "no match found"); }); });
    return false;
  }
  if (!CanMatchmake("JoinRandomRoom")) return false;
  netservice::JoinRandomRoom m;
  m.request = NewRequest();
  // A nameless lobby that is not sql counts as unspecified and is replaced by the current lobby_;
  // a named one is used as given.
  m.lobby = ToWire(lobby.name.empty() && !lobby.sql ? lobby_ : lobby);
  m.expectedProperties = std::move(options.expectedProperties);
  m.expectedMaxPlayers = options.expectedMaxPlayers;
  m.mode = options.serial ? netservice::MatchmakingMode::Serial : netservice::MatchmakingMode::Fill;
  m.filter = std::move(options.filter);
  m.playerProperties = localProperties_;
  stateBeforeJoin_ = state_;
  state_ = ClientState::EnteringRoom;
  SendWire(std::move(m));
  return true;
}

// inRoom_ stays true after this returns; offline, the queued item clears the room just before
// OnLeftRoom.
bool Client::LeaveRoom(bool stayInactive) {
  if (!inRoom_) return false;
  state_ = ClientState::LeavingRoom;
  if (offline_) {
    Post(true, [this] {
      ClearRoom();
      state_ = ClientState::Online;
      Notify([](NetCallbacks& r) { r.OnLeftRoom(); });
    });
    return true;
  }
  if (link_ == nullptr) return false;
  SendWire(netservice::LeaveRoom{NewRequest(), stayInactive});
  return true;
}

bool Client::LookUpFriends(std::vector<std::string> userIds) {
  if (link_ == nullptr || !IsConnected()) return false;
  // One look-up at a time, tracked by its request id. LostConnection zeroes the id, so a dropped
  // connection does not block later look-ups.
  if (friendsRequest_ != 0) {
    Report(LogLevel::Warning, "network: a friends look-up is already under way");
    return false;
  }
  if (userIds.size() > 64) {
    Report(LogLevel::Warning, "network: at most 64 friends per look-up");
    return false;
  }
  friendsRequest_ = NewRequest();
  SendWire(netservice::LookUpFriends{friendsRequest_, std::move(userIds)});
  return true;
}

// --- The room ------------------------------------------------------------------------------

const Player* Client::LocalPlayer() const { return GetPlayer(localActor_); }

// Points into room_.players. Map nodes do not move when others join, so the pointer lasts until
// that player is erased or room_ is replaced; do not keep it across a dispatch.
const Player* Client::GetPlayer(int actor) const {
  if (!inRoom_) return nullptr;
  auto it = room_.players.find(actor);
  return it == room_.players.end() ? nullptr : &it->second;
}

// Outside a room masterActor is 0, but GetPlayer has already returned null by then.
const Player* Client::MasterClient() const { return GetPlayer(room_.masterActor); }

// The inRoom_ test matters: with no room both numbers are 0 and would compare equal.
bool Client::IsMasterClient() const { return inRoom_ && room_.masterActor == localActor_; }

std::vector<const Player*> Client::PlayerList() const {
  std::vector<const Player*> out;
  if (!inRoom_) return out;
  for (const auto& [actor, p] : room_.players) out.push_back(&p);
  return out;
}

std::vector<const Player*> Client::TeamPlayers(int team) const {
  std::vector<const Player*> out;
  for (const Player* p : PlayerList()) {
    auto t = ReadInteger(p->properties, "team");
    if (t && *t == team) out.push_back(p);
  }
  return out;
}

void Client::SetRoomOpen(bool open) {
  if (!inRoom_) return;
  // The local copy changes at once, without waiting for the service; offline that is the whole
  // effect.
  room_.isOpen = open;
  if (link_ != nullptr) SendWire(netservice::SetRoomFlags{true, open, false, true});
}

void Client::SetRoomVisible(bool visible) {
  if (!inRoom_) return;
  room_.isVisible = visible;
  if (link_ != nullptr) SendWire(netservice::SetRoomFlags{false, true, true, visible});
}

bool Client::Kick(int actor) {
  if (!inRoom_ || offline_ || link_ == nullptr) return false;
  if (!IsMasterClient()) Report(LogLevel::Warning, "network: only the master may kick");
  SendWire(netservice::Kick{actor});
  return true;
}

// A null erases, so nulls are not stored by this path: {a: 1, b: 2} with changes {a: null, c: 3}
// becomes {b: 2, c: 3}. Applying the same changes twice gives the same table.
void Client::ApplyProperties(ValueTextTable& target, const ValueTextTable& changes) {
  for (const auto& [key, value] : changes) {
    if (value.isNull()) {
      target.erase(key);
    } else {
      target[key] = value;
    }
  }
}

bool Client::ExpectationsHold(const ValueTextTable& current, const ValueTextTable& expected) const {
  for (const auto& [key, value] : expected) {
    auto it = current.find(key);
    // An expected null fails if the key exists; another value fails if the key is missing or
    // differs. Expecting {hp: 5} fails on an empty table, while {hp: null} holds there. An empty
    // expectation always holds.
    if (value.isNull() ? it != current.end() : (it == current.end() || !(it->second == value))) return false;
  }
  return true;
}

bool Client::SetRoomProperties(const ValueTextTable& changes, const ValueTextTable& expected) {
  if (!inRoom_) {
    Report(LogLevel::Warning, "network: room properties need a room");
    return false;
  }
  return WriteProperties(0, changes, expected);
}

bool Client::SetLocalPlayerProperties(const ValueTextTable& changes, const ValueTextTable& expected) {
  // With no room there is nobody to tell, so the kept table is checked and changed directly,
  // without a callback; it goes out with the next create or join.
  if (!inRoom_) {
    if (!ExpectationsHold(localProperties_, expected)) return false;
    ApplyProperties(localProperties_, changes);
    return true;
  }
  return WriteProperties(localActor_, changes, expected);
}

bool Client::SetPlayerProperties(int actor, const ValueTextTable& changes, const ValueTextTable& expected) {
  if (!inRoom_ || actor == localActor_) return SetLocalPlayerProperties(changes, expected);
  if (GetPlayer(actor) == nullptr) {
    Report(LogLevel::Warning, "network: no player " + std::to_string(actor));
    return false;
  }
  // The service refuses other players' properties; the request still goes, so the refusal
  // is the service's answer, and no copy changes here.
  if (link_ != nullptr) SendWire(netservice::SetProperties{0, actor, changes, !expected.empty(), expected});
  return true;
}

// Actor 0 means the room itself. Online, true means the write was sent; offline, it means the
// write was applied.
bool Client::WriteProperties(int actor, const ValueTextTable& changes, const ValueTextTable& expected) {
  // Indexing would insert a missing player, so callers must pass 0 or an actor known to be in the
  // room.
  ValueTextTable& copy = actor == 0 ? room_.properties : room_.players[actor].properties;
  const bool conditional = !expected.empty();
  if (offline_) {
    if (conditional && !ExpectationsHold(copy, expected)) {
      ValueTextTable current;
      // The failure reports what the expected keys hold now, with null for a missing one, so the
      // receiver can retry from current values.
      for (const auto& [k, v] : expected) current[k] = copy.count(k) ? copy.at(k) : Value();
      Post(true, [this, actor, current] { Notify([&](NetCallbacks& r) { r.OnPropertiesWriteFailed(actor, current); }); });
      return false;
    }
    ApplyProperties(copy, changes);
    if (actor == localActor_ && actor != 0) localProperties_ = copy;
    // The changes are applied again when this runs, which alters nothing unless a later write came
    // between; its main effect is the callback, which arrives through the queue as it does online.
    Post(true, [this, actor, changes] { PropertiesArrived(localActor_, actor, changes); });
    return true;
  }
  if (link_ == nullptr) return false;
  // The writer reads its own write at once; a conditional write waits for the echo.
  if (!conditional) {
    ApplyProperties(copy, changes);
    // Keeps the table that survives the room in step; the non-room actor passed here is the local
    // player.
    if (actor != 0) ApplyProperties(localProperties_, changes);
  }
  // A conditional write is answered only when it fails, so it is not a pending request.
  SendWire(netservice::SetProperties{conditional ? nextRequest_++ : 0, actor, changes, conditional, expected});
  return true;
}

void Client::PropertiesArrived(int sender, int actor, const ValueTextTable& changes) {
  (void)sender;
  // The client may have left the room between the posting and the running of this item.
  if (!inRoom_) return;
  if (actor == 0) {
    ApplyProperties(room_.properties, changes);
    Notify([&](NetCallbacks& r) { r.OnRoomPropertiesChanged(changes); });
    return;
  }
  auto it = room_.players.find(actor);
  if (it == room_.players.end()) return;
  ApplyProperties(it->second.properties, changes);
  if (actor == localActor_) localProperties_ = it->second.properties;
  // A callback may leave the room and free the entry, so receivers are given a copy, not a
  // reference into the map.
  const Player copy = it->second;
  Notify([&](NetCallbacks& r) { r.OnPlayerPropertiesChanged(copy, changes); });
}

// --- Time ----------------------------------------------------------------------------------

double Client::LocalClock() const { return device_.time().realTime; }

// Gives local time plus offset_, or 0 until a first estimate exists. The result never falls below
// the last one returned: lastTime_ holds it steady when the estimate drops.
double Client::Time() const {
  const double local = LocalClock();
  if (offline_ || !timeSynced_) return offline_ ? local : 0.0;
  double t = local + offset_;
  if (t < lastTime_) t = lastTime_;
  lastTime_ = t;
  return t;
}

int Client::Rtt() const {
  if (offline_) return 0;
  // Adding 0.5 before the cut rounds to the nearest whole: 41.6 gives 42.
  return static_cast<int>(rttMs_ + 0.5);
}

void Client::SetSendRate(double perSecond) {
  // Loads the settings first. A later first load would copy the configured rate over the one being
  // set here.
  settings();
  if (perSecond > 0.0) sendRate_ = perSecond;
}

void Client::SetSerializationRate(double perSecond) {
  settings();
  if (perSecond > 0.0) serializationRate_ = perSecond;
}

// Turns one ping's round trip into a clock offset. Sent at 10.0, answered with 500.0 and back at
// 10.1, the trip is 0.1 and the offset 500.0 + 0.05 - 10.1 = 489.95, assuming equal delay both
// ways.
void Client::TimeSample(double clientSent, double serviceTime) {
  const double now = LocalClock();
  const double rtt = std::max(0.0, now - clientSent);
  // A moving average with weight one eighth, started by the first sample: from 100 ms, a 180 ms
  // sample moves it to 110.
  rttMs_ = rttSamples_ == 0 ? rtt * 1000.0 : rttMs_ + (rtt * 1000.0 - rttMs_) * 0.125;
  ++rttSamples_;
  timeSamples_.push_back({rtt, serviceTime + rtt / 2.0 - now});
  if (timeSamples_.size() > 8) timeSamples_.pop_front();
  // Among the last eight samples, the shortest trip wins, because the error from unequal delays is
  // at most half the trip. A slow sample therefore does not disturb the target while a faster one
  // is in the window.
  const auto best = std::min_element(timeSamples_.begin(), timeSamples_.end(),
                                     [](const TimeSample_& a, const TimeSample_& b) { return a.rtt < b.rtt; });
  targetOffset_ = best->offset;
  // Only the first estimate applies directly; later ones set the target that SlewTime approaches.
  if (!timeSynced_) {
    offset_ = targetOffset_;
    timeSynced_ = true;
  }
}

void Client::SeedTime(double serviceTime) {
  // A first guess until the first ping comes back (it lacks the one-way delay).
  if (!timeSamples_.empty()) return;
  targetOffset_ = serviceTime - LocalClock();
  // An already synced clock is only moved forward here. A lower guess just becomes the target, so
  // the time does not jump back.
  if (!timeSynced_ || targetOffset_ > offset_) offset_ = targetOffset_;
  timeSynced_ = true;
}

void Client::SlewTime(double dt) {
  if (!timeSynced_) return;
  // Corrections slew: the estimate runs at half to one and a half times the local clock until
  // it meets the newest target, so it never runs backwards and never jumps. A target more
  // than a second ahead is a fresh start (a long stall), not a correction, and applies at once.
  constexpr double kSlewRate = 0.5;
  constexpr double kJumpAhead = 1.0;
  if (targetOffset_ >= offset_) {
    // With dt 0.02 a step is at most 0.01: from 5.0 toward 5.3 gives 5.01, while a target of 6.5
    // is taken at once. The min and max here stop the step from passing the target.
    offset_ = targetOffset_ - offset_ > kJumpAhead ? targetOffset_ : std::min(targetOffset_, offset_ + dt * kSlewRate);
  } else {
    offset_ = std::max(targetOffset_, offset_ - dt * kSlewRate);
  }
}

std::unique_ptr<netservice::Link> Client::OpenUdpLink(const std::string& server, double timeout) {
  // "host:port"; anything else (and "inproc" without the harness) reaches nothing.
  const std::size_t colon = server.rfind(':');
  // Splits at the last colon, which must follow a non-empty host.
  if (colon == std::string::npos || colon == 0) return nullptr;
  const std::string host = server.substr(0, colon);
  const std::string port = server.substr(colon + 1);
  // Digits only and at most five, so stoi cannot throw: the largest value is 99999. A port such as
  // 70000 passes here and is refused by the range check below.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return nullptr;
  const int number = std::stoi(port);
  if (number < 1 || number > 65535) return nullptr;
  return std::make_unique<netservice::EnetLink>(host, static_cast<std::uint16_t>(number), timeout);
}

void Client::Report(LogLevel level, const std::string& text) {
  LogLevel threshold = LogLevel::Info;
  // An unreadable level name falls back to Info, whatever the parse may have left in threshold.
  if (!ParseLogLevel(settings().logLevel, threshold)) threshold = LogLevel::Info;
  if (level >= threshold) device_.log().Write(level, text);
}

// Without a link the message is dropped silently and not counted, so callers that must tell the
// user check link_ themselves.
void Client::SendWire(const netservice::ClientMessage& message) {
  if (link_ == nullptr) return;
  link_->Send(netservice::ChannelFor(message), netservice::Encode(message));
  ++messagesSent_;
}

void Client::LinkDown(bool timedOut) {
  // Takes the cause and clears it in one step, so it cannot be mistaken for the reason of a later
  // connection's end.
  const std::optional<DisconnectCause> told = std::exchange(pendingCause_, std::nullopt);
  if (!authAnswered_ && !told) {
    // Never signed in and no reason given: a failure to connect, not a disconnect.
    link_.reset();
    linkUp_ = false;
    authSent_ = false;
    pendingRequests_.clear();
    state_ = ClientState::NotConnected;
    const int status = timedOut ? 1 : 2;
    // The address is copied into the item, since another Connect may change serverAddress_ before
    // the callback runs.
    Post(false, [this, status, address = serverAddress_] {
      Notify([&](NetCallbacks& r) { r.OnFailedToConnect(status, address); });
    });
    return;
  }
  // A cause announced by the service beats what the transport saw; without one, a timeout and a
  // plain close are told apart.
  LostConnection(told ? *told : timedOut ? DisconnectCause::Timeout : DisconnectCause::ServerShutdown);
}

// --- Dispatch ------------------------------------------------------------------------------

void Client::Dispatch() {
  const double now = LocalClock();
  const double dt = std::max(0.0, now - lastDispatch_);
  // Updated even without a link, so the first slew after connecting covers one frame and not the
  // whole idle time.
  lastDispatch_ = now;
  // Runs apart from the main link, so a new connection can open while the old one is still
  // closing.
  while (closingLink_ != nullptr) {
    std::optional<netservice::LinkEvent> event = closingLink_->Poll();
    if (!event) break;
    if (event->kind == netservice::LinkEventKind::Disconnected) closingLink_.reset();
  }
  if (link_ != nullptr) {
    SlewTime(dt);
    // link_ is tested again each round because LinkDown resets it while events are being handled.
    while (link_ != nullptr) {
      std::optional<netservice::LinkEvent> event = link_->Poll();
      if (!event) break;
      if (event->kind == netservice::LinkEventKind::Connected) {
        linkUp_ = true;
      } else if (event->kind == netservice::LinkEventKind::Received) {
        std::string error;
        auto message = netservice::DecodeServiceMessage(event->data, {}, &error);
        if (!message) {
          Report(LogLevel::Warning, "network: unreadable message from the service: " + error);
          // One unreadable message is skipped; the link and the rest of its events carry on.
          continue;
        }
        Receive(std::move(*message));
      } else {
        LinkDown(event->down == netservice::LinkDown::Timeout);
      }
    }
    if (link_ != nullptr && linkUp_ && !authSent_) {
      // Sent at a dispatch, so the version, user id and nickname set after Connect apply.
      authSent_ = true;
      state_ = ClientState::SigningIn;
      netservice::Authenticate auth;
      auth.request = NewRequest();
      auth.appId = settings().appId;
      auth.appVersion = settings().appVersion;
      auth.region = region_;
      auth.userId = userId_;
      auth.nickname = nickname_;
      SendWire(auth);
    }
    // Pings start once the sign-in is answered and repeat about once a second. Each carries the
    // local send time, the value TimeSample needs to measure the trip.
    if (link_ != nullptr && authAnswered_ && now >= nextPing_) {
      nextPing_ = now + 1.0;
      SendWire(netservice::Ping{now, ++pingSequence_});
    }
    // Comes before RunQueue, so messages sent by callbacks get their Flush from WriteStreams in
    // the same frame or from the next Dispatch.
    if (link_ != nullptr) link_->Flush();
  }
  // Outside the link test on purpose: offline mode and the disconnect callbacks rely on the queue
  // with no link open.
  RunQueue();
}

void Client::WriteStreams() {
  if (!inRoom_) return;
  const double now = LocalClock();
  // The tiny allowance keeps rounding in the sums from pushing a due write to the next frame.
  if (now + 1e-9 >= nextSerialization_) {
    // At most one write per frame; a long frame does not make a burst afterwards.
    nextSerialization_ = std::max(nextSerialization_ + 1.0 / serializationRate_, now);
    if (!offline_ && link_ != nullptr) {
      for (const auto& [id, ref] : views_) {
        NetView* view = ref.get();
        if (view == nullptr || !view->enabled() || view->sync == SyncMode::Off) continue;
        if (view->observed_.empty() || !view->IsControlledHere()) continue;
        NetStream stream;
        MessageInfo info = LocalInfo(view);
        for (std::size_t i = 0; i < view->observed_.size(); ++i) {
          // A part is begun even for an entry that is gone or is no NetComponent, so part numbers
          // keep matching positions in observed_.
          stream.BeginPart(i);
          if (auto* c = dynamic_cast<NetComponent*>(view->observed_[i].get())) c->ExchangeState(stream, info);
        }
        std::vector<ValueList> parts = stream.TakeParts();
        // An OnChange view sends nothing while all its parts equal those last written; one changed
        // part sends the full set.
        if (view->sync == SyncMode::OnChange && parts == view->lastSent_) continue;
        // Copied before the loop below moves the parts out.
        view->lastSent_ = parts;
        ValueArray framed;
        for (auto& part : parts) framed.emplace_back(ValueArray(std::move(part)));
        netservice::StreamPacket packet;
        packet.viewId = id;
        // One counter serves all views, so a single view's numbers rise but may have gaps.
        packet.sequence = ++streamSequence_;
        packet.sentTime = Time();
        packet.payload = netservice::EncodeValue(Value(std::move(framed)));
        outbox_.push_back(std::move(packet));
      }
    }
  }
  if (now + 1e-9 >= nextFlush_) {
    // Packets are gathered at the serialization rate and leave at the send rate, each on its own
    // timer. This one counts from now, so a late flush shifts the following ones.
    nextFlush_ = now + 1.0 / sendRate_;
    if (link_ != nullptr) {
      for (auto& packet : outbox_) SendWire(std::move(packet));
      link_->Flush();
    }
    // Cleared even without a link, so old state is not kept and sent over a later connection.
    outbox_.clear();
  }
}

}  // namespace engine::net
