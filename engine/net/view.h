#pragma once
// Network views and the components that live beside them.
//
//   NetView        one networked object: id, owner, creator, creation data, the observed
//                  components whose state it streams, remote calls by method name.
//   NetCallbacks   a behaviour that receives the client's callbacks while it is enabled,
//                  in the order of registration. Subclasses that override EnableStep or
//                  DisableStep call the base's.
//   NetComponent   a behaviour of a networked object: it finds its view and may receive the
//                  creation callback and exchange stream state. It receives the client's
//                  callbacks only after ListenToCallbacks(true).

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/call_name.h"
#include "engine/core/object.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"

namespace engine::net {

class Client;

enum class SyncMode : std::uint8_t { Off, EveryTick, OnChange };

class NetView final : public Behaviour {
  BC_COMPONENT(NetView, Behaviour)

 public:
  NetView() = default;
  NetView(const NetView& other);

  // 0 until the view has its id (a scene view at its CreationStep, a created one before).
  int id() const { return id_; }
  // The owning actor; 0 for room objects and scene views (the master runs them).
  int ownerActor() const { return owner_; }
  int creatorActor() const { return creator_; }
  // No player holds it: the master runs it.
  bool IsRoomOwned() const { return owner_ == 0; }
  // A room object or scene view (any member may take it), not a player-owned one.
  bool IsRoomObject() const { return roomObject_; }
  bool IsScenePlaced() const { return scenePlaced_; }
  // This device runs the object: it owns it, or it is the master and the object has no
  // owner player. Outside a room (offline included) a local object is run here.
  bool IsControlledHere() const;
  const ValueArray& creationData() const { return data_; }
  const std::string& templateName() const { return template_; }
  std::uint8_t group() const { return group_; }

  // Observed components, streamed in list order.
  const std::vector<Ref<Component>>& observed() const { return observed_; }
  bool Observes(const Component& component) const;
  void Observe(Component& component);
  void Unobserve(const Component& component);

  SyncMode sync = SyncMode::EveryTick;

  // Takes over a room object or scene view at once; the service applies takeovers in
  // arrival order and tells everyone. Refused (logged) for views owned by a player.
  void TakeOwnership();

  // Calls the method `name` on every component of this view's copies chosen by `options`.
  void Call(std::string_view name, CallOptions options, ValueList args);
  template <class... A>
  void Call(std::string_view name, CallOptions options, A&&... args) {
    Call(name, options, ValueList{Value(std::forward<A>(args))...});
  }
  // Typed names: the arguments must be of the name's kinds.
  template <class... P, class... A>
    requires CallableWith<CallName<P...>, A...>
  void Call(const CallName<P...>& name, CallOptions options, A&&... args) {
    Call(name.text(), options, CallArguments(name, std::forward<A>(args)...));
  }

  // The view on `object` or its nearest ancestor, or null.
  static NetView* Of(const GameObject& object);
  // The live view with this id on the current device, or null.
  static NetView* Find(int id);

  void CreationStep() override;
  void DestroyStep() override;
  void ClonedStep(const CloneMap& map) override;

 private:
  friend class Client;
  int id_ = 0;
  int owner_ = 0;
  int creator_ = 0;
  bool scenePlaced_ = false;
  bool roomObject_ = false;
  bool networkCreated_ = false;  // set up by the client before its hooks
  bool registered_ = false;
  std::uint8_t group_ = 0;
  std::string template_;
  ValueArray data_;
  std::vector<Ref<Component>> observed_;
  // Streams: newest applied packet, and the parts last sent for OnChange.
  int lastStreamSender_ = 0;
  std::uint32_t lastStreamSerial_ = 0;
  std::vector<ValueList> lastSent_;
};

class NetCallbacks : public Behaviour {
  BC_COMPONENT(NetCallbacks, Behaviour)

 public:
  NetCallbacks() = default;
  // A copy starts unregistered.
  NetCallbacks(const NetCallbacks& other) : Behaviour(other), listens_(other.listens_) {}
  ~NetCallbacks() override;

  void EnableStep() override;
  void DisableStep() override;

  // Connection.
  virtual void OnConnectedToMaster() {}
  virtual void OnFailedToConnect(int status, const std::string& serverAddress) { (void)status; (void)serverAddress; }
  virtual void OnDisconnected(DisconnectCause cause) { (void)cause; }
  virtual void OnStatistics(const Statistics& statistics) { (void)statistics; }
  // Lobby.
  virtual void OnJoinedLobby() {}
  virtual void OnLeftLobby() {}
  virtual void OnRoomListUpdate(const std::vector<RoomListing>& rooms) { (void)rooms; }
  virtual void OnFriendList(const std::vector<FriendInfo>& friends) { (void)friends; }
  // Rooms.
  virtual void OnCreatedRoom() {}
  virtual void OnCreateRoomFailed(int code, const std::string& text) { (void)code; (void)text; }
  virtual void OnJoinedRoom() {}
  virtual void OnJoinRoomFailed(int code, const std::string& text) { (void)code; (void)text; }
  virtual void OnJoinRandomFailed(int code, const std::string& text) { (void)code; (void)text; }
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEntered(const Player& player) { (void)player; }
  virtual void OnPlayerLeft(const Player& player) { (void)player; }
  virtual void OnMasterSwitched(const Player& newMaster) { (void)newMaster; }
  virtual void OnRoomPropertiesChanged(const ValueTextTable& changed) { (void)changed; }
  virtual void OnPlayerPropertiesChanged(const Player& player, const ValueTextTable& changed) {
    (void)player;
    (void)changed;
  }
  // A conditional write that found other values: `current` holds them.
  virtual void OnPropertiesWriteFailed(int actor, const ValueTextTable& current) { (void)actor; (void)current; }
  virtual void OnOwnershipChanged(NetView& view, int previousOwner) { (void)view; (void)previousOwner; }
  // Raised events (code 0-199).
  virtual void OnEvent(int code, const Value& content, int senderActor) { (void)code; (void)content; (void)senderActor; }
  // The service refused a request.
  virtual void OnRefused(int code, const std::string& text) { (void)code; (void)text; }

 protected:
  // Whether this component takes the client's callbacks while enabled (default true).
  void ListenToCallbacks(bool listen);
  bool listensToCallbacks() const { return listens_; }

 private:
  friend class Client;
  bool listens_ = true;
  std::uint64_t registration_ = 0;  // 0: not registered
  Client* client_ = nullptr;        // the client it registered with (its device's)
};

class NetComponent : public NetCallbacks {
  BC_COMPONENT(NetComponent, NetCallbacks)

 public:
  NetComponent() { ListenToCallbacks(false); }
  NetComponent(const NetComponent& other) = default;

  // The view on this object or its nearest ancestor, or null.
  NetView* view() const { return NetView::Of(gameObject()); }
  // After every creation hook of a networked creation, on every component of the hierarchy.
  virtual void OnNetCreated(const MessageInfo& info) { (void)info; }
  // Writes this component's state (owner) or reads it (copies), while observed.
  virtual void ExchangeState(NetStream& stream, const MessageInfo& info) { (void)stream; (void)info; }
};

}  // namespace engine::net
