/*
 * Fills the app's content tables, answers layer and scene queries for the current device, and
 * carries a scene load from request to activation. A request becomes a PendingLoad that owns its
 * unfinished Scene; BuildStep runs the builder for it, then Activate moves the scene into scenes_
 * and starts it. Both happen inside RequestLoad, or later in RunSceneLoads for loads queued in
 * loads_. Meanwhile building_ points at the scene being built or activated, and a non-zero
 * loadDepth_ forces nested requests into the queue.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/device_runtime.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// The scene manager's events, one pair per device.
struct SceneEvents {
  Event<Scene&, LoadSceneMode> loaded;
  Event<Scene&> activeChanged;
};

// Relies on AbortNoDevice not returning, so callers use the reference unchecked; the layer lookups
// below tolerate a missing device instead.
Device& CurrentDevice(const char* what) {
  Device* device = Device::Current();
  if (device == nullptr) AbortNoDevice(what);
  return *device;
}

}  // namespace

Scene::~Scene() = default;

Device& Scene::device() const { return runtime_->device(); }

// --- AppContent ----------------------------------------------------------------------------

AppContent& AppContent::AddScene(std::string name, std::function<void()> build) {
  // Adapts a plain builder to the stepped form: the outer lambda runs once per load, and the
  // stepper it returns builds everything in one call and reports 1. An empty `build` gives an
  // empty scene.
  scenes.push_back(SceneEntry{std::move(name), [build = std::move(build)]() -> SceneStepper {
                                return [build]() {
                                  if (build) build();
                                  return 1.0f;
                                };
                              }});
  return *this;
}

AppContent& AppContent::AddSteppedScene(std::string name, std::function<SceneStepper()> start) {
  scenes.push_back(SceneEntry{std::move(name), std::move(start)});
  return *this;
}

AppContent& AppContent::AddTemplate(std::string name, TemplateBuilder build) {
  // Adding a name again replaces the earlier template, whereas scenes are appended and
  // BuildIndexOf finds the first of two equal names.
  templates[std::move(name)] = std::move(build);
  return *this;
}

AppContent& AppContent::AddResourceType(std::string typeName, ResourceType type) {
  resourceTypes[std::move(typeName)] = std::move(type);
  return *this;
}

AppContent& AppContent::AddDeviceSetup(std::function<void(Device&)> setup) {
  if (setup) deviceSetups.push_back(std::move(setup));
  return *this;
}

AppContent& AppContent::SetLayer(int layer, std::string name) {
  if (layer >= 0 && layer < 32) layers[static_cast<std::size_t>(layer)] = std::move(name);
  return *this;
}

// --- Layers --------------------------------------------------------------------------------

namespace {
// The layer called `name` on the current device, or -1.
int FindLayer(std::string_view name) {
  // Unnamed layers hold empty strings, so an empty `name` must be refused here or it would match
  // the first of them. If two layers share a name, the lower index wins.
  Device* device = Device::Current();
  if (device == nullptr || name.empty()) return -1;
  const auto& layers = device->content().layers;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i] == name) return static_cast<int>(i);
  }
  return -1;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  const int layer = FindLayer(name);
  // An unset layer name in a component gives -1 too; `1 << -1` would be undefined.
  if (layer < 0) Log::Warning("LayerMask.NameToLayer: no layer is called \"" + std::string(name) + "\"");
  return layer;
}

std::string LayerMask::LayerToName(int layer) {
  Device* device = Device::Current();
  if (device == nullptr || layer < 0 || layer > 31) return {};
  return device->content().layers[static_cast<std::size_t>(layer)];
}

// Sets one bit per known name: layers 0 and 3 give 1 | 8 = 9. An unknown name is skipped with a
// warning and the rest still count.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (std::string_view name : names) {
    const int layer = FindLayer(name);
    if (layer < 0) {
      Log::Warning("LayerMask.GetMask: no layer is called \"" + std::string(name) + "\"");
      continue;
    }
    mask |= 1 << layer;
  }
  return mask;
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  int mask = 0;
  // The explicit string_view selects the overload above, so unknown names are handled the same
  // way.
  for (const std::string& name : names) mask |= GetMask({std::string_view(name)});
  return mask;
}

// --- Scene manager -------------------------------------------------------------------------

int SceneManager::SceneCount() {
  return static_cast<int>(CurrentDevice("SceneManager").content().scenes.size());
}

int SceneManager::LoadedSceneCount() {
  return static_cast<int>(CurrentDevice("SceneManager").runtime().scenes().size());
}

Scene& SceneManager::ActiveScene() { return CurrentDevice("SceneManager").runtime().activeScene(); }
Scene& SceneManager::PersistentScene() { return CurrentDevice("SceneManager").runtime().persistentScene(); }
Scene& SceneManager::CreationScene() { return CurrentDevice("SceneManager").runtime().creationTarget(); }

Scene* SceneManager::GetLoadedScene(int index) {
  const auto& scenes = CurrentDevice("SceneManager").runtime().scenes();
  // The pointer stays owned by scenes_, so it must not be kept across a replacing activation,
  // which clears that list.
  if (index < 0 || index >= static_cast<int>(scenes.size())) return nullptr;
  return scenes[static_cast<std::size_t>(index)].get();
}

int SceneManager::BuildIndexOf(std::string_view name) {
  const auto& list = CurrentDevice("SceneManager").content().scenes;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
  // True means the request was accepted; a queued load has not built anything yet.
  return CurrentDevice("SceneManager").runtime().RequestLoad(buildIndex, mode, false) != nullptr;
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    Log::Error("Scene '" + std::string(name) + "' is not in the build list");
    return false;
  }
  return LoadScene(index, mode);
}

SceneLoad SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  // For a bad index the state is null, which the handle reports as done with progress 1, so
  // awaiting it does not hang.
  return SceneLoad(CurrentDevice("SceneManager").runtime().RequestLoad(buildIndex, mode, true));
}

SceneLoad SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  const int index = BuildIndexOf(name);
  if (index < 0) {
    Log::Error("Scene '" + std::string(name) + "' is not in the build list");
    return SceneLoad();
  }
  return LoadSceneAsync(index, mode);
}

Event<Scene&, LoadSceneMode>& SceneManager::sceneLoaded() {
  return CurrentDevice("SceneManager").Local<SceneEvents>().loaded;
}

Event<Scene&>& SceneManager::activeSceneChanged() {
  return CurrentDevice("SceneManager").Local<SceneEvents>().activeChanged;
}

// --- Loading (the runtime's side) ------------------------------------------------------

std::shared_ptr<SceneLoadState> DeviceRuntime::RequestLoad(int index, LoadSceneMode mode, bool async) {
  const auto& list = device_.content().scenes;
  if (index < 0 || index >= static_cast<int>(list.size())) {
    Log::Error("Scene with build index " + std::to_string(index) + " is not in the build list");
    return nullptr;
  }
  PendingLoad load;
  load.index = index;
  load.mode = mode;
  load.async = async;
  load.state = std::make_shared<SceneLoadState>();
  load.scene.reset(new Scene(*this, list[static_cast<std::size_t>(index)].name, index));
  // Copied before `load` is moved into the queue; the caller's handle and the pending load share
  // this one state.
  std::shared_ptr<SceneLoadState> state = load.state;
  if (!async && !device_.inFrame() && loadDepth_ == 0) {
    // Outside a frame nothing of the old scene is running: the load is immediate.
    BuildStep(load, true);
    Activate(load);
    return state;
  }
  loads_.push_back(std::move(load));
  return state;
}

bool DeviceRuntime::BuildStep(PendingLoad& load, bool all) {
  ++loadDepth_;
  Scene* saved = building_;
  building_ = load.scene.get();
  // The stepper is created on the first call only and then kept in the load, so later frames
  // continue where it stopped. A missing one is replaced by a single step that builds nothing.
  if (!load.step) {
    const SceneEntry& entry = device_.content().scenes[static_cast<std::size_t>(load.index)];
    if (entry.start) load.step = entry.start();
    if (!load.step) load.step = [] { return 1.0f; };
  }
  bool done = false;
  do {
    const float fraction = load.step();
    ++load.stepsRun;
    // Written as a negation so that a NaN fraction also ends the build instead of looping forever.
    done = !(fraction < 1.0f);
    // The last step leaves progress alone, since 1 is reserved for activation: steps returning 0.4
    // and then 1 show 0.4 until Activate sets 1.
    load.state->progress = done ? load.state->progress : std::clamp(fraction, 0.0f, 1.0f);
  } while (all && !done);
  building_ = saved;
  --loadDepth_;
  if (done) {
    for (GameObject* root : load.scene->roots_) AssignSequences(*root);
  }
  return done;
}

// Gives each load queued at entry one turn. With A and B queued, if A activates and its hook
// requests C, the list becomes B, C; `remaining` then allows only B, and C stays queued.
void DeviceRuntime::RunSceneLoads() {
  // Loads requested during this step wait for the next frame.
  std::size_t remaining = loads_.size();
  std::size_t i = 0;
  while (remaining-- > 0 && i < loads_.size()) {
    // Out of the list while it builds: a builder may request other loads.
    PendingLoad load = std::move(loads_[i]);
    const bool built = BuildStep(load, !load.async);
    if (built) {
      loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
      Activate(load);
    } else {
      // Slot i is still this load's own, because requests made while building only append.
      loads_[i] = std::move(load);
      ++i;
    }
  }
}

void DeviceRuntime::DestroyScenesForReplace() {
  // All scenes go to DestroyAllIn in one call, and the Scene objects are freed only after it
  // returns.
  std::vector<Scene*> all;
  for (auto& s : scenes_) all.push_back(s.get());
  DestroyAllIn(all);
  scenes_.clear();
}

void DeviceRuntime::Activate(PendingLoad& load) {
  // A load requested by the hooks below waits for the next frame's SceneActivation.
  ++loadDepth_;
  Scene* scene = load.scene.get();
  // Objects made by the hooks below (the old scenes' destroys, the new one's creations)
  // join the new scene.
  Scene* savedBuilding = building_;
  building_ = scene;
  if (load.mode == LoadSceneMode::Single) {
    // Must precede the push_back below, or the new scene would be destroyed and cleared along with
    // the old ones.
    DestroyScenesForReplace();
    active_ = scene;
  }
  scenes_.push_back(std::move(load.scene));

  // Roots are sorted into two lists first, so the walk over roots_ is over before MoveRoot takes
  // any out of the scene.
  std::vector<GameObject*> stay;
  std::vector<GameObject*> moved;
  for (GameObject* root : scene->roots_) (root->keepAcrossLoads_ ? moved : stay).push_back(root);
  for (GameObject* root : moved) {
    root->keepAcrossLoads_ = false;
    MoveRoot(*root, *persistent_);
  }
  scene->running_ = true;
  // Both groups collect into one list, so kept and ordinary objects start in a single batch, those
  // staying in the scene first.
  std::vector<GameObject*> changed;
  for (GameObject* root : stay) UpdateFlags(*root, true, changed);
  for (GameObject* root : moved) UpdateFlags(*root, true, changed);
  RunBatch(changed);
  building_ = savedBuilding;

  if (load.mode == LoadSceneMode::Single) device_.time().sceneTime = 0.0;
  // The state is completed before the events, so a handler that checks its SceneLoad sees it done.
  // loadDepth_ is still raised here, so a load requested by a handler is queued rather than run
  // inside this one.
  load.state->progress = 1.0f;
  load.state->done = true;
  SceneEvents& events = device_.Local<SceneEvents>();
  events.loaded.Raise(*scene, load.mode);
  if (load.mode == LoadSceneMode::Single) events.activeChanged.Raise(*scene);
  --loadDepth_;
}

}  // namespace engine
