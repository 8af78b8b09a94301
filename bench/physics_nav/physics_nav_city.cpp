// A generated city on one device: 6 x 6 blocks of sidewalk around buildings, 12 m roads,
// crosswalk links between neighbouring blocks, built into the navigation mesh from the
// level's static colliders. On it: 40 wheeled cars that drive and stop (their obstacles carve
// while slow), 10 character controllers with 15 animated trigger hitboxes each, 50
// pedestrians that walk block to block over the crosswalks, 1,000 point spheres, and the
// query mix of a city device (overlaps of 150-300 m, 6 rays per bot per step, 10 traffic
// rays per car per second).
//
//   BM_NavBuild         the full mesh build of the city (sharing and the cache file off)
//   BM_NavCacheLoad     the build of a second start: the mesh read from its cache file
//   BM_CityFrame        one 0.02 s frame; counters: mean and p99 of the fixed step and of the
//                       navigation update, in milliseconds
//   BM_DeviceMemory/N   heap in use per device with N city devices in the process (reads 0
//                       under the address sanitizer, which keeps its own heap)

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/common/city_load.h"
#include "engine/core/device.h"
#include "engine/nav/nav.h"
#include "engine/nav/nav_world.h"

namespace {

using namespace engine;
using bench_common::BuildCity;

std::shared_ptr<AppContent> CityContent() {
  auto content = std::make_shared<AppContent>();
  bench_common::RegisterCityContent(*content);
  return content;
}

std::unique_ptr<Device> CityDevice(int index) {
  DeviceSettings settings;
  settings.index = index;
  settings.consoleLogLevel = LogLevel::Error;
  settings.contentDir = BC_CONTENT_DIR;
  auto device = std::make_unique<Device>(settings, CityContent());
  Device::Scope scope(*device);
  BuildCity(static_cast<std::uint64_t>(index) + 1);  // 40 cars, 10 players, 50 pedestrians
  return device;
}

// Mean and 99th percentile of samples in seconds, as milliseconds.
void Report(benchmark::State& state, const char* name, std::vector<double> samples) {
  if (samples.empty()) return;
  double sum = 0;
  for (double s : samples) sum += s;
  std::sort(samples.begin(), samples.end());
  state.counters[std::string(name) + "_mean_ms"] = 1000.0 * sum / static_cast<double>(samples.size());
  state.counters[std::string(name) + "_p99_ms"] = 1000.0 * samples[samples.size() * 99 / 100];
}

void BM_NavBuild(benchmark::State& state) {
  auto device = CityDevice(0);
  Device::Scope scope(*device);
  nav::NavWorld::Of(*device).SetMeshSharing(false);
  for (auto _ : state) nav::NavMesh::Build();
}
BENCHMARK(BM_NavBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NavCacheLoad(benchmark::State& state) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bc_bench_navcache";
  std::filesystem::remove_all(dir);
  DeviceSettings settings;
  settings.consoleLogLevel = LogLevel::Error;
  settings.contentDir = BC_CONTENT_DIR;
  settings.dataDir = dir;
  {
    Device first(settings, CityContent());  // builds the mesh and writes the cache file
    Device::Scope scope(first);
    BuildCity(1);
  }
  int loaded = 0;
  for (auto _ : state) {
    // A second start: a new device, alone in the process, reads the file.
    Device device(settings, CityContent());
    Device::Scope scope(device);
    double seconds = 0;
    bench_common::CityLoad load;
    load.navBuildSeconds = &seconds;
    BuildCity(1, load);
    state.SetIterationTime(seconds);
    loaded += nav::NavWorld::Of(device).meshOrigin() == nav::NavWorld::MeshOrigin::Loaded ? 1 : 0;
  }
  state.counters["loaded"] = loaded;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavCacheLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_CityFrame(benchmark::State& state) {
  auto device = CityDevice(0);
  using Clock = std::chrono::steady_clock;
  Clock::time_point stepStart, navStart;
  std::vector<double> steps, navs;
  device->AddPhaseHandler(Phase::PhysicsWorld, [&](Device&) { stepStart = Clock::now(); }, INT_MIN);
  device->AddPhaseHandler(Phase::PhysicsWorld, [&](Device&) {
    steps.push_back(std::chrono::duration<double>(Clock::now() - stepStart).count());
  }, INT_MAX);
  device->AddPhaseHandler(Phase::AfterFrame, [&](Device&) { navStart = Clock::now(); }, -101);
  device->AddPhaseHandler(Phase::AfterFrame, [&](Device&) {
    navs.push_back(std::chrono::duration<double>(Clock::now() - navStart).count());
  }, -99);
  for (int i = 0; i < 50; ++i) device->Frame(0.02);  // settle the cars
  steps.clear();
  navs.clear();
  for (auto _ : state) device->Frame(0.02);
  Report(state, "step", steps);
  Report(state, "nav", navs);
  // The load really happened: crossings over the links and carving switches of the cars.
  Device::Scope scope(*device);
  const bench_common::CityActivity activity = bench_common::ReadCityActivity();
  state.counters["walkers_partial"] = activity.walkersPartial;
  state.counters["walkers_on_mesh"] = activity.walkersOnMesh;
  state.counters["link_crossings"] = activity.linkCrossings;
  state.counters["carve_toggles"] = activity.carveToggles;
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMillisecond)->Iterations(1500);  // 30 s of play

void BM_DeviceMemory(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  double perDevice = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    std::vector<std::unique_ptr<Device>> devices;
    for (int i = 0; i < count; ++i) devices.push_back(CityDevice(i));
    for (int f = 0; f < 50; ++f) {
      for (auto& d : devices) d->Frame(0.02);
    }
    const std::size_t after = mallinfo2().uordblks;
    perDevice = static_cast<double>(after - before) / count;
  }
  state.counters["bytes_per_device"] = perDevice;
  state.counters["bytes_total"] = perDevice * count;
}
BENCHMARK(BM_DeviceMemory)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
