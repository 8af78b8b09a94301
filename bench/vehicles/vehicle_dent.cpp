// Collision damage of the largest body (PoliceVan) on the test track: one qualifying hit of 4
// contact points at 15 m/s handled by the controller, and one repair pass. The settings lose
// their crash clips and spark template first, so only the dent itself is measured.
//
//   BM_VehicleDent     one collision: the event check, the dent of every deformable mesh
//   BM_VehicleRepair   one repair pass over every deformable mesh
//
// Counters: mean and 99th percentile in ns, and the bytes each asks of operator new after the
// first. Allocations made with malloc by C libraries are not counted.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_settings.h"

namespace {

using bench_common::AllocationBytes;
using Clock = std::chrono::steady_clock;
using engine::Vector3;

constexpr double kFrame = 0.02;
constexpr int kMeasured = 2000;

using vehicles_bench::Mean;
using vehicles_bench::P99;

// Times `run` once per iteration after an untimed `prepare`; counters NAME_mean_ns,
// NAME_p99_ns and bytes_per_NAME.
template <class Prepare, class Run>
void Measure(benchmark::State& state, const std::string& name, Prepare prepare, Run run) {
  std::vector<double> times;
  times.reserve(kMeasured);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    prepare();
    const std::uint64_t before = AllocationBytes();
    const Clock::time_point start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count() * 1e9);
    bytes += AllocationBytes() - before;
  }
  state.counters[name + "_mean_ns"] = Mean(times);
  state.counters[name + "_p99_ns"] = P99(times);
  state.counters["bytes_per_" + name] = static_cast<double>(bytes) / static_cast<double>(std::max<std::size_t>(times.size(), 1));
}

// A device on the test track with one PoliceVan, and a head-on hit of 4 contacts on its nose.
struct DentScene {
  std::shared_ptr<engine::AppContent> content;
  std::unique_ptr<engine::Device> device;
  std::unique_ptr<engine::Device::Scope> scope;
  game::Tyx_CarControllerV3* car = nullptr;
  engine::GameObject* wall = nullptr;
  engine::physics::Collision collision;

  DentScene() {
    content = std::make_shared<engine::AppContent>(*content::MakeAppContent());
    content->AddScene("VehicleTestTrack", content::BuildVehicleTestTrack);
    engine::DeviceSettings settings;
    settings.contentDir = BC_CONTENT_DIR;
    settings.consoleLogLevel = engine::LogLevel::Error;
    device = std::make_unique<engine::Device>(settings, content);
    scope = std::make_unique<engine::Device::Scope>(*device);
    engine::SceneManager::LoadScene("VehicleTestTrack");
    device->Frame(kFrame);
    game::Tyx_Settings& tyx = *game::Tyx_Settings::Instance();
    tyx.crashClips.clear();
    tyx.contactParticles = {};
    const content::TrackPose pose = content::VehicleTestTrackSpawn(0);
    engine::GameObject* root = engine::GameObject::Create("Van");
    root->transform().SetPositionAndRotation(pose.position, pose.rotation);
    car = content::BuildCarBody(*root, "PoliceVan");
    if (car == nullptr) return;
    device->Frame(kFrame);
    wall = engine::GameObject::Create("Wall");
    const engine::Transform& t = car->transform();
    const Vector3 nose = t.position() + t.forward() * 2.6f + t.up() * 1.0f;
    collision.gameObject = wall;
    collision.relativeVelocity = -t.forward() * 15.0f;
    for (const Vector3 offset : {Vector3{-0.4f, 0, 0}, Vector3{0.4f, 0, 0}, Vector3{0, 0.3f, 0}, Vector3{0, -0.3f, 0}}) {
      engine::physics::ContactPoint contact;
      contact.point = nose + offset;
      contact.normal = -t.forward();
      collision.contacts.push_back(contact);
    }
  }
};

void BM_VehicleDent(benchmark::State& state) {
  DentScene scene;
  if (scene.car == nullptr) {
    state.SkipWithError("the PoliceVan record did not load");
    return;
  }
  game::Tyx_CarControllerV3& car = *scene.car;
  car.CollisionEnterStep(scene.collision);  // the first makes whatever it keeps
  Measure(state, "collision", [] {}, [&] { car.CollisionEnterStep(scene.collision); });
  std::size_t vertices = 0;
  for (const auto& filter : car.deformableMeshFilters) vertices += filter->mesh()->vertices().size();
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_VehicleDent)->Iterations(kMeasured)->Unit(benchmark::kMicrosecond);

void BM_VehicleRepair(benchmark::State& state) {
  DentScene scene;
  if (scene.car == nullptr) {
    state.SkipWithError("the PoliceVan record did not load");
    return;
  }
  game::Tyx_CarControllerV3& car = *scene.car;
  for (int i = 0; i < 10; ++i) car.CollisionEnterStep(scene.collision);
  car.repairNow = true;
  car.Repair(static_cast<float>(kFrame));
  Measure(
      state, "repair",
      [&] {
        // Every pass walks the whole body, repaired or not.
        car.repairNow = true;
        car.repaired = false;
      },
      [&] { car.Repair(static_cast<float>(kFrame)); });
}
BENCHMARK(BM_VehicleRepair)->Iterations(kMeasured)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
