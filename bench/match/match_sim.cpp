// A whole team match as the simulator plays it: 8 fresh devices on the in-process service,
// each from build scene 0 with its pilot, quick-playing into one room 8 s apart, two rounds of
// 120 s at 60 frames per second, until all are back in the menu.
//
//   BM_MatchSim/threads:1   the devices' frames on the simulation's thread
//   BM_MatchSim/threads:8   on eight threads, as bustcity-sim runs them on this machine
//
// Counters: simulated seconds per wall second (sim_per_wall), wall time per device frame
// (us_per_device_frame), the simulated seconds of the run and whether every check of the
// road held (checks_hold, 1 or 0).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "sim/harness.h"
#include "apps/bustcity-sim/match_road.h"

namespace {

constexpr int kDevices = 8;

void BM_MatchSim(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  for (auto _ : state) {
    sim::HarnessOptions options;
    options.simulation.fps = 60.0;
    options.simulation.threads = threads;
    options.up = options.down = netservice::LinkConditions{0.05, 0.0, 0.0};
    sim::Harness harness(content::MakeAppContent(), options);
    simulator::MatchRoadSettings road;
    road.roundTime = 120;
    road.stagger = 8.0;
    road.linkDelay = 0.05;
    simulator::MatchRoad recorder(road, [&harness] { return harness.now(); });
    for (int i = 0; i < kDevices; ++i) {
      engine::DeviceSettings settings;
      settings.index = i;
      settings.consoleLogLevel = engine::LogLevel::Off;
      const int d = harness.AddDevice(settings);
      engine::Device& device = *harness.device(d);
      recorder.Follow(device);
      simulator::PrepareRoadDevice(device, i, road);
      engine::Device::Scope scope(device);
      engine::SceneManager::LoadScene(0);
    }
    const auto start = std::chrono::steady_clock::now();
    harness.RunUntil([&] { return recorder.Done(); }, 600.0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::int64_t frames = 0;
    for (int i = 0; i < harness.deviceCount(); ++i) frames += harness.framesRun(i);
    state.SetIterationTime(wall);
    state.counters["sim_per_wall"] = harness.now() / wall;
    state.counters["us_per_device_frame"] = frames > 0 ? wall * 1e6 / static_cast<double>(frames) : 0.0;
    state.counters["simulated_s"] = harness.now();
    state.counters["checks_hold"] = recorder.ChecksHold() ? 1.0 : 0.0;
  }
}

BENCHMARK(BM_MatchSim)->ArgName("threads")->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
