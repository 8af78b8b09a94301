#pragma once
// Hits and impacts: the hitbox on every body part of a player, the costs of what shots and
// melee hits pass through, the impact processor that shows a hit (an effect by the surface's
// material and a bullet mark, or a body effect), the bullet mark, the self-returning effect,
// the ejected shell and the damage converter interface. The surface tag that names what a
// collider is made of is ImpactTag (game/foundation/impact_tag.h). Effects, marks and shells
// are pooled copies (PrefabPool) that go back by time.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/foundation/impact_tag.h"
#include "game/weapons/weapons_calls.h"

namespace game {

class Qek_PlayerBehaviour;

// The hitbox on a body-part collider of a player: how much a hit there counts and which
// ragdoll part reacts.
class Qek_PlayerDamageMultiplier : public engine::Behaviour {
  BC_COMPONENT(Qek_PlayerDamageMultiplier, engine::Behaviour)

 public:
  float damageMultiplier = 1.0f;
  std::int32_t ragdollId = 0;
};

// A collider ray shots and bullets pass through, taking `cost` off the shot's penetration.
class Qek_PenetrateableObject : public engine::Behaviour {
  BC_COMPONENT(Qek_PenetrateableObject, engine::Behaviour)

 public:
  std::int32_t cost = 1;
};

// The same for melee hits.
class Qek_MeleePenetrateableObject : public engine::Behaviour {
  BC_COMPONENT(Qek_MeleePenetrateableObject, engine::Behaviour)

 public:
  std::int32_t cost = 1;
};

// The mark materials of one material number.
struct BulletMarkMaterials {
  std::vector<engine::AssetRef<engine::render::Material>> materials;

  template <class V>
  void Fields(V& v) {
    v("materials", materials);
  }
};

// Shows hits; the level's processor is the match controller's `impactProcessor`.
class Qek_ImpactParticleProcessor : public engine::Asset {
 public:
  // A hit on a surface of material `materialType`; with a parent the effect and the mark follow it.
  virtual void ProcessImpact(engine::Vector3 pos, engine::Vector3 normal, int materialType,
                             engine::Transform* parent) = 0;
  // A hit on a body.
  virtual void ProcessEnemyImpact(engine::Vector3 pos, engine::Vector3 normal) = 0;
  // A hit on `collider` by its surface tag; returns the material number.
  virtual int ProcessAnyImpact(engine::Vector3 pos, engine::Vector3 normal, const engine::physics::Collider* collider,
                               engine::Transform* parentObject) = 0;
};

class Qek_SimpleImpactProcessor : public Qek_ImpactParticleProcessor {
 public:
  std::vector<engine::TemplateRef> impactParticles;
  engine::TemplateRef bulletMarksPrefab;
  std::vector<BulletMarkMaterials> bulletMarksMaterials;
  float bulletMarksNormalOffset = 0.0f;
  float bulletMarksLifetime = 60.0f;
  std::vector<engine::TemplateRef> enemyImpactParticles;

  template <class V>
  void Fields(V& v) {
    v("impactParticles", impactParticles);
    v("bulletMarksPrefab", bulletMarksPrefab);
    v("bulletMarksMaterials", bulletMarksMaterials);
    v("bulletMarksNormalOffset", bulletMarksNormalOffset);
    v("bulletMarksLifetime", bulletMarksLifetime);
    v("enemyImpactParticles", enemyImpactParticles);
  }

  // A material number the arrays lack (or a negative one) shows nothing and logs once per device.
  void ProcessImpact(engine::Vector3 pos, engine::Vector3 normal, int materialType, engine::Transform* parent) override;
  // Nothing when there is no body effect.
  void ProcessEnemyImpact(engine::Vector3 pos, engine::Vector3 normal) override;
  int ProcessAnyImpact(engine::Vector3 pos, engine::Vector3 normal, const engine::physics::Collider* collider,
                       engine::Transform* parentObject) override;

  // A ray hit of the shooter `pb` on this device, shown through the level's processor and sent
  // to the other devices as "WeaponRaycastHit" through the shooter's view. Nothing without a
  // processor or a hit collider; nothing is sent without a view.
  static void Impact(Qek_PlayerBehaviour& pb, const engine::physics::RaycastHit& hit);
};

// The bullet mark on a pooled quad.
class Qek_BulletMarks : public engine::Behaviour {
  BC_COMPONENT(Qek_BulletMarks, engine::Behaviour)

 public:
  engine::Ref<engine::render::Renderer> bulletMarksRenderer;

  // Turns the mark about its own up axis by a random angle, gives its renderer `material`,
  // resets its local scale and returns it to the pool after `lifeTime` seconds.
  void SetMaterial(std::shared_ptr<engine::render::Material> material, float lifeTime);

  void ClonedStep(const engine::CloneMap& map) override;
};

// An effect that goes back to the pool `destroyAfter` seconds after each enable.
class Qek_DestroyTimed : public engine::Behaviour {
  BC_COMPONENT(Qek_DestroyTimed, engine::Behaviour)

 public:
  float destroyAfter = 5.0f;

  void EnableStep() override;
};

// An ejected cartridge case: clinks when it lands hard enough and goes back to the pool
// `lifeTime` seconds after each enable.
class Qek_WeaponShell : public engine::Behaviour {
  BC_COMPONENT(Qek_WeaponShell, engine::Behaviour)

 public:
  float lifeTime = 15.0f;
  float impactSoundThreshold = 2.0f;  // m/s
  std::vector<engine::AssetRef<engine::audio::AudioClip>> impactSounds;

  // Returns the shell to the pool; called by name.
  void DestoyByPool();

  static void RegisterMethods(engine::MethodBuilder<Qek_WeaponShell>& m) {
    m.Method(weapons_calls::kDestoyByPool, &Qek_WeaponShell::DestoyByPool);
  }

  void EnableStep() override;
  void CollisionEnterStep(const engine::physics::Collision& collision) override;
};

// Turns a hit into the damage a player takes. Nothing derives from it yet.
class Qek_DamageConverterBase : public engine::Asset {
 public:
  virtual void ConvertDamageFromRaycast(Qek_PlayerBehaviour& applyEffectOn) = 0;
  virtual void ConvertDamageFromBullet(Qek_PlayerBehaviour& applyEffectOn) = 0;
  virtual void ConvertDamageFromExplosion(Qek_PlayerBehaviour& applyEffectOn, engine::Vector3 explosionCenter) = 0;
};

}  // namespace game
