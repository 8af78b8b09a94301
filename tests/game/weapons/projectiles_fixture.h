#pragma once
// Test content of shots and blasts: the arena's content plus the test-only templates
// "Flashbang" (a blinding explosion) and "Dummy" and "Dummy12" (a networked hub with one and
// with twelve hitboxes, a camera node and a probe of the damage and blind messages it
// receives), the test gun, and a one-device fixture that fires shots and makes dummies.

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
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {

using engine::Quaternion;
using engine::Vector3;

// Records the damage and blind messages its object receives, with their sender.
class DamageProbe : public engine::Behaviour {
  BC_COMPONENT(DamageProbe, engine::Behaviour)

 public:
  struct Hit {
    float dmg;
    int idWhoShot, gunID, ragdollId, sender;
    Vector3 hitPos;
  };
  std::vector<Hit> hits;
  int blinds = 0;

  void ApplyDamageNetwork(float dmg, std::int32_t idWhoShot, std::int32_t gunID, Vector3, Vector3, float,
                          Vector3 hitPos, std::int32_t id) {
    const engine::net::MessageInfo* call = engine::net::Client::Current().currentCall();
    hits.push_back({dmg, idWhoShot, gunID, id, call != nullptr ? call->senderActor : 0, hitPos});
  }
  void ApplyBlindNetwork(float, std::int32_t, Vector3, std::int32_t) { ++blinds; }
  static void RegisterMethods(engine::MethodBuilder<DamageProbe>& m) {
    m.Method(game::players_calls::kApplyDamageNetwork, &DamageProbe::ApplyDamageNetwork);
    m.Method(game::players_calls::kApplyBlindNetwork, &DamageProbe::ApplyBlindNetwork);
  }
};

// A hub on a networked root with `hitboxes` small hitbox spheres along x (ragdoll ids 0, 1, ...,
// 0.1 m apart, the first at the root) and a camera node 0.6 m above the root. Its hub does not
// run: it only is shot at and shoots.
inline GameObject* BuildDummy(const std::string& name, int hitboxes) {
  GameObject* root = GameObject::Create(name);
  auto* view = root->AddComponent<engine::net::NetView>();
  auto* player = root->AddComponent<game::HumanPlayer>();
  player->components.NetView = view;
  auto* hub = root->AddComponent<game::Qek_PlayerBehaviour>();
  hub->player = player;
  hub->networkView = view;
  hub->weaponHitLayers = engine::LayerMask::GetMask({"Default", "Hitbox", "Car"});
  hub->SetEnabled(false);
  root->AddComponent<DamageProbe>();
  for (int i = 0; i < hitboxes; ++i) {
    GameObject* part = GameObject::Create("Hitbox" + std::to_string(i));
    part->transform().SetParent(&root->transform(), false);
    part->transform().SetLocalPosition({0.1f * static_cast<float>(i), 0, 0});
    part->SetLayer(engine::LayerMask::NameToLayer("Hitbox"));
    part->AddComponent<engine::physics::SphereCollider>()->SetRadius(0.05f);
    part->AddComponent<game::Qek_PlayerDamageMultiplier>()->ragdollId = i;
  }
  GameObject* eye = GameObject::Create("Camera");
  eye->transform().SetParent(&root->transform(), false);
  eye->transform().SetLocalPosition({0, 0.6f, 0});
  hub->playerCameraTransform = &eye->transform();
  return root;
}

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

// The test gun: physical "BulletRifle" shots of 30 damage at 200 m/s, flying straight, with a
// penetration force of 2.
inline std::unique_ptr<game::Qek_ModernWeaponScript> TestGun() {
  auto gun = std::make_unique<game::Qek_ModernWeaponScript>();
  gun->id = 2;
  gun->bulletsMode = game::BulletMode::Physical;
  gun->bulletPrefab = engine::TemplateRef("BulletRifle");
  gun->baseDamage = 30.0f;
  gun->bulletSpeed = 200.0f;
  gun->bulletGravityMultiplier = 0.0f;
  gun->bulletsPenetrationEnabled = true;
  gun->bulletsPenetrationForce = 2;
  gun->bulletLifeTime = 10.0f;
  gun->bulletStaysAliveAfterDeath = false;
  return gun;
}

// Takes a shot of `gun`'s template from the pool at `from` looking along `dir` and starts it for
// `shooter`, as the firearm does.
template <class Shot = game::Qek_ModernBullet>
Shot* Fire(game::Qek_ModernWeaponScript& gun, game::Qek_PlayerBehaviour& shooter, Vector3 from, Vector3 dir,
           const char* templateName = nullptr) {
  const engine::TemplateRef prefab = templateName != nullptr ? engine::TemplateRef(templateName) : gun.bulletPrefab;
  GameObject* go = game::PrefabPool::Instantiate(prefab, from, Quaternion::LookRotation(dir), nullptr);
  if (go == nullptr) return nullptr;
  Shot* shot = go->GetComponent<Shot>();
  if (shot != nullptr) shot->Setup(nullptr, gun, shooter, dir);
  return shot;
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
