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

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/nav/nav.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;
using namespace engine::nav;
using namespace engine::physics;

constexpr int kBlocks = 6;
constexpr float kBlock = 40.0f;
constexpr float kRoad = 12.0f;
constexpr float kPitch = kBlock + kRoad;
constexpr int kPedestrianMask = (1 << 0) | (1 << 2);

float BlockCentre(int i) { return i * kPitch; }

// A deterministic draw for the city's own choices.
struct Lcg {
  std::uint64_t s;
  float Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>((s >> 40) & 0xffffff) / static_cast<float>(0x1000000);
  }
};

GameObject* StaticBox(const char* name, Vector3 centre, Vector3 size, int area) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(centre);
  auto* box = go->AddComponent<BoxCollider>();
  box->SetSize(size);
  go->AddComponent<NavMeshArea>()->area = area;
  return go;
}

// Walks to a neighbouring block, across the road over its crosswalk, again and again.
class Walker : public Behaviour {
  BC_COMPONENT(Walker, Behaviour)
  Lcg rng{1};
  NavMeshAgent* agent = nullptr;
  void PickDestination() {
    const Vector3 p = transform().position();
    int bx = std::clamp(static_cast<int>(std::lround(p.x / kPitch)), 0, kBlocks - 1);
    int bz = std::clamp(static_cast<int>(std::lround(p.z / kPitch)), 0, kBlocks - 1);
    const bool alongX = rng.Next() < 0.5f;
    int& b = alongX ? bx : bz;
    b = b + 1 < kBlocks && (b == 0 || rng.Next() < 0.5f) ? b + 1 : b - 1;
    const float across = (rng.Next() - 0.5f) * 6.0f;
    const float edge = (kBlock * 0.5f - 2.0f) * (rng.Next() < 0.5f ? -1.0f : 1.0f);  // on the ring
    agent->SetDestination(alongX ? Vector3{BlockCentre(bx) + edge, 0.2f, BlockCentre(bz) + across}
                                 : Vector3{BlockCentre(bx) + across, 0.2f, BlockCentre(bz) + edge});
  }
  int crossings = 0;
  bool wasOnLink = false;
  void FrameStep() override {
    if (agent == nullptr || !agent->isOnNavMesh()) return;
    if (agent->isOnOffMeshLink() && !wasOnLink) ++crossings;
    wasOnLink = agent->isOnOffMeshLink();
    if (!agent->hasPath() || (!agent->isOnOffMeshLink() && agent->remainingDistance() < 0.5f)) PickDestination();
  }
};

// Drives a loop of the ring road, stopping now and then; its obstacle carves while slow.
class Car : public Behaviour {
  BC_COMPONENT(Car, Behaviour)
  Rigidbody* body = nullptr;
  NavMeshObstacle* obstacle = nullptr;
  std::vector<WheelCollider*> wheels;
  float phase = 0.0f;
  int rays = 0;
  int toggles = 0;
  void PhysicsStep() override {
    phase += 0.02f;
    const bool stopped = std::fmod(phase, 8.0f) > 6.0f;
    const Vector3 p = transform().position();
    const Vector3 fwd = transform().forward();
    // Steer round the ring: aim at a point ahead on the circle through the city centre.
    const Vector3 centre{BlockCentre(kBlocks - 1) * 0.5f, 0, BlockCentre(kBlocks - 1) * 0.5f};
    Vector3 radial = p - centre;
    radial.y = 0;
    const Vector3 tangent = Vector3::Cross(Vector3::up, radial.normalized());
    const float steer = Mathf::Clamp(Vector3::SignedAngle(fwd, tangent, Vector3::up), -30.0f, 30.0f);
    for (std::size_t i = 0; i < wheels.size(); ++i) {
      if (i < 2) wheels[i]->SetSteerAngle(steer);
      wheels[i]->SetMotorTorque(stopped ? 0.0f : 300.0f);
      wheels[i]->SetBrakeTorque(stopped ? 3000.0f : 0.0f);
    }
    const bool carve = body->velocity().magnitude() * 3.6f < 10.0f;
    toggles += carve != obstacle->carving ? 1 : 0;
    obstacle->carving = carve;
    if (++rays % 5 == 0) {  // 10 traffic rays a second
      RaycastHit hit;
      Physics::Raycast(p + Vector3::up * 0.5f, fwd, hit, 20.0f);
    }
  }
};

// A player: a controller walking in a circle with 15 trigger hitboxes that sway.
class Runner : public Behaviour {
  BC_COMPONENT(Runner, Behaviour)
  CharacterController* controller = nullptr;
  std::vector<Transform*> bones;
  float t = 0.0f;
  bool bot = false;
  void FrameStep() override {
    t += static_cast<float>(Device::Current()->time().dt);
    controller->Move(Vector3{std::cos(t), 0, std::sin(t)} * 0.08f + Vector3::down * 0.2f);
    for (std::size_t i = 0; i < bones.size(); ++i) {
      bones[i]->SetLocalPosition({0.1f * std::sin(t * 3 + i), 0.1f * i, 0});
    }
  }
  void PhysicsStep() override {
    if (!bot) return;
    const Vector3 p = transform().position() + Vector3::up;
    for (int i = 0; i < 6; ++i) {
      RaycastHit hit;
      const float a = i * 60.0f * Mathf::Deg2Rad;
      Physics::Raycast(p, {std::sin(a), 0, std::cos(a)}, hit, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore);
    }
  }
};

// The city's overlaps: about 20 a second of 150-300 m around the centre.
class Scanner : public Behaviour {
  BC_COMPONENT(Scanner, Behaviour)
  int steps = 0;
  std::size_t found = 0;
  void PhysicsStep() override {
    if (++steps % 3 != 0) return;
    found += Physics::OverlapSphere({130, 0, 130}, 150.0f + static_cast<float>(steps % 150)).size();
  }
};

std::shared_ptr<AppContent> CityContent() {
  auto content = std::make_shared<AppContent>();
  RegisterNavContent(*content);
  RegisterPhysicsContent(*content);
  return content;
}

// `navSeconds`, when given, receives the time of the mesh build.
void BuildCity(std::uint64_t seed, double* navSeconds = nullptr) {
  const float span = BlockCentre(kBlocks - 1);
  StaticBox("Roads", {span * 0.5f, -0.5f, span * 0.5f}, {span + kBlock + 2 * kRoad, 1, span + kBlock + 2 * kRoad}, 3);
  for (int x = 0; x < kBlocks; ++x) {
    for (int z = 0; z < kBlocks; ++z) {
      const Vector3 c{BlockCentre(x), 0, BlockCentre(z)};
      StaticBox("Sidewalk", c + Vector3{0, 0.1f, 0}, {kBlock, 0.2f, kBlock}, 0);
      StaticBox("Building", c + Vector3{0, 10.2f, 0}, {kBlock - 8, 20, kBlock - 8}, 1);
      for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 ? x : z) + 1 >= kBlocks) continue;
        GameObject* from = GameObject::Create("Crosswalk");
        GameObject* to = GameObject::Create("Kerb");
        const Vector3 dir = axis == 0 ? Vector3::right : Vector3::forward;
        from->transform().SetPosition(c + dir * (kBlock * 0.5f - 0.5f) + Vector3{0, 0.2f, 0});
        to->transform().SetPosition(c + dir * (kBlock * 0.5f + kRoad + 0.5f) + Vector3{0, 0.2f, 0});
        auto* link = from->AddComponent<NavMeshLink>();
        link->startTransform = &from->transform();
        link->endTransform = &to->transform();
        link->area = 2;
      }
    }
  }
  Lcg rng{seed};
  for (int i = 0; i < 1000; ++i) {
    // Point spheres: triggers that never move.
    GameObject* go = GameObject::Create("CityPoint");
    go->transform().SetPosition({rng.Next() * span, 1, rng.Next() * span});
    auto* s = go->AddComponent<SphereCollider>();
    s->SetRadius(0.5f);
    s->SetIsTrigger(true);
  }
  // Cars on the ring road between the outer blocks.
  const Vector3 centre{span * 0.5f, 0, span * 0.5f};
  const float ring = span * 0.5f + kBlock * 0.5f + kRoad * 0.5f;
  for (int i = 0; i < 40; ++i) {
    const float a = i * 360.0f / 40;
    GameObject* go = GameObject::Create("Car");
    go->transform().SetPosition(centre + Vector3{std::sin(a * Mathf::Deg2Rad), 0, std::cos(a * Mathf::Deg2Rad)} * ring +
                                Vector3{0, 0.6f, 0});
    go->transform().SetEulerAngles({0, a + 90, 0});
    auto* car = go->AddComponent<Car>();
    go->AddComponent<BoxCollider>()->SetSize({1.8f, 1.0f, 4.2f});
    car->body = go->AddComponent<Rigidbody>();
    car->body->SetMass(1200);
    for (int w = 0; w < 4; ++w) {
      GameObject* wheel = GameObject::Create("Wheel");
      wheel->transform().SetParent(&go->transform(), false);
      wheel->transform().SetLocalPosition({w % 2 ? 0.8f : -0.8f, -0.2f, w < 2 ? 1.3f : -1.3f});
      auto* wc = wheel->AddComponent<WheelCollider>();
      wc->SetRadius(0.35f);
      wc->SetSuspensionDistance(0.2f);
      wc->SetMass(60);
      car->wheels.push_back(wc);
    }
    GameObject* ob = GameObject::Create("Obstacle");
    ob->transform().SetParent(&go->transform(), false);
    car->obstacle = ob->AddComponent<NavMeshObstacle>();
    car->obstacle->size = {1.8f, 1.2f, 4.2f};
  }
  for (int i = 0; i < 10; ++i) {
    GameObject* go = GameObject::Create("Player");
    go->transform().SetPosition({BlockCentre(i % kBlocks) + 15, 1.3f, BlockCentre(i / kBlocks) + 15});
    auto* runner = go->AddComponent<Runner>();
    runner->controller = go->AddComponent<CharacterController>();
    runner->bot = i < 2;
    for (int b = 0; b < 15; ++b) {
      GameObject* bone = GameObject::Create("Hitbox");
      bone->transform().SetParent(&go->transform(), false);
      auto* box = bone->AddComponent<BoxCollider>();
      box->SetSize({0.2f, 0.2f, 0.2f});
      box->SetIsTrigger(true);
      runner->bones.push_back(&bone->transform());
    }
  }
  GameObject::Create("Scanner")->AddComponent<Scanner>();
  const auto navStart = std::chrono::steady_clock::now();
  NavMesh::Build();
  if (navSeconds != nullptr) *navSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - navStart).count();
  for (int i = 0; i < 50; ++i) {
    GameObject* go = GameObject::Create("Pedestrian");
    // On the sidewalk ring round the block's building.
    const float ring = (kBlock * 0.5f - 2.0f) * (rng.Next() < 0.5f ? -1.0f : 1.0f);
    const float along = (rng.Next() - 0.5f) * (kBlock - 4.0f);
    const Vector3 centre{BlockCentre(i % kBlocks), 0.2f, BlockCentre((i / kBlocks) % kBlocks)};
    go->transform().SetPosition(centre + (i % 2 ? Vector3{ring, 0, along} : Vector3{along, 0, ring}));
    auto* walker = go->AddComponent<Walker>();
    walker->rng.s = seed * 100 + static_cast<std::uint64_t>(i);
    walker->agent = go->AddComponent<NavMeshAgent>();
    walker->agent->areaMask = kPedestrianMask;
    walker->agent->radius = 0.25f;
    walker->agent->speed = 1.4f;
  }
}

std::unique_ptr<Device> CityDevice(int index) {
  DeviceSettings settings;
  settings.index = index;
  settings.consoleLogLevel = LogLevel::Error;
  settings.contentDir = BC_CONTENT_DIR;
  auto device = std::make_unique<Device>(settings, CityContent());
  Device::Scope scope(*device);
  BuildCity(static_cast<std::uint64_t>(index) + 1);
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
  NavWorld::Of(*device).SetMeshSharing(false);
  for (auto _ : state) NavMesh::Build();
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
    BuildCity(1, &seconds);
    state.SetIterationTime(seconds);
    loaded += NavWorld::Of(device).meshOrigin() == NavWorld::MeshOrigin::Loaded ? 1 : 0;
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
  int crossings = 0, toggles = 0;
  int partial = 0, onMesh = 0;
  for (Walker* w : FindAll<Walker>()) {
    crossings += w->crossings;
    partial += w->agent->isPathPartial() ? 1 : 0;
    onMesh += w->agent->isOnNavMesh() ? 1 : 0;
  }
  state.counters["walkers_partial"] = partial;
  state.counters["walkers_on_mesh"] = onMesh;
  for (Car* c : FindAll<Car>()) toggles += c->toggles;
  state.counters["link_crossings"] = crossings;
  state.counters["carve_toggles"] = toggles;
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
