// Networked objects: view ids, creation and destruction, ownership, remote calls, raised
// events and streams.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/methods.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/net/client.h"
#include "netservice/protocol/codec.h"
#include "netservice/protocol/wire.h"

namespace engine::net {

namespace {
// Width of the id range given to each build index. Orders start at 1, so the third view numbered
// in the scene with build index 2 gets 2 * 1000 + 3 = 2003.
constexpr int kSceneViewBlock = 1000;

// Translates a game-side target into what the service still has to do. All becomes Others because
// SendCall has already run the call on this copy, while AllInServiceOrder becomes All so that the
// caller's own copy waits for the relay too.
netservice::CallTarget WireTarget(Target t) {
  switch (t) {
    case Target::All:
    case Target::Others: return netservice::CallTarget::Others;
    case Target::AllInServiceOrder: return netservice::CallTarget::All;
    case Target::Master: return netservice::CallTarget::Master;
    case Target::Player: return netservice::CallTarget::Player;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new target is left out.
  return netservice::CallTarget::Others;
}
}  // namespace

// --- Views ---------------------------------------------------------------------------------

int Client::SceneViewId(const NetView& view) {
  // The result depends on how many views of this scene were numbered before, so peers get matching
  // ids only if they number the scene's views in the same order.
  const Scene* scene = view.gameObject().scene();
  // A scene with no live view left (a reload, or a new scene in an old one's place) counts
  // from the start again.
  bool live = false;
  for (const auto& [id, ref] : views_) {
    // Created objects do not count as live here even if they sit in the scene, because only
    // scene-placed views draw from this counter.
    if (NetView* v = ref.get(); v != nullptr && v->scenePlaced_ && v->gameObject().scene() == scene) {
      live = true;
      break;
    }
  }
  // The counter is keyed by the scene's address. Without the erase, a reload at the same address
  // would go on from the old count and give its first view, say, order 6 instead of 1.
  if (!live) sceneViewCounts_.erase(scene);
  const int order = ++sceneViewCounts_[scene];
  // A view without a scene, or in a scene whose build index is negative, is numbered as if the
  // index were 0.
  const int index = scene == nullptr ? 0 : std::max(0, scene->buildIndex());
  return index * kSceneViewBlock + order;
}

// Enters the view in the table FindView searches. Id 0 means no id yet, and a second call for the
// same view does nothing.
void Client::RegisterView(NetView& view) {
  if (view.id_ == 0 || view.registered_) return;
  auto it = views_.find(view.id_);
  // The first live holder keeps a disputed id and the newcomer stays unregistered. An entry whose
  // view is gone does not block the id and is overwritten below.
  if (it != views_.end() && it->second.get() != nullptr && it->second.get() != &view) {
    Report(LogLevel::Warning, "network: view id " + std::to_string(view.id_) + " is already in use");
    return;
  }
  views_[view.id_] = Ref<NetView>(&view);
  view.registered_ = true;
}

void Client::UnregisterView(NetView& view) {
  if (!view.registered_) return;
  auto it = views_.find(view.id_);
  // The entry is removed only if it is this view's own or a dead one, so a different live view
  // under the same id keeps its place.
  if (it != views_.end() && (it->second.get() == &view || it->second.get() == nullptr)) views_.erase(it);
  view.registered_ = false;
}

// A view waiting to be destroyed is reported as missing, so messages that arrive for it are
// treated like those for an id that was never known.
NetView* Client::FindView(int id) const {
  auto it = views_.find(id);
  if (it == views_.end()) return nullptr;
  NetView* v = it->second.get();
  return v == nullptr || v->pendingDestroy() ? nullptr : v;
}

// Describes this client as the sender. The view may be null when the object does not exist yet;
// Build then fills it in.
MessageInfo Client::LocalInfo(NetView* view) const {
  MessageInfo info;
  info.senderActor = localActor_;
  info.senderNickname = nickname_;
  info.senderUserId = userId_;
  info.sentTime = Time();
  if (view != nullptr) info.view = Ref<NetView>(view);
  return info;
}

MessageInfo Client::RemoteInfo(int sender, double sentTime, NetView* view) const {
  MessageInfo info;
  info.senderActor = sender;
  // The sender may have left by the time his message is handled. His actor number is still passed
  // on, but the nickname and user id keep their defaults.
  if (const Player* p = GetPlayer(sender)) {
    info.senderNickname = p->nickname;
    info.senderUserId = p->userId;
  }
  info.sentTime = sentTime;
  if (view != nullptr) info.view = Ref<NetView>(view);
  return info;
}

// Hands out ids from the block belonging to the local actor, so two actors cannot pick the same
// one. Actor 3 with nextCreated_ at 5 gets 3 * kViewIdBlock + 5 and moves on to 6. Outside a room,
// actor 0 borrows the block of actor 1.
int Client::NextCreatedId() {
  const int base = std::max(localActor_, 1) * netservice::kViewIdBlock;
  // The last actor's block is cut short by the int's top.
  const int end =
      static_cast<int>(std::min<std::int64_t>(netservice::kViewIdBlock, std::int64_t{INT32_MAX} - base + 1));
  // One pass over the block is enough to try each usable offset. If base is INT32_MAX - 9, end is
  // 10 and the highest offset, 9, lands exactly on INT32_MAX.
  for (int tries = 0; tries < end; ++tries) {
    // Wraps to 1, not 0, so the bare base is not handed out after a wrap.
    if (nextCreated_ >= end) nextCreated_ = 1;
    const int id = base + nextCreated_++;
    if (FindView(id) == nullptr) return id;
  }
  // All offsets are held by live views. Zero is the "no id" value, so a view given it is not
  // registered and SendCall refuses it.
  return 0;
}

// --- Creation ------------------------------------------------------------------------------

GameObject* Client::Build(const std::string& templateName, Vector3 position, Quaternion rotation,
                          const std::vector<int>& ids, int owner, int creator, bool roomObject,
                          std::uint8_t group, const ValueArray& data, const MessageInfo& info) {
  TemplateRef source = Templates::Get(templateName);
  if (source.empty()) {
    Report(LogLevel::Warning, "network: unknown template \"" + templateName + "\"; creation skipped");
    return nullptr;
  }
  InstantiateOptions options;
  options.position = position;
  options.rotation = rotation;
  // Gives the new copy its network identity from inside Instantiate. The closure captures Build's
  // parameters by reference, so it must not be kept beyond this call.
  options.prepare = [&](GameObject& root) {
    std::vector<NetView*> views = root.GetComponentsInChildren<NetView>(true);
    for (std::size_t i = 0; i < views.size(); ++i) {
      NetView& v = *views[i];
      v.networkCreated_ = true;
      // Ids are paired with views by their order in the hierarchy, so both sides need the same
      // template layout. With two ids and three views, the third view gets 0 and stays
      // unregistered.
      v.id_ = i < ids.size() ? ids[i] : 0;
      v.owner_ = owner;
      v.creator_ = creator;
      v.roomObject_ = roomObject;
      v.scenePlaced_ = false;
      v.group_ = group;
      v.template_ = templateName;
      v.data_ = data;
      if (v.id_ != 0) RegisterView(v);
    }
  };
  GameObject* made = Instantiate(source, options);
  if (made == nullptr) return nullptr;
  MessageInfo withView = info;
  // The info names the view on the root object. If the root has none, the callbacks receive
  // whatever view the caller put in, which is null for both callers here.
  if (NetView* v = made->GetComponent<NetView>()) withView.view = Ref<NetView>(v);
  // Runs after Instantiate has returned, so a component that reacts to its creation can already
  // look up any registered view of the same object.
  for (NetComponent* c : made->GetComponentsInChildren<NetComponent>(true)) c->OnNetCreated(withView);
  return made;
}

// Shared path for player and room objects: draw the ids, build the local copy at once, then tell
// the service. Outside an online room the same steps run without the message.
GameObject* Client::CreateObject(std::string_view templateName, Vector3 position, Quaternion rotation,
                                 std::uint8_t group, ValueArray data, bool roomObject) {
  // The master check applies only inside a room. Outside one, anybody may create room objects, as
  // there is no master to ask.
  if (roomObject && inRoom_ && !IsMasterClient()) {
    Report(LogLevel::Warning, "network: only the master creates room objects");
    return nullptr;
  }
  TemplateRef source = Templates::Get(templateName);
  GameObject* proto = source.empty() ? nullptr : source.prototype();
  if (proto == nullptr) {
    Report(LogLevel::Error, "network: unknown template \"" + std::string(templateName) + "\"");
    return nullptr;
  }
  // Counted on the prototype with the same search Build uses on the copy, so there is one id per
  // view.
  const std::size_t viewCount = proto->GetComponentsInChildren<NetView>(true).size();
  std::vector<int> ids;
  // The ids are drawn before any of them is registered. They still differ because nextCreated_
  // advances with each draw.
  for (std::size_t i = 0; i < viewCount; ++i) ids.push_back(NextCreatedId());
  const int actor = inRoom_ ? localActor_ : 0;
  // Owner 0 marks an object that belongs to the room. The creator is still recorded as the local
  // actor.
  const int owner = roomObject ? 0 : actor;
  const double sent = Time();
  MessageInfo info = LocalInfo(nullptr);
  GameObject* made = Build(std::string(templateName), position, rotation, ids, owner, actor, roomObject, group,
                           data, info);
  // A failed build sends nothing, so the others are not told of an object that is absent here.
  if (made != nullptr && inRoom_ && !offline_ && link_ != nullptr) {
    netservice::CreateObject m;
    m.viewIds.assign(ids.begin(), ids.end());
    m.templateName = std::string(templateName);
    m.position = position;
    m.rotation = rotation;
    m.group = group;
    // Moved only now, because Build above needed the data intact to copy it into each view.
    m.data = std::move(data);
    m.roomOwned = roomObject;
    m.sentTime = sent;
    SendWire(std::move(m));
  }
  return made;
}

GameObject* Client::Create(std::string_view templateName, Vector3 position, Quaternion rotation,
                           std::uint8_t group, ValueArray data) {
  return CreateObject(templateName, position, rotation, group, std::move(data), false);
}

GameObject* Client::CreateRoomObject(std::string_view templateName, Vector3 position, Quaternion rotation,
                                     std::uint8_t group, ValueArray data) {
  return CreateObject(templateName, position, rotation, group, std::move(data), true);
}

void Client::ObjectArrived(const netservice::ObjectCreated& m) {
  if (m.viewIds.empty() || FindView(m.viewIds.front()) != nullptr) return;  // ours, or a repeat
  std::vector<int> ids(m.viewIds.begin(), m.viewIds.end());
  // An owner other than the creator also marks a room object, since TakeOwnership refuses player
  // objects. Creator 1 with owner 3 is therefore a room object that actor 3 has taken over.
  Build(m.templateName, m.position, m.rotation, ids, m.owner, m.creator, m.roomOwned || m.owner == 0 || m.creator != m.owner,
        m.group, m.data, RemoteInfo(m.sender, m.sentTime, nullptr));
}

// --- Destruction ---------------------------------------------------------------------------

void Client::LocalDestroy(NetView& view) {
  GameObject& root = view.gameObject();
  // The whole hierarchy leaves the table before the engine destroys it, so FindView stops
  // returning these views at once and their ids are free again.
  for (NetView* v : root.GetComponentsInChildren<NetView>(true)) UnregisterView(*v);
  engine::Destroy(root);
}

void Client::Destroy(GameObject& object) {
  NetView* view = object.GetComponent<NetView>();
  // With no view on the object itself, or no online room, the destruction stays local and
  // ownership is not checked.
  if (view == nullptr || !inRoom_ || offline_ || link_ == nullptr) {
    if (view != nullptr) {
      LocalDestroy(*view);
    } else {
      engine::Destroy(object);
    }
    return;
  }
  const bool allowed = view->owner_ == localActor_ || (view->roomObject_ && IsMasterClient());
  if (!allowed) {
    Report(LogLevel::Warning, "network: destroying view " + std::to_string(view->id_) + " needs its owner or the master");
    return;
  }
  // The local copy goes without waiting for the service. If an ObjectsDestroyed naming this id
  // comes later, ObjectsGone finds no view and does nothing.
  SendWire(netservice::DestroyObject{view->id_});
  LocalDestroy(*view);
}

void Client::DestroyObjectsOf(int actor) {
  // Collected first because LocalDestroy erases from views_, which would break a loop still
  // running over it.
  std::vector<NetView*> doomed;
  for (const auto& [id, ref] : views_) {
    NetView* v = ref.get();
    // Room objects stay even while this actor owns them. The last test keeps one entry for a game
    // object that carries several views.
    if (v != nullptr && !v->scenePlaced_ && !v->roomObject_ && v->owner_ == actor && v->gameObject().GetComponent<NetView>() == v)
      doomed.push_back(v);
  }
  if (inRoom_ && !offline_ && link_ != nullptr) {
    // A player may clear his own objects; clearing another's takes the master. The return leaves
    // the collected views untouched.
    if (actor != localActor_ && !IsMasterClient()) {
      Report(LogLevel::Warning, "network: only the master destroys another player's objects");
      return;
    }
    SendWire(netservice::DestroyObjectsOf{actor});
  }
  for (NetView* v : doomed) LocalDestroy(*v);
}

void Client::DestroyAllObjects() {
  if (inRoom_ && !offline_ && link_ != nullptr) {
    if (!IsMasterClient()) {
      Report(LogLevel::Warning, "network: only the master destroys every object");
      return;
    }
    SendWire(netservice::DestroyAllObjects{});
  }
  // Removes created objects, room objects included. Views placed in a scene stay.
  RemoveLocalCopies();
}

// Clears this client's copies and sends nothing, so it can be used where the others should keep
// theirs.
void Client::RemoveLocalCopies() {
  std::vector<NetView*> doomed;
  for (const auto& [id, ref] : views_) {
    NetView* v = ref.get();
    if (v != nullptr && v->networkCreated_ && v->gameObject().GetComponent<NetView>() == v) doomed.push_back(v);
  }
  for (NetView* v : doomed) LocalDestroy(*v);
}

// Works through ids in whatever order they come. Once one has destroyed an object, the remaining
// ids of its hierarchy are no longer found and fall through.
void Client::ObjectsGone(const std::vector<std::int32_t>& ids) {
  for (int id : ids) {
    if (NetView* v = FindView(id)) {
      // A further view on the same game object is only unregistered; the object itself goes when
      // the id of its first view is handled.
      if (v->gameObject().GetComponent<NetView>() == v) {
        LocalDestroy(*v);
      } else {
        UnregisterView(*v);
      }
    }
  }
}

// --- Ownership -----------------------------------------------------------------------------

void Client::TakeOwnership(NetView& view) {
  if (!inRoom_) return;
  if (!view.roomObject_) {
    Report(LogLevel::Warning, "network: view " + std::to_string(view.id_) + " belongs to a player; not taken");
    return;
  }
  if (view.owner_ == localActor_) return;
  const int previous = view.owner_;
  view.owner_ = localActor_;  // effective here at once; the service tells everyone
  if (!offline_ && link_ != nullptr) SendWire(netservice::TakeOwnership{view.id_});
  Ref<NetView> ref(&view);
  // Offline no service will answer, so the callback is queued here. The Ref lets the entry skip a
  // view that was destroyed in the meantime.
  if (offline_) {
    Post(true, [this, ref, previous] {
      if (NetView* v = ref.get()) Notify([&](NetCallbacks& r) { r.OnOwnershipChanged(*v, previous); });
    });
  }
}

void Client::OwnerArrived(const netservice::OwnershipChanged& m) {
  NetView* view = FindView(m.viewId);
  if (view == nullptr) return;
  const int previous = view->owner_;
  // The service's word replaces the owner set early by TakeOwnership. If we claimed the view but
  // the service names actor 3, the owner here becomes 3 and previous is our own number.
  view->owner_ = m.owner;
  if (previous != m.owner || m.sender != localActor_) {
    Notify([&](NetCallbacks& r) { r.OnOwnershipChanged(*view, previous); });
  }
}

void Client::ForgetKeptCalls(NetView& view, std::string_view name) {
  // Calls are kept by the service alone; the offline path of SendCall ignores the keep option, so
  // there is nothing to forget here.
  if (!inRoom_ || offline_ || link_ == nullptr) return;
  SendWire(netservice::ForgetKeptCalls{view.id_, std::string(name)});
}

// --- Remote calls --------------------------------------------------------------------------

void Client::SendCall(NetView& view, std::string_view name, CallOptions options, ValueList args) {
  if (view.id_ == 0) {
    Report(LogLevel::Warning, "network: call \"" + std::string(name) + "\" on a view without an id");
    return;
  }
  const std::string method(name);
  const bool online = inRoom_ && !offline_ && link_ != nullptr;
  if (!online) {
    // Alone: every target but Others reaches this copy only; the service order is ours.
    const bool reachesUs = options.target != Target::Others &&
                           (options.target != Target::Player || options.actor == localActor_ || !inRoom_);
    // As actor 1 in an offline room, a Player call to actor 2 ends here. Outside a room the actor
    // number is ignored and the call reaches this copy.
    if (!reachesUs) return;
    // All runs before SendCall returns, as it does online. The other targets are queued, so the
    // caller finishes first, as it would with a relayed call.
    if (options.target == Target::All) {
      DeliverCall(view, method, args, LocalInfo(&view));
    } else {
      Ref<NetView> ref(&view);
      MessageInfo info = LocalInfo(&view);
      Post(true, [this, ref, method, args, info] {
        if (NetView* v = ref.get()) DeliverCall(*v, method, args, info);
      });
    }
    return;
  }
  // Must come before args is moved into the message below.
  if (options.target == Target::All) DeliverCall(view, method, args, LocalInfo(&view));
  netservice::Call m;
  m.viewId = view.id_;
  m.method = method;
  m.target = WireTarget(options.target);
  m.actor = options.actor;
  // Only calls meant for a group can be kept for later. The option is dropped for Master and
  // Player.
  m.keep = options.keep && (options.target == Target::All || options.target == Target::AllInServiceOrder ||
                            options.target == Target::Others);
  m.sentTime = Time();
  m.args = std::move(args);
  SendWire(std::move(m));
}

// Calls the named method on each component of the view's own game object that has a match for
// these arguments; children are not searched.
void Client::DeliverCall(NetView& view, const std::string& name, const ValueList& args, const MessageInfo& info) {
  // A called method may trigger another delivery, so the outer call's info is put back afterwards.
  // The pointer refers to the caller's info and is valid only during the delivery.
  const MessageInfo* saved = currentCall_;
  currentCall_ = &info;
  bool any = false;
  GameObject& object = view.gameObject();
  // A snapshot of references, because a called method may add or destroy components while the loop
  // runs.
  std::vector<Ref<Component>> targets;
  for (std::size_t i = 0; i < object.componentCount(); ++i) targets.emplace_back(&object.componentAt(i));
  for (const auto& ref : targets) {
    Component* c = ref.get();
    if (c == nullptr || c->pendingDestroy()) continue;
    if (FindMethod(*c, name, args) == nullptr) continue;
    any = true;
    CallMethod(*c, name, args, false);
  }
  currentCall_ = saved;
  // Warns once per method name, whatever the object or arguments. Names that found a receiver are
  // not entered, because the insert is skipped.
  if (!any && loggedNoReceiver_.insert(name).second) {
    Report(LogLevel::Warning, "network: no receiver for call \"" + name + "\" " + DescribeKinds(args) + " on " +
                 object.name());
  }
}

void Client::CallArrived(const netservice::CallRelayed& m) {
  NetView* view = FindView(m.viewId);
  // Its object may have been destroyed before this entry's turn came, so it is logged at Info
  // only.
  if (view == nullptr) {
    Report(LogLevel::Info, "network: call \"" + m.method + "\" for missing view " + std::to_string(m.viewId) + " dropped");
    return;
  }
  DeliverCall(*view, m.method, m.args, RemoteInfo(m.sender, m.sentTime, view));
}

// --- Events --------------------------------------------------------------------------------

bool Client::SendEvent(int code, Value content, EventOptions options, bool reliable) {
  if (code < 0 || code >= kFirstServiceEventCode) {
    Report(LogLevel::Warning, "network: event code " + std::to_string(code) + " is not a game code (0-199)");
    return false;
  }
  const bool online = inRoom_ && !offline_ && link_ != nullptr;
  if (!online) {
    if (!inRoom_) return false;
    bool us = options.receivers == EventReceivers::All || options.receivers == EventReceivers::Master ||
              (options.receivers == EventReceivers::Actors &&
               std::find(options.actors.begin(), options.actors.end(), localActor_) != options.actors.end());
    // A removal concerns cached events only and raises nothing here.
    if (options.cache == EventCache::Remove) us = false;
    if (us) {
      // Copied now, so the callback names the actor who sent the event even if localActor_ changes
      // before the queue runs.
      const int sender = localActor_;
      Post(true, [this, code, content = std::move(content), sender] {
        Notify([&](NetCallbacks& r) { r.OnEvent(code, content, sender); });
      });
    }
    return true;
  }
  netservice::RaiseEvent m;
  m.code = static_cast<std::uint8_t>(code);
  m.content = std::move(content);
  // A plain cast, here and for the cache below, so the game and wire enums must keep the same
  // values in the same order.
  m.receivers = static_cast<netservice::EventReceivers>(options.receivers);
  m.actors.assign(options.actors.begin(), options.actors.end());
  m.cache = static_cast<netservice::EventCache>(options.cache);
  m.reliable = reliable;
  m.sentTime = Time();
  SendWire(std::move(m));
  return true;
}

// --- Streams -------------------------------------------------------------------------------

void Client::StreamArrived(const netservice::StreamRelayed& m) {
  NetView* view = FindView(m.viewId);
  // Whoever controls the view is the source of its state, so a stream from elsewhere must not
  // overwrite it.
  if (view == nullptr || !view->enabled() || view->IsControlledHere()) return;
  // Serials are compared only within one sender. After number 40 from actor 3, his number 39 is
  // dropped, but number 1 from a new sender, actor 4, is accepted.
  if (m.sender == view->lastStreamSender_ && m.sequence <= view->lastStreamSerial_) return;  // stale
  view->lastStreamSender_ = m.sender;
  view->lastStreamSerial_ = m.sequence;
  auto decoded = netservice::DecodeValue(m.payload);
  if (!decoded || !decoded->Is<ValueArray>()) {
    Report(LogLevel::Warning, "network: unreadable stream for view " + std::to_string(m.viewId));
    return;
  }
  std::vector<ValueList> parts;
  for (Value& part : decoded->Get<ValueArray>()) {
    // A part that is not an array becomes an empty list instead of being left out, so later parts
    // keep their index.
    parts.push_back(part.Is<ValueArray>() ? std::move(part.Get<ValueArray>()) : ValueList{});
  }
  NetStream stream(std::move(parts));
  MessageInfo info = RemoteInfo(m.sender, m.sentTime, view);
  for (std::size_t i = 0; i < view->observed_.size(); ++i) {
    stream.BeginPart(i);
    // The cast gives null for a component that is gone or is not a NetComponent. It is skipped,
    // and the others still read the part with their own index.
    if (auto* c = dynamic_cast<NetComponent*>(view->observed_[i].get())) c->ExchangeState(stream, info);
  }
}

}  // namespace engine::net
