#pragma once
// Game objects, components, behaviours and transforms.
//
// Scenes own their objects and objects own their components; everything else holds Ref<T>.
// An object has its own active flag (activeSelf) and is active in the hierarchy when it and
// every ancestor are active and its scene runs. Behaviours get their hooks only while their
// object is active in the hierarchy:
//   - CreationStep once, when the object is first active in the hierarchy (even if the
//     behaviour is disabled); a batch (scene activation, Instantiate, first activation) runs
//     every CreationStep first, then the EnableSteps, in search order;
//   - EnableStep / DisableStep as the behaviour becomes live or stops being live;
//   - StartStep at the next frame's start, before any physics or frame step;
//   - PhysicsStep, FrameStep, LateStep, GuiStep in creation-sequence order;
//   - DestroyStep at the end of the frame of its Destroy (after DisableStep).
// Lookups skip what is pending destruction at once; its Refs read null after the frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/call_name.h"
#include "engine/core/math.h"
#include "engine/core/methods.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/typeinfo.h"
#include "engine/core/value.h"

namespace engine::physics {
class Collider;
struct Collision;
struct ControllerColliderHit;
}  // namespace engine::physics

namespace engine {

class Behaviour;
class Component;
class DeviceRuntime;
class GameObject;
class Scene;
class Transform;

// Maps the objects and components of a copied hierarchy to their copies, so that handles
// inside the copy can be re-pointed at the copy (ClonedStep).
class CloneMap {
 public:
  // The copy of `original`, or null when it is outside the copied hierarchy.
  Object* Find(const Object* original) const {
    auto it = map_.find(original);
    return it == map_.end() ? nullptr : it->second;
  }
  // The copy's counterpart of `ref`, or `ref` itself when it points outside the copy.
  template <class T>
  Ref<T> Map(const Ref<T>& ref) const {
    T* target = ref.get();
    if (target == nullptr) return ref;
    Object* copy = Find(target);
    return copy == nullptr ? ref : Ref<T>(static_cast<T*>(copy));
  }
  template <class T>
  T* Map(T* target) const {
    if (target == nullptr) return nullptr;
    Object* copy = Find(target);
    return copy == nullptr ? target : static_cast<T*>(copy);
  }
  void Add(const Object* original, Object* copy) { map_[original] = copy; }
  std::size_t size() const { return map_.size(); }

 private:
  std::unordered_map<const Object*, Object*> map_;
};

namespace detail {
// True when T names itself with BC_COMPONENT (a subclass without it inherits its base's
// record, so a lookup for it must fall back to dynamic_cast).
template <class T>
concept OwnComponentType = requires { typename T::ThisComponentType; } &&
                           std::is_same_v<typename T::ThisComponentType, T>;

template <class T>
T* CastComponent(Component* c);
}  // namespace detail

// ---------------------------------------------------------------------------------------

class Component : public Object {
 public:
  using ThisComponentType = Component;
  static const TypeInfo& StaticType();
  virtual const TypeInfo& GetType() const { return StaticType(); }
  ~Component() override;

  // The owning object (set when the component is added; not inside its constructor).
  GameObject& gameObject() const;
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

  void SendMessage(std::string_view method, Value value = {}, bool requireReceiver = false) const;
  // Typed names, as on the object.
  void SendMessage(const CallName<>& method, bool requireReceiver = false) const;
  template <class P, class A>
    requires CallableWith<CallName<P>, A>
  void SendMessage(const CallName<P>& method, A&& value, bool requireReceiver = false) const;

  // "Name (Type)".
  std::string ToString() const override;

  // Called on each component of a copy (Instantiate of an object or template) before any
  // hook; re-point handles into the copied hierarchy with map.Map(ref).
  virtual void ClonedStep(const CloneMap& map) { (void)map; }

  // Creation-sequence number: pre-order over a built or copied hierarchy, then in order of
  // AddComponent. Passes run in this order.
  std::uint64_t sequence() const { return sequence_; }

 protected:
  Component() = default;
  // A copy is a new component with the same settings; it is attached by the copier.
  Component(const Component& other);

 private:
  friend class Behaviour;
  friend class DeviceRuntime;
  friend class GameObject;
  friend class Transform;
  GameObject* gameObject_ = nullptr;
  std::uint64_t sequence_ = 0;
};

// ---------------------------------------------------------------------------------------

class Behaviour : public Component {
 public:
  using ThisComponentType = Behaviour;
  static const TypeInfo& StaticType();
  const TypeInfo& GetType() const override { return StaticType(); }

  Behaviour() = default;
  Behaviour(const Behaviour& other);

  bool enabled() const { return enabled_; }
  // Enabling on an active object runs EnableStep at once; disabling runs DisableStep.
  // Neither stops routines or delayed calls.
  void SetEnabled(bool enabled);
  // Enabled, and its object is active in the hierarchy (and it has had its EnableStep).
  bool isActiveAndEnabled() const { return live_; }

  // --- Hooks ---------------------------------------------------------------------------
  virtual void CreationStep() {}
  virtual void EnableStep() {}
  virtual void DisableStep() {}
  virtual void StartStep() {}
  virtual void FrameStep() {}
  virtual void LateStep() {}
  virtual void PhysicsStep() {}
  virtual void GuiStep() {}
  virtual void DestroyStep() {}
  virtual void ApplicationPauseStep(bool paused) { (void)paused; }
  virtual void ApplicationFocusStep(bool focused) { (void)focused; }
  virtual void ApplicationQuitStep() {}

  // Sent by the physics world after a physics step, to the collider's object and, once, to
  // its body's object. The other collider is a handle: it reads null once destroyed but
  // still equals the handles held to it.
  virtual void TriggerEnterStep(const Ref<physics::Collider>& other) { (void)other; }
  virtual void TriggerStayStep(const Ref<physics::Collider>& other) { (void)other; }
  virtual void TriggerExitStep(const Ref<physics::Collider>& other) { (void)other; }
  virtual void CollisionEnterStep(const physics::Collision& collision) { (void)collision; }
  virtual void CollisionStayStep(const physics::Collision& collision) { (void)collision; }
  virtual void CollisionExitStep(const physics::Collision& collision) { (void)collision; }
  // Sent during CharacterController::Move to the controller's object.
  virtual void ControllerHitStep(const physics::ControllerColliderHit& hit) { (void)hit; }
  // Sent inside the animation pass, per IK layer, to the animator's object.
  virtual void AnimatorIKStep(int layer) { (void)layer; }
  // Sent around each camera's render to the camera's object.
  virtual void PreRenderStep() {}
  virtual void PostRenderStep() {}
  // Sent to a renderer's object when the first camera sees it / the last one stops seeing it.
  virtual void BecameVisibleStep() {}
  virtual void BecameInvisibleStep() {}

  // --- Routines ------------------------------------------------------------------------
  // Runs at once up to its first co_await. On a host whose object is not active in the
  // hierarchy it logs an error and returns an empty handle.
  RoutineHandle StartRoutine(Routine routine);
  // A registered routine method, by name.
  RoutineHandle StartRoutine(std::string_view name, ValueList args = {});
  void StopRoutine(const RoutineHandle& handle);
  void StopRoutine(std::string_view name);
  void StopAllRoutines();
  // Typed names: the arguments must be of the name's kinds.
  template <class... P, class... A>
    requires CallableWith<CallName<P...>, A...>
  RoutineHandle StartRoutine(const CallName<P...>& name, A&&... args) {
    return StartRoutine(name.text(), CallArguments(name, std::forward<A>(args)...));
  }
  template <class... P>
  void StopRoutine(const CallName<P...>& name) {
    StopRoutine(name.text());
  }

  // --- Delayed calls (game time; they fire on disabled and inactive hosts too) -----------
  void Invoke(std::string_view method, double delay, ValueList args = {});
  void InvokeRepeating(std::string_view method, double first, double rate, ValueList args = {});
  // Invoke("Fire", 1.5, 3, "x"): trailing arguments are passed as Values.
  template <class A0, class... A>
    requires(!std::is_same_v<std::remove_cvref_t<A0>, ValueList>)
  void Invoke(std::string_view method, double delay, A0&& a0, A&&... rest) {
    Invoke(method, delay, ValueList{Value(std::forward<A0>(a0)), Value(std::forward<A>(rest))...});
  }
  template <class A0, class... A>
    requires(!std::is_same_v<std::remove_cvref_t<A0>, ValueList>)
  void InvokeRepeating(std::string_view method, double first, double rate, A0&& a0, A&&... rest) {
    InvokeRepeating(method, first, rate, ValueList{Value(std::forward<A0>(a0)), Value(std::forward<A>(rest))...});
  }
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view method) const;
  // Typed names: the arguments must be of the name's kinds.
  template <class... P, class... A>
    requires CallableWith<CallName<P...>, A...>
  void Invoke(const CallName<P...>& method, double delay, A&&... args) {
    Invoke(method.text(), delay, CallArguments(method, std::forward<A>(args)...));
  }
  template <class... P, class... A>
    requires CallableWith<CallName<P...>, A...>
  void InvokeRepeating(const CallName<P...>& method, double first, double rate, A&&... args) {
    InvokeRepeating(method.text(), first, rate, CallArguments(method, std::forward<A>(args)...));
  }
  template <class... P>
  void CancelInvoke(const CallName<P...>& method) {
    CancelInvoke(method.text());
  }
  template <class... P>
  bool IsInvoking(const CallName<P...>& method) const {
    return IsInvoking(method.text());
  }

 private:
  friend class DeviceRuntime;
  bool enabled_ = true;
  bool created_ = false;      // CreationStep has run
  bool live_ = false;         // EnableStep has run, DisableStep not since
  bool started_ = false;      // StartStep has run
  bool startQueued_ = false;  // waits for the next frame's start
  bool destroyed_ = false;    // DestroyStep has run
  std::uint64_t liveStamp_ = 0;  // the frame epoch in which it became live
};

// ---------------------------------------------------------------------------------------

enum class Space { Self, World };

// Hears of what moves a watched transform: a write of its local pose or parent, or of any
// transform above it (its world pose follows theirs). An area that mirrors world poses (the
// physics world) looks again at what it heard of instead of at everything it holds.
class TransformWatcher {
 public:
  virtual void TransformMoved(Transform& moved) = 0;
  // The transform is being freed: forget it.
  virtual void TransformGone(Transform& gone) = 0;

 protected:
  ~TransformWatcher() = default;
};

// Position, rotation and scale relative to the parent, and the ordered children.
class Transform final : public Component {
 public:
  using ThisComponentType = Transform;
  static const TypeInfo& StaticType();
  const TypeInfo& GetType() const override { return StaticType(); }

  Transform() = default;
  // Copies the local pose only (parent and children belong to the copier).
  Transform(const Transform& other);
  ~Transform() override;

  // --- Pose ----------------------------------------------------------------------------
  Vector3 position() const;
  void SetPosition(Vector3 world);
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 local) {
    localPosition_ = local;
    Moved();
  }
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion local) {
    localRotation_ = local.normalized();
    Moved();
  }
  // Euler angles in degrees, each read back in [0, 360).
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 degrees) {
    localRotation_ = Quaternion::Euler(degrees);
    Moved();
  }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 scale) {
    localScale_ = scale;
    Moved();
  }
  // The world scale, ignoring rotations between levels.
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 world, Quaternion rotation);

  Vector3 forward() const { return rotation() * Vector3::forward; }
  Vector3 right() const { return rotation() * Vector3::right; }
  Vector3 up() const { return rotation() * Vector3::up; }

  // --- Conversions -----------------------------------------------------------------------
  // A zero scale inverts to zero, never to NaN or infinity.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const;
  // With scale, without position.
  Vector3 TransformVector(Vector3 local) const;
  Vector3 InverseTransformVector(Vector3 world) const;
  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  // --- Motion --------------------------------------------------------------------------
  void Translate(Vector3 delta, Space space = Space::Self);
  void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
  void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
  void RotateAround(Vector3 point, Vector3 axis, float degrees);
  void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up);
  void LookAt(const Transform& target, Vector3 worldUp = Vector3::up) { LookAt(target.position(), worldUp); }

  // --- Hierarchy -------------------------------------------------------------------------
  Transform* parent() const { return parent_; }
  Transform& root();
  // Keeps the world pose by default; false keeps the local pose. A parent inside this
  // hierarchy is refused with an error.
  void SetParent(Transform* parent, bool keepWorld = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  // The child at `index`, or null (with an error) out of range.
  Transform* GetChild(int index) const;
  // Index among the parent's children (or among the scene's roots for a root).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // A descendant by a "/"-separated path of names, inactive ones included; null if none.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;

  // Changes whenever the world pose may have: a write to this local pose or an ancestor's, or
  // a new parent. Stamps come from the device's count of pose writes, so a reader that keeps
  // the value it last saw knows the pose is unchanged while the value is the same.
  std::uint64_t poseStamp() const {
    std::uint64_t latest = stamp_;
    for (const Transform* t = parent_; t != nullptr; t = t->parent_) latest = latest > t->stamp_ ? latest : t->stamp_;
    return latest;
  }

  // --- Watch -----------------------------------------------------------------------------
  // One watcher at a time (null: none); it must outlive the watch or end it first.
  void SetWatcher(TransformWatcher* watcher);
  TransformWatcher* watcher() const { return watcher_; }

 private:
  friend class DeviceRuntime;
  friend class GameObject;
  // After every write: tells the watchers of this transform and of those below it.
  void Moved() {
    Touched();
    if (watcher_ != nullptr || watchedBelow_ != 0) ReportMoved();
  }
  void ReportMoved();
  // Adds `delta` to the count of watched transforms below each ancestor.
  void CountWatchedAbove(std::int64_t delta);
  std::int64_t WatchedWeight() const { return (watcher_ != nullptr ? 1 : 0) + watchedBelow_; }
  // Takes a new stamp from the device's count of pose writes.
  void Touched();
  Vector3 localPosition_ = Vector3::zero;
  Quaternion localRotation_ = Quaternion::identity;
  Vector3 localScale_ = Vector3::one;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  std::uint64_t stamp_ = 0;  // the device's pose-write count at this transform's last change
  TransformWatcher* watcher_ = nullptr;
  std::int64_t watchedBelow_ = 0;  // watched transforms strictly below this one
};

// ---------------------------------------------------------------------------------------

class GameObject final : public Object {
 public:
  // A new active object at the origin: in the scene being built, else in the active scene.
  static GameObject* Create(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  // 0-31; anything else is refused with an error.
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activation runs the creation batch and enables inside the call; deactivation runs the
  // DisableSteps and stops the hierarchy's routines.
  void SetActive(bool active);

  Transform& transform() const { return *transform_; }
  Scene* scene() const { return scene_; }

  // Adds a component; on an active object its CreationStep and EnableStep run inside the
  // call. A second Transform is refused (null).
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a component type");
    // Without its own record a subclass would be dispatched by its base's hooks.
    static_assert(detail::OwnComponentType<T>, "a component class starts with BC_COMPONENT(Type, Base)");
    return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  // By type record; null (with an error) for a type without a factory.
  Component* AddComponent(const TypeInfo& type);

  // Is-a lookups; what is pending destruction is skipped.
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  // Self, then descendants in pre-order.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // Self, then ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

  std::size_t componentCount() const { return components_.size(); }
  Component& componentAt(std::size_t index) const { return *components_[index]; }

  // Calls the named method (the method tables) on every component; nothing on an inactive object.
  // With requireReceiver, logs an error when no component took the call.
  void SendMessage(std::string_view method, Value value = {}, bool requireReceiver = false) const;
  // Typed names: a message carries no argument or one, of the name's kind.
  void SendMessage(const CallName<>& method, bool requireReceiver = false) const {
    SendMessage(method.text(), Value(), requireReceiver);
  }
  template <class P, class A>
    requires CallableWith<CallName<P>, A>
  void SendMessage(const CallName<P>& method, A&& value, bool requireReceiver = false) const {
    SendMessage(method.text(), Value(static_cast<P>(std::forward<A>(value))), requireReceiver);
  }

  std::string ToString() const override { return name_; }

  // The first active object with this name, in search order. A name with "/" is a path from
  // a root ("/Root/Child" or "Root/Child").
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class DeviceRuntime;
  friend class Transform;
  friend class Component;
  explicit GameObject(std::string name);
  Component* Attach(std::unique_ptr<Component> component);
  template <class F>
  bool VisitChildren(bool includeInactive, F&& visit) const;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // kept current by the runtime
  bool held_ = false;               // a copy being placed: inactive until its batch
  bool keepAcrossLoads_ = false;    // moves to the persistent scene when its scene runs
  Scene* scene_ = nullptr;
  std::size_t storeIndex_ = 0;      // position in the scene's store
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

// ---------------------------------------------------------------------------------------

// Destroys the object (with its hierarchy) or component at the end of the frame, or at the
// end of the first frame `delay` game seconds later. A Transform cannot be destroyed alone.
void Destroy(Object* target, double delay = 0.0);
inline void Destroy(Object& target, double delay = 0.0) { Destroy(&target, delay); }
template <class T>
void Destroy(const Ref<T>& target, double delay = 0.0) {
  Destroy(static_cast<Object*>(target.get()), delay);
}

// Moves the object's root to the device's persistent scene, which survives scene loads.
void KeepAcrossLoads(GameObject& object);

// Runs the given hooks (kHookFrame, kHookLate, kHookPhysics, kHookGui) on every behaviour of
// the active part of the hierarchy under `root`, one hook at a time, in pre-order; a
// behaviour that does not override a hook is skipped.
void BroadcastHooks(GameObject& root, std::uint32_t hooks);

// Calls `call` on each live behaviour of `object` (not its children) whose type overrides
// one of `hooks`, in component order, over a snapshot: a behaviour destroyed, disabled or
// deactivated by an earlier call is skipped. Returns how many were called.
int SendHook(GameObject& object, std::uint32_t hooks, const std::function<void(Behaviour&)>& call);

// Every component of `object` that implements I and is not pending destruction, in order.
template <class I, class F>
void ForEach(GameObject& object, F&& visit) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component& c = object.componentAt(i);
    if (c.pendingDestroy()) continue;
    if (I* target = dynamic_cast<I*>(&c)) visit(*target);
  }
}

// Lookups over the current device's running scenes, in search order: scenes in load order
// with the persistent scene last; roots in order, each hierarchy in pre-order; components in
// order. Only objects active in the hierarchy, enabled components or not.
template <class T>
T* FindFirst();
template <class T>
std::vector<T*> FindAll();

// Named layers 0-31 of the current device's content.
struct LayerMask {
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  // Empty for an unused layer.
  static std::string LayerToName(int layer);
  // Unknown names are skipped with a warning.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(const std::vector<std::string>& names);
};

// ---------------------------------------------------------------------------------------
// Implementation details.

namespace detail {

template <class T>
T* CastComponent(Component* c) {
  if constexpr (OwnComponentType<T>) {
    return c->GetType().IsA(T::StaticType()) ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

// Calls `visit` on every component of the running scenes' active objects, in search order,
// until it returns true.
void VisitActiveComponents(const std::function<bool(Component&)>& visit);

template <class T>
constexpr std::uint32_t HookMask() {
  if constexpr (!std::is_base_of_v<Behaviour, T>) {
    return 0;
  } else {
    std::uint32_t m = 0;
    if (!std::is_same_v<decltype(&T::CreationStep), void (Behaviour::*)()>) m |= kHookCreation;
    if (!std::is_same_v<decltype(&T::EnableStep), void (Behaviour::*)()>) m |= kHookEnable;
    if (!std::is_same_v<decltype(&T::DisableStep), void (Behaviour::*)()>) m |= kHookDisable;
    if (!std::is_same_v<decltype(&T::StartStep), void (Behaviour::*)()>) m |= kHookStart;
    if (!std::is_same_v<decltype(&T::FrameStep), void (Behaviour::*)()>) m |= kHookFrame;
    if (!std::is_same_v<decltype(&T::LateStep), void (Behaviour::*)()>) m |= kHookLate;
    if (!std::is_same_v<decltype(&T::PhysicsStep), void (Behaviour::*)()>) m |= kHookPhysics;
    if (!std::is_same_v<decltype(&T::GuiStep), void (Behaviour::*)()>) m |= kHookGui;
    if (!std::is_same_v<decltype(&T::DestroyStep), void (Behaviour::*)()>) m |= kHookDestroy;
    if (!std::is_same_v<decltype(&T::ApplicationPauseStep), void (Behaviour::*)(bool)>) m |= kHookAppPause;
    if (!std::is_same_v<decltype(&T::ApplicationFocusStep), void (Behaviour::*)(bool)>) m |= kHookAppFocus;
    if (!std::is_same_v<decltype(&T::ApplicationQuitStep), void (Behaviour::*)()>) m |= kHookAppQuit;
    using TriggerFn = void (Behaviour::*)(const Ref<physics::Collider>&);
    using CollisionFn = void (Behaviour::*)(const physics::Collision&);
    if (!std::is_same_v<decltype(&T::TriggerEnterStep), TriggerFn> ||
        !std::is_same_v<decltype(&T::TriggerStayStep), TriggerFn> ||
        !std::is_same_v<decltype(&T::TriggerExitStep), TriggerFn>)
      m |= kHookTrigger;
    if (!std::is_same_v<decltype(&T::CollisionEnterStep), CollisionFn> ||
        !std::is_same_v<decltype(&T::CollisionStayStep), CollisionFn> ||
        !std::is_same_v<decltype(&T::CollisionExitStep), CollisionFn>)
      m |= kHookCollision;
    if (!std::is_same_v<decltype(&T::ControllerHitStep), void (Behaviour::*)(const physics::ControllerColliderHit&)>)
      m |= kHookControllerHit;
    if (!std::is_same_v<decltype(&T::AnimatorIKStep), void (Behaviour::*)(int)>) m |= kHookAnimatorIK;
    if (!std::is_same_v<decltype(&T::PreRenderStep), void (Behaviour::*)()> ||
        !std::is_same_v<decltype(&T::PostRenderStep), void (Behaviour::*)()>)
      m |= kHookRender;
    if (!std::is_same_v<decltype(&T::BecameVisibleStep), void (Behaviour::*)()> ||
        !std::is_same_v<decltype(&T::BecameInvisibleStep), void (Behaviour::*)()>)
      m |= kHookVisibility;
    return m;
  }
}

}  // namespace detail

template <class T, class Base>
TypeInfo MakeTypeInfo(const char* name) {
  static_assert(std::is_base_of_v<Base, T>, "BC_COMPONENT(Type, Base): Type must derive from Base");
  TypeInfo info{};
  info.name = name;
  info.base = &Base::StaticType();
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    info.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
  }
  if constexpr (std::is_copy_constructible_v<T> && !std::is_abstract_v<T>) {
    info.clone = [](const Component& c) -> std::unique_ptr<Component> {
      return std::make_unique<T>(static_cast<const T&>(c));
    };
  }
  info.hooks = detail::HookMask<T>();
  info.methods = MakeMethodTable<T>();
  return info;
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (c->pendingDestroy()) continue;
    if (T* t = detail::CastComponent<T>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_) {
    if (c->pendingDestroy()) continue;
    if (T* t = detail::CastComponent<T>(c.get())) out.push_back(t);
  }
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  GetComponents<T>(out);
  return out;
}

// Pre-order over self and descendants; `visit` returns true to stop (and so does this).
// Inactive objects (and so their hierarchies) are skipped unless includeInactive.
template <class F>
bool GameObject::VisitChildren(bool includeInactive, F&& visit) const {
  if (pendingDestroy()) return false;
  if (!includeInactive && !activeInHierarchy_) return false;
  if (visit(*this)) return true;
  for (const Transform* child : transform_->children_) {
    if (child->gameObject_->VisitChildren(includeInactive, visit)) return true;
  }
  return false;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  VisitChildren(includeInactive, [&](const GameObject& go) {
    found = go.GetComponent<T>();
    return found != nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  VisitChildren(includeInactive, [&](const GameObject& go) {
    go.GetComponents<T>(out);
    return false;
  });
  return out;
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
  for (const Transform* t = transform_; t != nullptr; t = t->parent_) {
    const GameObject& go = *t->gameObject_;
    if (go.pendingDestroy()) continue;
    if (!includeInactive && !go.activeInHierarchy_) continue;
    if (T* found = go.GetComponent<T>()) return found;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInParent(bool includeInactive) const {
  std::vector<T*> out;
  for (const Transform* t = transform_; t != nullptr; t = t->parent_) {
    const GameObject& go = *t->gameObject_;
    if (go.pendingDestroy()) continue;
    if (!includeInactive && !go.activeInHierarchy_) continue;
    go.GetComponents<T>(out);
  }
  return out;
}

inline void Component::SendMessage(const CallName<>& method, bool requireReceiver) const {
  gameObject().SendMessage(method, requireReceiver);
}
template <class P, class A>
  requires CallableWith<CallName<P>, A>
void Component::SendMessage(const CallName<P>& method, A&& value, bool requireReceiver) const {
  gameObject().SendMessage(method, std::forward<A>(value), requireReceiver);
}

template <class T>
T* Component::GetComponent() const { return gameObject().GetComponent<T>(); }
template <class T>
std::vector<T*> Component::GetComponents() const { return gameObject().GetComponents<T>(); }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject().GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject().GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject().GetComponentInParent<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInParent(bool includeInactive) const {
  return gameObject().GetComponentsInParent<T>(includeInactive);
}

template <class T>
T* FindFirst() {
  T* found = nullptr;
  detail::VisitActiveComponents([&found](Component& c) {
    found = detail::CastComponent<T>(&c);
    return found != nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> FindAll() {
  std::vector<T*> out;
  detail::VisitActiveComponents([&out](Component& c) {
    if (T* t = detail::CastComponent<T>(&c)) out.push_back(t);
    return false;
  });
  return out;
}

}  // namespace engine
