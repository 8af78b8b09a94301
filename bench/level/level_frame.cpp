// The level of a match on one phone, stepped with the whole Device::Frame at 1/60 s: the city
// of blocks, roads and crosswalks with its navigation mesh; 8 players on character controllers
// with 15 trigger hitboxes each, walking and turning (2 of them bots casting their rays);
// 30 cars on wheel colliders driving and stopping, their obstacles carving while slow;
// 40 pedestrians walking to destinations over the crosswalks; 1,000 static point triggers and
// the city's overlaps; 2,000 box renderers seen by 4 moving cameras, 200 animators, 300 sound
// sources, 64 particle systems; a 500-widget canvas under 10 moving touches, the chat GUI.
//
//   BM_LevelFrame/1   one device
//   BM_LevelFrame/4   four such devices in one process, stepped in turn each frame: the same
//                     figures per device, so that a cross-device cost shows as a difference
//
// After 3 s of warm-up, 30 simulated seconds (1,800 frames) are measured. Counters, per device
// and frame: median, 99th percentile and mean of the frame's wall time (ms) and the median of
// the slowest device; heap allocations through operator new inside Device::Frame; each frame
// stage's share of the frame (<Stage>_pct) and its allocations (<Stage>_allocs); and the time
// of the services inside their stages (<service>_us). Allocations made with malloc by C
// libraries are not counted.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/allocation_counter.h"
#include "bench/common/city_load.h"
#include "bench/common/phase_clock.h"
#include "bench/common/presentation_load.h"
#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "engine/render/render_system.h"
#include "engine/ui/ui_system.h"

namespace {

using bench_common::AllocationCount;
using bench_common::PhaseClock;
using engine::Device;
using engine::FrameStage;
using engine::Phase;
using engine::kFrameStageCount;

constexpr double kFrameDt = 1.0 / 60.0;
constexpr int kWarmUpFrames = 180;
constexpr int kMeasuredFrames = 1800;  // 30 s of play
constexpr int kRenderers = 2000;

// The enumerators of FrameStage, in its order.
constexpr std::array<const char*, kFrameStageCount> kStageNames{
    "Clocks",     "Input",        "Notices",    "BeforeFrame", "Starts",     "FixedSteps",      "BeforeUpdate",
    "DelayedCalls", "FrameHooks", "Routines",   "AfterFrame",  "LateHooks",  "AfterLate",       "BeforeGui",
    "GuiHooks",   "AfterGui",     "EndOfFrame", "Destruction", "SceneActivation", "Commit"};

// The services inside their stages: the physics world in FixedSteps, pointer events in
// BeforeUpdate, navigation and animation in AfterFrame, layout, audio and effects, and the
// cameras in AfterLate.
enum Service { kPhysicsWorld, kPointers, kNavigation, kAnimation, kLayout, kAudioEffects, kCameras };
const std::vector<std::string> kServiceNames{"physics_world", "pointers", "navigation", "animation",
                                             "layout",        "audio_fx", "cameras"};
std::vector<PhaseClock::Mark> ServiceMarks() {
  constexpr int kFirst = PhaseClock::kFirst, kLast = PhaseClock::kLast, kClosed = PhaseClock::kClosed;
  constexpr int kNavOrder = -100;  // the navigation update's handler
  return {{Phase::PhysicsWorld, kFirst, kPhysicsWorld},
          {Phase::PhysicsWorld, kLast, kClosed},
          {Phase::BeforeUpdate, kFirst, kPointers},
          {Phase::BeforeUpdate, kLast, kClosed},
          {Phase::AfterFrame, kNavOrder - 1, kNavigation},
          {Phase::AfterFrame, kNavOrder + 1, kAnimation},
          {Phase::AfterFrame, kLast, kClosed},
          {Phase::AfterLate, kFirst, kLayout},
          {Phase::AfterLate, engine::ui::UiSystem::kLayoutOrder + 1, kAudioEffects},
          {Phase::AfterLate, engine::render::RenderSystem::kCameraOrder - 1, kCameras},
          {Phase::AfterLate, kLast, kClosed}};
}

std::shared_ptr<const engine::AppContent> LevelContent() {
  auto app = std::make_shared<engine::AppContent>();
  bench_common::RegisterCityContent(*app);
  bench_common::RegisterPresentationContent(*app);
  return app;
}

// One device with the level built on it, timing its frames.
class Level {
 public:
  explicit Level(int index) {
    engine::DeviceSettings settings;
    settings.index = index;
    settings.consoleLogLevel = engine::LogLevel::Error;
    settings.contentDir = BC_CONTENT_DIR;
    device_ = std::make_unique<Device>(settings, LevelContent());
    Device::Scope scope(*device_);
    bench_common::CityLoad load;
    load.players = 8;
    load.botPlayers = 2;
    load.hitboxesPerPlayer = 15;
    load.cars = 30;
    load.pedestrians = 40;
    load.pointTriggers = 1000;
    bench_common::BuildCity(static_cast<std::uint64_t>(index) + 1, load);
    scene_.Build(*device_, kRenderers);
    services_.emplace(*device_, kServiceNames, ServiceMarks());
    stages_.counter = &AllocationCount;
    frameSeconds_.reserve(kMeasuredFrames);
  }

  // Starts measuring: what the frames before spent is forgotten.
  void StartMeasuring() {
    stages_ = engine::FrameStageTimes{};
    stages_.counter = &AllocationCount;
    services_->Reset();
    frameSeconds_.clear();
    allocations_ = 0;
    clicksBefore_ = scene_.clicks();
    device_->SetStageTimes(&stages_);
    measuring_ = true;
  }

  void Frame() {
    scene_.InjectTouches();
    const std::uint64_t allocsBefore = AllocationCount();
    const auto begin = std::chrono::steady_clock::now();
    device_->Frame(kFrameDt);
    const auto end = std::chrono::steady_clock::now();
    if (!measuring_) return;
    allocations_ += AllocationCount() - allocsBefore;
    frameSeconds_.push_back(std::chrono::duration<double>(end - begin).count());
  }

  const std::vector<double>& frameSeconds() const { return frameSeconds_; }
  const engine::FrameStageTimes& stages() const { return stages_; }
  const PhaseClock& services() const { return *services_; }
  std::uint64_t allocations() const { return allocations_; }
  int uiChanges() const { return scene_.clicks() - clicksBefore_; }
  bench_common::CityActivity activity() {
    Device::Scope scope(*device_);
    return bench_common::ReadCityActivity();
  }

 private:
  bench_common::PresentationScene scene_;  // outlives the device
  std::unique_ptr<Device> device_;
  std::optional<PhaseClock> services_;
  engine::FrameStageTimes stages_;
  std::vector<double> frameSeconds_;
  std::uint64_t allocations_ = 0;
  int clicksBefore_ = 0;
  bool measuring_ = false;
};

double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(at, samples.size() - 1)];
}

void BM_LevelFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Level>> levels;
  for (int i = 0; i < count; ++i) levels.push_back(std::make_unique<Level>(i));
  for (int f = 0; f < kWarmUpFrames; ++f) {
    for (auto& level : levels) level->Frame();
  }
  for (auto& level : levels) level->StartMeasuring();

  for (auto _ : state) {
    for (auto& level : levels) level->Frame();
  }

  // Per device and frame, over every device's frames.
  std::vector<double> all;
  double worstMedian = 0.0, sum = 0.0;
  std::uint64_t allocations = 0;
  std::array<double, kFrameStageCount> stageSeconds{};
  std::array<std::uint64_t, kFrameStageCount> stageAllocs{};
  std::vector<double> serviceSeconds(kServiceNames.size(), 0.0);
  std::int64_t frames = 0;
  bench_common::CityActivity activity;
  int uiChanges = 0;
  for (auto& level : levels) {
    const std::vector<double>& own = level->frameSeconds();
    all.insert(all.end(), own.begin(), own.end());
    for (double s : own) sum += s;
    worstMedian = std::max(worstMedian, Percentile(own, 0.5));
    allocations += level->allocations();
    frames += level->stages().frames;
    for (int s = 0; s < kFrameStageCount; ++s) {
      stageSeconds[s] += level->stages().seconds[s];
      stageAllocs[s] += level->stages().counts[s];
    }
    for (std::size_t k = 0; k < serviceSeconds.size(); ++k) serviceSeconds[k] += level->services().seconds(static_cast<int>(k));
    const bench_common::CityActivity a = level->activity();
    activity.carveToggles += a.carveToggles;
    activity.linkCrossings += a.linkCrossings;
    uiChanges += level->uiChanges();
  }
  if (frames == 0) return;
  const auto perFrame = [frames](double v) { return v / static_cast<double>(frames); };
  state.counters["frame_median_ms"] = 1e3 * Percentile(all, 0.5);
  state.counters["frame_p99_ms"] = 1e3 * Percentile(all, 0.99);
  state.counters["frame_mean_ms"] = 1e3 * perFrame(sum);
  state.counters["worst_device_median_ms"] = 1e3 * worstMedian;
  state.counters["allocs"] = perFrame(static_cast<double>(allocations));
  double staged = 0.0;
  for (double s : stageSeconds) staged += s;
  for (int s = 0; s < kFrameStageCount; ++s) {
    state.counters[std::string(kStageNames[s]) + "_pct"] = staged > 0.0 ? 100.0 * stageSeconds[s] / staged : 0.0;
    state.counters[std::string(kStageNames[s]) + "_allocs"] = perFrame(static_cast<double>(stageAllocs[s]));
  }
  for (std::size_t k = 0; k < serviceSeconds.size(); ++k) state.counters[kServiceNames[k] + "_us"] = 1e6 * perFrame(serviceSeconds[k]);
  // The load really moved: a device's carving switches and crossings since its start, and the
  // interface changes the touches made per frame.
  state.counters["carve_toggles"] = activity.carveToggles / count;
  state.counters["link_crossings"] = activity.linkCrossings / count;
  state.counters["ui_changes"] = perFrame(uiChanges);
}
BENCHMARK(BM_LevelFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

}  // namespace

BENCHMARK_MAIN();
