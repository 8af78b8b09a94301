#pragma once
// What shots are fired at in tests and benchmarks: "dummy" players (a networked hub with small
// hitbox spheres, a camera node and a probe of the damage and blind messages it receives), the
// test gun and a helper that fires a shot as the firearm does. Free of the test framework.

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
#include "game/weapons/impacts.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/qek_modern_weapon_script.h"

namespace weapons_test {

using engine::GameObject;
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

}  // namespace weapons_test
