#pragma once
// Scenes, the build list and the scene manager, and AppContent: what the app gives every
// device (build list, templates, resource types, layer names).
//
// A scene is built by a named builder at an index of the build list. A synchronous load
// takes effect in the frame's SceneActivation stage (at once outside a frame, unless a hook
// asks for it); an asynchronous one runs one builder step per frame, and its objects get no hooks before
// activation. A replacing activation destroys every scene but the persistent one (all
// disables, then all destroys), runs the new scene's creation batch, makes it active
// (sceneTime restarts), and raises sceneLoaded, then activeSceneChanged, before any StartStep.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace engine {

class DeviceRuntime;
class Device;

enum class LoadSceneMode : int { Single, Additive };

class Scene {
 public:
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  // Index in the build list; -1 for the start-up scene and the persistent one.
  int buildIndex() const { return buildIndex_; }
  // Activated and running (objects in it can be active in the hierarchy).
  bool isLoaded() const { return running_; }
  bool isPersistent() const { return persistent_; }
  int rootCount() const { return static_cast<int>(roots_.size()); }
  // Roots in order (the first order of the scene search).
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Every object of the scene, in no particular order.
  std::size_t objectCount() const { return store_.size(); }
  // The device the scene runs on (not necessarily the current one).
  Device& device() const;
  // Engine internals: the frame machinery the scene belongs to.
  DeviceRuntime& runtime() const { return *runtime_; }

 private:
  friend class DeviceRuntime;
  friend class Transform;
  friend class GameObject;
  friend class SceneManager;
  Scene(DeviceRuntime& runtime, std::string name, int buildIndex)
      : runtime_(&runtime), name_(std::move(name)), buildIndex_(buildIndex) {}

  DeviceRuntime* runtime_;
  std::string name_;
  int buildIndex_ = -1;
  bool running_ = false;
  bool persistent_ = false;
  std::vector<std::unique_ptr<GameObject>> store_;
  std::vector<GameObject*> roots_;
};

// Progress of one load; shared by the runtime and the handles.
struct SceneLoadState {
  float progress = 0.0f;
  bool done = false;
};

// An asynchronous load. Awaitable in a routine (co_await load): a finished one continues at
// once. An empty handle (an unknown scene) counts as done.
class SceneLoad {
 public:
  SceneLoad() = default;
  explicit SceneLoad(std::shared_ptr<const SceneLoadState> state) : state_(std::move(state)) {}
  bool valid() const { return state_ != nullptr; }
  bool isDone() const { return state_ == nullptr || state_->done; }
  // The builder's reported fraction; 1 once the scene is active.
  float progress() const { return state_ == nullptr ? 1.0f : state_->progress; }

 private:
  std::shared_ptr<const SceneLoadState> state_;
};

// The scene manager of the current device.
class SceneManager {
 public:
  // Entries in the build list.
  static int SceneCount();
  // Running scenes, the persistent one not counted.
  static int LoadedSceneCount();
  static Scene& ActiveScene();
  static Scene& PersistentScene();
  // The scene a new object joins: the one being built, else the active one.
  static Scene& CreationScene();
  // The running scene at `index` of the load order, or null.
  static Scene* GetLoadedScene(int index);
  // The build index of `name`, or -1.
  static int BuildIndexOf(std::string_view name);

  // False (with an error, nothing changed) for an unknown scene.
  static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static SceneLoad LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  static SceneLoad LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);

  // Raised at activation; `sceneLoaded` first.
  static Event<Scene&, LoadSceneMode>& sceneLoaded();
  static Event<Scene&>& activeSceneChanged();
};

// --- What the app supplies ---------------------------------------------------------------

// A builder that runs in steps: each call builds a part and returns the fraction built so
// far; the scene is built when it returns 1 or more. A plain builder is one step.
using SceneStepper = std::function<float()>;

struct SceneEntry {
  std::string name;
  // Called once per load; returns the stepper of that load (its state lives in it).
  std::function<SceneStepper()> start;
};

// Builds a template's root (with its hierarchy and components) in the current creation
// scene and returns it.
using TemplateBuilder = std::function<GameObject*()>;

struct AppContent {
  std::vector<SceneEntry> scenes;  // the build list
  std::map<std::string, TemplateBuilder, std::less<>> templates;
  // By the concrete type name written in a resource file's "$type".
  std::map<std::string, ResourceType, std::less<>> resourceTypes;
  std::array<std::string, 32> layers{{"Default"}};
  std::vector<std::function<void(Device&)>> deviceSetups;

  AppContent& AddScene(std::string name, std::function<void()> build);
  AppContent& AddSteppedScene(std::string name, std::function<SceneStepper()> start);
  AppContent& AddTemplate(std::string name, TemplateBuilder build);
  AppContent& AddResourceType(std::string typeName, ResourceType type);
  // Runs `setup` on every new device of this content, in the order added, at the end of the
  // device's construction (the device is current): engine areas install their per-device
  // services and resolvers there.
  AppContent& AddDeviceSetup(std::function<void(Device&)> setup);
  // Names layer `layer` (0-31).
  AppContent& SetLayer(int layer, std::string name);
};

}  // namespace engine
