/*
 * Implements game objects, their components, searches over running scenes and the transform tree.
 * A transform stores only its local pose; world values are worked out on each call by climbing the
 * parents, and world setters convert back to local values before calling Moved(). Activation,
 * enabling, destruction and moves between scenes are passed to the DeviceRuntime, reached through
 * an object's scene or the current device. Code that calls user hooks has to expect the hierarchy
 * to change under it, so it walks by index or over a snapshot of refs and tests each entry again
 * just before use.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <limits>

#include "engine/core/device.h"
#include "engine/core/device_runtime.h"
#include "engine/core/inline_list.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// The object must already be in a scene; scene() is dereferenced unchecked.
DeviceRuntime& RuntimeOf(const GameObject& go) { return go.scene()->runtime(); }

// A zero scale inverts to zero rather than infinity, so scale (2, 0, 1) gives (0.5, 0, 1) and a
// flattened axis maps to 0 instead of spreading inf or NaN through the pose.
float InverseOf(float s) { return s == 0.0f ? 0.0f : 1.0f / s; }
Vector3 InverseScale(Vector3 s) { return {InverseOf(s.x), InverseOf(s.y), InverseOf(s.z)}; }

bool IsBehaviour(const Component& c) { return c.GetType().IsA(Behaviour::StaticType()); }

template <class List, class T>
void EraseOne(List& list, T value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) list.erase(it);
}

// The index counts positions after the value is taken out, then is clamped. In [A, B, C], moving A
// to 1 gives [B, A, C], and moving it to 99 clamps to 2, the end. A value that is not in the list
// changes nothing.
template <class List, class T>
void MoveTo(List& list, T value, int index) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it == list.end()) return;
  list.erase(it);
  const int last = static_cast<int>(list.size());
  index = index < 0 ? 0 : (index > last ? last : index);
  list.insert(list.begin() + index, value);
}

// Active, not doomed objects of a hierarchy in pre-order; `visit` returns true to stop.
template <class F>
bool VisitActive(GameObject& go, F& visit) {
  // Returning false here skips the whole subtree but lets the walk go on with the siblings.
  if (go.pendingDestroy() || !go.activeInHierarchy()) return false;
  if (visit(go)) return true;
  Transform& t = go.transform();
  for (int i = 0; i < t.childCount(); ++i) {
    if (VisitActive(t.GetChild(i)->gameObject(), visit)) return true;
  }
  return false;
}

// Every running scene's active objects in search order.
template <class F>
void VisitActiveObjects(F visit) {
  Device* device = Device::Current();
  if (device == nullptr) return;
  // The scene callback returns nothing and so cannot end the iteration itself; this flag turns the
  // calls for later scenes into no-ops once a visitor has stopped.
  bool stop = false;
  device->runtime().ForEachRunningScene([&](Scene& scene) {
    if (stop) return;
    const auto& roots = scene.roots();
    for (std::size_t i = 0; i < roots.size() && !stop; ++i) stop = VisitActive(*roots[i], visit);
  });
}

}  // namespace

// --- Type records ----------------------------------------------------------------------

const TypeInfo& Component::StaticType() {
  // The null base is what ends every climb over the type chain. As a function-local static, the
  // record is built on first use, so a derived record can ask for its base's while it is being
  // built, whatever the order of static initialisation.
  static const TypeInfo info{"Component", nullptr, nullptr, nullptr, 0, MakeMethodTable<Component>()};
  return info;
}

const TypeInfo& Behaviour::StaticType() {
  static const TypeInfo info = MakeTypeInfo<Behaviour, Component>("Behaviour");
  return info;
}

const TypeInfo& Transform::StaticType() {
  // No factory and no copier: every object has exactly one, made and copied with it.
  static const TypeInfo info{"Transform", &Component::StaticType(), nullptr, nullptr, 0,
                             MakeMethodTable<Transform>()};
  return info;
}

// --- Component -------------------------------------------------------------------------

Component::Component(const Component& other) : Object() { (void)other; }
Component::~Component() = default;

GameObject& Component::gameObject() const {
  // Attach sets gameObject_ only after the component is constructed, so a component's constructor
  // cannot use this, nor transform(), name(), tag() or SendMessage(), which go through it.
  if (gameObject_ == nullptr) AbortDeadRef("GameObject (component not attached yet)");
  return *gameObject_;
}
Transform& Component::transform() const { return gameObject().transform(); }
const std::string& Component::name() const { return gameObject().name(); }
const std::string& Component::tag() const { return gameObject().tag(); }
bool Component::CompareTag(std::string_view tag) const { return gameObject().CompareTag(tag); }

void Component::SendMessage(std::string_view method, Value value, bool requireReceiver) const {
  gameObject().SendMessage(method, std::move(value), requireReceiver);
}

// Works on an unattached component too, for use in log lines: "Player (Gun)" when attached, "
// (Gun)" when not.
std::string Component::ToString() const {
  std::string out = gameObject_ != nullptr ? gameObject_->name() : std::string();
  out += " (";
  out += GetType().name;
  out += ')';
  return out;
}

// Only the enabled flag is taken over. The Component copy ignores its source, so the copy does not
// claim the source's object.
Behaviour::Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

void Behaviour::SetEnabled(bool enabled) {
  GameObject* go = gameObject_;
  // Before attachment there is no runtime to tell, so only the flag is stored.
  if (go == nullptr) {
    enabled_ = enabled;
    return;
  }
  RuntimeOf(*go).SetEnabled(*this, enabled);
}

// --- GameObject ------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
  Device* device = Device::Current();
  if (device == nullptr) AbortNoDevice("GameObject");
  DeviceRuntime& rt = device->runtime();
  return rt.NewObject(std::move(name), rt.creationTarget());
}

void GameObject::SetLayer(int layer) {
  // An out-of-range layer leaves the old one in place.
  if (layer < 0 || layer > 31) {
    Log::Error("A layer is 0 to 31; " + std::to_string(layer) + " was given to " + name_);
    return;
  }
  layer_ = layer;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Stored before the refresh, because RefreshActive is given only the object.
  activeSelf_ = active;
  RuntimeOf(*this).RefreshActive(*this);
}

// Takes ownership: a refused component is destroyed on return, and null gives null. The returned
// pointer is not owning.
Component* GameObject::Attach(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  // IsA also refuses types derived from Transform, which keeps to one transform per object.
  if (component->GetType().IsA(Transform::StaticType())) {
    Log::Error(name_ + " already has a Transform");
    return nullptr;
  }
  DeviceRuntime& rt = RuntimeOf(*this);
  Component* raw = component.get();
  // Owner, sequence number and list entry are all in place before Attached(), so whatever the
  // runtime does there finds a fully linked component.
  raw->gameObject_ = this;
  raw->sequence_ = rt.NextSequence();
  components_.push_back(std::move(component));
  rt.Attached(*raw);
  return raw;
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  if (type.create == nullptr) {
    Log::Error(std::string(type.name) + " cannot be added by type: it has no default constructor");
    return nullptr;
  }
  return Attach(type.create());
}

void GameObject::SendMessage(std::string_view method, Value value, bool requireReceiver) const {
  // An inactive object drops the message silently, even when a receiver is required.
  if (!activeInHierarchy_) return;
  ValueList args;
  // A Null value means no argument, so it matches methods without parameters; a Null can't be sent
  // as an argument itself.
  if (value.kind() != ValueKind::Null) args.push_back(std::move(value));
  bool received = false;
  // By index: a receiver may add components, which then get the message too.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // The list holds owning pointers, so this reference survives a receiver adding components and
    // making the vector reallocate.
    Component& c = *components_[i];
    if (c.pendingDestroy()) continue;
    // An unknown name is passed over quietly, but a known name with other kinds is still logged
    // and does not count as received.
    if (CallMethod(c, method, args, /*logMissing*/ false)) received = true;
  }
  if (requireReceiver && !received) {
    Log::Error("SendMessage " + std::string(method) + " has no receiver on " + name_);
  }
}

// A plain name matches active objects at any depth. With a slash the first part must be a root:
// "/Player" finds only a root, and "Level/Door/Handle" starts at the root Level.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  GameObject* found = nullptr;
  const std::size_t slash = nameOrPath.find('/');
  if (slash == std::string_view::npos) {
    VisitActiveObjects([&](GameObject& go) {
      if (go.name() != nameOrPath) return false;
      found = &go;
      return true;
    });
    return found;
  }
  std::string_view path = nameOrPath;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  const std::size_t cut = path.find('/');
  const std::string_view rootName = path.substr(0, cut);
  // For "Level/Door/Handle" the root name is "Level" and the rest "Door/Handle". Without a second
  // part the rest is empty and the root itself is the answer.
  const std::string_view rest = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
  Device* device = Device::Current();
  if (device == nullptr) return nullptr;
  device->runtime().ForEachRunningScene([&](Scene& scene) {
    for (GameObject* root : scene.roots()) {
      // Tested per root, so it also ends the search in the scenes that follow. A root of the right
      // name without the rest of the path does not end it; a later root of the same name may still
      // match.
      if (found != nullptr) return;
      if (root->pendingDestroy() || !root->activeInHierarchy() || root->name() != rootName) continue;
      if (rest.empty()) {
        found = root;
        return;
      }
      Transform* t = root->transform().Find(rest);
      // Transform::Find also passes through inactive children, so activity is tested here on the
      // result.
      if (t != nullptr && t->gameObject().activeInHierarchy() && !t->gameObject().pendingDestroy()) {
        found = &t->gameObject();
      }
    }
  });
  return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  VisitActiveObjects([&](GameObject& go) {
    if (go.tag() != tag) return false;
    found = &go;
    return true;
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  VisitActiveObjects([&](GameObject& go) {
    if (go.tag() == tag) out.push_back(&go);
    // Never stops the walk, so all matches are collected.
    return false;
  });
  return out;
}

namespace detail {
// Disabled behaviours are visited too, since only the object's activity is tested. Returning true
// ends the walk over all scenes.
void VisitActiveComponents(const std::function<bool(Component&)>& visit) {
  VisitActiveObjects([&](GameObject& go) {
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
      Component& c = go.componentAt(i);
      if (!c.pendingDestroy() && visit(c)) return true;
    }
    return false;
  });
}
}  // namespace detail

// --- Free functions ------------------------------------------------------------------------

void Destroy(Object* target, double delay) {
  // Null is accepted before the device is looked up, so it is harmless even without one.
  if (target == nullptr) return;
  Device* device = Device::Current();
  if (device == nullptr) AbortNoDevice("Destroy");
  device->runtime().Doom(*target, delay);
}

void KeepAcrossLoads(GameObject& object) { RuntimeOf(object).KeepAcrossLoads(object); }

void BroadcastHooks(GameObject& root, std::uint32_t hooks) {
  // A snapshot: the hooks may change the hierarchy they are walking.
  std::vector<Ref<Behaviour>> list;
  auto collect = [&list](GameObject& go) {
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
      Component& c = go.componentAt(i);
      if (!c.pendingDestroy() && IsBehaviour(c)) list.emplace_back(static_cast<Behaviour*>(&c));
    }
    return false;
  };
  VisitActive(root, collect);
  struct Step {
    std::uint32_t bit;
    void (Behaviour::*hook)();
  };
  static constexpr Step kSteps[] = {{kHookFrame, &Behaviour::FrameStep},
                                    {kHookLate, &Behaviour::LateStep},
                                    {kHookPhysics, &Behaviour::PhysicsStep},
                                    {kHookGui, &Behaviour::GuiStep}};
  // One hook runs on the whole list before the next begins. With frame and late asked for on A and
  // B the order is A frame, B frame, A late, B late, so late steps can rely on the frame steps
  // being done.
  for (const Step& step : kSteps) {
    if ((hooks & step.bit) == 0) continue;
    for (const Ref<Behaviour>& ref : list) {
      Behaviour* b = ref.get();
      // Tested again for each call, because an earlier hook may have destroyed, doomed or disabled
      // this behaviour. One added or activated during the walk is not in the list and waits for
      // the next broadcast.
      if (b == nullptr || b->pendingDestroy() || !b->isActiveAndEnabled()) continue;
      if ((b->GetType().hooks & step.bit) == 0) continue;
      (b->*step.hook)();
    }
  }
}

// Returns how many behaviours were called. The snapshot takes those whose type shares at least one
// bit with `hooks`; which member then runs is up to `call`.
int SendHook(GameObject& object, std::uint32_t hooks, const std::function<void(Behaviour&)>& call) {
  // The snapshot stays on the stack for an object with up to 8 such behaviours.
  InlineList<Ref<Behaviour>, 8> snapshot;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component& c = object.componentAt(i);
    if (c.pendingDestroy() || !IsBehaviour(c)) continue;
    if ((c.GetType().hooks & hooks) == 0) continue;
    snapshot.push_back(Ref<Behaviour>(static_cast<Behaviour*>(&c)));
  }
  int called = 0;
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    Behaviour* b = snapshot[i].get();
    // Earlier calls may have destroyed or disabled this one; it is then skipped and not counted.
    if (b == nullptr || b->pendingDestroy() || !b->isActiveAndEnabled()) continue;
    call(*b);
    ++called;
  }
  return called;
}

// --- Transform -------------------------------------------------------------------------

Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

Transform::~Transform() {
  // The watcher is told while this transform's members still exist.
  if (watcher_ != nullptr) watcher_->TransformGone(*this);
}

void Transform::SetWatcher(TransformWatcher* watcher) {
  // The ancestors' counts change only between watched and unwatched; swapping one watcher for
  // another leaves them alone.
  if ((watcher_ != nullptr) != (watcher != nullptr)) CountWatchedAbove(watcher != nullptr ? 1 : -1);
  watcher_ = watcher;
}

// Keeps watchedBelow_ as the number of watched transforms strictly below each ancestor. A first
// watcher on a leaf under A under Root adds 1 to both A and Root, but not to the leaf.
void Transform::CountWatchedAbove(std::int64_t delta) {
  for (Transform* a = parent_; a != nullptr; a = a->parent_) a->watchedBelow_ += delta;
}

// A move also shifts the world pose of everything below, so the report goes down the tree. The
// counts let it skip branches with no watcher in them.
void Transform::ReportMoved() {
  if (watcher_ != nullptr) watcher_->TransformMoved(*this);
  if (watchedBelow_ == 0) return;
  for (Transform* child : children_) {
    if (child->watcher_ != nullptr || child->watchedBelow_ != 0) child->ReportMoved();
  }
}

Vector3 Transform::position() const {
  return parent_ != nullptr ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::Touched() {
  // A transform that is not in a scene yet has no runtime to draw a stamp from and keeps its old
  // one.
  if (gameObject_ != nullptr && gameObject_->scene_ != nullptr) stamp_ = gameObject_->scene_->runtime().NextPoseStamp();
}

void Transform::SetPosition(Vector3 world) {
  // On an axis where the parent's own scale is 0, the local coordinate becomes 0 whatever world
  // position was asked for.
  localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
  Moved();
}

Quaternion Transform::rotation() const {
  return parent_ != nullptr ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
  // Since world = parent * local, the local part is inverse(parent) * world. Normalizing keeps
  // rounding errors from building up over repeated turns.
  localRotation_ = parent_ != nullptr ? (Quaternion::Inverse(parent_->rotation()) * world).normalized()
                                      : world.normalized();
  Moved();
}

void Transform::SetPositionAndRotation(Vector3 world, Quaternion rotation) {
  // Either order gives the same pose, as each setter reads only the parent's; Moved() runs for
  // both.
  SetPosition(world);
  SetRotation(rotation);
}

// Multiplies scales per axis and ignores rotation, so it is exact only without a rotated child
// under an uneven scale. Under a parent scaled (2, 1, 1), an unscaled child turned 90 degrees
// about z reports x = 2, although its x axis lies along the parent's y and keeps length 1.
Vector3 Transform::lossyScale() const {
  return parent_ != nullptr ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

// Scale, then rotate, then move, one parent at a time. With position (10, 0, 0), scale 2 and no
// rotation, local (1, 0, 0) becomes (12, 0, 0).
Vector3 Transform::TransformPoint(Vector3 local) const {
  const Vector3 p = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ != nullptr ? parent_->TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse: the outermost parent first, then position, rotation and scale.
// At position (10, 0, 0) with scale 2, (12, 0, 0) goes to (2, 0, 0) and then (1, 0, 0). An axis
// with zero scale comes back as 0.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Vector3 q = parent_ != nullptr ? parent_->InverseTransformPoint(world) : world;
  return Vector3::Scale(InverseScale(localScale_), Quaternion::Inverse(localRotation_) * (q - localPosition_));
}

// Uses rotation alone, so length is kept and scale has no effect.
Vector3 Transform::InverseTransformDirection(Vector3 world) const {
  return Quaternion::Inverse(rotation()) * world;
}

// Like TransformPoint but without the position: at scale 2 and no rotation, (1, 0, 0) becomes (2,
// 0, 0) wherever the object stands.
Vector3 Transform::TransformVector(Vector3 local) const {
  const Vector3 v = localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ != nullptr ? parent_->TransformVector(v) : v;
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
  const Vector3 q = parent_ != nullptr ? parent_->InverseTransformVector(world) : world;
  return Vector3::Scale(InverseScale(localScale_), Quaternion::Inverse(localRotation_) * q);
}

Matrix4x4 Transform::localToWorldMatrix() const {
  const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  // The right-hand matrix applies first: local to parent, then parent to world.
  return parent_ != nullptr ? parent_->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const {
  // Built from the inverted parts, so a zero scale gives zero rows instead of no inverse.
  const Matrix4x4 local = Matrix4x4::Scale(InverseScale(localScale_)) *
                          Matrix4x4::Rotate(Quaternion::Inverse(localRotation_)) *
                          Matrix4x4::Translate(localPosition_ * -1.0f);
  // Reverse order of localToWorldMatrix: the parent's inverse must act first, so it stands on the
  // right.
  return parent_ != nullptr ? local * parent_->worldToLocalMatrix() : local;
}

void Transform::Translate(Vector3 delta, Space space) {
  SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulerDegrees, Space space) {
  const Quaternion q = Quaternion::Euler(eulerDegrees);
  // Multiplying on the right turns about the object's own axes, on the left about the world's. The
  // Self case needs no parent, so it works on the local rotation directly.
  if (space == Space::Self) {
    localRotation_ = (localRotation_ * q).normalized();
    Moved();
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
  const Quaternion q = Quaternion::AngleAxis(degrees, axis);
  if (space == Space::Self) {
    localRotation_ = (localRotation_ * q).normalized();
    Moved();
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
  const Quaternion q = Quaternion::AngleAxis(degrees, axis);
  // Turns the offset from the point: around the origin, 180 degrees about y takes (1, 0, 0) to
  // (-1, 0, 0). The same turn is then given to the orientation, so the object keeps the same side
  // towards the point.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
  const Vector3 dir = worldPoint - position();
  // At the point itself there is no direction to look in, so the rotation is kept.
  if (dir.sqrMagnitude() == 0.0f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return *t;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so this refuses both parenting to itself and to a descendant;
  // either would make a loop on which the climbs over parent_ never end.
  for (Transform* a = parent; a != nullptr; a = a->parent_) {
    if (a == this) {
      Log::Error("Cannot put " + gameObject().name() + " under " + parent->gameObject().name() +
                 ", which is inside its own hierarchy");
      return;
    }
  }
  GameObject& go = gameObject();
  Scene* from = go.scene_;
  DeviceRuntime& rt = from->runtime();
  // World values depend on parent_, so they have to be read before relinking.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  const std::int64_t weight = WatchedWeight();
  // The watched count leaves the old ancestors while parent_ still leads to them, and is added to
  // the new ones after relinking. Swapping either step would charge the wrong chain.
  if (weight != 0) CountWatchedAbove(-weight);

  if (parent_ != nullptr) {
    EraseOne(parent_->children_, this);
  } else {
    // An object without a parent is listed in its scene's roots, so each relink removes it from
    // one list and adds it to one other.
    EraseOne(from->roots_, &go);
  }
  if (parent != nullptr) {
    parent_ = parent;
    parent->children_.push_back(this);
    Scene* to = parent->gameObject_->scene_;
    if (to != from) rt.MoveStore(go, *to);
  } else {
    parent_ = nullptr;
    // A detached object becomes the last root of the scene it was already in.
    from->roots_.push_back(&go);
  }
  if (weight != 0) CountWatchedAbove(weight);
  // Without keepWorld the local values stay as they are, and the world pose changes with the new
  // parent.
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vector3 ps = parent_ != nullptr ? parent_->lossyScale() : Vector3::one;
    // A world scale of 2 under a parent of scale 4 gives a local 0.5; an axis on which the parent
    // is 0 gets 0.
    localScale_ = Vector3::Scale(worldScale, InverseScale(ps));
  }
  Moved();
  // Applies to a doomed object that ends up as a root or under a parent that is not doomed; under
  // a doomed parent nothing is done. DoomedOrphan() is called only when RescueFromPass() returns
  // false.
  if (go.pendingDestroy() && (parent == nullptr || !parent->gameObject_->pendingDestroy())) {
    if (!rt.RescueFromPass(go)) rt.DoomedOrphan(go);
  }
  // Activity depends on the ancestors, so this comes last, once links and scene are final.
  rt.RefreshActive(go);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Log::Error("Child index " + std::to_string(index) + " is out of range on " + gameObject().name());
    return nullptr;
  }
  return children_[static_cast<std::size_t>(index)];
}

// A linear search that relies on this transform being in its parent's list, or its object in the
// scene's roots.
int Transform::GetSiblingIndex() const {
  if (parent_ != nullptr) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  const auto& roots = gameObject().scene()->roots();
  auto it = std::find(roots.begin(), roots.end(), gameObject_);
  return static_cast<int>(it - roots.begin());
}

// Out-of-range indices are clamped. Sibling order does not affect the pose, so Moved() is not
// called.
void Transform::SetSiblingIndex(int index) {
  if (parent_ != nullptr) {
    MoveTo(parent_->children_, this, index);
  } else {
    MoveTo(gameObject().scene_->roots_, gameObject_, index);
  }
}

void Transform::SetAsLastSibling() { SetSiblingIndex(std::numeric_limits<int>::max()); }

// Takes the first child of each name that is not doomed and never backtracks: if two children are
// called A and only the second holds B, "A/B" gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const std::size_t cut = path.find('/');
    const std::string_view name = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    // Skips empty parts, so "/A//B" reads as "A/B".
    if (name.empty()) continue;
    const Transform* next = nullptr;
    for (const Transform* child : at->children_) {
      if (!child->gameObject_->pendingDestroy() && child->gameObject_->name() == name) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    at = next;
  }
  // An empty path, or one of slashes only, never leaves this transform and gives null rather than
  // itself.
  return at == this ? nullptr : const_cast<Transform*>(at);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

}  // namespace engine
