// One presentation frame of a phone in a full match, stepped with Device::Frame at 60 fps:
// 2,000 / 8,000 / 32,000 box renderers on 32 layers with per-layer cull distances, a sixteenth
// of them cars driving, seen by 4 moving cameras; 200 three-layer animators with IK on bodies
// of seven bones; 300 sound sources (looping engines on cars, sirens, ambience, one-shots);
// 64 particle systems; a 500-widget overlay canvas taking 10 touch events a frame; a chat box
// in the immediate-mode GUI; a 1,024-section skid mesh rebuilt every frame. Also the
// 2048 x 2048 top-down picture of each city, drawn and encoded.
//
// Reported per frame: wall time (the benchmark's own time column), heap allocations and bytes
// through operator new, and the time and allocations of each stage of the frame (pointer
// events, game steps, animation, late steps, canvas layout, audio and effects, camera renders,
// GUI pass). Allocations made with malloc by the C libraries (the GUI library, the PNG
// encoder) are not counted.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/allocation_counter.h"
#include "bench/common/phase_clock.h"
#include "bench/common/presentation_load.h"
#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "engine/render/render_system.h"
#include "engine/render/top_down.h"
#include "engine/ui/ui_system.h"

namespace {

using bench_common::AllocationBytes;
using bench_common::AllocationCount;
using bench_common::PhaseClock;
using bench_common::PresentationScene;
using engine::Device;
using engine::Phase;
namespace render = engine::render;
namespace ui = engine::ui;

constexpr double kFrameDt = 1.0 / 60.0;
constexpr float kCityHalf = PresentationScene::kCityHalf;
constexpr int kWarmUpFrames = 180;
constexpr int kPictureSide = 2048;

// The stages of the frame, split at the services' handlers.
enum Stage { kPointers, kGameSteps, kAnimation, kLateSteps, kLayout, kAudioEffects, kRender, kGui };
const std::vector<std::string> kStageNames{"pointers", "game_steps", "animation", "late_steps",
                                           "layout",   "audio_fx",   "render",    "gui"};
std::vector<PhaseClock::Mark> StageMarks() {
  constexpr int kFirst = PhaseClock::kFirst, kLast = PhaseClock::kLast;
  return {{Phase::BeforeUpdate, kFirst, kPointers},
          {Phase::BeforeUpdate, kLast, kGameSteps},
          {Phase::AfterFrame, kFirst, kAnimation},
          {Phase::AfterFrame, kLast, kLateSteps},
          {Phase::AfterLate, kFirst, kLayout},
          {Phase::AfterLate, ui::UiSystem::kLayoutOrder + 1, kAudioEffects},
          {Phase::AfterLate, render::RenderSystem::kCameraOrder - 1, kRender},
          {Phase::AfterLate, kLast, PhaseClock::kClosed},
          {Phase::BeforeGui, kFirst, kGui},
          {Phase::AfterGui, kLast, PhaseClock::kClosed}};
}

std::shared_ptr<const engine::AppContent> PresentationContent() {
  auto app = std::make_shared<engine::AppContent>();
  bench_common::RegisterPresentationContent(*app);
  return app;
}

class Match {
 public:
  Match(int renderers, int warmUpFrames) {
    engine::DeviceSettings settings;
    settings.consoleLogLevel = engine::LogLevel::Warning;
    settings.contentDir = BC_CONTENT_DIR;
    device_ = std::make_unique<Device>(settings, PresentationContent());
    Device::Scope scope(*device_);
    scene_.Build(*device_, renderers);
    clock_.emplace(*device_, kStageNames, StageMarks());
    for (int i = 0; i < warmUpFrames; ++i) Frame();
  }

  Device& device() { return *device_; }
  PhaseClock& clock() { return *clock_; }
  std::int64_t visibilityChanges() const { return scene_.visibilityChanges(); }
  int clicks() const { return scene_.clicks(); }
  int VisibleRenderers() { return scene_.VisibleRenderers(); }

  void Frame() {
    scene_.InjectTouches();
    device_->Frame(kFrameDt);
  }

 private:
  PresentationScene scene_;  // outlives the device
  std::unique_ptr<Device> device_;
  std::optional<PhaseClock> clock_;
};

void BM_PresentationFrame(benchmark::State& state) {
  Match match(static_cast<int>(state.range(0)), kWarmUpFrames);
  match.clock().Reset();
  const std::int64_t changesBefore = match.visibilityChanges();
  const int clicksBefore = match.clicks();
  const std::uint64_t allocsBefore = AllocationCount();
  const std::uint64_t bytesBefore = AllocationBytes();
  for (auto _ : state) match.Frame();
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(AllocationCount() - allocsBefore) / frames;
  state.counters["alloc_kB"] = static_cast<double>(AllocationBytes() - bytesBefore) / 1024.0 / frames;
  for (int s = 0; s < match.clock().spans(); ++s) {
    const std::string& name = match.clock().name(s);
    state.counters[name + "_us"] = match.clock().seconds(s) * 1e6 / frames;
    state.counters[name + "_allocs"] = static_cast<double>(match.clock().allocations(s)) / frames;
  }
  state.counters["visible"] = match.VisibleRenderers();
  state.counters["vis_changes"] = static_cast<double>(match.visibilityChanges() - changesBefore) / frames;
  state.counters["ui_changes"] = static_cast<double>(match.clicks() - clicksBefore) / frames;
}
BENCHMARK(BM_PresentationFrame)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

// The 2048 x 2048 top-down picture of the whole city: drawn, then encoded as PNG.
void BM_LevelPicture(benchmark::State& state) {
  Match match(static_cast<int>(state.range(0)), 2);
  render::TopDownOptions options;
  options.pixelsPerMetre = static_cast<float>(kPictureSide) / (2.0f * kCityHalf);
  const engine::Rect area{-kCityHalf, -kCityHalf, 2.0f * kCityHalf, 2.0f * kCityHalf};
  double drawSeconds = 0.0, encodeSeconds = 0.0;
  std::size_t pngBytes = 0;
  const std::uint64_t allocsBefore = AllocationCount();
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    render::TopDownImage image = render::RenderTopDown(match.device(), area, options);
    const auto drawn = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> png = render::EncodePng(image);
    const auto encoded = std::chrono::steady_clock::now();
    drawSeconds += std::chrono::duration<double>(drawn - begin).count();
    encodeSeconds += std::chrono::duration<double>(encoded - drawn).count();
    pngBytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["draw_ms"] = drawSeconds * 1e3 / runs;
  state.counters["encode_ms"] = encodeSeconds * 1e3 / runs;
  state.counters["png_kB"] = static_cast<double>(pngBytes) / 1024.0;
  state.counters["allocs"] = static_cast<double>(AllocationCount() - allocsBefore) / runs;
}
BENCHMARK(BM_LevelPicture)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
