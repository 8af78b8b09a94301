// Static colliders feed the mesh: layers from the settings, areas from markers on ancestors,
// triggers, bodies and disabled colliders left out.

#include "engine/physics/physics.h"
#include "nav_fixture.h"

namespace nav_test {
namespace {

using engine::physics::BoxCollider;
using engine::physics::Rigidbody;

// These tests query the navigation mesh that comes from physics box colliders, with no explicit
// build call. Ground makes a game object with one box collider, optionally under a parent, and the
// tests then adjust that collider or its object. The first test samples points on the fixture's
// device. The second sets up its own device, because its content needs the physics registration
// and a scene of its own.
BoxCollider* Ground(const char* name, Vector3 center, Vector3 size, Transform* parent = nullptr) {
  GameObject* go = GameObject::Create(name);
  if (parent != nullptr) go->transform().SetParent(parent);
  go->transform().SetPosition(center);
  auto* box = go->AddComponent<BoxCollider>();
  box->SetSize(size);
  return box;
}

TEST_F(NavTest, StaticCollidersOnTheSettingsLayersBuildTheMesh) {
  GameObject* roads = GameObject::Create("Roads");
  roads->AddComponent<NavMeshArea>()->area = 3;
  // The boxes are 1 high and centred at y = -0.5, so their tops lie at y = 0, the height that the
  // cases sample.
  Ground("Sidewalk", {-5, -0.5f, 0}, {10, 1, 10});
  Ground("Road", {5, -0.5f, 0}, {10, 1, 10}, &roads->transform());
  Ground("Trigger", {0, -0.5f, 20}, {10, 1, 10})->SetIsTrigger(true);
  Ground("Disabled", {20, -0.5f, 20}, {10, 1, 10})->SetEnabled(false);
  BoxCollider* moving = Ground("Crate", {0, -0.5f, 40}, {10, 1, 10});
  moving->gameObject().AddComponent<Rigidbody>();
  BoxCollider* other = Ground("OtherLayer", {20, -0.5f, 0}, {10, 1, 10});
  other->gameObject().SetLayer(5);
  struct Case {
    const char* what;
    Vector3 at;
    int mask;
    bool found;
  };
  const Case cases[] = {
      {"sidewalk collider", {-5, 0, 0}, kSidewalk, true},
      {"road collider, area from the parent's marker", {5, 0, 0}, kRoad, true},
      {"road collider, sidewalk mask", {7, 0, 0}, kSidewalk, false},
      {"trigger", {0, 0, 20}, kAllAreas, false},
      {"disabled collider", {20, 0, 20}, kAllAreas, false},
      {"dynamic body", {0, 0, 40}, kAllAreas, false},
      {"layer not in the settings", {20, 0, 0}, kAllAreas, false},
  };
  // Each point is at least 5 m inside its own box, so with a reach of 0.5 no neighbouring ground
  // can answer for it. The masked road case at x = 7 is 7 m from the sidewalk box, which ends at x
  // = 0.
  for (const Case& c : cases) {
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition(c.at, hit, 0.5f, c.mask), c.found) << c.what;
  }
}

TEST(NavColliderScenes, AgentEnabledBeforeItsGroundStandsOnItAfterTheLoad) {
  auto content = NavContent();
  engine::physics::RegisterPhysicsContent(*content);
  content->AddScene("Square", [] {
    GameObject* walker = GameObject::Create("Walker");  // enabled before the ground collider
    walker->transform().SetPosition({0, 0, 0});
    walker->AddComponent<NavMeshAgent>();
    Ground("Square", {0, -0.5f, 0}, {20, 1, 20});
  });
  DeviceSettings settings;
  settings.consoleLogLevel = LogLevel::Off;
  Device device(settings, content);
  // LoadScene and Find take no device, so the scope has to be in place before them.
  Device::Scope scope(device);
  SceneManager::LoadScene("Square");
  device.Frame(0.02);
  NavMeshAgent* agent = GameObject::Find("Walker")->GetComponent<NavMeshAgent>();
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->SetDestination({5, 0, 5}));
}

}  // namespace
}  // namespace nav_test
