#pragma once
// The networking client: one per device (Client::Current() on the current device).
//
// Received messages are dispatched in the frame's BeforeFrame slot, so callbacks, calls,
// creations and property changes reach the game only there, before the fixed steps; owned
// views write their streams in the AfterLate slot. While the message queue is paused,
// room traffic is held in order (streams only the newest per view) and everything about
// the connection and matchmaking still arrives.
//
// Offline mode needs no service: connecting succeeds at once, a created room is local
// (actor 1, master) and calls, events, creations and properties run on this device only.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/call_name.h"
#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/value.h"
#include "engine/net/types.h"
#include "engine/net/view.h"
#include "netservice/protocol/messages.h"
#include "netservice/transport/transport.h"

namespace engine::net {

class NetworkSettings;

// The room this client is in, as this client sees it.
struct Room {
  std::string name;
  std::uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  bool hasPassword = false;
  ValueTextTable properties;
  std::vector<std::string> lobbyProperties;
  int masterActor = 0;
  std::map<int, Player> players;  // active players, in actor (join) order

  int playerCount() const { return static_cast<int>(players.size()); }
  template <class T>
  std::optional<T> Get(std::string_view key) const {
    return ReadProperty<T>(properties, key);
  }
};

class Client {
 public:
  explicit Client(Device& device);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The current device's client.
  static Client& Current();
  static Client& Of(Device& device);
  Device& device() const { return device_; }

  // --- Connection ---------------------------------------------------------------------
  // With the project settings (region: the fixed one, else the first configured).
  bool Connect();
  bool Connect(std::string_view region);
  void Disconnect();
  // Opens the link to the settings' server ("inproc" in the harness); without one, a
  // "host:port" server is reached over UDP.
  using LinkFactory = std::function<std::unique_ptr<netservice::Link>(Client&, const std::string& server)>;
  void SetLinkFactory(LinkFactory factory) { linkFactory_ = std::move(factory); }
  // Messages handed to and taken from the link.
  std::uint64_t messagesSent() const { return messagesSent_; }
  std::uint64_t messagesReceived() const { return messagesReceived_; }

  void SetOfflineMode(bool offline);
  bool offlineMode() const { return offline_; }

  // Settings applied from Connect (the project settings by default); the version, user id
  // and nickname may still change until the next dispatch.
  NetworkSettings& settings();
  void SetGameVersion(std::string version);
  const std::string& gameVersion() const;
  void SetNickname(std::string nickname);
  const std::string& nickname() const { return nickname_; }
  void SetUserId(std::string userId) { userId_ = std::move(userId); }
  const std::string& userId() const { return userId_; }

  ClientState state() const { return state_; }
  const char* stateText() const { return StateText(state_); }
  bool IsConnected() const;
  // Connected with no request awaiting its answer.
  bool IsReady() const;
  bool IsInRoom() const { return state_ == ClientState::InRoom; }
  bool IsInLobby() const { return state_ == ClientState::InLobby; }
  const std::string& currentRegion() const { return region_; }
  const LobbyRef& currentLobby() const { return lobby_; }
  // Why the last connection ended.
  DisconnectCause disconnectCause() const { return cause_; }
  const Statistics& statistics() const { return statistics_; }

  // --- Lobby and matchmaking ----------------------------------------------------------
  bool JoinLobby(LobbyRef lobby = {});
  bool LeaveLobby();
  const std::vector<RoomListing>& roomList() const { return roomList_; }
  bool CreateRoom(std::string name, RoomOptions options = {}, LobbyRef lobby = {});
  bool JoinRoom(std::string name, std::string password = {});
  bool JoinRandomRoom(RandomJoinOptions options = {}, LobbyRef lobby = {});
  // With stayInactive and a player time to live, the seat is kept until it runs out.
  bool LeaveRoom(bool stayInactive = false);
  bool LookUpFriends(std::vector<std::string> userIds);

  // --- The room -------------------------------------------------------------------------
  const Room* room() const { return inRoom_ ? &room_ : nullptr; }
  int localActor() const { return localActor_; }
  const Player* LocalPlayer() const;
  const Player* GetPlayer(int actor) const;
  const Player* MasterClient() const;
  bool IsMasterClient() const;
  // Active players in actor order.
  std::vector<const Player*> PlayerList() const;
  // Players whose byte or int "team" property equals `team`, in actor order.
  std::vector<const Player*> TeamPlayers(int team) const;
  void SetRoomOpen(bool open);
  void SetRoomVisible(bool visible);
  // Master only; closes the target's connection.
  bool Kick(int actor);

  // Writes `changes` (a null value removes its key). With `expected`, applied only when
  // each expected key holds an equal value (a null expects absence).
  bool SetRoomProperties(const ValueTextTable& changes, const ValueTextTable& expected = {});
  bool SetLocalPlayerProperties(const ValueTextTable& changes, const ValueTextTable& expected = {});
  bool SetPlayerProperties(int actor, const ValueTextTable& changes, const ValueTextTable& expected = {});
  // The local player's properties, kept across rooms.
  const ValueTextTable& localProperties() const { return localProperties_; }

  // --- Queue and time -------------------------------------------------------------------
  void PauseQueue(bool paused);
  bool queuePaused() const { return paused_; }
  // The service's clock in seconds (the device's real time offline).
  double Time() const;
  // Round-trip time in whole milliseconds (0 offline).
  int Rtt() const;

  void SetSendRate(double perSecond);
  double sendRate() const { return sendRate_; }
  void SetSerializationRate(double perSecond);
  double serializationRate() const { return serializationRate_; }
  // Kept and read back only: a level load is the game's own, with the queue paused.
  void SetAutomaticallySyncScene(bool on) { automaticallySyncScene_ = on; }
  bool automaticallySyncScene() const { return automaticallySyncScene_; }

  // --- Networked objects ----------------------------------------------------------------
  // A player-owned object, built through Instantiate at once on this device.
  GameObject* Create(std::string_view templateName, Vector3 position, Quaternion rotation,
                     std::uint8_t group = 0, ValueArray data = {});
  // A room object (master only).
  GameObject* CreateRoomObject(std::string_view templateName, Vector3 position, Quaternion rotation,
                               std::uint8_t group = 0, ValueArray data = {});
  void Destroy(GameObject& object);
  void DestroyObjectsOf(int actor);
  void DestroyAllObjects();
  // Destroys every networked object here only, with no traffic.
  void RemoveLocalCopies();
  void ForgetKeptCalls(NetView& view, std::string_view name = {});
  template <class... P>
  void ForgetKeptCalls(NetView& view, const CallName<P...>& name) {
    ForgetKeptCalls(view, name.text());
  }
  NetView* FindView(int id) const;

  // Codes 0-199.
  bool SendEvent(int code, Value content, EventOptions options = {}, bool reliable = true);

  // The message info of the remote call being delivered (inside a receiver), else null.
  const MessageInfo* currentCall() const { return currentCall_; }

  // --- Used by NetView and sessions -------------------------------------------------------
  void SendCall(NetView& view, std::string_view name, CallOptions options, ValueList args);
  void TakeOwnership(NetView& view);
  void RegisterView(NetView& view);
  void UnregisterView(NetView& view);
  std::uint64_t Register(NetCallbacks& receiver);
  void Unregister(NetCallbacks& receiver);

 private:
  struct Pending {
    bool holdable = true;  // room traffic: held while the queue is paused
    int streamView = 0;    // a stream packet of this view: only the newest is held
    std::function<void()> run;
  };
  struct TimeSample_ {
    double rtt = 0.0;
    double offset = 0.0;
  };
  friend class NetView;

  // Queue.
  void Post(bool holdable, std::function<void()> run, int streamView = 0);
  void Hold(Pending item);
  void RunQueue();
  // Calls every registered receiver in registration order; one unregistered meanwhile is skipped.
  void Notify(const std::function<void(NetCallbacks&)>& call);
  // Frame slots.
  void Dispatch();
  void WriteStreams();
  // Wire.
  // A log line at or above the settings' log level.
  void Report(LogLevel level, const std::string& text);
  static std::unique_ptr<netservice::Link> OpenUdpLink(const std::string& server, double timeout);
  void SendWire(const netservice::ClientMessage& message);
  void Receive(netservice::ServiceMessage message);
  void LinkDown(bool timedOut);
  void LostConnection(DisconnectCause cause);
  void CloseLink();
  std::uint32_t NewRequest();
  bool CanMatchmake(const char* what);
  void Answered(std::uint32_t request);
  static netservice::Lobby ToWire(const LobbyRef& lobby);
  void BackFromJoin();
  // Room.
  void ClearRoom();
  void SetMaster(int actor);
  void PlayerGone(const netservice::PlayerLeft& m);
  void LeftBehind(const netservice::PlayerLeft& m);
  void ApplyProperties(ValueTextTable& target, const ValueTextTable& changes);
  bool ExpectationsHold(const ValueTextTable& current, const ValueTextTable& expected) const;
  bool WriteProperties(int actor, const ValueTextTable& changes, const ValueTextTable& expected);
  void PropertiesArrived(int sender, int actor, const ValueTextTable& changes);
  // Time.
  double LocalClock() const;
  void TimeSample(double clientSent, double serviceTime);
  void SeedTime(double serviceTime);
  void SlewTime(double dt);
  // Objects.
  int SceneViewId(const NetView& view);
  int NextCreatedId();
  GameObject* CreateObject(std::string_view templateName, Vector3 position, Quaternion rotation, std::uint8_t group,
                           ValueArray data, bool roomObject);
  GameObject* Build(const std::string& templateName, Vector3 position, Quaternion rotation, const std::vector<int>& ids,
                    int owner, int creator, bool roomObject, std::uint8_t group, const ValueArray& data,
                    const MessageInfo& info);
  void ObjectArrived(const netservice::ObjectCreated& m);
  void ObjectsGone(const std::vector<std::int32_t>& ids);
  void OwnerArrived(const netservice::OwnershipChanged& m);
  void CallArrived(const netservice::CallRelayed& m);
  void StreamArrived(const netservice::StreamRelayed& m);
  void DeliverCall(NetView& view, const std::string& name, const ValueList& args, const MessageInfo& info);
  MessageInfo LocalInfo(NetView* view) const;
  MessageInfo RemoteInfo(int sender, double sentTime, NetView* view) const;
  void LocalDestroy(NetView& view);

  Device& device_;
  std::vector<int> handlers_;
  std::unique_ptr<NetworkSettings> ownSettings_;  // when the project has no settings file
  NetworkSettings* settings_ = nullptr;
  LinkFactory linkFactory_;
  std::unique_ptr<netservice::Link> link_;
  std::unique_ptr<netservice::Link> closingLink_;  // said goodbye, waiting for it to close
  bool linkUp_ = false;
  std::string serverAddress_;
  bool authSent_ = false;
  bool authAnswered_ = false;
  std::optional<DisconnectCause> pendingCause_;  // told by the service before it closes
  std::set<std::uint32_t> pendingRequests_;
  std::uint32_t nextRequest_ = 1;
  std::uint32_t friendsRequest_ = 0;
  std::uint64_t messagesSent_ = 0;
  std::uint64_t messagesReceived_ = 0;

  ClientState state_ = ClientState::NotConnected;
  ClientState stateBeforeJoin_ = ClientState::Online;
  DisconnectCause cause_ = DisconnectCause::Requested;
  bool offline_ = false;
  std::string region_;
  std::string nickname_;
  std::string userId_;
  LobbyRef lobby_;
  Statistics statistics_;
  std::vector<RoomListing> roomList_;

  bool inRoom_ = false;
  Room room_;
  int localActor_ = 0;
  ValueTextTable localProperties_;

  std::map<int, Ref<NetView>> views_;
  int nextCreated_ = 1;
  std::map<const Scene*, int> sceneViewCounts_;

  std::map<std::uint64_t, Ref<NetCallbacks>> receivers_;  // in registration order
  std::uint64_t nextRegistration_ = 1;

  std::deque<Pending> inbox_;
  std::deque<Pending> held_;
  bool paused_ = false;
  bool dispatching_ = false;

  double sendRate_ = 20.0;
  double serializationRate_ = 10.0;
  bool automaticallySyncScene_ = false;
  double nextSerialization_ = 0.0;
  double nextFlush_ = 0.0;
  std::uint32_t streamSequence_ = 0;
  std::vector<netservice::StreamPacket> outbox_;

  double lastDispatch_ = 0.0;
  double nextPing_ = 0.0;
  std::uint32_t pingSequence_ = 0;
  std::deque<TimeSample_> timeSamples_;
  double offset_ = 0.0;
  double targetOffset_ = 0.0;
  bool timeSynced_ = false;
  mutable double lastTime_ = 0.0;
  double rttMs_ = 0.0;
  int rttSamples_ = 0;

  const MessageInfo* currentCall_ = nullptr;
  std::set<std::string, std::less<>> loggedNoReceiver_;
};

}  // namespace engine::net
