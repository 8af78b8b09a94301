/*
 * Runs the life of a device's objects: creating, enabling, starting, stepping, moving between
 * scenes and destroying them. Activity changes funnel through RefreshActive, which settles the
 * flags of a whole hierarchy first and then runs hooks through RunBatch or Deactivate. Create
 * registers a behaviour in one DispatchList per hook its type declares, and the frame passes walk
 * those lists, filtering by liveness and by the epoch that BeginFrame advances. Destruction is
 * deferred: Doom marks and queues, RunDestruction runs the hooks and frees. Scenes own objects
 * through their stores, so memory goes only when FreeHierarchy or a component erase takes it out.
 */
#include "engine/core/device_runtime.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/invoke.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// Null for a component of another kind, so callers can filter and cast in one step.
Behaviour* AsBehaviour(Component& c) {
  return c.GetType().IsA(Behaviour::StaticType()) ? static_cast<Behaviour*>(&c) : nullptr;
}

// Parents come before their children, and siblings in child order. The visitor is taken by lvalue
// reference so that the whole recursion shares one, which is why callers name their lambda first.
template <class F>
void PreOrder(GameObject& go, F& visit) {
  visit(go);
  Transform& t = go.transform();
  for (int i = 0; i < t.childCount(); ++i) PreOrder(t.GetChild(i)->gameObject(), visit);
}

// The order of the result sets the order of hooks in RunBatch and Deactivate: by object as given,
// then by place in the object's component list.
void CollectBehaviours(const std::vector<GameObject*>& objects, std::vector<Behaviour*>& out) {
  for (GameObject* go : objects) {
    for (std::size_t i = 0; i < go->componentCount(); ++i) {
      if (Behaviour* b = AsBehaviour(go->componentAt(i))) out.push_back(b);
    }
  }
}

// A destruction that keeps dooming more in its own hooks stops after this many rounds and
// leaves the rest to the next frame.
constexpr int kMaxDestroyRounds = 64;

// Held while hooks run: a synchronous load they request queues for SceneActivation, since
// made at once it would free the objects whose hooks are still on the stack.
class LoadGuard {
 public:
  // A counter rather than a flag, because guards nest: an enable hook may activate another
  // hierarchy, whose RunBatch holds a guard of its own.
  explicit LoadGuard(int& depth) : depth_(depth) { ++depth_; }
  ~LoadGuard() { --depth_; }
  LoadGuard(const LoadGuard&) = delete;
  LoadGuard& operator=(const LoadGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

// --- DispatchList ------------------------------------------------------------------------

void DispatchList::Add(Behaviour* behaviour, std::uint64_t sequence) {
  // Keeps entries_ sorted by ascending sequence, which Remove needs for its binary search. While
  // the list runs, additions wait in pending_ so that the walk's positions do not shift.
  const Entry e{behaviour, sequence};
  if (running_ > 0) {
    pending_.push_back(e);
    return;
  }
  // Newer behaviours usually carry the highest sequence, so appending avoids the search.
  if (entries_.empty() || entries_.back().sequence < sequence) {
    entries_.push_back(e);
    return;
  }
  // An older sequence can arrive late, when an object is first activated long after it was made.
  // With 3, 7, 9 in the list, 5 goes in before 7.
  auto at = std::lower_bound(entries_.begin(), entries_.end(), sequence,
                             [](const Entry& x, std::uint64_t s) { return x.sequence < s; });
  entries_.insert(at, e);
}

void DispatchList::Remove(Behaviour* behaviour, std::uint64_t sequence) {
  auto at = std::lower_bound(entries_.begin(), entries_.end(), sequence,
                             [](const Entry& x, std::uint64_t s) { return x.sequence < s; });
  if (at != entries_.end() && at->sequence == sequence && at->behaviour == behaviour) {
    // Blanked instead of erased, so a running walk keeps its place. The sequence stays behind in
    // the hole, which leaves the list sorted for later searches until Settle closes it.
    at->behaviour = nullptr;
    holes_ = true;
    return;
  }
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->behaviour == behaviour) {
      pending_.erase(it);
      return;
    }
  }
}

void DispatchList::Settle() {
  // With nested runs, only the outermost one may settle; an inner one would move entries under the
  // outer walk.
  if (running_ > 0) return;
  if (holes_) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.behaviour == nullptr; }),
                   entries_.end());
    holes_ = false;
  }
  if (!pending_.empty()) {
    auto bySequence = [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; };
    std::sort(pending_.begin(), pending_.end(), bySequence);
    const std::size_t mid = entries_.size();
    entries_.insert(entries_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    // Both halves are sorted, so a merge is needed only where they overlap. Entries 2, 8 with
    // pending 5 need one, since 8 > 5; with pending 9, 10 the append alone is in order.
    if (mid > 0 && entries_[mid - 1].sequence > entries_[mid].sequence) {
      std::inplace_merge(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(mid), entries_.end(),
                         bySequence);
    }
  }
}

// --- Runtime ---------------------------------------------------------------------------

DeviceRuntime::DeviceRuntime(Device& device) : device_(device) {
  // Root objects take their activity from their scene's running_. The persistent scene and the
  // template holder are kept outside scenes_, so Teardown has to add both by hand.
  persistent_.reset(new Scene(*this, "KeepAcrossLoads", -1));
  persistent_->persistent_ = true;
  persistent_->running_ = true;
  holder_.reset(new Scene(*this, "Templates", -1));
  // Until the first load, objects go to an untitled start-up scene.
  std::unique_ptr<Scene> start(new Scene(*this, "", -1));
  start->running_ = true;
  active_ = start.get();
  scenes_.push_back(std::move(start));
}

// Does nothing when Teardown has already run, as it has when Device's destructor calls it before
// releasing the runtime.
DeviceRuntime::~DeviceRuntime() { Teardown(); }

// --- Hooks -----------------------------------------------------------------------------

void DeviceRuntime::Create(Behaviour& b) {
  // The flag is set before the hook runs, so a CreationStep that leads back here does not create
  // the behaviour twice.
  if (b.created_) return;
  b.created_ = true;
  const std::uint32_t hooks = b.GetType().hooks;
  // Registration lasts from creation to Forget, through disables and enables; the passes test
  // live_ on each call. The sequence used here must stay unchanged until Forget, which searches by
  // it.
  if (hooks & kHookPhysics) physics_.Add(&b, b.sequence_);
  if (hooks & kHookFrame) frame_.Add(&b, b.sequence_);
  if (hooks & kHookLate) late_.Add(&b, b.sequence_);
  if (hooks & kHookGui) gui_.Add(&b, b.sequence_);
  if (hooks & kHookAppPause) appPause_.Add(&b, b.sequence_);
  if (hooks & kHookAppFocus) appFocus_.Add(&b, b.sequence_);
  if (hooks & kHookAppQuit) appQuit_.Add(&b, b.sequence_);
  b.CreationStep();
}

void DeviceRuntime::MakeLive(Behaviour& b) {
  // Set before EnableStep, so a hook that disables its own behaviour finds it live and gets a
  // proper DisableStep.
  b.live_ = true;
  // Enabled during a frame, it waits for the next one; enabled between frames, it runs in
  // the next one.
  b.liveStamp_ = epoch_;
  // Disabling and enabling again before the first start must not queue a second entry, and a
  // behaviour that has started is not queued again.
  if (!b.started_ && !b.startQueued_) {
    b.startQueued_ = true;
    starts_.emplace_back(&b);
  }
  b.EnableStep();
}

void DeviceRuntime::MakeDead(Behaviour& b) {
  // Cleared before the hook, so that a second disable from inside DisableStep finds nothing to do.
  // The entries in the dispatch lists stay and are skipped by the passes.
  b.live_ = false;
  b.DisableStep();
}

void DeviceRuntime::StopRoutinesOn(Behaviour& b) {
  // FindLocal does not make the scheduler, so stopping routines on a device that has run none
  // creates no service.
  if (auto* routines = device_.FindLocal<RoutineScheduler>()) routines->StopAllOn(b);
}

void DeviceRuntime::CancelCallsOn(Component& c) {
  if (auto* calls = device_.FindLocal<InvokeScheduler>()) calls->CancelAllOn(c);
}

void DeviceRuntime::RunBatch(const std::vector<GameObject*>& objects) {
  LoadGuard guard(loadDepth_);
  std::vector<Behaviour*> list;
  CollectBehaviours(objects, list);
  // Every creation first, then the enables: a creation may rely on its siblings' creations.
  for (Behaviour* b : list) {
    if (!b->created_ && b->gameObject_->activeInHierarchy_ && !b->pendingDestroy()) Create(*b);
  }
  for (Behaviour* b : list) {
    // Tested again after the creations, since a CreationStep may have disabled, deactivated or
    // destroyed this behaviour, or already made it live.
    if (b->created_ && b->enabled_ && !b->live_ && b->gameObject_->activeInHierarchy_ && !b->pendingDestroy()) {
      MakeLive(*b);
    }
  }
}

void DeviceRuntime::Deactivate(const std::vector<GameObject*>& objects) {
  LoadGuard guard(loadDepth_);
  std::vector<Behaviour*> list;
  CollectBehaviours(objects, list);
  for (Behaviour* b : list) {
    // The activity test is repeated for each behaviour because an earlier DisableStep may have
    // switched the object back on.
    if (b->live_ && !b->gameObject_->activeInHierarchy_) MakeDead(*b);
  }
  // Routines end with their object's activity, disabled hosts included.
  for (Behaviour* b : list) {
    if (!b->gameObject_->activeInHierarchy_) StopRoutinesOn(*b);
  }
}

void DeviceRuntime::RunPass(DispatchList& list, void (Behaviour::*hook)()) {
  const std::uint64_t epoch = epoch_;
  list.Run([epoch, hook](Behaviour& b) {
    // A behaviour enabled in frame 5 has stamp 5 and fails 5 < 5 for the rest of that frame; in
    // frame 6 it passes. One enabled between those frames also has stamp 5 and runs in frame 6.
    // Entries are skipped until StartStep has been called.
    if (b.live_ && b.started_ && b.liveStamp_ < epoch && !b.pendingDestroy()) (b.*hook)();
  });
}

void DeviceRuntime::BeginFrame() { ++epoch_; }

void DeviceRuntime::RunStarts() {
  if (starts_.empty()) return;
  // Starts queued while these run wait for the next frame.
  startsRunning_.swap(starts_);
  // Starts run in sequence order, not in the order of enabling. Dead refs sort to the end and
  // compare equal to each other, which keeps the ordering valid for the sort.
  std::stable_sort(startsRunning_.begin(), startsRunning_.end(), [](const Ref<Behaviour>& a, const Ref<Behaviour>& b) {
    const Behaviour* pa = a.get();
    const Behaviour* pb = b.get();
    if (pa == nullptr || pb == nullptr) return pb == nullptr && pa != nullptr;
    return pa->sequence() < pb->sequence();
  });
  for (const Ref<Behaviour>& ref : startsRunning_) {
    Behaviour* b = ref.get();
    if (b == nullptr) continue;
    // Cleared even when the start is skipped: a behaviour disabled before its start leaves the
    // queue here, and its next MakeLive must be able to queue it again.
    b->startQueued_ = false;
    if (b->started_ || !b->live_ || b->pendingDestroy()) continue;
    b->started_ = true;
    b->StartStep();
  }
  startsRunning_.clear();
}

void DeviceRuntime::RunPhysicsPass() { RunPass(physics_, &Behaviour::PhysicsStep); }
void DeviceRuntime::RunFramePass() { RunPass(frame_, &Behaviour::FrameStep); }
void DeviceRuntime::RunLatePass() { RunPass(late_, &Behaviour::LateStep); }
void DeviceRuntime::RunGuiPass() { RunPass(gui_, &Behaviour::GuiStep); }

void DeviceRuntime::DeliverAppHooks(AppNotice notice) {
  LoadGuard guard(loadDepth_);
  // Looser than RunPass: neither a start nor an earlier frame is required, so a behaviour enabled
  // a moment ago still hears of a pause or quit.
  auto live = [](Behaviour& b) { return b.live_ && !b.pendingDestroy(); };
  switch (notice) {
    case AppNotice::Pause:
    case AppNotice::Resume: {
      const bool paused = notice == AppNotice::Pause;
      appPause_.Run([&](Behaviour& b) {
        if (live(b)) b.ApplicationPauseStep(paused);
      });
      break;
    }
    case AppNotice::FocusLost:
    case AppNotice::FocusGained: {
      const bool focused = notice == AppNotice::FocusGained;
      appFocus_.Run([&](Behaviour& b) {
        if (live(b)) b.ApplicationFocusStep(focused);
      });
      break;
    }
    case AppNotice::Quit:
      appQuit_.Run([&](Behaviour& b) {
        if (live(b)) b.ApplicationQuitStep();
      });
      break;
  }
}

// --- Objects -----------------------------------------------------------------------------

GameObject* DeviceRuntime::NewObject(std::string name, Scene& scene, Transform* parent) {
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject* go = owned.get();
  // The transform becomes component 0 and takes its sequence here, before any other component can
  // be added.
  auto transform = std::make_unique<Transform>();
  transform->gameObject_ = go;
  transform->sequence_ = nextSequence_++;
  go->transform_ = transform.get();
  go->components_.push_back(std::move(transform));
  go->scene_ = &scene;
  // Read before the push, so it is the index the object is about to get. FreeHierarchy and
  // MoveStore use it to find the owner without a search.
  go->storeIndex_ = scene.store_.size();
  scene.store_.push_back(std::move(owned));
  if (parent != nullptr) {
    go->transform_->parent_ = parent;
    parent->children_.push_back(go->transform_);
    // Only the flag is set, since no behaviour is attached yet; hooks come later through Attached
    // or RefreshActive.
    go->activeInHierarchy_ = go->activeSelf_ && parent->gameObject_->activeInHierarchy_;
  } else {
    scene.roots_.push_back(go);
    go->activeInHierarchy_ = go->activeSelf_ && scene.running_;
  }
  return go;
}

void DeviceRuntime::Attached(Component& component) {
  GameObject& go = *component.gameObject_;
  Behaviour* b = AsBehaviour(component);
  // On an inactive object nothing runs now. RunBatch creates the behaviour when the object first
  // becomes active.
  if (b == nullptr || !go.activeInHierarchy_) return;
  LoadGuard guard(loadDepth_);
  Create(*b);
  // CreationStep may have disabled the behaviour, deactivated its object or destroyed either, so
  // everything is tested again.
  if (b->enabled_ && !b->live_ && go.activeInHierarchy_ && !b->pendingDestroy()) MakeLive(*b);
}

void DeviceRuntime::RefreshActive(GameObject& root) {
  Transform* parent = root.transform_->parent_;
  const bool parentActive = parent != nullptr ? parent->gameObject_->activeInHierarchy_ : root.scene_->running_;
  // An object is active when its own switch is on, it is not held, and its parent is active; a
  // root asks its scene instead of a parent.
  const bool now = root.activeSelf_ && !root.held_ && parentActive;
  if (now == root.activeInHierarchy_) return;
  std::vector<GameObject*> changed;
  // The whole hierarchy gets its final flags before the first hook, so no hook sees a
  // half-switched tree.
  UpdateFlags(root, parentActive, changed);
  if (now) {
    RunBatch(changed);
  } else {
    Deactivate(changed);
  }
}

void DeviceRuntime::UpdateFlags(GameObject& go, bool parentActive, std::vector<GameObject*>& changed) {
  const bool now = go.activeSelf_ && parentActive && !go.held_;
  // Nothing below an unchanged object can change, so the walk stops. If a parent is switched on
  // while a child is switched off itself, that child stays inactive and its subtree is left out.
  if (now == go.activeInHierarchy_) return;
  go.activeInHierarchy_ = now;
  changed.push_back(&go);
  for (Transform* child : go.transform_->children_) UpdateFlags(*child->gameObject_, now, changed);
}

void DeviceRuntime::Release(GameObject& root) {
  // The hold is lifted first, or RefreshActive would still count the root as inactive. The hooks
  // for the hierarchy then run in one batch.
  root.held_ = false;
  RefreshActive(root);
}

void DeviceRuntime::SetEnabled(Behaviour& b, bool enabled) {
  if (b.enabled_ == enabled) return;
  // Recorded even while the object is inactive or the behaviour not yet created; RunBatch reads it
  // on activation.
  b.enabled_ = enabled;
  GameObject* go = b.gameObject_;
  if (go == nullptr || !go->activeInHierarchy_ || !b.created_) return;
  LoadGuard guard(loadDepth_);
  if (enabled) {
    if (!b.live_ && !b.pendingDestroy()) MakeLive(b);
  } else if (b.live_) {
    MakeDead(b);
  }
}

namespace {
void MarkHierarchy(GameObject& go, std::vector<Object*>& out) {
  out.push_back(&go);
  for (std::size_t i = 0; i < go.componentCount(); ++i) out.push_back(&go.componentAt(i));
  Transform& t = go.transform();
  for (int i = 0; i < t.childCount(); ++i) MarkHierarchy(t.GetChild(i)->gameObject(), out);
}
}  // namespace

void DeviceRuntime::Doom(Object& target, double delay) {
  // Due times are on the scaled clock, so a time scale of 0 holds them back. At time 10.0 a delay
  // of 2.5 gives 12.5, and the first RunDestruction at or past that dooms the target, if it still
  // exists.
  if (delay > 0.0) {
    delayed_.emplace_back(Ref<Object>(&target), device_.time().time + delay);
    return;
  }
  if (target.pendingDestroy_) {
    // Already inside a doomed hierarchy: still named by a Destroy of its own.
    destroyTargets_.emplace_back(&target);
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(&target)) {
    // The hierarchy is marked at once, so passes and enables skip it for the rest of the frame,
    // though its memory stays until RunDestruction. Only the top is queued.
    std::vector<Object*> marked;
    MarkHierarchy(*go, marked);
    for (Object* o : marked) o->pendingDestroy_ = true;
    doomed_.emplace_back(go);
    // Holds what was named by a destroy, as opposed to what merely sits beneath it. RescueFromPass
    // depends on that difference.
    destroyTargets_.emplace_back(go);
    return;
  }
  auto* c = dynamic_cast<Component*>(&target);
  if (c == nullptr) return;
  if (c->GetType().IsA(Transform::StaticType())) {
    Log::Error("The Transform of " + c->gameObject().name() + " cannot be destroyed alone; destroy the object");
    return;
  }
  c->pendingDestroy_ = true;
  doomed_.emplace_back(c);
  destroyTargets_.emplace_back(c);
}

// Not entered in destroyTargets_, so RescueFromPass does not take the object for one that was
// destroyed by name. RunDestruction marks its hierarchy when it collects it.
void DeviceRuntime::DoomedOrphan(GameObject& object) { doomed_.emplace_back(&object); }

// Takes an object that is doomed only through an ancestor out of the running pass, and returns
// whether it did. The object must also have left the doomed hierarchy by the time the hooks end,
// since FreeHierarchy walks the children again and frees what it finds, whatever the flags say.
bool DeviceRuntime::RescueFromPass(GameObject& object) {
  if (!inDestructionHooks_) return false;
  const auto isTarget = [this](const Object& o) {
    return std::any_of(destroyTargets_.begin(), destroyTargets_.end(),
                       [&o](const Ref<Object>& t) { return t.get() == &o; });
  };
  if (isTarget(object)) return false;
  // A destroyed object inside the rescued subtree stays doomed on its own.
  std::vector<GameObject*> stack{&object};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    if (go != &object && isTarget(*go)) {
      // It keeps its mark and its children are not visited. With its parent no longer marked, the
      // next round sees it as a top of its own.
      doomed_.emplace_back(go);
      continue;
    }
    go->pendingDestroy_ = false;
    for (std::size_t i = 0; i < go->componentCount(); ++i) {
      Component& c = go->componentAt(i);
      if (isTarget(c)) {  // destroyed on its own: it goes in the next round
        doomed_.emplace_back(&c);
        continue;
      }
      c.pendingDestroy_ = false;
      // Collected whether or not the pass had disabled it; RunDestruction picks out those that
      // need enabling again.
      if (Behaviour* b = AsBehaviour(c)) rescued_.emplace_back(b);
    }
    for (Transform* child : go->transform_->children_) stack.push_back(child->gameObject_);
  }
  return true;
}

void DeviceRuntime::Forget(Component& c) {
  Behaviour* b = AsBehaviour(c);
  // Mirrors Create: a behaviour that was never created is in no list. Leaving a list out here
  // would leave it with a pointer to freed memory.
  if (b == nullptr || !b->created_) return;
  const std::uint32_t hooks = b->GetType().hooks;
  if (hooks & kHookPhysics) physics_.Remove(b, b->sequence_);
  if (hooks & kHookFrame) frame_.Remove(b, b->sequence_);
  if (hooks & kHookLate) late_.Remove(b, b->sequence_);
  if (hooks & kHookGui) gui_.Remove(b, b->sequence_);
  if (hooks & kHookAppPause) appPause_.Remove(b, b->sequence_);
  if (hooks & kHookAppFocus) appFocus_.Remove(b, b->sequence_);
  if (hooks & kHookAppQuit) appQuit_.Remove(b, b->sequence_);
}

void DeviceRuntime::FreeHierarchy(GameObject& top) {
  Transform* t = top.transform_;
  Scene& scene = *top.scene_;
  if (&scene == holder_.get()) {
    // A destroyed prototype is built again on its next use.
    for (auto it = prototypes_.begin(); it != prototypes_.end();) {
      it = it->second == &top ? prototypes_.erase(it) : std::next(it);
    }
  }
  if (t->parent_ != nullptr) {
    auto& siblings = t->parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), t));
    const std::int64_t weight = t->WatchedWeight();
    if (weight != 0) t->CountWatchedAbove(-weight);
    t->parent_ = nullptr;
  } else {
    auto it = std::find(scene.roots_.begin(), scene.roots_.end(), &top);
    if (it != scene.roots_.end()) scene.roots_.erase(it);
  }
  // Collected before anything is freed, because the tree can no longer be walked once a parent is
  // gone.
  std::vector<GameObject*> objects;
  auto collect = [&objects](GameObject& go) { objects.push_back(&go); };
  PreOrder(top, collect);
  for (GameObject* go : objects) {
    for (std::size_t i = 0; i < go->componentCount(); ++i) Forget(go->componentAt(i));
  }
  for (GameObject* go : objects) {
    Scene& s = *go->scene_;
    const std::size_t at = go->storeIndex_;
    std::unique_ptr<GameObject> owned = std::move(s.store_[at]);
    // The last object fills the gap, so removal costs the same at any store size. In a store of 5,
    // freeing index 1 moves the object at 4 to 1 and corrects its index. When the freed object is
    // itself the last, its slot is already empty and must not be written through.
    if (at + 1 != s.store_.size()) {
      s.store_[at] = std::move(s.store_.back());
      s.store_[at]->storeIndex_ = at;
    }
    s.store_.pop_back();
    // `owned` dies here with its components; children are freed in their own turn.
  }
}

void DeviceRuntime::RunDestruction() {
  if (!delayed_.empty()) {
    const double now = device_.time().time;
    std::vector<Object*> due;
    auto keep = std::remove_if(delayed_.begin(), delayed_.end(), [&](const std::pair<Ref<Object>, double>& d) {
      Object* o = d.first.get();
      // Targets that went some other way in the meantime are dropped here.
      if (o == nullptr) return true;
      if (d.second <= now + 1e-9) {
        due.push_back(o);
        return true;
      }
      return false;
    });
    delayed_.erase(keep, delayed_.end());
    // Doomed after the queue has been compacted, so that they join the rounds below in this same
    // call.
    for (Object* o : due) Doom(*o, 0.0);
  }

  for (int round = 0; !doomed_.empty(); ++round) {
    if (round == kMaxDestroyRounds) {
      Log::Error("Destruction keeps destroying more; the rest waits for the next frame");
      break;
    }
    // Each round works on a batch of its own; what its hooks destroy lands in the now empty
    // doomed_ and makes the next round.
    doomedBatch_.swap(doomed_);
    std::vector<GameObject*> tops;
    std::vector<Component*> lone;
    for (const Ref<Object>& ref : doomedBatch_) {
      Object* o = ref.get();
      if (o == nullptr) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        bool covered = false;
        // An object under a doomed ancestor goes with it. If A and its child B are both destroyed,
        // only A becomes a top; otherwise B would be freed twice.
        for (Transform* a = go->transform_->parent_; a != nullptr && !covered; a = a->parent_) {
          covered = a->gameObject_->pendingDestroy_;
        }
        if (!covered && std::find(tops.begin(), tops.end(), go) == tops.end()) tops.push_back(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        // Components of a doomed object are reached through that object; the rest are removed
        // singly below.
        if (!c->gameObject_->pendingDestroy_) lone.push_back(c);
      }
    }
    doomedBatch_.clear();

    std::vector<GameObject*> objects;
    auto collect = [&objects](GameObject& go) {
      go.pendingDestroy_ = true;  // children added since the Destroy go with it
      objects.push_back(&go);
    };
    for (GameObject* top : tops) PreOrder(*top, collect);
    std::vector<Component*> components;
    for (GameObject* go : objects) {
      for (std::size_t i = 0; i < go->componentCount(); ++i) {
        Component& c = go->componentAt(i);
        c.pendingDestroy_ = true;
        components.push_back(&c);
      }
    }
    components.insert(components.end(), lone.begin(), lone.end());

    // All disables, then all destroys. A hook may take an object out of the pass
    // (RescueFromPass): its components are then skipped.
    inDestructionHooks_ = true;
    for (Component* c : components) {
      if (!c->pendingDestroy_) continue;
      Behaviour* b = AsBehaviour(*c);
      // Disables come first for the whole batch, so every DestroyStep runs with the doomed
      // behaviours around it still allocated but already disabled.
      if (b != nullptr && b->live_) MakeDead(*b);
    }
    for (Component* c : components) {
      if (!c->pendingDestroy_) continue;
      if (Behaviour* b = AsBehaviour(*c)) {
        StopRoutinesOn(*b);
        // DestroyStep pairs with CreationStep: a behaviour that was never created gets none, and
        // destroyed_ keeps it from running twice.
        if (b->created_ && !b->destroyed_) {
          b->destroyed_ = true;
          b->DestroyStep();
        }
      }
      CancelCallsOn(*c);
    }
    inDestructionHooks_ = false;
    // Rescued behaviours that the pass disabled come back while still active and enabled.
    std::vector<Ref<Behaviour>> rescued;
    // Swapped out first, since the EnableStep calls below can run arbitrary hooks while this list
    // is being walked.
    rescued.swap(rescued_);
    for (const Ref<Behaviour>& ref : rescued) {
      Behaviour* b = ref.get();
      if (b == nullptr || b->pendingDestroy() || !b->created_ || b->live_ || !b->enabled_) continue;
      if (b->gameObject_->activeInHierarchy_) MakeLive(*b);
    }

    for (Component* c : lone) {
      // Must come before the erase, which frees the component and would leave the dispatch lists
      // pointing at it.
      Forget(*c);
      auto& list = c->gameObject_->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    for (GameObject* top : tops) FreeHierarchy(*top);
  }
  // When the round limit cut the work short, the names are kept, so that rescues in the next frame
  // still know what was destroyed by name.
  if (doomed_.empty()) destroyTargets_.clear();
}

void DeviceRuntime::MoveStore(GameObject& root, Scene& to) {
  // Moves ownership only; roots_ is left to the caller. The objects stay at the same address, so
  // pointers to them remain valid.
  std::vector<GameObject*> objects;
  auto collect = [&objects](GameObject& go) { objects.push_back(&go); };
  PreOrder(root, collect);
  for (GameObject* go : objects) {
    Scene& from = *go->scene_;
    if (&from == &to) continue;
    const std::size_t at = go->storeIndex_;
    std::unique_ptr<GameObject> owned = std::move(from.store_[at]);
    if (at + 1 != from.store_.size()) {
      from.store_[at] = std::move(from.store_.back());
      from.store_[at]->storeIndex_ = at;
    }
    from.store_.pop_back();
    go->scene_ = &to;
    go->storeIndex_ = to.store_.size();
    to.store_.push_back(std::move(owned));
  }
}

void DeviceRuntime::MoveRoot(GameObject& root, Scene& to) {
  // For roots only: the object is taken from one root list and appended to the other, and its
  // descendants follow through MoveStore.
  Scene& from = *root.scene_;
  if (&from == &to) return;
  auto it = std::find(from.roots_.begin(), from.roots_.end(), &root);
  if (it != from.roots_.end()) from.roots_.erase(it);
  MoveStore(root, to);
  to.roots_.push_back(&root);
}

void DeviceRuntime::KeepAcrossLoads(GameObject& object) {
  // The whole hierarchy is kept, since a child cannot outlive the scene that holds its parent.
  GameObject& root = *object.transform().root().gameObject_;
  Scene& from = *root.scene_;
  if (&from == persistent_.get()) return;
  if (&from == holder_.get()) {
    Log::Warning("KeepAcrossLoads on the template prototype " + root.name() + " is ignored");
    return;
  }
  if (!from.running_) {
    // Built but not yet activated: it moves when its scene activates.
    root.keepAcrossLoads_ = true;
    return;
  }
  MoveRoot(root, *persistent_);
  RefreshActive(root);
}

void DeviceRuntime::AssignSequences(GameObject& root) {
  auto assign = [this](GameObject& go) {
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
      Component& c = go.componentAt(i);
      Behaviour* b = AsBehaviour(c);
      // A created behaviour keeps its number because the dispatch lists are sorted and searched by
      // it. Other components are renumbered in hierarchy order.
      if (b == nullptr || !b->created_) c.sequence_ = nextSequence_++;
    }
  };
  PreOrder(root, assign);
}

// --- Teardown --------------------------------------------------------------------------

void DeviceRuntime::DestroyAllIn(const std::vector<Scene*>& scenes) {
  // Hooks may make new objects; a few rounds catch them, the rest go without hooks.
  for (int round = 0; round < 8; ++round) {
    bool any = false;
    for (Scene* s : scenes) {
      const std::vector<GameObject*> roots = s->roots_;
      for (GameObject* root : roots) {
        Doom(*root, 0.0);
        any = true;
      }
    }
    // The rounds end as soon as no scene has a root left, so a quiet teardown takes one round of
    // destruction.
    if (!any) break;
    RunDestruction();
  }
  // What the rounds left (objects made by the last hooks) goes without hooks, but as doomed,
  // with its routines and calls, so that none of them later touches a freed object.
  auto forsake = [this](GameObject& go) {
    go.pendingDestroy_ = true;
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
      Component& c = go.componentAt(i);
      c.pendingDestroy_ = true;
      if (Behaviour* b = AsBehaviour(c)) StopRoutinesOn(*b);
      CancelCallsOn(c);
    }
  };
  for (Scene* s : scenes) {
    while (!s->roots_.empty()) {
      // FreeHierarchy removes the root from roots_, which is what moves this loop forward.
      GameObject& root = *s->roots_.back();
      PreOrder(root, forsake);
      FreeHierarchy(root);
    }
  }
}

void DeviceRuntime::Teardown() {
  // A null active_ marks a finished teardown, which makes a second call harmless.
  if (active_ == nullptr) return;
  // Loads asked for by the last hooks are dropped with the rest.
  LoadGuard guard(loadDepth_);
  std::vector<Scene*> all;
  for (auto& s : scenes_) all.push_back(s.get());
  // Scenes still loading may already hold objects, and these need the same destruction as the
  // rest.
  for (auto& l : loads_) {
    if (l.scene) all.push_back(l.scene.get());
  }
  all.push_back(persistent_.get());
  all.push_back(holder_.get());
  DestroyAllIn(all);
  // Cleared after the hooks have run, because those hooks can still queue destroys, starts and
  // loads.
  delayed_.clear();
  doomed_.clear();
  starts_.clear();
  loads_.clear();
  prototypes_.clear();
  scenes_.clear();
  active_ = nullptr;
  building_ = nullptr;
}

}  // namespace engine
