// Explosions on one device: the frag explosion's damage by distance, walls and team mates, one
// damage per player, the thrower's device alone dealing it, sound and removal; the blinding
// explosion's push on loose and on waiting bodies and its silence in the team match; the
// camera shake.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "tests/game/weapons/projectiles_fixture.h"

namespace weapons_test {
namespace {

constexpr Vector3 kCentre{0, 1, 20};

int Local() { return engine::net::Client::Current().localActor(); }

GameObject* Blast(const char* name, Vector3 at = kCentre) {
  return engine::Instantiate(engine::TemplateRef(name), at, Quaternion::identity);
}

TEST_F(ProjectileTest, AFragHurtsEachPlayerOfTheOtherTeamOnceByDistance) {
  struct Row {
    const char* name;
    const char* dummy;
    float distance;  // along x from the centre
    game::Team team;
    bool wall;       // a wall between the centre and the dummy's camera node
    int thrower;     // the actor passed as the thrower; 0: this device's
    bool doDamage;
    std::optional<float> damage;  // none: no message
  };
  const Row rows[] = {
      {"centre", "Dummy", 0.0f, game::Team::Gang, false, 0, true, 150.0f},
      {"half way", "Dummy", 2.5f, game::Team::Gang, false, 0, true, 100.0f},
      {"edge", "Dummy", 5.0f, game::Team::Gang, false, 0, true, 50.0f},
      {"out of range", "Dummy", 5.1f, game::Team::Gang, false, 0, true, std::nullopt},
      {"behind a wall", "Dummy", 2.5f, game::Team::Gang, true, 0, true, std::nullopt},
      {"team mate", "Dummy", 2.5f, game::Team::Police, false, 0, true, std::nullopt},
      // Twelve hitboxes from 2 m to 3.1 m: one damage, that of the nearest.
      {"twelve hitboxes", "Dummy12", 2.0f, game::Team::Gang, false, 0, true, 114.8f},
      {"another device's blast", "Dummy", 2.5f, game::Team::Gang, false, 99, true, std::nullopt},
      {"a blast without damage", "Dummy", 2.5f, game::Team::Gang, false, 0, false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    game::Qek_PlayerBehaviour* victim = Dummy(row.dummy, kCentre + Vector3{row.distance, 0, 0}, row.team);
    ASSERT_NE(victim, nullptr);
    GameObject* wall = nullptr;
    if (row.wall) {
      wall = GameObject::Create("Shield");
      wall->transform().SetPosition(kCentre + Vector3{1.25f, 0.5f, 0});
      wall->AddComponent<engine::physics::BoxCollider>()->SetSize({0.2f, 3, 3});
    }
    Frames(1);
    GameObject* blast = Blast("FragExplosion");
    blast->GetComponent<game::Qek_Explosion>()->Explode(row.doDamage, row.thrower == 0 ? Local() : row.thrower, 2);
    Frames(2);
    const auto& hits = Probe(*victim).hits;
    if (row.damage) {
      ASSERT_EQ(hits.size(), 1u);
      EXPECT_NEAR(hits[0].dmg, *row.damage, 1e-3f);
      EXPECT_EQ(hits[0].ragdollId, 0);
      EXPECT_EQ(hits[0].idWhoShot, Local());
      EXPECT_EQ(hits[0].gunID, 2);
    } else {
      EXPECT_TRUE(hits.empty());
    }
    engine::Destroy(victim->gameObject());
    if (wall != nullptr) engine::Destroy(wall);
    engine::Destroy(blast);
    Frames(1);
  }
}

TEST_F(ProjectileTest, AnExplosionSoundsAndIsGoneItsLiveTimeAfterExplode) {
  engine::Ref<GameObject> blast(Blast("FragExplosion"));
  Frames(1);
  const auto* source = blast->GetComponent<engine::audio::AudioSource>();
  ASSERT_NE(source->clip(), nullptr);
  EXPECT_EQ((std::set<std::string>{"Weapons/Explosion1", "Weapons/Explosion2"}).count(source->clip()->name()), 1u);
  EXPECT_TRUE(source->isPlaying());
  // Another device's copy: shown and sounded, and gone 5 s after Explode as well.
  blast->GetComponent<game::Qek_Explosion>()->Explode(true, Local() + 1, 2);
  Frames(245);
  EXPECT_TRUE(blast);
  Frames(10);
  EXPECT_FALSE(blast);
}

// A body 2 m from the centre along `side`, without gravity.
engine::physics::Rigidbody* Body(float side, bool kinematic, bool waits) {
  GameObject* go = GameObject::Create("Loose");
  go->transform().SetPosition(kCentre + Vector3{2.0f * side, 0, 0});
  go->AddComponent<engine::physics::BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});
  auto* body = go->AddComponent<engine::physics::Rigidbody>();
  body->SetUseGravity(false);
  body->SetIsKinematic(kinematic);
  if (waits) go->AddComponent<game::Qek_ExplosionRigidbody>()->body = body;
  return body;
}

TEST_F(ProjectileTest, TheBlindingBlastPushesLooseBodiesAndWaitsAtMostASecondForKinematicOnes) {
  engine::physics::Rigidbody* loose = Body(1, false, false);
  engine::physics::Rigidbody* soon = Body(-1, true, true);
  engine::physics::Rigidbody* late = Body(0, true, true);
  late->transform().SetPosition(kCentre + Vector3{0, 0, 2});
  game::Qek_PlayerBehaviour* enemy = Dummy("Dummy", kCentre + Vector3{0, 0, -2}, game::Team::Gang);
  Frames(1);
  GameObject* blast = Blast("Flashbang");
  blast->GetComponent<game::Qek_FlashbangExplosion>()->Explode(true, Local(), 2);
  Frames(3);
  EXPECT_GT(loose->velocity().x, 0.0f);
  Frames(22);
  soon->SetIsKinematic(false);
  Frames(3);
  EXPECT_LT(soon->velocity().x, 0.0f);
  Frames(45);  // past 1 s
  late->SetIsKinematic(false);
  Frames(5);
  EXPECT_EQ(late->velocity(), Vector3::zero);
  // In the team match nobody is blinded.
  EXPECT_EQ(Probe(*enemy).blinds, 0);
  EXPECT_TRUE(Probe(*enemy).hits.empty());
}

TEST_F(ProjectileTest, CameraShakesAddUpAndEndAtRest) {
  GameObject* rig = GameObject::Create("Rig");
  GameObject* camera = GameObject::Create("Camera");
  camera->transform().SetParent(&rig->transform(), false);
  auto* shake = camera->AddComponent<game::Qek_CameraShake>();
  shake->ShakeCamera(1, 1);
  shake->ShakeCamera(1, 1);
  EXPECT_FLOAT_EQ(shake->startAmount, 2.0f);
  // The running shake has already decayed by one frame's fraction.
  EXPECT_NEAR(shake->startDuration, 2.0f, 0.021f);
  EXPECT_TRUE(shake->isRunning);
  Frames(1);
  EXPECT_NE(camera->transform().localRotation(), Quaternion::identity);
  ASSERT_TRUE(FramesUntil([&] { return !shake->isRunning; }));
  EXPECT_EQ(camera->transform().localRotation(), Quaternion::identity);

  // An unparented node keeps its rotation.
  GameObject* loose = GameObject::Create("LooseCamera");
  const Quaternion tilt = Quaternion::Euler(10, 20, 0);
  loose->transform().SetLocalRotation(tilt);
  auto* alone = loose->AddComponent<game::Qek_CameraShake>();
  alone->ShakeCamera(1, 0.5f);
  Frames(5);
  EXPECT_EQ(loose->transform().localRotation(), tilt);
  ASSERT_TRUE(FramesUntil([&] { return !alone->isRunning; }));
  EXPECT_EQ(loose->transform().localRotation(), tilt);
}

}  // namespace
}  // namespace weapons_test
