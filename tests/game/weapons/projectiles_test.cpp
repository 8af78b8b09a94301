// Bullets and rockets on one device: penetration through walls with entry and exit marks, the
// flight path, the hits a bullet passes over, stay-alive, life time, the return at a scene load,
// a clean reuse, and the rocket's explosion at its first hit.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/render/effects.h"
#include "tests/game/weapons/projectiles_fixture.h"

namespace weapons_test {
namespace {

using game::Qek_ModernBullet;

// The shown copies of "ImpactDefault" (the untagged walls' effect), by z.
std::vector<float> DefaultImpactsZ() {
  // A template that has no entry in the pool gives an empty list, and copies that are inactive or
  // already destroyed are skipped. Sorting lets callers compare the marks index by index, whatever
  // order the pool holds them in.
  std::vector<float> out;
  GameObject* prototype = engine::Templates::Get("ImpactDefault").prototype();
  auto it = game::PrefabPool::entrys().find(engine::Ref<GameObject>(prototype));
  if (it == game::PrefabPool::entrys().end()) return out;
  for (const auto& copy : it->second) {
    if (copy && copy->activeSelf()) out.push_back(copy->transform().position().z);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A returned bullet is deactivated rather than destroyed, so its pointer can still be read
// afterwards.
bool InPool(const Qek_ModernBullet& bullet) { return !bullet.gameObject().activeSelf(); }

// One unit in front of the dummy shooter at z = -1, so these shots start clear of its body.
constexpr Vector3 kMuzzle{0, 1, 0};
constexpr Vector3 kAlongZ{0, 0, 1};

TEST_F(ProjectileTest, PenetrationSpendsTheValueWallByWall) {
  struct Row {
    const char* name;
    bool penetration;
    std::vector<int> costs;  // walls at z = 5, 7, 9
    int stopsAt;             // index of the wall the bullet stops in
    std::set<int> values;    // penetration values seen
    std::vector<float> impactsZ;
  };
  // Each wall is 0.2 thick, so the one centred at z = 5 is entered at 4.9 and left at 5.1. In the
  // first row the value goes 3, 2, 1, 0: two walls are passed with a mark on both faces, and the
  // third takes the last point and holds the bullet, leaving only the entry mark at 8.9. A cost of
  // 5 against a value of 3 stops the bullet with nothing spent.
  const Row rows[] = {
      {"three cost-1 walls", true, {1, 1, 1}, 2, {3, 2, 1, 0}, {4.9f, 5.1f, 6.9f, 7.1f, 8.9f}},
      {"a wall dearer than the value", true, {5, 1, 1}, 0, {3}, {4.9f}},
      {"penetration off", false, {1, 1, 1}, 0, {3}, {4.9f}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<GameObject*> walls;
    for (std::size_t i = 0; i < row.costs.size(); ++i) walls.push_back(WallAt(5.0f + 2.0f * i, row.costs[i]));
    Frames(1);
    gun->bulletsPenetrationEnabled = row.penetration;
    // A stay time of 0 keeps the stopped bullet out of the pool, so its parent and position can
    // still be checked below.
    gun->bulletStaysAliveAfterDeath = true;
    gun->bulletStaysAliveAfterDeathTime = 0.0f;
    // Marks of earlier rows may still be showing at the same depths, so they are noted here and
    // taken out of the later list one for one.
    const std::vector<float> before = DefaultImpactsZ();
    Qek_ModernBullet* bullet = Fire(*gun, *shooter, kMuzzle, kAlongZ);
    ASSERT_NE(bullet, nullptr);
    std::set<int> values{bullet->settings.penetrationValue};
    // The value is sampled after every frame because the set must contain each step on the way
    // down. The limit of ten frames makes a bullet that never stops fail the next check instead of
    // looping forever.
    for (int i = 0; i < 10 && bullet->enabled(); ++i) {
      Frames(1);
      values.insert(bullet->settings.penetrationValue);
    }
    EXPECT_FALSE(bullet->enabled());
    EXPECT_EQ(values, row.values);
    EXPECT_EQ(bullet->transform().parent(), &walls[static_cast<std::size_t>(row.stopsAt)]->transform());
    EXPECT_LT(Vector3::Distance(bullet->transform().position(), {0, 1, 4.9f + 2.0f * row.stopsAt}), 1e-3f);

    std::vector<float> shown = DefaultImpactsZ();
    for (float z : before) shown.erase(std::find(shown.begin(), shown.end(), z));
    ASSERT_EQ(shown.size(), row.impactsZ.size());
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_NEAR(shown[i], row.impactsZ[i], 1e-3f);
    // The bullet is still a child of one of the walls, so it goes back to the pool before they are
    // destroyed.
    game::PrefabPool::Destroy(bullet->gameObject());
    for (GameObject* wall : walls) engine::Destroy(wall);
    Frames(1);
  }
}

TEST_F(ProjectileTest, FlightDriftsByGravityPerFrameAndAddsTheDirectionOnce) {
  engine::physics::Physics::SetGravity({0, -9.81f, 0});
  const Vector3 start{0, 50, 0};
  for (float multiplier : {1.0f, 0.0f}) {
    SCOPED_TRACE(multiplier);
    gun->bulletGravityMultiplier = multiplier;
    Qek_ModernBullet* bullet = Fire(*gun, *shooter, start, kAlongZ);
    ASSERT_NE(bullet, nullptr);
    // Sixty steps of 1/60 make one second. The drop is linear, 60 * 9.81 / 60 = 9.81 down to y =
    // 40.19, where an accelerating fall would lose only about half of that. Along z, 200 comes
    // from the flight and 1 from the unit direction, which would add 60 if it were applied each
    // frame.
    Frames(60, 1.0 / 60.0);
    const Vector3 at = bullet->transform().position();
    EXPECT_NEAR(at.x, 0.0f, 1e-3f);
    EXPECT_NEAR(at.y, 50.0f - 9.81f * multiplier, 1e-2f);
    EXPECT_NEAR(at.z, 201.0f, 1e-2f);
    game::PrefabPool::Destroy(bullet->gameObject());
  }
}

TEST_F(ProjectileTest, HitsOnTheShootersBodyAndOnTheLastColliderArePassedOver) {
  gun->bulletStaysAliveAfterDeath = true;
  gun->bulletStaysAliveAfterDeathTime = 0.0f;
  GameObject* first = WallAt(5.0f, 0, "First");
  GameObject* second = WallAt(7.0f, 0, "Second");
  Frames(1);
  // From behind the shooter's own hitbox (at 0, 1, -1) through it: it hits the first wall.
  Qek_ModernBullet* bullet = Fire(*gun, *shooter, {0, 1, -2}, kAlongZ);
  ASSERT_NE(bullet, nullptr);
  Frames(5);
  EXPECT_EQ(bullet->transform().parent(), &first->transform());
  EXPECT_TRUE(Probe(*shooter).hits.empty());
  // A bullet whose last hit is the first wall passes it and stops in the second.
  bullet = Fire(*gun, *shooter, kMuzzle, kAlongZ);
  // Set after firing, since a bullet is handed out with its last hit cleared.
  bullet->lastHitID = first->GetComponent<engine::physics::Collider>();
  Frames(5);
  EXPECT_EQ(bullet->transform().parent(), &second->transform());
}

TEST_F(ProjectileTest, ABulletWhoseShooterIsGoneHitsNothingAndExpires) {
  GameObject* wall = WallAt(5.0f, 0);
  Frames(1);
  gun->bulletLifeTime = 0.5f;
  Qek_ModernBullet* bullet = Fire(*gun, *shooter, kMuzzle, kAlongZ);
  ASSERT_NE(bullet, nullptr);
  engine::Destroy(shooter->gameObject());
  const std::vector<float> before = DefaultImpactsZ();
  Frames(5);
  // Beyond the wall at z = 5, so the bullet went through it without stopping, being parented or
  // leaving a mark.
  EXPECT_GT(bullet->transform().position().z, 10.0f);
  EXPECT_EQ(bullet->transform().parent(), nullptr);
  EXPECT_EQ(DefaultImpactsZ(), before);
  EXPECT_FALSE(InPool(*bullet));
  Frames(25);
  EXPECT_TRUE(InPool(*bullet));
  (void)wall;
}

TEST_F(ProjectileTest, AStoppedBulletStaysUnderWhatItHitForItsTime) {
  GameObject* wall = WallAt(5.0f, 0);
  Frames(1);
  gun->bulletStaysAliveAfterDeath = true;
  for (float time : {0.5f, 0.0f}) {
    SCOPED_TRACE(time);
    gun->bulletStaysAliveAfterDeathTime = time;
    Qek_ModernBullet* bullet = Fire(*gun, *shooter, kMuzzle, kAlongZ);
    ASSERT_NE(bullet, nullptr);
    Frames(3);
    EXPECT_FALSE(bullet->enabled());
    EXPECT_EQ(bullet->transform().parent(), &wall->transform());
    EXPECT_LT(Vector3::Distance(bullet->transform().position(), {0, 1, 4.9f}), 1e-3f);
    Frames(30);
    // With 0.5 the bullet is back in the pool by now; with 0 it stays under the wall until it is
    // returned by hand.
    EXPECT_EQ(InPool(*bullet), time > 0.0f);
    if (!InPool(*bullet)) game::PrefabPool::Destroy(bullet->gameObject());
  }
}

TEST_F(ProjectileTest, LifeTimeAndASceneLoadReturnBulletsInFlight) {
  gun->bulletLifeTime = 0.5f;
  Qek_ModernBullet* expiring = Fire(*gun, *shooter, kMuzzle, kAlongZ);
  ASSERT_NE(expiring, nullptr);
  Frames(20);
  EXPECT_FALSE(InPool(*expiring));
  Frames(10);
  EXPECT_TRUE(InPool(*expiring));

  // Far longer than the few frames run below, so only the scene load can account for the return.
  gun->bulletLifeTime = 10.0f;
  engine::Ref<Qek_ModernBullet> flying(Fire(*gun, *shooter, kMuzzle, kAlongZ));
  Frames(2);
  engine::SceneManager::LoadScene("Bare");
  Frames(2);
  // The reference would be empty had the bullet been destroyed along with the old scene.
  ASSERT_TRUE(flying);
  EXPECT_TRUE(InPool(*flying));
}

TEST_F(ProjectileTest, AReusedBulletCarriesNothingOver) {
  WallAt(5.0f, 1);
  WallAt(7.0f, 0);
  Frames(1);
  Qek_ModernBullet* first = Fire(*gun, *shooter, kMuzzle, kAlongZ);
  ASSERT_NE(first, nullptr);
  Frames(1);
  // Shows that the trail had points to lose, which gives the zero count after reuse its meaning.
  ASSERT_GT(first->GetComponent<engine::render::TrailRenderer>()->positionCount(), 0);
  Frames(5);
  ASSERT_TRUE(InPool(*first));
  // The last hit survives the return to the pool, so the clearing seen below belongs to the next
  // firing.
  ASSERT_TRUE(first->lastHitID);

  Qek_ModernBullet* again = Fire(*gun, *shooter, {0, 1, -5}, {0, 0, -1});
  // The pool must hand out the same object, or the checks below would say nothing about leftovers.
  ASSERT_EQ(again, first);
  EXPECT_EQ(again->settings.penetrationValue, 3);
  EXPECT_FALSE(again->tempPenetrated);
  EXPECT_FALSE(again->lastHitID);
  EXPECT_FALSE(again->lastHitIDBack);
  EXPECT_EQ(again->bulletExistTime, 0.0f);
  EXPECT_EQ(again->GetComponent<engine::render::TrailRenderer>()->positionCount(), 0);
}

TEST_F(ProjectileTest, ARocketExplodesShortOfWhatItHitsAndOneThatExpiresVanishes) {
  WallAt(5.0f, 0);
  game::Qek_PlayerBehaviour* victim = Dummy("Dummy", {0, 1, 4.0f}, game::Team::Gang);
  Frames(1);
  engine::Ref<game::Qek_ModernRocket> rocket(
      Fire<game::Qek_ModernRocket>(*gun, *shooter, {0, 1, 3.5f}, kAlongZ, "Rocket"));
  ASSERT_TRUE(rocket);
  // It stands at 3.5 at the frame its sweep reaches the dummy's hitbox at 3.95.
  Frames(1);
  // Unlike a bullet, the rocket is destroyed and not pooled, so the reference turns empty.
  EXPECT_FALSE(rocket);
  const std::vector<game::Qek_Explosion*> explosions = engine::FindAll<game::Qek_Explosion>();
  ASSERT_EQ(explosions.size(), 1u);
  // The blast is placed where the rocket stood, at 3.5, and not at the contact point at 3.95.
  EXPECT_LT(Vector3::Distance(explosions[0]->transform().position(), {0, 1, 3.5f}), 1e-3f);
  Frames(2);
  ASSERT_EQ(Probe(*victim).hits.size(), 1u);
  EXPECT_EQ(Probe(*victim).hits[0].idWhoShot, engine::net::Client::Current().localActor());

  gun->bulletLifeTime = 0.2f;
  // High above everything: nothing to hit.
  rocket = engine::Ref<game::Qek_ModernRocket>(
      Fire<game::Qek_ModernRocket>(*gun, *shooter, {0, 5, 0}, kAlongZ, "Rocket"));
  ASSERT_TRUE(rocket);
  Frames(15);
  EXPECT_FALSE(rocket);
  // The one explosion found is still that of the first rocket; running out of life time added
  // none.
  EXPECT_EQ(engine::FindAll<game::Qek_Explosion>().size(), 1u);
}

}  // namespace
}  // namespace weapons_test
