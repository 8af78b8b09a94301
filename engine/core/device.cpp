#include "engine/core/device.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "engine/core/device_runtime.h"
#include "engine/core/invoke.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"

namespace engine {

// --- Handles -------------------------------------------------------------------------------

HandleTable::Handle HandleTable::Acquire(Object* object) {
  ++live_;
  if (freeHead_ != UINT32_MAX) {
    const std::uint32_t index = freeHead_;
    Slot& s = slots_[index];
    freeHead_ = s.nextFree;
    s.object = object;
    return Handle{index, s.generation};
  }
  slots_.push_back(Slot{object, 1, UINT32_MAX});
  return Handle{static_cast<std::uint32_t>(slots_.size() - 1), 1};
}

void HandleTable::Release(Handle handle) {
  if (handle.index >= slots_.size()) return;
  Slot& s = slots_[handle.index];
  if (s.generation != handle.generation) return;
  s.object = nullptr;
  // A new generation makes every old Ref to this slot read null; 0 is never live.
  if (++s.generation == 0) s.generation = 1;
  s.nextFree = freeHead_;
  freeHead_ = handle.index;
  --live_;
}

Object::Object() {
  Device* device = Device::Current();
  if (device == nullptr) AbortNoDevice("object");
  table_ = &device->handles();
  handle_ = table_->Acquire(this);
}

Object::~Object() {
  if (table_ != nullptr) table_->Release(handle_);
}

void AbortDeadRef(const char* type) {
  std::fprintf(stderr, "[error] dereferenced a Ref<%s> whose target is destroyed\n", type);
  std::abort();
}

// --- Device --------------------------------------------------------------------------------

namespace {

// 100-ns ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;

std::int64_t SystemUtcTicks() {
  using namespace std::chrono;
  const auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  return kUnixEpochTicks + since / 100;
}

Logger::Options LogOptions(const DeviceSettings& settings, const std::string& name) {
  Logger::Options o;
  o.deviceIndex = settings.index;
  o.deviceName = name;
  o.consoleLevel = settings.consoleLogLevel;
  if (!settings.dataDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(settings.dataDir, ec);
    o.file = settings.dataDir / "log.txt";
  }
  return o;
}

// Accumulated frame times and fixed steps drift by a few ulps; a step due within this much
// still runs (500 steps in 10 s at 60 fps).
constexpr double kFixedStepSlack = 1e-9;

}  // namespace

Device::Device(DeviceSettings settings, std::shared_ptr<const AppContent> content, AppInfo app)
    : settings_(std::move(settings)),
      name_(settings_.name.empty() ? "device-" + std::to_string(settings_.index) : settings_.name),
      content_(content ? std::move(content) : std::make_shared<const AppContent>()),
      app_(std::move(app)) {
  log_ = std::make_unique<Logger>(LogOptions(settings_, name_));
  log_->SetFrameSource(&time_.frameCount);
  random_ = std::make_unique<Random>(settings_.seed);
  utcStartTicks_ = settings_.utcStartTicks != 0 ? settings_.utcStartTicks : SystemUtcTicks();
  Scope scope(*this);
  runtime_ = std::make_unique<DeviceRuntime>(*this);
  for (const auto& setup : content_->deviceSetups) setup(*this);
}

Device::~Device() {
  Scope scope(*this);
  // Scenes go first (their hooks may still use the locals), then the locals, newest first.
  if (runtime_) runtime_->Teardown();
  runtime_.reset();
  while (!locals_.empty()) {
    LocalSlot slot = std::move(locals_.back());
    locals_.pop_back();
    localIndex_.erase(slot.type);
    slot.value.reset();
  }
  log_->Flush();
}

std::int64_t Device::UtcNowTicks() const {
  return utcStartTicks_ + static_cast<std::int64_t>(time_.realTime * 1e7);
}

void Device::Frame(double realDt) {
  if (stopped_) return;
  Scope scope(*this);
  inFrame_ = true;
  if (stageTimes_ != nullptr) {
    ++stageTimes_->frames;
    stageMarkNs_ = 0;  // the first mark takes the time and count without summing them
    TimeStage(FrameStage::Clocks);
  }

  // Clocks.
  runtime_->BeginFrame();
  if (!(realDt > 0.0)) realDt = 0.0;
  // The scale is a plain field: a NaN or a direct write past the range must not reach the
  // clocks (a NaN time would never let a wait or a call come due again).
  time_.SetTimeScale(time_.timeScale);
  time_.realTime += realDt;
  time_.unscaledDt = std::min(realDt, time_.maximumDt);
  time_.dt = time_.unscaledDt * time_.timeScale;
  time_.unscaledTime += time_.unscaledDt;
  time_.SmoothFrameTime();
  time_.time += time_.dt;
  time_.sceneTime += time_.dt;
  StageEnded(FrameStage::Clocks);

  // Input.
  RunPhase(Phase::Input);
  StageEnded(FrameStage::Input);

  // Notices, then BeforeFrame: services that dispatch before the frame (network).
  DeliverPendingNotices();
  StageEnded(FrameStage::Notices);
  RunPhase(Phase::BeforeFrame);
  StageEnded(FrameStage::BeforeFrame);

  // Starts.
  runtime_->RunStarts();
  StageEnded(FrameStage::Starts);

  // FixedSteps: PhysicsStep hooks, the physics world, physics-step routines.
  const double frameTime = time_.time;
  const double frameDt = time_.dt;
  while (time_.fixedStep > 0.0 && time_.fixedTime + time_.fixedStep <= frameTime + kFixedStepSlack) {
    time_.fixedTime += time_.fixedStep;
    time_.time = time_.fixedTime;
    time_.dt = time_.fixedStep;
    time_.inPhysicsStep = true;
    runtime_->RunPhysicsPass();
    RunPhase(Phase::PhysicsWorld);
    if (auto* routines = FindLocal<RoutineScheduler>()) routines->Resume(RoutineWake::PhysicsStep);
    time_.inPhysicsStep = false;
  }
  time_.time = frameTime;
  time_.dt = frameDt;
  StageEnded(FrameStage::FixedSteps);

  // BeforeUpdate: services before the frame's own hooks (UI pointer events).
  RunPhase(Phase::BeforeUpdate);
  StageEnded(FrameStage::BeforeUpdate);
  // DelayedCalls.
  if (auto* calls = FindLocal<InvokeScheduler>()) calls->RunDue();
  StageEnded(FrameStage::DelayedCalls);
  // FrameHooks.
  runtime_->RunFramePass();
  StageEnded(FrameStage::FrameHooks);
  // Routines.
  if (auto* routines = FindLocal<RoutineScheduler>()) routines->Resume(RoutineWake::Frame);
  StageEnded(FrameStage::Routines);
  // AfterFrame: input closes immediate changes, navigation agents, animation.
  RunPhase(Phase::AfterFrame);
  StageEnded(FrameStage::AfterFrame);
  // LateHooks.
  runtime_->RunLatePass();
  StageEnded(FrameStage::LateHooks);
  // AfterLate: audio, effects, layout, cameras, stream writes.
  RunPhase(Phase::AfterLate);
  StageEnded(FrameStage::AfterLate);
  // BeforeGui, GuiHooks, AfterGui: the GUI pass.
  RunPhase(Phase::BeforeGui);
  StageEnded(FrameStage::BeforeGui);
  runtime_->RunGuiPass();
  StageEnded(FrameStage::GuiHooks);
  RunPhase(Phase::AfterGui);
  StageEnded(FrameStage::AfterGui);
  // EndOfFrame routines.
  if (auto* routines = FindLocal<RoutineScheduler>()) routines->Resume(RoutineWake::EndOfFrame);
  StageEnded(FrameStage::EndOfFrame);
  // Destruction.
  runtime_->RunDestruction();
  StageEnded(FrameStage::Destruction);
  // SceneActivation.
  // Routines awaiting a load go on in the step where it ends.
  const bool loading = runtime_->loadsPending();
  runtime_->RunSceneLoads();
  if (loading) {
    if (auto* routines = FindLocal<RoutineScheduler>()) routines->Resume(RoutineWake::Activation);
  }
  StageEnded(FrameStage::SceneActivation);
  // Commit: the store commits; then the next frame number.
  RunPhase(Phase::Commit);
  ++time_.frameCount;
  StageEnded(FrameStage::Commit);

  inFrame_ = false;
  if (quitRequested_) stopped_ = true;
}

void Device::TimeStage(FrameStage stage) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const std::uint64_t count = stageTimes_->counter != nullptr ? stageTimes_->counter() : 0;
  if (stageMarkNs_ != 0) {
    const auto i = static_cast<std::size_t>(stage);
    stageTimes_->seconds[i] += static_cast<double>(now - stageMarkNs_) * 1e-9;
    stageTimes_->counts[i] += count - stageMarkCount_;
  }
  stageMarkNs_ = now;
  stageMarkCount_ = count;
}

void Device::Notify(AppNotice notice, bool now) {
  if (!now) {
    pendingNotices_.push_back(notice);
    return;
  }
  Scope scope(*this);
  // Notices still queued were given first, and are delivered first.
  DeliverPendingNotices();
  DeliverNotice(notice);
}

void Device::DeliverPendingNotices() {
  if (pendingNotices_.empty()) return;
  std::vector<AppNotice> notices;
  notices.swap(pendingNotices_);
  for (AppNotice n : notices) DeliverNotice(n);
}

void Device::Quit() {
  Scope scope(*this);
  DeliverNotice(AppNotice::Quit);
}

void Device::DeliverNotice(AppNotice notice) {
  if (notice == AppNotice::Quit) {
    if (quitDelivered_) return;
    quitDelivered_ = true;
    quitRequested_ = true;
  }
  // Behaviours first, so that what they write on pause or quit is in the store's commit.
  runtime_->DeliverAppHooks(notice);
  ++noticesRunning_;
  for (std::size_t i = 0; i < noticeHandlers_.size(); ++i) {
    // Copy: a handler may remove itself (or add others) while it runs.
    NoticeHandler h = noticeHandlers_[i].second;
    if (h) h(*this, notice);
  }
  --noticesRunning_;
  // Outside a frame there is no frame to finish.
  if (notice == AppNotice::Quit && !inFrame_) stopped_ = true;
}

// --- Phases ----------------------------------------------------------------------------

int Device::AddPhaseHandler(Phase phase, PhaseHandler handler, int order) {
  const int id = nextHandlerId_++;
  PhaseEntry entry{id, order, std::move(handler)};
  if (phasesRunning_ > 0) {
    phasesAdded_.emplace_back(phase, std::move(entry));
    return id;
  }
  auto& list = phases_[static_cast<int>(phase)];
  auto at = std::upper_bound(list.begin(), list.end(), order,
                             [](int o, const PhaseEntry& e) { return o < e.order; });
  list.insert(at, std::move(entry));
  return id;
}

void Device::RemovePhaseHandler(int id) {
  for (auto& list : phases_) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->id != id) continue;
      // While phases run, entries are only blanked, so a running loop keeps its place.
      if (phasesRunning_ > 0) {
        it->handler = nullptr;
      } else {
        list.erase(it);
      }
      return;
    }
  }
  for (auto it = phasesAdded_.begin(); it != phasesAdded_.end(); ++it) {
    if (it->second.id == id) {
      phasesAdded_.erase(it);
      return;
    }
  }
}

void Device::RunPhase(Phase phase) {
  auto& list = phases_[static_cast<int>(phase)];
  ++phasesRunning_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].handler) list[i].handler(*this);
  }
  if (--phasesRunning_ > 0) return;
  for (auto& l : phases_) {
    l.erase(std::remove_if(l.begin(), l.end(), [](const PhaseEntry& e) { return !e.handler; }), l.end());
  }
  if (!phasesAdded_.empty()) {
    auto added = std::move(phasesAdded_);
    phasesAdded_.clear();
    for (auto& [p, e] : added) {
      auto& l = phases_[static_cast<int>(p)];
      auto at = std::upper_bound(l.begin(), l.end(), e.order,
                                 [](int o, const PhaseEntry& x) { return o < x.order; });
      l.insert(at, std::move(e));
    }
  }
}

int Device::AddNoticeHandler(NoticeHandler handler) {
  const int id = nextHandlerId_++;
  // Closing the blanks under a running delivery would make it skip the handler after one.
  if (noticesRunning_ == 0) {
    noticeHandlers_.erase(std::remove_if(noticeHandlers_.begin(), noticeHandlers_.end(),
                                         [](const auto& e) { return !e.second; }),
                          noticeHandlers_.end());
  }
  noticeHandlers_.emplace_back(id, std::move(handler));
  return id;
}

void Device::RemoveNoticeHandler(int id) {
  // Blanked only: a delivery may be walking the list; blanks go at the next add.
  for (auto& [hid, h] : noticeHandlers_) {
    if (hid == id) h = nullptr;
  }
}

std::uint64_t Device::poseWriteCount() const { return runtime_->PoseWriteCount(); }

}  // namespace engine
