/*
 * Drives rigid bodies, colliders, terrain and water through physics steps of 0.02 s and compares
 * the poses, velocities and contacts with values worked out by hand. A typical case builds shapes,
 * gives some of them bodies, applies a push or a velocity, steps, and reads the transform or the
 * body back. The stack and settings cases at the end build their own devices and enter a
 * Device::Scope first, because the static physics and object calls act on the device in scope.
 */
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/physics/geometry.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using BodiesTest = PhysicsTest;

// One step of 0.02 s turns 10 along x on 2 kg into 0.1 m/s as a force, 0.2 as an acceleration, 5
// as an impulse and 10 as a velocity change. Drag 2 acts within that same step and leaves 10 *
// 0.96 = 9.6.
TEST_F(BodiesTest, ForceModesDragAndFreezesChangeTheVelocityAsStated) {
  Physics::SetGravity(Vector3::zero);
  struct Case {
    const char* name;
    ForceMode mode;
    float drag;
    float expected;  // x velocity after one step, 2 kg, push of 10 along x
  };
  const Case cases[] = {
      {"force", ForceMode::Force, 0, 10.0f / 2 * 0.02f},
      {"acceleration", ForceMode::Acceleration, 0, 10.0f * 0.02f},
      {"impulse", ForceMode::Impulse, 0, 5.0f},
      {"velocity change", ForceMode::VelocityChange, 0, 10.0f},
      {"velocity change with drag 2", ForceMode::VelocityChange, 2, 10.0f * (1 - 2 * 0.02f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* go = Box("Body", Vector3::zero, Vector3::one);
    Rigidbody* rb = Body(go, 2);
    rb->SetDrag(c.drag);
    rb->AddForce(Vector3{10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f);
    Destroy(go);
    Steps(1);
  }
  GameObject* frozen = Box("Frozen", Vector3{0, 0, 5}, Vector3::one);
  Rigidbody* rb = Body(frozen, 2);
  // The x push is lost to the freeze while y moves on at 10 m/s, about 1 m in five steps. The
  // torque finds rotation frozen, hence the exact comparison with zero.
  rb->SetConstraints(kFreezePositionX | kFreezeRotation);
  rb->AddForce(Vector3{10, 10, 0}, ForceMode::VelocityChange);
  rb->AddTorque(Vector3{0, 5, 0}, ForceMode::VelocityChange);
  Steps(5);
  EXPECT_EQ(frozen->transform().position().x, 0.0f);
  EXPECT_GT(frozen->transform().position().y, 0.5f);
  EXPECT_EQ(rb->angularVelocity(), Vector3::zero);
  // Turning kinematic must also cut off the 10 m/s the body still had, or it would move on even
  // with the new push ignored.
  rb->SetIsKinematic(true);
  rb->AddForce(Vector3{0, 100, 0}, ForceMode::VelocityChange);
  const Vector3 before = frozen->transform().position();
  Steps(2);
  EXPECT_EQ(frozen->transform().position(), before);
}

TEST_F(BodiesTest, ExplosionsPushWithinTheirRadiusOnly) {
  Physics::SetGravity(Vector3::zero);
  GameObject* near = Box("Near", Vector3{3, 0, 0}, Vector3::one);
  GameObject* far = Box("Far", Vector3{-12, 0, 0}, Vector3::one);
  for (GameObject* go : {near, far}) Body(go, 1)->AddExplosionForce(100, Vector3::zero, 10, 0, ForceMode::Impulse);
  Steps(1);
  // 100 * (1 - 2.5 / 10) along +x at the nearest point.
  EXPECT_NEAR(near->GetComponent<Rigidbody>()->velocity().x, 75.0f, 0.5f);
  EXPECT_EQ(far->GetComponent<Rigidbody>()->velocity(), Vector3::zero);
}

TEST_F(BodiesTest, SleepWakeDeactivationAndTeleports) {
  Box("Floor", Vector3{0, -0.5f, 0}, Vector3{40, 1, 40});
  GameObject* go = Box("Crate", Vector3{0, 0.5f, 0}, Vector3::one);
  Rigidbody* rb = Body(go, 5);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  rb->AddForce(Vector3{0, 500, 0}, ForceMode::Impulse);
  Steps(1);
  EXPECT_FALSE(rb->IsSleeping());
  EXPECT_GT(rb->velocity().y, 50.0f);
  // A write teleports and keeps the velocity.
  go->transform().SetPosition(Vector3{10, 20, 0});
  Steps(1);
  EXPECT_NEAR(go->transform().position().x, 10.0f, 1e-3f);
  EXPECT_GT(rb->velocity().y, 50.0f);
  // Deactivation stops it; reactivation brings it back at rest and awake.
  go->SetActive(false);
  go->transform().SetPosition(Vector3{0, 3, 0});
  Steps(2);
  go->SetActive(true);
  // Read before another step runs, so the old speed of nearly 100 m/s has to be gone as soon as
  // the object is active again.
  EXPECT_EQ(rb->velocity(), Vector3::zero);
  EXPECT_FALSE(rb->IsSleeping());
  Steps(10);
  EXPECT_LT(go->transform().position().y, 3.0f);
}

TEST_F(BodiesTest, ChildCollidersMoveWithTheBodyAndFastBodiesDoNotTunnel) {
  Physics::SetGravity(Vector3::zero);
  GameObject* car = Box("Car", Vector3::zero, Vector3{2, 1, 4});
  Rigidbody* rb = Body(car, 1200);
  GameObject* door = Box("Door", Vector3{1.2f, 0, 0}, Vector3{0.2f, 1, 1});
  door->transform().SetParent(&car->transform());
  Steps(1);
  EXPECT_EQ(door->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
  // No step follows before the ray, so the query itself has to see the new place. At x = 2.5 the
  // ray misses the car, which ends at x = 1, and meets the door; the hit then names the door's
  // collider but the car's transform and body.
  door->transform().SetLocalPosition(Vector3{2.5f, 0, 0});  // the door swings open
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3{2.5f, 5, 0}, Vector3::down, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Door");
  EXPECT_EQ(hit.transform, Ref<Transform>(&car->transform()));
  EXPECT_EQ(hit.rigidbody, Ref<Rigidbody>(rb));
  // A shape put under the body later joins it; taken off again, it is static.
  GameObject* bumper = Box("Bumper", Vector3{0, 0, 2.2f}, Vector3{2, 0.3f, 0.3f});
  Steps(1);
  EXPECT_EQ(bumper->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);
  // Parenting changes the attached body at once, without a step in between.
  bumper->transform().SetParent(&car->transform());
  EXPECT_EQ(bumper->GetComponent<BoxCollider>()->attachedRigidbody(), rb);
  bumper->transform().SetParent(nullptr);
  EXPECT_EQ(bumper->GetComponent<BoxCollider>()->attachedRigidbody(), nullptr);

  Box("Wall", Vector3{0, 0, 30}, Vector3{10, 10, 0.2f});
  GameObject* bullet = Box("Fast", Vector3{0, 0, 20}, Vector3::one * 0.3f);
  // At 50 m/s the box covers 1 m a step against a wall 0.2 m thick, so a check of end positions
  // alone could miss it. Unhindered, 20 steps would take it to z = 40.
  Body(bullet, 1)->SetVelocity(Vector3{0, 0, 50});
  Steps(20);
  EXPECT_LT(bullet->transform().position().z, 30.0f);
}

TEST_F(BodiesTest, MaterialsCombineTheirFrictionPerContactPair) {
  // Boxes slide at 6 m/s over a floor of friction 0.5 and stop after v^2 / (2 mu g), with mu
  // what the pair combines to; the later mode of Average, Minimum, Multiply, Maximum wins.
  PhysicMaterial floorMat;
  floorMat.dynamicFriction = 0.5f;
  Box("Floor", Vector3{0, -0.5f, 40}, Vector3{60, 1, 120})->GetComponent<BoxCollider>()->SetSharedMaterial(&floorMat);
  struct Case {
    PhysicMaterialCombine mode;
    float mu;
  };
  // Against the floor's 0.5 a slider's 0.1 averages to (0.5 + 0.1) / 2 = 0.3 and multiplies to
  // 0.05, which gives stops at about 6.1, 18.3, 36.7 and 3.7 m in this order. The floor's own mode
  // stays at its default.
  const Case cases[] = {{PhysicMaterialCombine::Average, 0.3f},
                        {PhysicMaterialCombine::Minimum, 0.1f},
                        {PhysicMaterialCombine::Multiply, 0.05f},
                        {PhysicMaterialCombine::Maximum, 0.5f}};
  // Sized once at the start, since the colliders are handed the addresses of the elements and
  // growth would move them.
  std::vector<PhysicMaterial> mats(std::size(cases));
  std::vector<GameObject*> boxes;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    mats[i].dynamicFriction = 0.1f;
    mats[i].frictionCombine = static_cast<int>(cases[i].mode);
    GameObject* box = Box("Slider", Vector3{-15.0f + 10.0f * float(i), 0.5f, 0}, Vector3::one);
    box->GetComponent<BoxCollider>()->SetSharedMaterial(&mats[i]);
    Body(box, 10)->SetVelocity(Vector3{0, 0, 6});
    boxes.push_back(box);
  }
  // 15 s, because the slider with mu 0.05 slows by just 0.49 m/s each second and takes about 12.2
  // s to stop.
  Steps(750);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float expected = 36.0f / (2.0f * cases[i].mu * 9.81f);
    EXPECT_NEAR(boxes[i]->transform().position().z, expected, 0.1f * expected) << "mode " << i;
    EXPECT_LT(boxes[i]->GetComponent<Rigidbody>()->velocity().magnitude(), 0.05f) << "mode " << i;
  }
}

TEST_F(BodiesTest, MaterialsCombineTheirBounciness) {
  // Balls of bounciness 0.8 dropped 2 m on a floor of 0: the rebound rises e^2 * 2 m, with e
  // 0.8 under Maximum and 0.4 under Average.
  Box("Floor", Vector3{0, -0.5f, 0}, Vector3{20, 1, 20});
  struct Case {
    PhysicMaterialCombine mode;
    float e;
  };
  const Case cases[] = {{PhysicMaterialCombine::Maximum, 0.8f}, {PhysicMaterialCombine::Average, 0.4f}};
  std::vector<PhysicMaterial> mats(std::size(cases));
  std::vector<GameObject*> balls;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    mats[i].bounciness = 0.8f;
    mats[i].bounceCombine = static_cast<int>(cases[i].mode);
    // The centre starts at 2.5 and the radius is 0.5, so the fall is 2 m and the rebounds should
    // reach 1.28 and 0.32 m.
    GameObject* ball = Sphere("Ball", Vector3{-3.0f + 6.0f * float(i), 2.5f, 0}, 0.5f);
    ball->GetComponent<SphereCollider>()->SetSharedMaterial(&mats[i]);
    Body(ball, 1);
    balls.push_back(ball);
  }
  std::vector<float> peak(std::size(cases), 0.0f);
  std::vector<bool> bounced(std::size(cases), false);
  for (int step = 0; step < 100; ++step) {
    Steps(1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Rigidbody* rb = balls[i]->GetComponent<Rigidbody>();
      // Heights count only once the ball moves upwards, or the drop height of 2 m would win as the
      // peak. The 0.5 taken off turns the centre's height into that of the lowest point.
      if (rb->velocity().y > 0.5f) bounced[i] = true;
      if (bounced[i]) peak[i] = std::max(peak[i], balls[i]->transform().position().y - 0.5f);
    }
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float expected = cases[i].e * cases[i].e * 2.0f;
    EXPECT_NEAR(peak[i], expected, 0.15f * expected + 0.02f) << "mode " << i;
  }
}

TEST_F(BodiesTest, IgnoringOneColliderOfABodyDropsOnlyItsOwnContacts) {
  // A car-like body of two boxes drives into a wall; its front box ignores the wall, so the
  // rear box stops it, with the front one through the wall.
  Physics::SetGravity(Vector3::zero);
  GameObject* wall = Box("Wall", Vector3{0, 0, 5}, Vector3{10, 4, 0.4f});
  GameObject* car = GameObject::Create("Car");
  Rigidbody* rb = Body(car, 1000);
  GameObject* front = Box("Front", Vector3{0, 0, 1.5f}, Vector3{2, 1, 2});
  front->transform().SetParent(&car->transform());
  GameObject* rear = Box("Rear", Vector3{0, 0, -1.5f}, Vector3{2, 1, 2});
  rear->transform().SetParent(&car->transform());
  auto* probe = Probe(car, "car");
  // Left alone, the front box would stop the car at z = 2.3, where its face 2.5 m ahead meets the
  // wall. The pair is named by collider, so the rear box of the same body still collides.
  Physics::IgnoreCollision(front->GetComponent<BoxCollider>(), wall->GetComponent<BoxCollider>());
  rb->SetVelocity(Vector3{0, 0, 4});
  Steps(75);
  // The rear box's front face (0.5 m behind the car's origin) rests on the wall's face at 4.8.
  EXPECT_NEAR(car->transform().position().z, 5.3f, 0.15f);
  ASSERT_FALSE(probe->enters.empty());
  for (const Collision& c : probe->enters) {
    for (const ContactPoint& p : c.contacts) EXPECT_EQ(p.thisCollider->gameObject().name(), "Rear");
  }

  // The layer matrix reads each collider's own layer: the rear box on a layer that ignores the
  // wall's lets the car through.
  rear->SetLayer(8);
  wall->SetLayer(9);
  Physics::IgnoreLayerCollision(8, 9);
  // The wall took the speed, so it is given again; 3 s at 4 m/s carry the car from 5.3 to about 17
  // once nothing holds it.
  rb->SetVelocity(Vector3{0, 0, 4});
  Steps(150);
  EXPECT_GT(car->transform().position().z, 9.0f);
}

TEST_F(BodiesTest, ABodyBelowABodyKeepsItsPoseUntilItsAncestorIsWritten) {
  Box("Floor", Vector3{0, -0.5f, 0}, Vector3{40, 1, 40});
  GameObject* truck = Box("Truck", Vector3{0, 0.5f, 0}, Vector3{2, 1, 4});
  Body(truck, 1000);
  GameObject* trailer = Box("Trailer", Vector3{0, 0.5f, -6}, Vector3{2, 1, 4});
  trailer->transform().SetParent(&truck->transform());
  Body(trailer, 500)->SetVelocity(Vector3{3, 0, 0});
  Steps(20);
  // The trailer rolls on its own: its parent stays where it was.
  EXPECT_NEAR(truck->transform().position().x, 0.0f, 0.05f);
  EXPECT_GT(trailer->transform().position().x, 0.5f);
  // Taken just before the write. One more step lets the trailer slide on by less than 3 * 0.02 =
  // 0.06 m, which the tolerance of 0.1 allows for.
  const Vector3 offset = trailer->transform().position() - truck->transform().position();
  truck->transform().SetPosition(Vector3{10, 0.5f, 0});  // a game write carries it along
  Steps(1);
  EXPECT_NEAR(Vector3::Distance(trailer->transform().position() - truck->transform().position(), offset), 0.0f, 0.1f);
}

TEST_F(BodiesTest, BuoyancyLiftsWhatIsUnderWater) {
  GameObject* go = Box("Float", Vector3{0, -3, 0}, Vector3::one);
  Body(go, 10);
  go->AddComponent<Buoyancy>()->waterHeight = 0;
  Steps(300);
  const float y = go->transform().position().y;
  EXPECT_GT(y, -0.6f);  // half under water: the lift of 2g x fraction meets gravity
  EXPECT_LT(y, 0.6f);
  Destroy(go->GetComponent<Buoyancy>());
  Steps(60);
  EXPECT_LT(go->transform().position().y, y - 2.0f);
}

TEST_F(BodiesTest, TerrainReadsAreClampedAndItsSurfaceIsSolid) {
  EXPECT_EQ(Terrain::Active(), nullptr);
  GameObject* go = GameObject::Create("Terrain");
  go->transform().SetPosition(Vector3{-50, 0, -50});
  auto* t = go->AddComponent<Terrain>();
  t->SetSize(Vector3{100, 10, 100});
  std::vector<float> heights(9, 0.0f);
  heights[4] = 0.5f;  // a 5 m hump in the middle
  // Nine heights form a 3 by 3 grid, so index 4 is the centre, and 0.5 of the height 10 gives 5 m.
  t->SetHeights(3, heights);
  t->SetAlphamaps(2, 2, 2, {1, 0, 0, 1, 0.5f, 0.5f, 0.25f, 0.75f});
  go->AddComponent<TerrainCollider>();
  EXPECT_EQ(Terrain::Active(), t);
  EXPECT_NEAR(t->SampleHeight(Vector3{0, 0, 0}), 5.0f, 1e-4f);
  EXPECT_EQ(t->GetAlphamap(-3, 0, 0), 1.0f);  // clamped to the first cell
  EXPECT_EQ(t->GetAlphamap(5, 9, 1), 0.75f);  // clamped to the last
  // The block starts at the last cell and runs past the edge, so the cell beyond is clamped back
  // and the weights repeat.
  EXPECT_EQ(t->GetAlphamaps(1, 1, 2, 1), (std::vector<float>{0.25f, 0.75f, 0.25f, 0.75f}));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3{0, 20, 0}, Vector3::down, hit));
  EXPECT_NEAR(hit.point.y, 5.0f, 1e-3f);
  EXPECT_NE(Physics::Raycast(Vector3{0, -1, 0}, Vector3::up, hit), true);  // one-sided
}

TEST_F(BodiesTest, StaticGeometryListsSolidBodylessShapesAsOutwardTriangles) {
  Box("Floor", Vector3{0, -0.5f, 0}, Vector3{10, 1, 10});
  Sphere("Zone", Vector3::zero, 1, true);
  Body(Box("Crate", Vector3{0, 3, 0}, Vector3::one));
  GameObject* wall = Box("Wall", Vector3{3, 1, 0}, Vector3{1, 2, 1});
  wall->SetLayer(9);
  std::vector<StaticTriangles> out;
  CollectStaticGeometry(*device_, ~0u, out);
  // The zone is not solid and the crate has a body, which leaves the floor and the wall in the
  // order they were made.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].object->name(), "Floor");
  EXPECT_EQ(out[1].layer, 9);
  EXPECT_EQ(out[0].indices.size(), 36u);
  // Every triangle faces away from the box centre.
  for (std::size_t i = 0; i < out[0].indices.size(); i += 3) {
    const Vector3 a = out[0].vertices[out[0].indices[i]], b = out[0].vertices[out[0].indices[i + 1]],
                  c = out[0].vertices[out[0].indices[i + 2]];
    // The corner order decides the sign of this normal; it must point the same way as the line
    // from the box centre, at y = -0.5, to the triangle's middle. The vertices are therefore in
    // world space.
    const Vector3 n = Vector3::Cross(b - a, c - a);
    EXPECT_GT(Vector3::Dot(n, (a + b + c) / 3 - Vector3{0, -0.5f, 0}), 0.0f);
  }
  out.clear();
  CollectStaticGeometry(*device_, 1u << 9, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].object->name(), "Wall");
}

// Devices share nothing, and the same calls give the same poses.
std::vector<Vector3> RunStack(std::vector<Vector3>* otherDevicePoses = nullptr) {
  auto Box = [](const char* name, Vector3 pos, Vector3 size) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetPosition(pos);
    go->AddComponent<BoxCollider>()->SetSize(size);
    return go;
  };
  auto Body = [](GameObject* go, float mass = 1.0f) { go->AddComponent<Rigidbody>()->SetMass(mass); };
  auto content = std::make_shared<AppContent>();
  RegisterPhysicsContent(*content);
  DeviceSettings settings;
  settings.consoleLogLevel = LogLevel::Off;
  Device a(settings, content), b(settings, content);
  std::vector<GameObject*> boxes;
  {
    Device::Scope scope(a);
    Box("Floor", Vector3{0, -0.5f, 0}, Vector3{20, 1, 20});
    for (int i = 0; i < 5; ++i) {
      // Each box starts 0.05 m above the one below and 0.1 m to its side, and is 1 kg heavier, so
      // the stack has to drop and settle under uneven loads, which gives the two runs something to
      // differ in.
      GameObject* go = Box("Box", Vector3{0.1f * i, 0.5f + 1.05f * i, 0}, Vector3::one);
      Body(go, 1.0f + i);
      boxes.push_back(go);
    }
  }
  {
    Device::Scope scope(b);
    GameObject* lone = Box("Lone", Vector3{0, 5, 0}, Vector3::one);
    Body(lone);
  }
  // 10 s for a alone; b gets no frame, so its box must stay at its starting height.
  for (int i = 0; i < 500; ++i) a.Frame(0.02);
  std::vector<Vector3> poses;
  Device::Scope scope(a);
  for (GameObject* go : boxes) poses.push_back(go->transform().position());
  if (otherDevicePoses != nullptr) {
    Device::Scope other(b);
    otherDevicePoses->push_back(GameObject::Find("Lone")->transform().position());
    otherDevicePoses->push_back(Vector3{Physics::Raycast(Vector3{0, 20, 0}, Vector3::down) ? 1.0f : 0.0f, 0, 0});
  }
  return poses;
}

TEST(PhysicsIsolation, DevicesShareNoStateAndRunsRepeat) {
  std::vector<Vector3> other;
  const auto first = RunStack(&other);
  const auto second = RunStack();
  // Exact, without a tolerance: the smallest difference between the runs fails.
  EXPECT_EQ(first, second);
  EXPECT_EQ(other[0], (Vector3{0, 5, 0}));  // device b never stepped
  EXPECT_EQ(other[1].x, 1.0f);              // and sees only its own box
}

TEST(PhysicsSettingsFile, GravityLayersAndTriggerQueriesComeFromTheResource) {
  const auto dir = std::filesystem::temp_directory_path() / "bc-physics-settings";
  std::filesystem::create_directories(dir / "resources");
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // device reads it.
  std::ofstream(dir / "resources" / "PhysicsSettings.json")
      << R"({"$type":"PhysicsSettings","gravity":{"x":0,"y":-5,"z":0},)"
      << R"("ignoredLayerPairs":[{"a":"Hitbox","b":"Player"},{"a":"Nowhere","b":"Player"}],"queriesHitTriggers":false})";
  auto content = std::make_shared<AppContent>();
  RegisterPhysicsContent(*content);
  content->SetLayer(8, "Hitbox");
  content->SetLayer(9, "Player");
  DeviceSettings settings;
  settings.consoleLogLevel = LogLevel::Off;
  settings.contentDir = dir;
  Device device(settings, content);
  Device::Scope scope(device);
  EXPECT_EQ(Physics::gravity(), (Vector3{0, -5, 0}));
  // Asked in the reverse of the file's order, since a pair holds both ways.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 9));
  EXPECT_FALSE(Physics::queriesHitTriggers());
  // A name without a layer costs its own pair a warning, not the whole file: the other pair above
  // still took effect.
  EXPECT_TRUE(device.log().Contains(LogLevel::Warning, "Nowhere"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace physics_test
