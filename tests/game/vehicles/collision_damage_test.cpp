// Collision damage on the test track: what a hit must reach to dent, spark, sound and be
// announced; the dent of one mesh; each car denting only its own mesh; the sparks' pool; the
// crash sound; the driving camera's shake at a real crash; and the repair.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "content/vehicle_templates.h"
#include "engine/audio/audio.h"
#include "engine/core/template.h"
#include "engine/render/effects.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_create_audio_source.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using engine::physics::Collision;
using engine::physics::ContactPoint;
using engine::render::Mesh;
using engine::render::MeshFilter;
using game::Tyx_CarControllerV3;

constexpr const char* kWallName = "Concrete Wall";

// Hits come from two sources: collisions built by hand and passed to CollisionEnterStep, and real
// physics contacts made by CrashIntoTheWall. Both report through heard_, so a test that measures
// one hit clears the list first.
class CollisionDamageTest : public CarTest {
 protected:
  CollisionDamageTest() {
    // The handler captures this, so the token is kept and the destructor takes the handler back;
    // otherwise the event could call into a destroyed fixture.
    eventToken_ = Tyx_CarControllerV3::OnTyxPlayerCollision().Subscribe(
        [this](Tyx_CarControllerV3* car, const Collision&) { heard_.push_back(car); });
  }
  ~CollisionDamageTest() override {
    engine::Device::Scope scope(device());
    Tyx_CarControllerV3::OnTyxPlayerCollision().Unsubscribe(eventToken_);
  }

  // A hit on the car's nose by `other`, moving at `speed` along `along` relative to the car,
  // with the contact normal `normal` (towards the car).
  static Collision Hit(Tyx_CarControllerV3& car, GameObject& other, float speed, Vector3 along, Vector3 normal) {
    Collision collision;
    collision.gameObject = &other;
    ContactPoint contact;
    const engine::Transform& t = car.transform();
    // A world position 2 m ahead of the car's origin and 0.7 m above it, following the car's own
    // axes, so the hit lands on the nose wherever the car stands.
    contact.point = t.position() + t.forward() * 2.0f + t.up() * 0.7f;
    contact.normal = normal;
    contact.thisCollider = car.GetComponent<engine::physics::BoxCollider>();
    collision.contacts.push_back(contact);
    // `along` must have unit length for `speed` to be the closing speed in m/s.
    collision.relativeVelocity = along * speed;
    return collision;
  }
  // Both the relative velocity and the normal point backwards along the car, so the two are
  // parallel and nothing of the speed is lost to a glancing angle.
  static Collision HeadOn(Tyx_CarControllerV3& car, GameObject& other, float speed) {
    return Hit(car, other, speed, -car.transform().forward(), -car.transform().forward());
  }
  // Whether any vertex of the car's deformable meshes left its undamaged place.
  static bool Dented(Tyx_CarControllerV3& car, float tolerance = 0.0f) {
    // The undamaged shapes are matched by index: entry i of originalMeshData belongs to filter i,
    // and vertex k to vertex k. With the default tolerance of 0 even the smallest movement counts
    // as a dent.
    for (std::size_t i = 0; i < car.deformableMeshFilters.size(); ++i) {
      const std::vector<Vector3>& now = car.deformableMeshFilters[i]->mesh()->vertices();
      const std::vector<Vector3>& undamaged = car.originalMeshData[i].meshVerts;
      for (std::size_t k = 0; k < now.size(); ++k) {
        if ((now[k] - undamaged[k]).magnitude() > tolerance) return true;
      }
    }
    return false;
  }
  static bool Sparking(Tyx_CarControllerV3& car) {
    for (const auto& sparks : car.contactSparkeList) {
      if (sparks->isPlaying()) return true;
    }
    return false;
  }
  // The obstacle has no collider of its own; it only supplies the object and the layer that a
  // hand-built collision refers to.
  static GameObject* Obstacle(int layer = 0) {
    GameObject* obstacle = GameObject::Create("Obstacle");
    obstacle->SetLayer(layer);
    return obstacle;
  }
  // The car 6 m short of the track's wall, nose to it, held at `speed` m/s until it hits.
  Tyx_CarControllerV3* CrashIntoTheWall(Tyx_CarControllerV3& car, float speed) {
    car.transform().SetPositionAndRotation({-60.0f, 0.05f, -106.0f}, engine::Quaternion::identity);
    // `repaired` turning false is the sign of a damaging hit. At 15 m/s a step of 0.02 s covers
    // 0.3 m, so the 6 m take about 20 steps; the limit of 100 ends the loop if the car never
    // arrives.
    for (int i = 0; i < 100 && car.repaired; ++i) {
      // The speed is written again before every step, so drag, friction and the drivetrain cannot
      // slow the car before the wall.
      car.rigid->SetVelocity(car.transform().forward() * speed);
      Frames(1);
    }
    EXPECT_FALSE(car.repaired) << "the car reached the wall";
    return &car;
  }

  // Cars announced by the collision event, in order of arrival; a car hit twice appears twice.
  std::vector<Tyx_CarControllerV3*> heard_;
  engine::EventToken eventToken_;
};

TEST_F(CollisionDamageTest, CreationTakesEveryBodyMeshButTheWheelsAndMakesIdleSparks) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  std::vector<std::string> names;
  std::size_t vertices = 0;
  for (const auto& filter : car->deformableMeshFilters) {
    names.push_back(filter->gameObject().name());
    for (const auto* wheel : {&car->FrontLeftWheelTransform, &car->FrontRightWheelTransform,
                              &car->RearLeftWheelTransform, &car->RearRightWheelTransform}) {
      EXPECT_FALSE(filter->transform().IsChildOf(*wheel->get())) << names.back();
    }
    // The car's own copy, whose undamaged shape is kept.
    const std::string& mesh = filter->mesh()->name;
    // The length test comes first because the suffix has nine characters and a shorter name would
    // make the start position wrap around. It also demands that something stands before the
    // suffix.
    EXPECT_TRUE(mesh.size() > 9 && mesh.compare(mesh.size() - 9, 9, " Instance") == 0) << mesh;
    vertices += filter->mesh()->vertices().size();
  }
  EXPECT_NE(std::find(names.begin(), names.end(), "Chassis"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Cabin"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "BrakeFL"), names.end()) << "the calipers beside the wheels";
  EXPECT_EQ(std::count(names.begin(), names.end(), "Lens"), 10) << "the lamps' quads";
  // The limit is on the sum over all of the car's meshes, not on one mesh.
  EXPECT_LE(vertices, 500u);
  // Dented relies on this match, as it reads both lists with one index.
  ASSERT_EQ(car->originalMeshData.size(), car->deformableMeshFilters.size());

  ASSERT_EQ(car->contactSparkeList.size(), 5u);
  for (const auto& sparks : car->contactSparkeList) {
    EXPECT_EQ(sparks->transform().parent(), &car->allContactParticles->transform());
    EXPECT_FALSE(sparks->emission().enabled);
    EXPECT_FALSE(sparks->isPlaying());
  }
}

TEST_F(CollisionDamageTest, WhatAHitMustReach) {
  struct Case {
    const char* name;
    float speed;
    bool fromAbove;
    bool layerFiltered;
    bool useDamage;
    bool player;
    bool event, dent, sparks, sound;
  };
  // The limit of 5 m/s is inclusive: at 4.9 nothing happens, not even the event. Above it the
  // outcomes part: the event needs the player's car, while dent, sparks and sound need useDamage
  // and a layer inside the filter. A hit straight from above still sparks and sounds but leaves no
  // dent.
  const std::vector<Case> cases = {
      {"4.9 m/s head-on", 4.9f, false, false, true, true, false, false, false, false},
      {"5 m/s head-on", 5.0f, false, false, true, true, true, true, true, true},
      {"straight from above", 15.0f, true, false, true, true, true, false, true, true},
      {"layer outside the filter", 15.0f, false, true, true, true, true, false, false, false},
      {"damage off", 15.0f, false, false, false, true, true, false, false, false},
      {"not the player's car", 15.0f, false, false, true, false, false, true, true, true},
  };
  int spawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new car on its own spawn place, since a dent, playing sparks and a crash
    // sound would carry over to the next case.
    Tyx_CarControllerV3* car = Car(spawn++);
    ASSERT_NE(car, nullptr);
    // Null leaves the registry without a player, which silences the event but must not stop the
    // damage.
    registry().activePlayerVehicle = c.player ? car : nullptr;
    car->useDamage = c.useDamage;
    GameObject* other = Obstacle(3);
    // Clears bit 3 and leaves the others set, so the filter accepts every layer except the
    // obstacle's.
    if (c.layerFiltered) car->damageFilter = ~(1 << 3);
    heard_.clear();
    const Vector3 up = car->transform().up();
    car->CollisionEnterStep(c.fromAbove ? Hit(*car, *other, c.speed, -up, -up) : HeadOn(*car, *other, c.speed));
    EXPECT_EQ(heard_.size(), c.event ? 1u : 0u);
    if (c.event && !heard_.empty()) {
      EXPECT_EQ(heard_.front(), car);
    }
    EXPECT_EQ(Dented(*car), c.dent);
    // A car counts as repaired until a hit really dents it; sparks and sound alone leave the flag
    // true.
    EXPECT_EQ(car->repaired, !c.dent);
    EXPECT_EQ(Sparking(*car), c.sparks);
    EXPECT_EQ(car->crashSound.get() != nullptr, c.sound);
  }
}

TEST_F(CollisionDamageTest, ADentMovesOnlyNearVerticesAndIsHeldToTheLimit) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  GameObject* panel = GameObject::Create("Panel");
  // Vertices 0, 0.25, 0.45 and 0.6 m from the contact at the origin, in one triangle fan.
  const std::vector<Vector3> shape = {{0, 0, 0}, {0.25f, 0, 0}, {0, 0.45f, 0}, {0, 0, 0.6f}};
  Collision collision;
  collision.contacts.push_back(ContactPoint{});
  const float cos = 0.8f;

  // Every call starts from a new mesh with the undamaged shape, so the cases do not add up. The
  // three tuning values go onto the car before DeformMesh, which works with the car's settings
  // rather than taking them as arguments.
  const auto dent = [&](Vector3 localVector, float maximumDamage, float noise) {
    auto mesh = std::make_shared<Mesh>("Panel");
    mesh->SetVertices(shape);
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    Tyx_CarControllerV3::originalMeshVerts original{shape, shape};
    car->localVector = localVector;
    car->maximumDamage = maximumDamage;
    car->randomizeVertices = noise;
    car->DeformMesh(*mesh, original, collision, cos, panel->transform(), car->rot);
    return mesh;
  };

  {
    SCOPED_TRACE("falls off with the distance, none beyond the radius");
    const Vector3 push{0, 0, -0.1f};
    const auto mesh = dent(push, 0.5f, 0.0f);
    const float distances[] = {0.0f, 0.25f, 0.45f};
    for (int k = 0; k < 3; ++k) {
      // The push fades linearly to nothing at 0.5 m and is scaled by cos. For the push of 0.1 m
      // this gives 0.08 m at the contact, 0.04 m at 0.25 m and 0.008 m at 0.45 m.
      const Vector3 want = shape[k] + push * ((0.5f - distances[k]) / 0.5f * cos);
      EXPECT_LT((mesh->vertices()[k] - want).magnitude(), 1e-6f) << k;
    }
    // At 0.6 m the vertex is outside the radius, so it must be exactly unmoved, with no tolerance.
    EXPECT_EQ(mesh->vertices()[3], shape[3]);
    // Normals and bounds follow the new shape.
    auto fresh = std::make_shared<Mesh>("Fresh");
    fresh->SetVertices(mesh->vertices());
    fresh->SetTriangles({0, 1, 2, 0, 2, 3});
    fresh->RecalculateNormals();
    ASSERT_EQ(mesh->normals().size(), shape.size());
    for (std::size_t k = 0; k < shape.size(); ++k) EXPECT_LT((mesh->normals()[k] - fresh->normals()[k]).magnitude(), 1e-6f);
    // The lowest point is now vertex 0, pushed from 0 to -0.08, so bounds kept from the old shape
    // would fail here.
    EXPECT_FLOAT_EQ(mesh->bounds().min().z, -0.08f);
  }
  {
    SCOPED_TRACE("the noise adds its own small offset");
    const auto mesh = dent({0, 0, -0.1f}, 0.5f, 1.0f);
    const Vector3 plain = shape[1] + Vector3{0, 0, -0.1f} * (0.25f / 0.5f * cos);
    // At randomizeVertices = 1 the noise shifts the vertex by 1/500, or 2 mm, in a direction the
    // test leaves open; only the length is compared.
    EXPECT_NEAR((mesh->vertices()[1] - plain).magnitude(), 1.0f / 500.0f, 1e-6f);
  }
  {
    SCOPED_TRACE("held within maximumDamage, unlimited at 0");
    const auto held = dent({0, 0, -2.0f}, 0.1f, 0.0f);
    // Unlimited, the contact vertex would move 2.0 * 0.8 = 1.6 m. The limit holds the total
    // distance from the undamaged place to 0.1 m, and with the limit at 0 the whole 1.6 m comes
    // through.
    for (std::size_t k = 0; k < shape.size(); ++k) EXPECT_LE((held->vertices()[k] - shape[k]).magnitude(), 0.1f + 1e-6f);
    const auto free = dent({0, 0, -2.0f}, 0.0f, 0.0f);
    EXPECT_NEAR((free->vertices()[0] - shape[0]).magnitude(), 1.6f, 1e-5f);
  }
}

TEST_F(CollisionDamageTest, ACarDentsOnlyItsOwnMesh) {
  // Two copies of one prototype share its meshes until each makes its own.
  Tyx_CarControllerV3* body = BuildTestCar(content::VehicleTestTrackSpawn(0), false, "Prototype");
  ASSERT_NE(body, nullptr);
  GameObject* prototype = &body->gameObject();
  // Taken through sharedMesh() before either copy is switched on, so this is the mesh both copies
  // start from.
  const std::shared_ptr<Mesh> shared = prototype->transform().Find("Chassis")->gameObject().GetComponent<MeshFilter>()->sharedMesh();
  const std::vector<Vector3> original = shared->vertices();
  // The copies stand 40 m apart along x, so the crash of the first cannot reach the second.
  GameObject* a = engine::Instantiate(*prototype, {-60.0f, 0.05f, -106.0f}, engine::Quaternion::identity);
  GameObject* b = engine::Instantiate(*prototype, {-20.0f, 0.05f, -106.0f}, engine::Quaternion::identity);
  a->SetActive(true);
  b->SetActive(true);
  Tyx_CarControllerV3* crashing = a->GetComponent<Tyx_CarControllerV3>();
  Tyx_CarControllerV3* parked = b->GetComponent<Tyx_CarControllerV3>();
  ASSERT_NE(crashing, nullptr);
  ASSERT_NE(parked, nullptr);
  Frames(1);

  CrashIntoTheWall(*crashing, 15.0f);
  EXPECT_TRUE(Dented(*crashing));
  EXPECT_FALSE(Dented(*parked));
  const auto chassisOf = [](Tyx_CarControllerV3& car) {
    return car.transform().Find("Chassis")->gameObject().GetComponent<MeshFilter>()->mesh()->vertices();
  };
  EXPECT_EQ(chassisOf(*parked), original);
  EXPECT_NE(chassisOf(*crashing), original);
  // The prototype's mesh must stay as it was too, or a car copied from it later would start out
  // dented.
  EXPECT_EQ(shared->vertices(), original);
}

TEST_F(CollisionDamageTest, SparksPlayFromTheIdlePoolUpToOneStillPlaying) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(car->contactSparkeList.size(), 5u);
  const Vector3 first{1, 1, 1};
  // One call starts all five systems at the same point.
  car->CollisionParticles(first);
  for (const auto& sparks : car->contactSparkeList) {
    EXPECT_TRUE(sparks->isPlaying());
    EXPECT_TRUE(sparks->emission().enabled);
    EXPECT_EQ(sparks->transform().position(), first);
  }
  car->CollisionParticles({5, 5, 5});
  // With the pool still playing, a second hit moves none of the sparks, so a running burst is not
  // torn away to a new place.
  for (const auto& sparks : car->contactSparkeList) EXPECT_EQ(sparks->transform().position(), first);
  // Once the burst has died out the pool is idle again.
  Seconds(1.0);
  EXPECT_FALSE(Sparking(*car));
  car->CollisionParticles({5, 5, 5});
  EXPECT_EQ(car->contactSparkeList.front()->transform().position(), (Vector3{5, 5, 5}));
}

TEST_F(CollisionDamageTest, TheCrashSoundIsAOneShotOfACrashClip) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  car->CollisionEnterStep(HeadOn(*car, *Obstacle(), 15.0f));
  engine::audio::AudioSource* sound = car->crashSound.get();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->gameObject().name(), Tyx_CarControllerV3::kCrashSoundName);
  EXPECT_EQ(sound->transform().parent()->gameObject().name(), game::Tyx_CreateAudioSource::kAudioSourcesName);
  bool fromTheList = false;
  // The clip may be any entry of crashClips, so the test looks for membership and not for one
  // particular clip.
  for (const auto& clip : settings().crashClips) fromTheList = fromTheList || clip.get() == sound->clip();
  EXPECT_TRUE(fromTheList);
  EXPECT_FLOAT_EQ(sound->volume(), settings().maxCrashSoundVolume);
  EXPECT_FLOAT_EQ(sound->minDistance(), 5.0f);
  EXPECT_FLOAT_EQ(sound->maxDistance(), 20.0f);
  EXPECT_FALSE(sound->loop());
  EXPECT_TRUE(sound->isPlaying());
  // The source lives as long as its clip; 0.1 s after the end the object is gone and the reference
  // reads null.
  Seconds(sound->clip()->length + 0.1);
  EXPECT_EQ(car->crashSound.get(), nullptr);
}

TEST_F(CollisionDamageTest, ThePlayersCrashIntoTheWallShakesTheChaseView) {
  Tyx_CarControllerV3* car = RunningCar();
  ASSERT_NE(car, nullptr);
  // The registration is explicit, because the camera follows the registry's player and only the
  // player's car raises the collision event.
  registry().RegisterPlayer(car);
  Seconds(1.5);
  game::Tyx_Camera* rig = registry().activePlayerCamera.get();
  ASSERT_NE(rig, nullptr);
  ASSERT_EQ(rig->playerCar.get(), car);
  rig->cameraMode = game::Tyx_Camera::CameraMode::TPS;
  // Drops whatever contacts were announced while the car settled, so the first entry must come
  // from the wall.
  heard_.clear();
  CrashIntoTheWall(*car, 15.0f);
  ASSERT_FALSE(heard_.empty());
  EXPECT_EQ(heard_.front(), car);
  EXPECT_GT(rig->index, 5.0f);
  Frames(1);
  EXPECT_GT(rig->pivot->transform().localPosition().magnitude(), 0.1f) << "the pivot is thrown";
  // The chase view narrows below its unshaken angle at this speed.
  const float still = engine::Mathf::Lerp(rig->TPSMinimumFOV, rig->TPSMaximumFOV, std::abs(rig->playerSpeed) / 150.0f) + 5.0f;
  EXPECT_LT(rig->targetFieldOfView, still - 5.0f);
}

TEST_F(CollisionDamageTest, ARepairSmoothsTheBodyBackEvenWhenHitHalfway) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_NE(car, nullptr);
  GameObject* other = Obstacle();
  car->CollisionEnterStep(HeadOn(*car, *other, 15.0f));
  // The tolerance of 1 cm makes sure the dent is clearly larger than the 2 mm still accepted after
  // the repair.
  ASSERT_TRUE(Dented(*car, 0.01f));
  car->repairNow = true;
  // Half a second is too short for the repair, so the second hit falls in the middle of it.
  Seconds(0.5);
  EXPECT_FALSE(car->repaired);
  EXPECT_TRUE(car->repairNow);
  car->CollisionEnterStep(HeadOn(*car, *other, 15.0f));
  EXPECT_FALSE(car->repaired) << "a hit during the repair";
  // repairNow is a request that stays set until the body is back in shape. The limit of 1000
  // steps, or 20 s, ends the loop if it never clears.
  for (int i = 0; i < 1000 && car->repairNow; ++i) Frames(1);
  EXPECT_TRUE(car->repaired);
  EXPECT_FALSE(car->repairNow);
  // The vertices approach their places gradually, so up to 2 mm of rest is accepted instead of an
  // exact match.
  EXPECT_FALSE(Dented(*car, 0.002f));
}

}  // namespace
}  // namespace vehicles_test
