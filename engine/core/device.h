#pragma once
// engine::Device is one phone: its scenes, clocks, log, random, and every per-device service.
// Services of other engine areas (input, settings store, physics, audio, network client...)
// live in DeviceLocal slots and join the frame through phase handlers, so that core depends
// on none of them. Several devices may live in one process; they share no mutable state.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"

namespace engine {

class Device;
struct AppContent;   // build list, templates, resource types (scene.h)
class DeviceRuntime; // scenes, objects, schedulers: the frame machinery (device_runtime.h)

struct DeviceSettings {
  int index = 0;
  std::string name;                         // empty: "device-<index>"
  std::filesystem::path dataDir;            // empty: nothing on disk (store in memory, no log file)
  std::filesystem::path contentDir = "content";
  std::uint64_t seed = 0;
  int screenWidth = 1920;
  int screenHeight = 1080;
  LogLevel consoleLogLevel = LogLevel::Info;
  // The device clock's UTC at start, in 100-ns ticks since 0001-01-01; 0 takes the system
  // clock (the simulator sets it, so that runs repeat).
  std::int64_t utcStartTicks = 0;
};

struct AppInfo {
  std::string productName = "Bust City";
  std::string version = "1.0.0";  // three parts
  bool developmentBuild = false;
  std::string platform = "Android";
};

// The steps of one device frame, in the order Device::Frame runs them. Comments and docs
// name a step by its enumerator; the hook-order test checks what runs against this list.
enum class FrameStage {
  Clocks,           // the clocks advance by the frame's real and scaled delta
  Input,            // Phase::Input: the last frame's edges end, injected input applies
  Notices,          // queued app notices: behaviours' hooks, then the services' handlers
  BeforeFrame,      // Phase::BeforeFrame: network dispatch
  Starts,           // StartStep of behaviours enabled before this frame
  FixedSteps,       // each due fixed step: PhysicsStep hooks, Phase::PhysicsWorld, physics routines
  BeforeUpdate,     // Phase::BeforeUpdate: UI pointer events
  DelayedCalls,     // delayed calls that are due
  FrameHooks,       // FrameStep hooks
  Routines,         // routines waiting on time, the next frame, a condition or a load
  AfterFrame,       // Phase::AfterFrame: input closes immediate changes, navigation agents, animation
  LateHooks,        // LateStep hooks
  AfterLate,        // Phase::AfterLate: audio, effects, canvas layout, camera renders, stream writes
  BeforeGui,        // Phase::BeforeGui: the GUI context opens its frame
  GuiHooks,         // GuiStep hooks
  AfterGui,         // Phase::AfterGui: the GUI context closes its frame
  EndOfFrame,       // routines waiting for the end of the frame
  Destruction,      // what was destroyed during the frame goes
  SceneActivation,  // finished loads activate; routines awaiting them go on
  Commit,           // Phase::Commit: settings store commit; then the frame counter advances
};
inline constexpr int kFrameStageCount = static_cast<int>(FrameStage::Commit) + 1;

// What a device's frames spent in each stage, summed over the frames run while a device
// points at it (Device::SetStageTimes): wall time, and the rises of `counter` where one is
// given (a benchmark's heap allocation count). Off, each stage boundary of a frame costs one
// test of a null pointer.
struct FrameStageTimes {
  std::uint64_t (*counter)() = nullptr;
  double seconds[kFrameStageCount] = {};
  std::uint64_t counts[kFrameStageCount] = {};
  std::int64_t frames = 0;
};

// Slots in the frame where services run, each inside the frame stage of the same name
// (PhysicsWorld inside FixedSteps).
enum class Phase {
  Input,        // injected input applies, old edges end
  BeforeFrame,  // network dispatch
  PhysicsWorld, // once per fixed step, after every PhysicsStep: world step, triggers, contacts
  BeforeUpdate, // after the fixed steps, before delayed calls and FrameStep: UI pointer events
  AfterFrame,   // after FrameStep and routines: input closes immediate changes, navigation, animation
  AfterLate,    // audio, effects, canvas layout, camera renders, network stream writes
  BeforeGui,    // just before the GuiStep hooks (the GUI context opens its frame)
  AfterGui,     // just after them (the GUI context closes its frame)
  Commit,       // settings store commit
};
inline constexpr int kPhaseCount = 9;

enum class AppNotice { Pause, Resume, FocusLost, FocusGained, Quit };

class Device {
 public:
  Device(DeviceSettings settings, std::shared_ptr<const AppContent> content, AppInfo app = {});
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // The device being stepped on this thread, or null.
  static Device* Current();
  // Makes `device` current for the scope's lifetime (tests, set-up code).
  class Scope {
   public:
    explicit Scope(Device& device);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Device* previous_;
  };

  const DeviceSettings& settings() const { return settings_; }
  int index() const { return settings_.index; }
  const std::string& name() const { return name_; }
  const AppInfo& app() const { return app_; }
  AppInfo& app() { return app_; }
  const AppContent& content() const { return *content_; }

  Logger& log() { return *log_; }
  Random& random() { return *random_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  DeviceRuntime& runtime() { return *runtime_; }
  // How many transform pose writes the device has seen: unchanged means no pose changed.
  std::uint64_t poseWriteCount() const;
  HandleTable& handles() { return handles_; }

  // UTC now on the device clock: 100-ns ticks since 0001-01-01.
  std::int64_t UtcNowTicks() const;

  // --- One frame -------------------------------------------------------------------------
  // Runs one frame whose wall-clock length is `realDt` seconds.
  void Frame(double realDt);
  // Delivers an application notice at the next frame's Notices stage (or at once with `now`,
  // after the notices still queued).
  void Notify(AppNotice notice, bool now = false);
  bool quitRequested() const { return quitRequested_; }
  // The frame in which Quit took effect has ended; further frames do nothing.
  bool stopped() const { return stopped_; }
  // True from the start of a frame to its end (services use it to batch work per frame).
  bool inFrame() const { return inFrame_; }
  // App: delivers ApplicationQuitStep and the Quit notice now; the device stops after the
  // current frame.
  void Quit();
  // Sums each stage of the frames that follow into `times` (not owned); null stops it.
  void SetStageTimes(FrameStageTimes* times) { stageTimes_ = times; }
  // App: opening a URL is only recorded.
  void OpenURL(std::string url) { openedUrls_.push_back(std::move(url)); }
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

  // --- Services ------------------------------------------------------------------------
  using PhaseHandler = std::function<void(Device&)>;
  // Handlers of one phase run in ascending `order`, then in the order they were added.
  int AddPhaseHandler(Phase phase, PhaseHandler handler, int order = 0);
  void RemovePhaseHandler(int id);
  void RunPhase(Phase phase);

  using NoticeHandler = std::function<void(Device&, AppNotice)>;
  int AddNoticeHandler(NoticeHandler handler);
  void RemoveNoticeHandler(int id);

  // The device's instance of T, made on first use (with T(Device&) when it has that
  // constructor), destroyed in reverse order of creation after the device's scenes.
  template <class T>
  T& Local();
  template <class T>
  T* FindLocal() const;

 private:
  friend class DeviceRuntime;
  void DeliverNotice(AppNotice notice);
  void DeliverPendingNotices();
  // The stage that began at the last mark has ended (stage timing on).
  void StageEnded(FrameStage stage) {
    if (stageTimes_ != nullptr) TimeStage(stage);
  }
  void TimeStage(FrameStage stage);

  struct LocalSlot {
    std::shared_ptr<void> value;
    std::type_index type;
  };
  struct PhaseEntry {
    int id;
    int order;
    PhaseHandler handler;
  };

  DeviceSettings settings_;
  std::string name_;
  std::shared_ptr<const AppContent> content_;
  AppInfo app_;
  Time time_;
  HandleTable handles_;
  std::unique_ptr<Logger> log_;
  std::unique_ptr<Random> random_;
  std::unordered_map<std::type_index, std::size_t> localIndex_;
  std::vector<LocalSlot> locals_;  // creation order
  std::vector<PhaseEntry> phases_[kPhaseCount];
  std::vector<std::pair<Phase, PhaseEntry>> phasesAdded_;  // added while a phase runs
  int phasesRunning_ = 0;
  std::vector<std::pair<int, NoticeHandler>> noticeHandlers_;
  int noticesRunning_ = 0;  // deliveries under way: the handler list keeps its places
  std::vector<AppNotice> pendingNotices_;
  std::vector<std::string> openedUrls_;
  std::int64_t utcStartTicks_ = 0;
  int nextHandlerId_ = 1;
  bool quitRequested_ = false;
  bool quitDelivered_ = false;
  bool stopped_ = false;
  bool inFrame_ = false;
  FrameStageTimes* stageTimes_ = nullptr;
  std::int64_t stageMarkNs_ = 0;  // steady clock at the last stage boundary
  std::uint64_t stageMarkCount_ = 0;
  std::unique_ptr<DeviceRuntime> runtime_;
};

// A game "static": one T per device, reached through the current device.
template <class T>
struct DeviceLocal {
  static T& Current();
  static T& Of(Device& device) { return device.Local<T>(); }
  static T* Find(const Device& device) { return device.FindLocal<T>(); }
};

// ---------------------------------------------------------------------------------------

template <class T>
T& Device::Local() {
  auto it = localIndex_.find(std::type_index(typeid(T)));
  if (it != localIndex_.end()) return *static_cast<T*>(locals_[it->second].value.get());
  std::shared_ptr<T> made;
  if constexpr (std::is_constructible_v<T, Device&>) {
    made = std::make_shared<T>(*this);
  } else {
    made = std::make_shared<T>();
  }
  // The constructor may itself create other locals; index after it returns.
  localIndex_[std::type_index(typeid(T))] = locals_.size();
  locals_.push_back(LocalSlot{made, std::type_index(typeid(T))});
  return *made;
}

template <class T>
T* Device::FindLocal() const {
  auto it = localIndex_.find(std::type_index(typeid(T)));
  return it == localIndex_.end() ? nullptr : static_cast<T*>(locals_[it->second].value.get());
}

void AbortNoDevice(const char* what);

template <class T>
T& DeviceLocal<T>::Current() {
  Device* device = Device::Current();
  if (device == nullptr) AbortNoDevice(typeid(T).name());
  return device->Local<T>();
}

}  // namespace engine
