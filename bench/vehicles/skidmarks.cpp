// The skid-mark mesh rebuild: one scene's mark object with a full ring of 1024 sections in 8
// trails, then one mark added and the mesh rebuilt per frame.
//
//   BM_SkidmarkRebuild
//
// Counters: mean and 99th percentile of the rebuild in ns, and the bytes it asks of operator
// new per rebuild once the ring is full. Allocations made with malloc by C libraries are not
// counted.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/common/allocation_counter.h"
#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_skidmarks.h"

namespace {

using bench_common::AllocationBytes;
using Clock = std::chrono::steady_clock;
using engine::Vector3;

constexpr int kTrails = 8;
constexpr int kMeasuredFrames = 2000;

void BM_SkidmarkRebuild(benchmark::State& state) {
  auto content = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  engine::DeviceSettings settings;
  settings.contentDir = BC_CONTENT_DIR;
  settings.consoleLogLevel = engine::LogLevel::Error;
  engine::Device device(settings, content);
  engine::Device::Scope scope(device);
  device.Frame(0.02);

  engine::GameObject* object = engine::GameObject::Create("Skidmarks");
  object->AddComponent<engine::render::MeshFilter>();
  game::Tyx_Skidmarks* marks = object->AddComponent<game::Tyx_Skidmarks>();
  std::vector<int> last(kTrails, -1);
  std::vector<float> along(kTrails, 0.0f);
  const auto add = [&](int trail) {
    along[trail] += 0.5f;
    last[trail] = marks->AddSkidMark({static_cast<float>(trail) * 3.0f, 0.0f, along[trail]}, Vector3::up, 0.7f,
                                     last[trail]);
  };
  for (int i = 0; i < marks->maxMarks; ++i) add(i % kTrails);
  // Two full turns of the ring, so every array has reached its largest size.
  for (int i = 0; i < 2 * marks->maxMarks; ++i) {
    add(i % kTrails);
    marks->RebuildMesh();
  }

  std::vector<double> times;
  times.reserve(kMeasuredFrames);
  std::uint64_t bytes = 0;
  int frame = 0;
  for (auto _ : state) {
    add(frame % kTrails);
    const std::uint64_t before = AllocationBytes();
    const Clock::time_point start = Clock::now();
    marks->RebuildMesh();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1e9);
    bytes += AllocationBytes() - before;
    ++frame;
  }

  double sum = 0.0;
  for (double t : times) sum += t;
  std::vector<double> sorted = times;
  const auto at = static_cast<std::size_t>(0.99 * static_cast<double>(sorted.size() - 1));
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at), sorted.end());
  state.counters["rebuild_mean_ns"] = times.empty() ? 0.0 : sum / static_cast<double>(times.size());
  state.counters["rebuild_p99_ns"] = sorted.empty() ? 0.0 : sorted[at];
  state.counters["bytes_per_rebuild"] = static_cast<double>(bytes) / static_cast<double>(std::max(frame, 1));
  state.counters["quads"] = static_cast<double>(marks->meshFilter->mesh()->vertexCount() / 4);
}
BENCHMARK(BM_SkidmarkRebuild)->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
