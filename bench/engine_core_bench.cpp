// The engine core's share of a frame: one device with 1000 objects of 4 behaviours each,
// 200 running routines and 100 repeating delayed calls, stepped at 60 fps. Also the cost of
// resolving a Ref and of a GetComponent lookup, and eight such devices on one simulated clock
// with their frames on 1 to 8 threads.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/core/simulation.h"

namespace {

using engine::Behaviour;

// Four behaviours a game object of the city would typically carry: one per-frame mover, one
// late follower, one physics stepper and one with all three.
struct Mover : Behaviour {
  BC_COMPONENT(Mover, Behaviour)
  void FrameStep() override { transform().Translate({0.0f, 0.0f, 0.01f}); }
};
struct Follower : Behaviour {
  BC_COMPONENT(Follower, Behaviour)
  float acc = 0.0f;
  void LateStep() override { acc += transform().localPosition().z; }
};
struct Stepper : Behaviour {
  BC_COMPONENT(Stepper, Behaviour)
  int steps = 0;
  void PhysicsStep() override { ++steps; }
};
struct Busy : Behaviour {
  BC_COMPONENT(Busy, Behaviour)
  int frames = 0, lates = 0, steps = 0, calls = 0;
  void FrameStep() override { ++frames; }
  void LateStep() override { ++lates; }
  void PhysicsStep() override { ++steps; }
  void Tick() { ++calls; }
  static void RegisterMethods(engine::MethodBuilder<Busy>& m) { m.Method("Tick", &Busy::Tick); }
  engine::Routine Blink() {
    for (;;) {
      co_await engine::WaitSeconds(0.1);
      ++frames;
    }
  }
};

constexpr int kObjects = 1000;
constexpr int kRoutines = 200;
constexpr int kCalls = 100;
constexpr int kFrames = 600;
constexpr double kFrameDt = 1.0 / 60.0;
// Hook calls per frame: every object has 2 frame, 2 late and 2 physics hooks (with 0.833
// fixed steps per frame on average at 60 fps and 0.02 s steps).
constexpr double kHooksPerFrame = kObjects * (2.0 + 2.0 + 2.0 * (kFrameDt / 0.02));

std::shared_ptr<const engine::AppContent> CityContent() {
  auto app = std::make_shared<engine::AppContent>();
  app->AddScene("Bench", [] {
    for (int i = 0; i < kObjects; ++i) {
      engine::GameObject* go = engine::GameObject::Create("Object");
      go->AddComponent<Mover>();
      go->AddComponent<Follower>();
      go->AddComponent<Stepper>();
      go->AddComponent<Busy>();
    }
  });
  return app;
}

struct BenchDevice {
  std::unique_ptr<engine::Device> device;
  explicit BenchDevice() {
    engine::DeviceSettings settings;
    settings.consoleLogLevel = engine::LogLevel::Warning;
    device = std::make_unique<engine::Device>(settings, CityContent());
    engine::Device::Scope scope(*device);
    engine::SceneManager::LoadScene(0);
    device->Frame(kFrameDt);  // the load takes effect at the end of this frame
    auto busy = engine::FindAll<Busy>();
    for (int i = 0; i < kRoutines; ++i) busy[i]->StartRoutine(busy[i]->Blink());
    for (int i = 0; i < kCalls; ++i) busy[kRoutines + i]->InvokeRepeating("Tick", 0.05, 0.05);
  }
};

void BM_CityFrames(benchmark::State& state) {
  BenchDevice bench;
  std::int64_t frames = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) bench.device->Frame(kFrameDt);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    frames += kFrames;
  }
  const double ns_per_frame = seconds * 1e9 / static_cast<double>(frames);
  // The engine's budget is 1/16 of a 60 fps frame (about 1.04 ms).
  const double budget_ns = 1e9 / 60.0 / 16.0;
  state.counters["ns_per_frame"] = ns_per_frame;
  state.counters["ns_per_hook"] = ns_per_frame / kHooksPerFrame;
  state.counters["budget_share"] = ns_per_frame / budget_ns;
}
BENCHMARK(BM_CityFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// Eight city devices for 10 simulated seconds at 60 fps, their frames on state.range(0) threads.
void BM_SimulationThreads(benchmark::State& state) {
  constexpr int kDevices = 8;
  constexpr double kSeconds = 10.0;
  double wall = 0.0;
  for (auto _ : state) {
    engine::SimulationOptions options;
    options.threads = static_cast<int>(state.range(0));
    options.shareAbove = 0.0;  // every instant shared: the hand-over is what is measured
    engine::Simulation sim(options);
    auto content = CityContent();
    for (int i = 0; i < kDevices; ++i) {
      engine::DeviceSettings settings;
      settings.consoleLogLevel = engine::LogLevel::Warning;
      const int index = sim.AddDevice(settings, content);
      engine::Device::Scope scope(*sim.device(index));
      engine::SceneManager::LoadScene(0);
    }
    sim.RunFor(0.1);  // the loads
    const auto begin = std::chrono::steady_clock::now();
    sim.RunFor(kSeconds);
    const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(run);  // the set-up and the teardown are not the run's
    wall += run;
  }
  state.counters["simulated_per_wall"] = kSeconds * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_SimulationThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_RefResolve(benchmark::State& state) {
  BenchDevice bench;
  engine::Device::Scope scope(*bench.device);
  std::vector<engine::Ref<Busy>> refs;
  for (Busy* b : engine::FindAll<Busy>()) refs.emplace_back(b);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(refs[i].get());
    i = (i + 1) % refs.size();
  }
}
BENCHMARK(BM_RefResolve);

void BM_GetComponent(benchmark::State& state) {
  BenchDevice bench;
  engine::Device::Scope scope(*bench.device);
  std::vector<engine::GameObject*> objects;
  for (Busy* b : engine::FindAll<Busy>()) objects.push_back(&b->gameObject());
  std::size_t i = 0;
  for (auto _ : state) {
    // Busy is the last of five components (Transform first).
    benchmark::DoNotOptimize(objects[i]->GetComponent<Busy>());
    i = (i + 1) % objects.size();
  }
}
BENCHMARK(BM_GetComponent);

}  // namespace

BENCHMARK_MAIN();
