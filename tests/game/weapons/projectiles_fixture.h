#pragma once
// Test content of shots and blasts: the arena's content plus the test-only templates
// "Flashbang" (a blinding explosion) and "Dummy" and "Dummy12" (dummies with one and with
// twelve hitboxes, shot_targets.h), and a one-device fixture that fires shots and makes dummies.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/foundation/prefab_pool.h"
#include "game/players/human_player.h"
#include "game/players/players_calls.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/explosions.h"
#include "game/weapons/impacts.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/qek_modern_weapon_script.h"
#include "tests/game/weapons/shot_targets.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {

using engine::Quaternion;
using engine::Vector3;

inline std::shared_ptr<engine::AppContent> ProjectileContent() {
  auto app = ArenaContent();
  app->AddTemplate("Dummy", [] { return BuildDummy("Dummy", 1); });
  app->AddTemplate("Dummy12", [] { return BuildDummy("Dummy12", 12); });
  app->AddTemplate("Flashbang", [] {
    GameObject* root = GameObject::Create("Flashbang");
    auto* flash = root->AddComponent<game::Qek_FlashbangExplosion>();
    flash->radius = 5.0f;
    flash->ragdollForce = 50.0f;
    flash->maxTime = 5.0f;
    flash->minTime = 1.0f;
    flash->liveTime = 5.0f;
    flash->layers = engine::LayerMask::GetMask({"Default", "Hitbox"});
    flash->linecastLayers = engine::LayerMask::GetMask({"Default"});
    return root;
  });
  return app;
}

// One device in an offline room with the arena; the local player's saved team is Police.
class ProjectileTest : public ArenaTest {
 protected:
  std::shared_ptr<engine::AppContent> Content() override { return ProjectileContent(); }
  void SetUp() override {
    ArenaTest::SetUp();
    game::GameData::SetTeam(game::Team::Police);
    gun = TestGun();
    shooter = Dummy("Dummy", {0, 1, -1}, game::Team::Police);
    Frames(1);
  }
  // A dummy of `team` whose root stands at `at`, owned by this device.
  game::Qek_PlayerBehaviour* Dummy(const char* name, Vector3 at, game::Team team) {
    GameObject* go = engine::net::Client::Current().Create(name, at, Quaternion::identity);
    if (go == nullptr) return nullptr;
    go->GetComponent<game::HumanPlayer>()->team = team;
    return go->GetComponent<game::Qek_PlayerBehaviour>();
  }
  static DamageProbe& Probe(game::Qek_PlayerBehaviour& hub) { return *hub.GetComponent<DamageProbe>(); }
  // A wall across the +z axis at `z` (0.2 m thick) of penetration cost `cost` (none: 0).
  static GameObject* WallAt(float z, int cost, const char* name = "TestWall") {
    GameObject* wall = GameObject::Create(name);
    wall->transform().SetPosition({0, 1.5f, z});
    wall->AddComponent<engine::physics::BoxCollider>()->SetSize({4, 3, 0.2f});
    if (cost > 0) wall->AddComponent<game::Qek_PenetrateableObject>()->cost = cost;
    return wall;
  }
  std::unique_ptr<game::Qek_ModernWeaponScript> gun;
  game::Qek_PlayerBehaviour* shooter = nullptr;
};

}  // namespace weapons_test
