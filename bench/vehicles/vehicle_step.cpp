// How many cars one physics step carries: N cars on the vehicle test track, taken in turn from
// the eight match bodies, one device stepped at 1/50 s (one fixed step a frame).
//
//   BM_VehicleStep/N   N = 1, 10, 40, 100 cars
//   BM_BotStep/N       N = 10, 40 bot cars of the match bodies, their team AI drivers chasing
//                      one gangster 150 m ahead across the track's navigation mesh
//
// After a 2 s settle every car follows the same script: full gas with a steering sine of
// 0.1 Hz, and full brake for the first 2 s of every 10 s. Per fixed step the benchmark times
// (a) the vehicle layer's PhysicsStep hooks (controllers and wheels: the FixedSteps stage less
// the physics world), (b) the physics world step with its wheel colliders (the PhysicsWorld
// phase), and their sum. Counters: mean and 99th percentile of each in ns, cars per
// millisecond of physics step (N / mean (a + b) in ms), and the bytes that (a) and (b) ask of
// operator new per step. Allocations made with malloc by C libraries are not counted.
//
// In the bot series the drivers' own work is timed apart: once the drivers have started, the
// benchmark switches them off and calls their PhysicsStep itself just before each fixed step
// (each frame holds exactly one) and their FrameStep just before the frame's FrameStep hooks,
// the points where the engine would call them. Extra counters: drivers_physics_mean_ns,
// drivers_frame_mean_ns and drivers_physics_bytes_per_step; the step counters and
// cars_per_ms then count drivers + controllers + wheels + world.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/allocation_counter.h"
#include "bench/vehicles/sample_stats.h"
#include "content/app_content.h"
#include "content/car_body.h"
#include "content/vehicle_test_track.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "game/players/mock_player.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_settings.h"

namespace {

using bench_common::AllocationBytes;
using Clock = std::chrono::steady_clock;

constexpr double kStep = 0.02;
constexpr int kSettleSteps = 100;    // 2 s
constexpr int kMeasuredSteps = 1500;  // 30 s of driving
const char* const kBodies[] = {"PoliceSedan", "PoliceInterceptor", "PoliceSUV", "PoliceVan",
                               "GangHatch",   "GangMuscle",        "GangPickup", "GangSports"};

using vehicles_bench::Mean;
using vehicles_bench::P99;

// The drivers' hooks as the benchmark calls them, with their time and allocations.
struct Drivers {
  std::vector<game::Tyx_AICarControllerTeam*> list;
  double physicsSeconds = 0.0, frameSeconds = 0.0;
  std::uint64_t physicsBytes = 0;

  void Physics() {
    const std::uint64_t bytes = AllocationBytes();
    const Clock::time_point start = Clock::now();
    for (game::Tyx_AICarControllerTeam* d : list) d->PhysicsStep();
    physicsSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    physicsBytes = AllocationBytes() - bytes;
  }
  void Frame() {
    const Clock::time_point start = Clock::now();
    for (game::Tyx_AICarControllerTeam* d : list) d->FrameStep();
    frameSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
};

void RunCars(benchmark::State& state, bool bots) {
  auto content = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  content->AddScene("VehicleTestTrack", content::BuildVehicleTestTrack);
  engine::DeviceSettings settings;
  settings.contentDir = BC_CONTENT_DIR;
  settings.consoleLogLevel = engine::LogLevel::Error;
  engine::Device device(settings, content);
  engine::Device::Scope scope(device);
  engine::SceneManager::LoadScene("VehicleTestTrack");
  device.Frame(kStep);
  game::Tyx_Settings::Instance()->controllerType = game::Tyx_Settings::ControllerType::Custom;

  const int count = static_cast<int>(state.range(0));
  std::vector<game::Tyx_CarControllerV3*> cars;
  Drivers drivers;
  for (int i = 0; i < count; ++i) {
    const content::TrackPose pose = content::VehicleTestTrackSpawn(i);
    engine::GameObject* root = engine::GameObject::Create(std::string("Car ") + std::to_string(i));
    root->transform().SetPositionAndRotation(pose.position, pose.rotation);
    const game::CarBodyTuning* tuning = content::LoadCarBodyTuning(kBodies[i % 8]);
    game::Tyx_CarControllerV3* car =
        tuning != nullptr ? content::BuildCarBody(*root, *tuning, {.bot = bots, .botTargetTag = "Gang"}) : nullptr;
    if (car == nullptr) {
      state.SkipWithError("a body record did not load");
      return;
    }
    if (bots) {
      auto* driver = root->GetComponent<game::Tyx_AICarControllerTeam>();
      car->Activate(true, true, false);
      car->StartEngine(true);
      driver->SetEnabled(true);
      drivers.list.push_back(driver);
    } else {
      car->externalController = true;
      car->StartEngine(true);
    }
    cars.push_back(car);
  }
  if (bots) {
    // The hunted gangster, 150 m ahead of the grid's middle.
    engine::GameObject* target = engine::GameObject::Create("Gangster");
    target->transform().SetPosition(content::VehicleTestTrackSpawn(4).position + engine::Vector3{0.0f, 0.0f, 150.0f});
    target->AddComponent<game::MockPlayer>()->team = game::Team::Gang;
    // The drivers start (and their navigators join the mesh); from here the benchmark calls
    // their steps.
    device.Frame(kStep);
    for (game::Tyx_AICarControllerTeam* d : drivers.list) d->SetEnabled(false);
    device.AddPhaseHandler(engine::Phase::BeforeFrame, [&](engine::Device&) { drivers.Physics(); }, 1'000'000);
    device.AddPhaseHandler(engine::Phase::BeforeUpdate, [&](engine::Device&) { drivers.Frame(); }, 1'000'000);
  }
  for (int i = 0; i < kSettleSteps; ++i) device.Frame(kStep);

  // The physics world's span inside each fixed step, and its allocations.
  Clock::time_point worldStart;
  double worldSeconds = 0.0;
  std::uint64_t worldBytesAt = 0, worldBytes = 0;
  device.AddPhaseHandler(
      engine::Phase::PhysicsWorld,
      [&](engine::Device&) {
        worldBytesAt = AllocationBytes();
        worldStart = Clock::now();
      },
      -1'000'000);
  device.AddPhaseHandler(
      engine::Phase::PhysicsWorld,
      [&](engine::Device&) {
        worldSeconds += std::chrono::duration<double>(Clock::now() - worldStart).count();
        worldBytes += AllocationBytes() - worldBytesAt;
      },
      1'000'000);
  engine::FrameStageTimes stages;
  stages.counter = &AllocationBytes;
  device.SetStageTimes(&stages);
  const auto fixedStage = static_cast<std::size_t>(engine::FrameStage::FixedSteps);

  std::vector<double> hooks, world, both, driverPhysics, driverFrame;
  std::uint64_t hookBytes = 0, worldBytesTotal = 0, driverBytes = 0;
  int step = 0;
  for (auto _ : state) {
    const double t = static_cast<double>(step) * kStep;
    const bool braking = std::fmod(t, 10.0) < 2.0;
    const float steer = static_cast<float>(std::sin(2.0 * 3.14159265358979 * 0.1 * t));
    // Bot cars take their inputs from their drivers.
    for (game::Tyx_CarControllerV3* car : cars) {
      if (bots) break;
      car->gasInput = braking ? 0.0f : 1.0f;
      car->brakeInput = braking ? 1.0f : 0.0f;
      car->steerInput = steer;
    }
    const double fixedBefore = stages.seconds[fixedStage];
    const std::uint64_t fixedBytesBefore = stages.counts[fixedStage];
    worldSeconds = 0.0;
    worldBytes = 0;
    device.Frame(kStep);
    const double fixed = stages.seconds[fixedStage] - fixedBefore;
    const double a = std::max(0.0, fixed - worldSeconds);
    hooks.push_back(a * 1e9);
    world.push_back(worldSeconds * 1e9);
    both.push_back((a + worldSeconds + drivers.physicsSeconds) * 1e9);
    driverPhysics.push_back(drivers.physicsSeconds * 1e9);
    driverFrame.push_back(drivers.frameSeconds * 1e9);
    driverBytes += drivers.physicsBytes;
    hookBytes += stages.counts[fixedStage] - fixedBytesBefore - worldBytes;
    worldBytesTotal += worldBytes;
    ++step;
  }
  device.SetStageTimes(nullptr);

  const double steps = static_cast<double>(std::max(step, 1));
  state.counters["hooks_mean_ns"] = Mean(hooks);
  state.counters["hooks_p99_ns"] = P99(hooks);
  state.counters["world_mean_ns"] = Mean(world);
  state.counters["world_p99_ns"] = P99(world);
  state.counters["step_mean_ns"] = Mean(both);
  state.counters["step_p99_ns"] = P99(both);
  state.counters["cars_per_ms"] = Mean(both) > 0.0 ? static_cast<double>(count) / (Mean(both) / 1e6) : 0.0;
  state.counters["hooks_bytes_per_step"] = static_cast<double>(hookBytes) / steps;
  state.counters["world_bytes_per_step"] = static_cast<double>(worldBytesTotal) / steps;
  if (bots) {
    state.counters["drivers_physics_mean_ns"] = Mean(driverPhysics);
    state.counters["drivers_frame_mean_ns"] = Mean(driverFrame);
    state.counters["drivers_physics_bytes_per_step"] = static_cast<double>(driverBytes) / steps;
  }
}

void BM_VehicleStep(benchmark::State& state) { RunCars(state, false); }
void BM_BotStep(benchmark::State& state) { RunCars(state, true); }

BENCHMARK(BM_VehicleStep)->Arg(1)->Arg(10)->Arg(40)->Arg(100)->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BotStep)->Arg(10)->Arg(40)->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
