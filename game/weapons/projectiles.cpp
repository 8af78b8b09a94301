/*
 * Flies bullets and rockets and settles what they hit. Setup copies the shot from the firearm and
 * the shooter; then each FrameStep lets Fly move newPosition and sweep the path, and passes a hit
 * to OnHit. LateStep alone moves the flying object to newPosition and records where the next sweep
 * begins, so the two steps must alternate. Impacts are shown on every device, while damage needs
 * isLocal. A bullet ends in the pool and is reset by its next Setup, whereas a rocket is
 * destroyed.
 */
#include "game/weapons/projectiles.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/net/view.h"
#include "engine/render/effects.h"
#include "game/cars/car_health.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/prefab_pool.h"
#include "game/match/kz_game_controller.h"
#include "game/players/human_player.h"
#include "game/players/input_managers.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/explosions.h"
#include "game/weapons/impacts.h"
#include "game/weapons/qek_asset_coroutine_helper.h"
#include "game/weapons/qek_modern_weapon_script.h"
#include "game/weapons/weapons.h"

namespace game {

namespace {

using engine::Vector3;
using engine::physics::Collider;
using engine::physics::RaycastHit;

float Dt() { return static_cast<float>(engine::Device::Current()->time().dt); }

// The shot fields both projectiles take from the firearm and the shooter.
template <class S>
void FillShot(S& s, const Qek_ModernWeaponScript& data, Qek_PlayerBehaviour& pb, Vector3 dir) {
  s.damage = data.baseDamage;
  s.gravityMultiplier = data.bulletGravityMultiplier;
  s.speed = data.bulletSpeed;
  s.direction = dir;
  s.ragdollForce = data.ragdollForce;
  s.gameGunID = data.id;
  s.mask = pb.weaponHitLayers;
  // Kept from the moment of firing, so a later hit reports where the shot came from even if the
  // shooter has moved since.
  s.shotFromPosition = pb.transform().position();
  engine::net::NetView* view = pb.NetworkView();
  // A shooter without a view gives a shot that shows impacts but deals no damage.
  s.isLocal = view != nullptr && view->IsControlledHere();
  s.localOwner = engine::Ref<Qek_PlayerBehaviour>(&pb);
  s.ownerID = pb.id();
}

// A hit the projectile of `owner` may take: the shooter's hub still exists here, the hit is not
// on the shooter's own body and not on the collider hit last.
bool Takes(const RaycastHit& hit, const engine::Ref<Qek_PlayerBehaviour>& owner, const engine::Ref<Collider>& last) {
  Qek_PlayerBehaviour* shooter = owner.get();
  // Once the shooter is gone every hit is refused, so the projectile flies on through everything
  // until its life time ends.
  if (shooter == nullptr || !hit.collider) return false;
  if (&hit.collider->transform().root() == &shooter->transform().root()) return false;
  // The next sweep starts behind the last hit point and would meet the same collider again,
  // charging its cost and damage twice.
  return hit.collider != last;
}

// This frame's flight of a projectile: moves `newPosition` by the frame's displacement and sweeps
// from `oldPosition` to it. Gravity drifts the frame's step and is never kept in the velocity,
// and the shot direction is added to the velocity once more. Returns the first hit the
// projectile takes (`newPosition` then stands at its point), or false.
template <class P>
bool Fly(P& p, RaycastHit& taken) {
  const float dt = Dt();
  // With speed 200, a unit direction and a frame of 0.02 s the step is 4.02 m along the shot. A
  // gravity of 10 at multiplier 1 adds 0.2 m downwards, the same amount every frame.
  p.newPosition +=
      (p.velocity + p.settings.direction + engine::physics::Physics::gravity() * p.settings.gravityMultiplier) * dt;
  const Vector3 segment = p.newPosition - p.oldPosition;
  p.tempDistance = segment.magnitude();
  // A frame without movement would divide by zero below; tempDir keeps its previous value then.
  if (!(p.tempDistance > 0.0f)) return false;
  p.tempDir = segment / p.tempDistance;
  for (const RaycastHit& hit :
       engine::physics::Physics::RaycastAll(p.oldPosition, p.tempDir, p.tempDistance, p.settings.mask)) {
    if (!Takes(hit, p.settings.localOwner, p.lastHitID)) continue;
    // Flight resumes from the surface next frame. tempDistance keeps the length of the whole
    // sweep, which the bullet's backward ray uses as its reach.
    p.newPosition = hit.point;
    taken = hit;
    return true;
  }
  return false;
}

// The hub on the root of a hit body part, or null.
Qek_PlayerBehaviour* VictimOf(const Collider& collider) {
  return collider.transform().root().gameObject().GetComponent<Qek_PlayerBehaviour>();
}

}  // namespace

// --- Bullet ---------------------------------------------------------------------------------

void Qek_ModernBullet::Setup(Qek_IngameMain* /*main*/, Qek_ModernWeaponScript& data, Qek_PlayerBehaviour& pb,
                             Vector3 dir) {
  settings = ModernBulletSetupData{};
  FillShot(settings, data, pb, dir);
  settings.penetrationEnabled = data.bulletsPenetrationEnabled;
  // The extra 1 keeps a bullet of force 0 alive, since FrameStep ends any bullet whose value is 0.
  // Force 3 gives 4: three objects of cost 1 are passed and the fourth stops it.
  settings.penetrationValue = data.bulletsPenetrationForce + 1;
  settings.bulletLifeTime = data.bulletLifeTime;
  settings.staysAliveAfterDeath = data.bulletStaysAliveAfterDeath;
  settings.staysAliveAfterDeathTime = data.bulletStaysAliveAfterDeathTime;

  tempPenetrated = tempDestroyNext = false;
  lastHitID = nullptr;
  lastHitIDBack = nullptr;
  tempHit = RaycastHit{};
  tempDir = Vector3::zero;
  tempDistance = 0.0f;
  bulletExistTime = 0.0f;
  myPrefab = data.bulletPrefab;

  // Both ends start at the muzzle, so the first sweep cannot stretch from where a pooled copy
  // ended its last shot.
  newPosition = oldPosition = transform().position();
  velocity = transform().forward() * settings.speed;
  // Without a controller the bullet still flies and deals damage, but shows no impacts.
  main = engine::Ref<kz_GameController>(kz_GameController::Instance());
  // A copy that stayed where its last shot stopped comes back with its component off.
  SetEnabled(true);
  // A pooled bullet must not draw its last shot's trail.
  if (auto* trail = GetComponent<engine::render::TrailRenderer>()) trail->Clear();
}

void Qek_ModernBullet::FrameStep() {
  RaycastHit hit;
  if (Fly(*this, hit)) OnHit(hit);

  // Looks back along the path for the far side of what was passed. It only shows an impact and
  // costs no penetration. It runs before the stop check, so an object left just before the bullet
  // stops can still get its exit mark.
  if (tempPenetrated) {
    RaycastHit back;
    if (engine::physics::Physics::Raycast(newPosition, -tempDir, back, tempDistance, settings.mask) &&
        Takes(back, settings.localOwner, lastHitIDBack)) {
      tempHit = back;
      if (Qek_ImpactParticleProcessor* processor = main ? main->impactProcessor.get() : nullptr) {
        processor->ProcessAnyImpact(back.point, back.normal, back.collider.get(), back.transform.get());
      }
      lastHitIDBack = back.collider;
    }
  }

  if (settings.penetrationValue <= 0 || tempDestroyNext) {
    if (settings.staysAliveAfterDeath) {
      SetEnabled(false);
      // A time of 0 or less schedules no return here, and the stopped bullet stays in place.
      if (settings.staysAliveAfterDeathTime > 0.0f) PrefabPool::Destroy(gameObject(), settings.staysAliveAfterDeathTime);
    } else {
      ReturnToPool();
      return;
    }
  }

  bulletExistTime += Dt();
  // The enabled check spares a bullet that stopped this frame: its remaining time is set by
  // staysAliveAfterDeathTime, not by its flight time.
  if (bulletExistTime > settings.bulletLifeTime && enabled()) PrefabPool::Destroy(gameObject());
}

void Qek_ModernBullet::OnHit(const RaycastHit& hit) {
  const Collider& collider = *hit.collider;
  auto* penetrable = collider.GetComponent<Qek_PenetrateableObject>();
  bool stops = true;
  // An object dearer than what is left stops the bullet outright: with 2 left, cost 3 ends it,
  // while cost 2 is paid, leaves 0 and ends it too.
  if (!settings.penetrationEnabled || penetrable == nullptr || settings.penetrationValue < penetrable->cost) {
    tempDestroyNext = true;
  } else {
    settings.penetrationValue -= penetrable->cost;
    tempPenetrated = true;
    stops = settings.penetrationValue <= 0;
  }
  if (stops && settings.staysAliveAfterDeath) {
    // Follows the object it stuck in. The position is set here because the component is switched
    // off later this frame and LateStep is not to be counted on.
    transform().SetParent(&collider.transform(), true);
    transform().SetPosition(hit.point);
  }

  Qek_ImpactParticleProcessor* processor = main ? main->impactProcessor.get() : nullptr;
  Qek_PlayerBehaviour* shooter = settings.localOwner.get();
  if (auto* hitbox = hit.transform ? hit.transform->gameObject().GetComponent<Qek_PlayerDamageMultiplier>() : nullptr) {
    if (Qek_PlayerBehaviour* victim = VictimOf(collider)) {
      // Damage is only for enemies and only from the local copy, but the body effect below appears
      // for teammates too. Penetration does not weaken the hit: 30 damage at multiplier 2 is 60
      // even after a wall.
      if (settings.isLocal && shooter != nullptr && shooter->AreEnemy(*victim)) {
        victim->LocalDamage(settings.damage * hitbox->damageMultiplier, settings.gameGunID, settings.shotFromPosition,
                            settings.direction, settings.ragdollForce, hit.point, hitbox->ragdollId,
                            settings.ownerID);
        Qek_AssetCoroutineHelper::DisplayHitmarker(*shooter);
      }
      if (processor != nullptr) processor->ProcessEnemyImpact(hit.point, hit.normal);
    }
  } else {
    if (processor != nullptr) processor->ProcessAnyImpact(hit.point, hit.normal, &collider, hit.transform.get());
    if (settings.isLocal && shooter != nullptr && ZelInputManager::CheckCar(collider, *shooter)) {
      // No hitbox multiplier applies to cars.
      if (const auto* car = collider.GetComponentInParent<VehicleManager>()) {
        if (CarHealth* health = car->Car.carHealth.get()) {
          // Cars take whole points, rounded down: 30.9 becomes 30.
          health->Damage(static_cast<int>(std::floor(settings.damage)), settings.ownerID,
                         Weapons::GetType(settings.gameGunID));
        }
      }
    }
  }
  lastHitID = hit.collider;
}

void Qek_ModernBullet::LateStep() {
  // Takes the position shown before this move, so later sweeps also cover the previous step: with
  // steps of 4 m they run 0 to 4, 0 to 8, then 4 to 12.
  oldPosition = transform().position();
  transform().SetPosition(newPosition);
}

void Qek_ModernBullet::EnableStep() {
  // Paired with DisableStep, so a bullet resting in the pool does not react to a scene load and
  // return itself again.
  engine::SceneManager::sceneLoaded().Subscribe(this, &Qek_ModernBullet::OnSceneLoaded);
}

void Qek_ModernBullet::DisableStep() {
  engine::SceneManager::sceneLoaded().Unsubscribe(this, &Qek_ModernBullet::OnSceneLoaded);
}

void Qek_ModernBullet::OnSceneLoaded(engine::Scene& /*scene*/, engine::LoadSceneMode /*mode*/) { ReturnToPool(); }

void Qek_ModernBullet::ReturnToPool() {
  if (!myPrefab.empty()) {
    PrefabPool::Destroy(myPrefab, gameObject());
  } else {
    PrefabPool::Destroy(gameObject());
  }
}

// --- Rocket ---------------------------------------------------------------------------------

void Qek_ModernRocket::Setup(Qek_IngameMain* /*main*/, Qek_ModernWeaponScript& data, Qek_PlayerBehaviour& pb,
                             Vector3 dir) {
  // The flight time, last collider and exploded_ are not reset here, as a rocket ends in Destroy
  // and does not go back to the pool.
  settings = ModernRocketSetupData{};
  FillShot(settings, data, pb, dir);
  settings.rocketLifeTime = data.bulletLifeTime;
  newPosition = oldPosition = transform().position();
  velocity = transform().forward() * settings.speed;
}

void Qek_ModernRocket::FrameStep() {
  // The object may still get steps after Destroy is called; without this flag it could explode a
  // second time.
  if (exploded_) return;
  RaycastHit hit;
  if (Fly(*this, hit)) {
    OnHit(hit);
    return;
  }
  rocketExistTime += Dt();
  if (rocketExistTime > settings.rocketLifeTime && enabled()) {
    exploded_ = true;
    engine::Destroy(gameObject());
  }
}

void Qek_ModernRocket::OnHit(const RaycastHit& hit) {
  if (!explosionPrefab.empty()) {
    // Where the rocket was shown last frame: up to one frame's travel short of the surface.
    engine::GameObject* explosion =
        engine::Instantiate(explosionPrefab, transform().position(), transform().rotation());
    if (explosion != nullptr) {
      if (auto* e = explosion->GetComponent<Qek_Explosion>()) {
        // The explosion is created on every device, and isLocal decides whether it may do damage.
        // The rocket's own damage value is not passed on.
        e->Explode(settings.isLocal, settings.ownerID, settings.gameGunID);
      }
      if (auto* f = explosion->GetComponent<Qek_FlashbangExplosion>()) {
        f->Explode(settings.isLocal, settings.ownerID, settings.gameGunID);
      }
    }
  }
  lastHitID = hit.collider;
  exploded_ = true;
  engine::Destroy(gameObject());
}

void Qek_ModernRocket::LateStep() {
  if (exploded_) return;
  oldPosition = transform().position();
  transform().SetPosition(newPosition);
}

}  // namespace game
