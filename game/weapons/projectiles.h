#pragma once
// Projectiles: the physical bullet and the rocket a firearm takes from the pool at its muzzle.
// Every device flies its own copy of each shot along the same path and shows the same
// impacts; only the copy whose shooter's view is run on this device (`isLocal`) deals damage.
// Each frame a projectile sweeps its path with a ray and takes at most one hit; the late step
// shows where the frame left it.

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"

namespace game {

class Qek_IngameMain;
class Qek_ModernWeaponScript;
class Qek_PlayerBehaviour;
class kz_GameController;

class Qek_BulletBase : public engine::Behaviour {
  BC_COMPONENT(Qek_BulletBase, engine::Behaviour)

 public:
  // Starts a shot of `data` fired by `pb` along `dir`. The object already stands at the muzzle
  // looking along `dir`. The shooter framework's controller `main` is not used by these shots.
  virtual void Setup(Qek_IngameMain* main, Qek_ModernWeaponScript& data, Qek_PlayerBehaviour& pb,
                     engine::Vector3 dir) = 0;
};

// One bullet's shot, taken from the firearm and the shooter at Setup.
struct ModernBulletSetupData {
  float damage = 30.0f;
  float gravityMultiplier = 1.0f;
  float speed = 200.0f;
  bool penetrationEnabled = true;
  std::int32_t penetrationValue = 4;
  engine::Vector3 direction = engine::Vector3::zero;
  float ragdollForce = 500.0f;
  std::int32_t gameGunID = 0;
  float bulletLifeTime = 10.0f;
  bool staysAliveAfterDeath = false;
  float staysAliveAfterDeathTime = 10.0f;
  int mask = 0;
  engine::Vector3 shotFromPosition = engine::Vector3::zero;
  bool isLocal = false;
  engine::Ref<Qek_PlayerBehaviour> localOwner;
  std::int32_t ownerID = 0;
};

struct ModernRocketSetupData {
  float damage = 30.0f;
  float gravityMultiplier = 1.0f;
  float speed = 200.0f;
  engine::Vector3 direction = engine::Vector3::zero;
  float ragdollForce = 500.0f;
  std::int32_t gameGunID = 0;
  float rocketLifeTime = 10.0f;
  int mask = 0;
  engine::Vector3 shotFromPosition = engine::Vector3::zero;
  bool isLocal = false;
  engine::Ref<Qek_PlayerBehaviour> localOwner;
  std::int32_t ownerID = 0;
};

// A bullet: passes through penetrable colliders while its penetration lasts, shows an entry
// and an exit impact for each, damages enemy players through their hitboxes and goes back to
// the pool when it stops, expires or a scene loads.
class Qek_ModernBullet : public Qek_BulletBase {
  BC_COMPONENT(Qek_ModernBullet, Qek_BulletBase)

 public:
  ModernBulletSetupData settings;
  engine::Ref<kz_GameController> main;
  engine::Vector3 velocity = engine::Vector3::zero;
  engine::Vector3 newPosition = engine::Vector3::zero;
  engine::Vector3 oldPosition = engine::Vector3::zero;
  engine::Vector3 tempDir = engine::Vector3::zero;
  float tempDistance = 0.0f;
  engine::physics::RaycastHit tempHit;
  bool tempPenetrated = false;
  bool tempDestroyNext = false;
  // The colliders hit last from the front and from behind (none after Setup).
  engine::Ref<engine::physics::Collider> lastHitID;
  engine::Ref<engine::physics::Collider> lastHitIDBack;
  float bulletExistTime = 0.0f;
  engine::TemplateRef myPrefab;

  // Resets every per-shot field, the tracer trail included.
  void Setup(Qek_IngameMain* main, Qek_ModernWeaponScript& data, Qek_PlayerBehaviour& pb,
             engine::Vector3 dir) override;
  void OnHit(const engine::physics::RaycastHit& hit);

  void FrameStep() override;
  void LateStep() override;
  void EnableStep() override;
  void DisableStep() override;

 private:
  void OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode);
  void ReturnToPool();
};

// A rocket: flies like a bullet and, at its first hit, creates its explosion where it was shown
// in the previous frame and is destroyed; one that outlives its life time is destroyed silently.
class Qek_ModernRocket : public Qek_BulletBase {
  BC_COMPONENT(Qek_ModernRocket, Qek_BulletBase)

 public:
  engine::TemplateRef explosionPrefab;
  ModernRocketSetupData settings;
  engine::Vector3 velocity = engine::Vector3::zero;
  engine::Vector3 newPosition = engine::Vector3::zero;
  engine::Vector3 oldPosition = engine::Vector3::zero;
  engine::Vector3 tempDir = engine::Vector3::zero;
  float tempDistance = 0.0f;
  engine::Ref<engine::physics::Collider> lastHitID;
  float rocketExistTime = 0.0f;

  void Setup(Qek_IngameMain* main, Qek_ModernWeaponScript& data, Qek_PlayerBehaviour& pb,
             engine::Vector3 dir) override;
  void OnHit(const engine::physics::RaycastHit& hit);

  void FrameStep() override;
  void LateStep() override;

 private:
  bool exploded_ = false;
};

}  // namespace game
