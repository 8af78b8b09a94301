/*
 * Builds a city of blocks, roads and crosswalks and fills it with walkers, cars, players and a
 * scanner, whose steps load navigation and physics with paths, obstacles, rays and overlap
 * queries. BuildCity creates the components and hands them the agents, wheels and bones that their
 * step methods then drive. The seed sets the random draws for the layout and for each walker.
 * While the city runs, walkers and cars keep counters that ReadCityActivity adds up.
 */
#include "bench/common/city_load.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/device.h"

namespace bench_common {

using namespace engine;
using namespace engine::nav;
using namespace engine::physics;

namespace {

constexpr int kBlocks = 6;
constexpr float kBlock = 40.0f;
constexpr float kRoad = 12.0f;
// Block centres lie 52 apart, from 0 to 260, so the middle of the city is at 130 on both axes.
constexpr float kPitch = kBlock + kRoad;
// Areas 0 (sidewalk) and 2 (crosswalk link). Roads are area 3 and roofs area 1, so a pedestrian
// can get to another block only over a link.
constexpr int kPedestrianMask = (1 << 0) | (1 << 2);

float BlockCentre(int i) { return i * kPitch; }

// The area marks the box for the navigation build. The centre is the middle of the box, not its
// foot: the roads' centre at -0.5 with height 1 puts their top at 0, and the sidewalks' top is at
// 0.2.
GameObject* StaticBox(const char* name, Vector3 centre, Vector3 size, int area) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(centre);
  auto* box = go->AddComponent<BoxCollider>();
  box->SetSize(size);
  go->AddComponent<NavMeshArea>()->area = area;
  return go;
}

}  // namespace

// The multiplication wraps at 64 bits by design. The top 24 bits are used, which a float holds
// exactly, so the result runs from 0 up to but not including 1.
float Lcg::Next() {
  s = s * 6364136223846793005ull + 1442695040888963407ull;
  return static_cast<float>((s >> 40) & 0xffffff) / static_cast<float>(0x1000000);
}

// Finds the nearest block by rounding (x = 70 gives 70 / 52 = 1.35, block 1) and goes to a
// neighbour one step along x or z. The clamp keeps a walker outside the grid on a valid block.
void Walker::PickDestination() {
  const Vector3 p = transform().position();
  int bx = std::clamp(static_cast<int>(std::lround(p.x / kPitch)), 0, kBlocks - 1);
  int bz = std::clamp(static_cast<int>(std::lround(p.z / kPitch)), 0, kBlocks - 1);
  const bool alongX = rng.Next() < 0.5f;
  int& b = alongX ? bx : bz;
  // Block 0 can only go up and block 5 only down; between them a draw decides. At either end no
  // number is drawn, so the walker's later draws depend on its route.
  b = b + 1 < kBlocks && (b == 0 || rng.Next() < 0.5f) ? b + 1 : b - 1;
  const float across = (rng.Next() - 0.5f) * 6.0f;
  // 18 from the centre is the middle of the sidewalk ring, which runs from the building's wall at
  // 16 to the kerb at 20.
  const float edge = (kBlock * 0.5f - 2.0f) * (rng.Next() < 0.5f ? -1.0f : 1.0f);  // on the ring
  agent->SetDestination(alongX ? Vector3{BlockCentre(bx) + edge, 0.2f, BlockCentre(bz) + across}
                               : Vector3{BlockCentre(bx) + across, 0.2f, BlockCentre(bz) + edge});
}

void Walker::FrameStep() {
  if (agent == nullptr || !agent->isOnNavMesh()) return;
  // Compared with the last frame so that a crossing counts once, on entry, however many frames it
  // takes.
  if (agent->isOnOffMeshLink() && !wasOnLink_) ++crossings;
  wasOnLink_ = agent->isOnOffMeshLink();
  // No new destination is picked on arrival while the walker is on a link, so the crossing is
  // finished first.
  if (!agent->hasPath() || (!agent->isOnOffMeshLink() && agent->remainingDistance() < 0.5f)) PickDestination();
}

void Car::PhysicsStep() {
  phase_ += static_cast<float>(Device::Current()->time().dt);
  // A cycle of 8 seconds: 6 driving, then 2 braking. The stops bring the car below the carving
  // speed again and again.
  const bool stopped = std::fmod(phase_, 8.0f) > 6.0f;
  const Vector3 p = transform().position();
  const Vector3 fwd = transform().forward();
  // Steer round the ring: aim at a point ahead on the circle through the city centre.
  const Vector3 centre{BlockCentre(kBlocks - 1) * 0.5f, 0, BlockCentre(kBlocks - 1) * 0.5f};
  Vector3 radial = p - centre;
  radial.y = 0;
  // The wanted heading is the tangent at the car's own position. For a car on the +z side of the
  // centre it points to +x, which is how BuildCity turns that car at the start.
  const Vector3 tangent = Vector3::Cross(Vector3::up, radial.normalized());
  const float steer = Mathf::Clamp(Vector3::SignedAngle(fwd, tangent, Vector3::up), -30.0f, 30.0f);
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    // Wheels 0 and 1 are the front pair, by the order in which BuildCity adds them; all four drive
    // and brake.
    if (i < 2) wheels[i]->SetSteerAngle(steer);
    wheels[i]->SetMotorTorque(stopped ? 0.0f : 300.0f);
    wheels[i]->SetBrakeTorque(stopped ? 3000.0f : 0.0f);
  }
  // 3.6 turns metres per second into km/h. A car carves the mesh only below 10 km/h, about 2.8
  // m/s, and toggles counts the changes in both directions.
  const bool carve = body->velocity().magnitude() * 3.6f < 10.0f;
  toggles += carve != obstacle->carving ? 1 : 0;
  obstacle->carving = carve;
  if (++rays_ % 5 == 0) {  // 10 traffic rays a second
    RaycastHit hit;
    Physics::Raycast(p + Vector3::up * 0.5f, fwd, hit, 20.0f);
  }
}

void Runner::FrameStep() {
  t_ += static_cast<float>(Device::Current()->time().dt);
  // The direction turns once in about 6.3 seconds, so the player walks in a circle; the downward
  // part keeps pressing it to the ground.
  controller->Move(Vector3{std::cos(t_), 0, std::sin(t_)} * 0.08f + Vector3::down * 0.2f);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    // The index shifts the phase by one radian per bone, so the hitboxes move differently from
    // each other in every frame.
    bones[i]->SetLocalPosition({0.1f * std::sin(t_ * 3 + i), 0.1f * i, 0});
  }
}

void Runner::PhysicsStep() {
  if (!bot) return;
  const Vector3 p = transform().position() + Vector3::up;
  // Six level rays, 60 degrees apart. Triggers are ignored, so neither hitboxes nor point spheres
  // stop them.
  for (int i = 0; i < 6; ++i) {
    RaycastHit hit;
    const float a = i * 60.0f * Mathf::Deg2Rad;
    Physics::Raycast(p, {std::sin(a), 0, std::cos(a)}, hit, 20.0f, kAllLayers, QueryTriggerInteraction::Ignore);
  }
}

void Scanner::PhysicsStep() {
  if (++steps_ % 3 != 0) return;
  // Runs on every third step, so the radius goes through 150, 153 and so on to 297 before it
  // starts again.
  found += Physics::OverlapSphere({130, 0, 130}, 150.0f + static_cast<float>(steps_ % 150)).size();
}

void RegisterCityContent(AppContent& content) {
  RegisterNavContent(content);
  RegisterPhysicsContent(content);
}

// The order matters: the ground, blocks and links must stand before NavMesh::Build, and the
// pedestrians come after it so that their agents start on a finished mesh. One generator serves
// point triggers first and pedestrians later, so another number of triggers also moves the
// pedestrians.
void BuildCity(std::uint64_t seed, const CityLoad& load) {
  const float span = BlockCentre(kBlocks - 1);
  // 260 + 40 + 24 = 324 wide, which leaves one road's width outside the outer blocks.
  StaticBox("Roads", {span * 0.5f, -0.5f, span * 0.5f}, {span + kBlock + 2 * kRoad, 1, span + kBlock + 2 * kRoad}, 3);
  for (int x = 0; x < kBlocks; ++x) {
    for (int z = 0; z < kBlocks; ++z) {
      const Vector3 c{BlockCentre(x), 0, BlockCentre(z)};
      StaticBox("Sidewalk", c + Vector3{0, 0.1f, 0}, {kBlock, 0.2f, kBlock}, 0);
      StaticBox("Building", c + Vector3{0, 10.2f, 0}, {kBlock - 8, 20, kBlock - 8}, 1);
      for (int axis = 0; axis < 2; ++axis) {
        // Links go only to the next block along +x and +z, so each neighbouring pair gets one; the
        // last row and column have no next block.
        if ((axis == 0 ? x : z) + 1 >= kBlocks) continue;
        GameObject* from = GameObject::Create("Crosswalk");
        GameObject* to = GameObject::Create("Kerb");
        const Vector3 dir = axis == 0 ? Vector3::right : Vector3::forward;
        // The ends lie half a unit inside the two kerbs: 19.5 from this centre, and 32.5, which is
        // 19.5 short of the next centre at 52.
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
  for (int i = 0; i < load.pointTriggers; ++i) {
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
  for (int i = 0; i < load.cars; ++i) {
    const float a = i * 360.0f / static_cast<float>(load.cars);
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
  for (int i = 0; i < load.players; ++i) {
    GameObject* go = GameObject::Create("Player");
    go->transform().SetPosition({BlockCentre(i % kBlocks) + 15, 1.3f, BlockCentre(i / kBlocks) + 15});
    auto* runner = go->AddComponent<Runner>();
    runner->controller = go->AddComponent<CharacterController>();
    runner->bot = i < load.botPlayers;
    for (int b = 0; b < load.hitboxesPerPlayer; ++b) {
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
  // Null means that the caller does not want the build time.
  if (load.navBuildSeconds != nullptr) {
    *load.navBuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - navStart).count();
  }
  for (int i = 0; i < load.pedestrians; ++i) {
    GameObject* go = GameObject::Create("Pedestrian");
    // On the sidewalk ring round the block's building.
    const float side = (kBlock * 0.5f - 2.0f) * (rng.Next() < 0.5f ? -1.0f : 1.0f);
    const float along = (rng.Next() - 0.5f) * (kBlock - 4.0f);
    // The block index wraps after 36 pedestrians, so more of them share blocks. Odd ones stand on
    // the x sides of the ring, even ones on the z sides.
    const Vector3 block{BlockCentre(i % kBlocks), 0.2f, BlockCentre((i / kBlocks) % kBlocks)};
    go->transform().SetPosition(block + (i % 2 ? Vector3{side, 0, along} : Vector3{along, 0, side}));
    auto* walker = go->AddComponent<Walker>();
    // A generator of its own keeps a walker's draws independent of the order in which walkers run:
    // seed 2 gives walker 3 the state 203.
    walker->rng.s = seed * 100 + static_cast<std::uint64_t>(i);
    walker->agent = go->AddComponent<NavMeshAgent>();
    walker->agent->areaMask = kPedestrianMask;
    walker->agent->radius = 0.25f;
    walker->agent->speed = 1.4f;
  }
}

// Crossings and carve toggles are totals since the city was built; the partial-path and on-mesh
// counts hold only for the moment of the call.
CityActivity ReadCityActivity() {
  CityActivity a;
  for (Walker* w : FindAll<Walker>()) {
    a.linkCrossings += w->crossings;
    a.walkersPartial += w->agent->isPathPartial() ? 1 : 0;
    a.walkersOnMesh += w->agent->isOnNavMesh() ? 1 : 0;
  }
  for (Car* c : FindAll<Car>()) a.carveToggles += c->toggles;
  return a;
}

}  // namespace bench_common
