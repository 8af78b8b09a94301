// A bullet across three devices: every device flies its own copy of A's shot and shows the same
// blood, only A's copy sends the damage (with A as the shooter); a team mate's body bleeds and
// takes nothing; an enemy car shows the surface impact. Rockets explode on every copy, and only
// the shooter's copy deals their damage.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/template.h"
#include "tests/game/players/player_fixture.h"
#include "tests/game/weapons/projectiles_fixture.h"

namespace weapons_test {
namespace {

using players_test::CopyOf;
using players_test::CreatePlayer;

// A police, B gang, C police (A's team mate).
constexpr int kA = 0, kB = 1, kC = 2;
const game::Team kTeams[] = {game::Team::Police, game::Team::Gang, game::Team::Police};
const Vector3 kSpots[] = {{0, 0, 0}, {0, 0, 10}, {3, 0, 10}};

// The shown copies of the templates `names`, by position.
std::vector<Vector3> ShownOf(const std::vector<const char*>& names) {
  std::vector<Vector3> out;
  for (const char* name : names) {
    GameObject* prototype = engine::Templates::Get(name).prototype();
    auto it = game::PrefabPool::entrys().find(engine::Ref<GameObject>(prototype));
    if (it == game::PrefabPool::entrys().end()) continue;
    for (const auto& copy : it->second) {
      if (copy && copy->activeSelf()) out.push_back(copy->transform().position());
    }
  }
  return out;
}
std::vector<Vector3> Blood() { return ShownOf({"ImpactBlood1", "ImpactBlood2"}); }

class ProjectileScenario : public net_test::HarnessTest {
 protected:
  void SetUp() override {
    auto app = ProjectileContent();
    app->AddScene("Level", [] { GameObject::Create("Waiting"); });
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.05, 0.01, 0.0};
    net_test::HarnessTest::Start(3, options, app);
    JoinAll(3);
    for (int i = 0; i < 3; ++i) {
      On(i, [&] {
        game::GameData::Init();
        game::GameData::SetTeam(kTeams[i]);
        players_test::WriteChoice(0, kTeams[i]);
        engine::SceneManager::LoadScene("WeaponsArena");
      });
    }
    RunFor(0.3);
    for (int i = 0; i < 3; ++i) On(i, [&] { ASSERT_NE(CreatePlayer(kSpots[i], 1), nullptr); });
    Until([&] {
      for (int d = 0; d < 3; ++d) {
        if (!On(d, [&] { return engine::FindAll<game::HumanPlayer>().size() == 3u; })) return false;
      }
      return true;
    });
    RunFor(1.0);
    for (int d = 0; d < 3; ++d) {
      On(d, [&] {
        // The car box belongs to B's team; each player's own device records what reaches it.
        GameObject::Find("Car")->SetTag("Gang");
        CopyOf(C(d).localActor())->gameObject().AddComponent<DamageProbe>();
      });
    }
    gun = TestGun();
  }
  int Actor(int d) { return C(d).localActor(); }
  game::Qek_PlayerBehaviour* Hub(int device, int of) {
    return On(device, [&] { return CopyOf(Actor(of))->GetComponent<game::Qek_PlayerBehaviour>(); });
  }
  std::vector<DamageProbe::Hit> Received(int d) {
    return On(d, [&] { return CopyOf(Actor(d))->GetComponent<DamageProbe>()->hits; });
  }
  // The point of `of`'s chest hitbox (ragdoll part 1) as A's device shows it.
  Vector3 ChestOf(int of) {
    return On(kA, [&] {
      for (auto* hitbox : CopyOf(Actor(of))->gameObject().GetComponentsInChildren<game::Qek_PlayerDamageMultiplier>()) {
        if (hitbox->ragdollId == 1) return hitbox->transform().position();
      }
      return CopyOf(Actor(of))->transform().position() + Vector3{0, 1, 0};
    });
  }
  // Every device fires its copy of A's shot of `templateName` from `from` towards `to`.
  void FireEverywhere(Vector3 from, Vector3 to, const char* templateName = "BulletRifle") {
    const Vector3 dir = (to - from).normalized();
    for (int d = 0; d < 3; ++d) {
      On(d, [&] {
        if (std::string(templateName) == "Rocket") {
          Fire<game::Qek_ModernRocket>(*gun, *Hub(d, kA), from, dir, templateName);
        } else {
          Fire(*gun, *Hub(d, kA), from, dir, templateName);
        }
      });
    }
  }
  std::unique_ptr<game::Qek_ModernWeaponScript> gun;
};

TEST_F(ProjectileScenario, OnlyTheShootersCopyDamagesAndEveryCopyBleedsAlike) {
  const Vector3 muzzle{0, 1.4f, 0.6f};
  const Vector3 chest = ChestOf(kB);
  std::vector<Vector3> first;
  for (int shot = 1; shot <= 2; ++shot) {
    FireEverywhere(muzzle, chest);
    RunFor(0.5);
    if (first.empty()) first = On(kA, [&] { return Blood(); });
    ASSERT_EQ(first.size(), 1u);
    for (int d = 0; d < 3; ++d) {
      SCOPED_TRACE(d);
      const std::vector<Vector3> blood = On(d, [&] { return Blood(); });
      ASSERT_EQ(blood.size(), static_cast<std::size_t>(shot));
      for (Vector3 p : blood) EXPECT_LT(Vector3::Distance(p, first[0]), 0.05f) << p << " vs " << first[0];
    }
  }
  const auto hits = Received(kB);
  ASSERT_EQ(hits.size(), 2u);
  for (const auto& hit : hits) {
    EXPECT_EQ(hit.sender, Actor(kA));
    EXPECT_EQ(hit.idWhoShot, Actor(kA));
    EXPECT_EQ(hit.gunID, 2);
  }

  // A's team mate bleeds and takes nothing.
  FireEverywhere(muzzle, ChestOf(kC));
  RunFor(0.5);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(On(d, [&] { return Blood().size(); }), 3u) << d;
  EXPECT_TRUE(Received(kC).empty());

  // B's team's car shows the surface effect and sends nothing.
  std::vector<std::size_t> walls;
  for (int d = 0; d < 3; ++d) walls.push_back(On(d, [&] { return ShownOf({"ImpactDefault"}).size(); }));
  FireEverywhere({2, 0.75f, 0}, {6, 0.75f, 0});
  RunFor(0.5);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(On(d, [&] { return ShownOf({"ImpactDefault"}).size(); }), walls[static_cast<std::size_t>(d)] + 1) << d;
    EXPECT_EQ(Received(d).size(), d == kB ? 2u : 0u) << d;
  }
}

TEST_F(ProjectileScenario, ARocketExplodesOnEveryCopyAndHurtsOnlyFromTheShooters) {
  FireEverywhere({0, 1.4f, 0.6f}, ChestOf(kB), "Rocket");
  RunFor(0.2);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(On(d, [&] { return engine::FindAll<game::Qek_Explosion>().size(); }), 1u) << d;
  RunFor(0.5);
  const auto hits = Received(kB);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].sender, Actor(kA));
  EXPECT_EQ(hits[0].idWhoShot, Actor(kA));
  EXPECT_TRUE(Received(kC).empty());
}

}  // namespace
}  // namespace weapons_test
