#pragma once
// The frame machinery of one device: its scenes, the hook dispatch lists, the creation
// batches, pending starts and destruction, scene loads, template prototypes and the resource
// cache. Game code never touches it; GameObject, Transform, SceneManager, Instantiate and
// Resources call into it, and Device::Frame runs its steps in order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class Asset;
class Behaviour;
class CloneMap;
class Component;
class Device;
class GameObject;
class Scene;
class Transform;
struct SceneLoadState;
enum class AppNotice;
enum class LoadSceneMode : int;

// Behaviours that override one hook, sorted by creation sequence. Entries added while the
// list runs wait until it finishes; removed ones leave holes that are closed afterwards, so a
// pass never moves under its own feet and never allocates in the steady state.
class DispatchList {
 public:
  void Add(Behaviour* behaviour, std::uint64_t sequence);
  void Remove(Behaviour* behaviour, std::uint64_t sequence);

  template <class F>
  void Run(F&& visit) {
    Settle();
    ++running_;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (Behaviour* b = entries_[i].behaviour) visit(*b);
    }
    if (--running_ == 0) Settle();
  }
  std::size_t size() const { return entries_.size() + pending_.size(); }

 private:
  struct Entry {
    Behaviour* behaviour;
    std::uint64_t sequence;
  };
  void Settle();

  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
  int running_ = 0;
  bool holes_ = false;
};

class DeviceRuntime {
 public:
  explicit DeviceRuntime(Device& device);
  ~DeviceRuntime();
  DeviceRuntime(const DeviceRuntime&) = delete;
  DeviceRuntime& operator=(const DeviceRuntime&) = delete;

  Device& device() { return device_; }

  // --- Frame stages (FrameStage, device.h), in the order Device::Frame runs them --------
  void BeginFrame();       // Clocks
  void RunStarts();        // Starts
  void RunPhysicsPass();   // FixedSteps, once per fixed step
  void RunFramePass();     // FrameHooks
  void RunLatePass();      // LateHooks
  void RunGuiPass();       // GuiHooks
  void RunDestruction();   // Destruction
  void RunSceneLoads();    // SceneActivation
  bool loadsPending() const { return !loads_.empty(); }
  void DeliverAppHooks(AppNotice notice);  // Notices (and Quit)
  // Disables and destroys everything (the device is going away).
  void Teardown();

  // --- Scenes --------------------------------------------------------------------------
  Scene& activeScene() { return *active_; }
  Scene& persistentScene() { return *persistent_; }
  // Running scenes in load order (the persistent scene is not among them).
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  // Where new objects go: the scene being built, else the active scene.
  Scene& creationTarget() { return building_ != nullptr ? *building_ : *active_; }
  // Queues a load of build entry `index`; an unknown index logs and returns null.
  std::shared_ptr<SceneLoadState> RequestLoad(int index, LoadSceneMode mode, bool async);
  // Calls `visit` on every running scene in search order.
  template <class F>
  void ForEachRunningScene(F&& visit) {
    for (auto& s : scenes_) visit(*s);
    visit(*persistent_);
  }

  // --- Objects -------------------------------------------------------------------------
  GameObject* NewObject(std::string name, Scene& scene, Transform* parent = nullptr);
  // After a component joined its object: hooks inside the call on an active object.
  void Attached(Component& component);
  // After activeSelf, a parent or a scene changed: brings the hierarchy's flags and hooks up
  // to date.
  void RefreshActive(GameObject& root);
  void SetEnabled(Behaviour& behaviour, bool enabled);
  void Doom(Object& target, double delay);
  // An object that stays doomed after leaving a doomed parent.
  void DoomedOrphan(GameObject& object);
  // An object moved out of every doomed hierarchy by a disable or destroy hook of the
  // destruction pass: unless it was itself destroyed, it and its subtree leave the pass
  // (true), and their behaviours the pass disabled are enabled again at the pass's end.
  bool RescueFromPass(GameObject& object);
  // Moves a root's hierarchy to another scene's store (roots list included).
  void MoveRoot(GameObject& root, Scene& to);
  // Takes a hierarchy out of its scene's store (not its roots list).
  void MoveStore(GameObject& root, Scene& to);
  void KeepAcrossLoads(GameObject& object);
  // Pre-order creation sequence for a new hierarchy (components not yet created only).
  void AssignSequences(GameObject& root);
  std::uint64_t NextSequence() { return nextSequence_++; }
  // Stamps of transform writes (Transform::poseStamp), rising with every write.
  std::uint64_t NextPoseStamp() { return ++poseWrites_; }
  std::uint64_t PoseWriteCount() const { return poseWrites_; }

  // --- Templates and copies (template.cpp) --------------------------------------------
  // The prototype of a template, built on first use; null for an unknown name.
  GameObject* Prototype(const std::string& name);
  // A held (inactive, hook-free) copy of `source`'s hierarchy, a root of `scene`.
  GameObject* CopyHierarchy(const GameObject& source, Scene& scene, CloneMap& map);
  // Ends the hold of a copy: its creation batch runs when it is active.
  void Release(GameObject& root);

  // --- Resources (resources.cpp) -------------------------------------------------------
  struct ResourceEntry {
    std::unique_ptr<Asset> asset;  // null when the load failed
    bool wrongTypeLogged = false;
  };
  std::unordered_map<std::string, ResourceEntry>& resources() { return resources_; }
  std::unordered_map<std::type_index, std::function<void*(const std::string&)>>& resolvers() {
    return resolvers_;
  }

 private:
  friend class SceneManager;
  struct PendingLoad {
    int index = -1;
    LoadSceneMode mode;
    bool async = false;
    std::shared_ptr<SceneLoadState> state;
    std::unique_ptr<Scene> scene;
    std::function<float()> step;  // null until the builder started
    int stepsRun = 0;
  };

  void Create(Behaviour& b);
  void MakeLive(Behaviour& b);
  void MakeDead(Behaviour& b);
  // Sets the activity flags of a hierarchy; `changed` gets, in pre-order, every object whose
  // flag flipped (an unchanged object's hierarchy is unchanged too).
  void UpdateFlags(GameObject& go, bool parentActive, std::vector<GameObject*>& changed);
  void RunBatch(const std::vector<GameObject*>& objects);
  void Deactivate(const std::vector<GameObject*>& objects);
  void Forget(Component& c);
  void FreeHierarchy(GameObject& top);
  void RunPass(DispatchList& list, void (Behaviour::*hook)());
  void StopRoutinesOn(Behaviour& b);
  void CancelCallsOn(Component& c);
  // Runs one builder step (or all of them); true when the scene is built.
  bool BuildStep(PendingLoad& load, bool all);
  void Activate(PendingLoad& load);
  void DestroyScenesForReplace();
  // Destroys every object of `scenes` with their hooks (all disables, then all destroys).
  void DestroyAllIn(const std::vector<Scene*>& scenes);

  Device& device_;
  std::vector<std::unique_ptr<Scene>> scenes_;  // load order
  std::unique_ptr<Scene> persistent_;
  std::unique_ptr<Scene> holder_;  // template prototypes: never runs
  Scene* active_ = nullptr;
  Scene* building_ = nullptr;
  std::vector<PendingLoad> loads_;
  int loadDepth_ = 0;  // building, activating or running hooks: a synchronous load must queue

  DispatchList physics_, frame_, late_, gui_, appPause_, appFocus_, appQuit_;
  std::uint64_t epoch_ = 1;  // counts frames; passes skip what went live in this one
  std::uint64_t nextSequence_ = 1;
  std::uint64_t poseWrites_ = 0;
  std::vector<Ref<Behaviour>> starts_;
  std::vector<Ref<Behaviour>> startsRunning_;
  std::vector<Ref<Object>> doomed_;
  std::vector<Ref<Object>> doomedBatch_;
  // Objects and components named by a Destroy since the last pass: never rescued from it.
  std::vector<Ref<Object>> destroyTargets_;
  bool inDestructionHooks_ = false;
  std::vector<Ref<Behaviour>> rescued_;
  std::vector<std::pair<Ref<Object>, double>> delayed_;

  std::unordered_map<std::string, GameObject*> prototypes_;
  std::unordered_map<std::string, ResourceEntry> resources_;
  std::unordered_map<std::type_index, std::function<void*(const std::string&)>> resolvers_;
};

}  // namespace engine
