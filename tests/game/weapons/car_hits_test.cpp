// Shots and blasts of this device against cars: an enemy car's health is asked to take a
// bullet's damage (no hitbox multiplier, the shooter's id and the gun's type) and a frag's by
// distance as a grenade, once per car however many of its colliders are in range; a car of
// the shooter's own team takes nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "game/cars/car_health.h"
#include "game/cars/vehicle_manager.h"
#include "game/players/damage_type.h"
#include "game/weapons/weapons.h"
#include "tests/game/weapons/projectiles_fixture.h"

namespace weapons_test {
namespace {

// Keeps what the car was asked to take instead of sending it.
class RecordingCarHealth : public game::CarHealth {
  BC_COMPONENT(RecordingCarHealth, game::CarHealth)

 public:
  struct Hit {
    int damage, damager;
    game::DamageType type;
  };
  std::vector<Hit> hits;
  using game::CarHealth::Damage;
  void Damage(int damage, int damagerID, game::DamageType type) override { hits.push_back({damage, damagerID, type}); }
};

using CarHitsTest = ProjectileTest;

// A car of `tag` on the "Car" layer at `at`: its manager and health on the root, and two
// colliders, the body and a bumper in front.
RecordingCarHealth* MakeCar(const char* tag, Vector3 at) {
  GameObject* root = GameObject::Create(std::string("Car") + tag);
  root->transform().SetPosition(at);
  root->SetTag(tag);
  root->SetLayer(engine::LayerMask::NameToLayer("Car"));
  root->AddComponent<engine::physics::BoxCollider>()->SetSize({2, 1.5f, 4});
  GameObject* bumper = GameObject::Create("Bumper");
  bumper->transform().SetParent(&root->transform(), false);
  bumper->transform().SetLocalPosition({0, 0, -2.2f});
  bumper->SetTag(tag);
  bumper->SetLayer(root->layer());
  bumper->AddComponent<engine::physics::BoxCollider>()->SetSize({2, 0.5f, 0.4f});
  auto* health = root->AddComponent<RecordingCarHealth>();
  auto* manager = root->AddComponent<game::VehicleManager>();
  manager->Car.carHealth = health;
  return health;
}

TEST_F(CarHitsTest, AnEnemyCarIsAskedToTakeABulletWithoutMultiplierAndAFragOnceAsAGrenade) {
  const int local = engine::net::Client::Current().localActor();
  RecordingCarHealth* gang = MakeCar("Gang", {0, 1, 12});
  RecordingCarHealth* police = MakeCar("Police", {8, 1, 12});
  Frames(1);

  Fire(*gun, *shooter, {0, 1, 0}, {0, 0, 1});
  Fire(*gun, *shooter, {8, 1, 0}, {0, 0, 1});
  Frames(10);
  ASSERT_EQ(gang->hits.size(), 1u);
  EXPECT_EQ(gang->hits[0].damage, 30);
  EXPECT_EQ(gang->hits[0].damager, local);
  EXPECT_EQ(gang->hits[0].type, game::Weapons::GetType(gun->id));
  EXPECT_TRUE(police->hits.empty()) << "a car of the shooter's team";

  // Both colliders of each car are in range: one damage per car, by its first collider's distance.
  GameObject* blast = engine::Instantiate(engine::TemplateRef("FragExplosion"), {0, 1, 9}, Quaternion::identity);
  blast->GetComponent<game::Qek_Explosion>()->Explode(true, local, 2);
  Frames(1);
  ASSERT_EQ(gang->hits.size(), 2u);
  EXPECT_GE(gang->hits[1].damage, 50);
  EXPECT_LE(gang->hits[1].damage, 150);
  EXPECT_EQ(gang->hits[1].damager, local);
  EXPECT_EQ(gang->hits[1].type, game::DamageType::Grenade);
  EXPECT_TRUE(police->hits.empty());
}

}  // namespace
}  // namespace weapons_test
