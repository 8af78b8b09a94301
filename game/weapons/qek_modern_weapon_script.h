/*
 * Holds the data side of a firearm. Enumerations pick the variant of firing, bullet, spread and
 * reload, and the asset keeps the values for all variants side by side, so switching a mode needs
 * no other type. Fields passes the tuning by name to a visitor after the base's own fields. The
 * runtime records split by copy: firing and shell state are common to both kinds, while
 * ammunition, reload, aiming and input belong to the owner alone. SetupValues is only declared
 * here, and the id and the primary flag it sets are left out of Fields.
 */
#pragma once
// Qek_ModernWeaponScript: a firearm's tuning (firing, hits, ammunition, reload, aiming and
// presentation) and its runtime records. Its operations come with the firearm's behaviour; the
// asset already loads with every field.

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "game/weapons/qek_weapon_base.h"

namespace game {

// The renderers appear only inside Ref, so this header stays independent of theirs.
class Qek_WeaponRenderer;
class Qek_ThirdPersonWeaponRenderer;

// All these modes have a fixed 32-bit type and written-out numbers. Append new entries at the end,
// because reordering would change what an already stored number selects.
enum class FireMode : std::int32_t { Semi = 0, Auto = 1, Burst = 2 };
enum class FireTypeMode : std::int32_t { Simple = 0, Pellets = 1 };
enum class BulletMode : std::int32_t { Raycast = 0, Physical = 1 };
enum class SpreadMode : std::int32_t { Simple = 0, SprayPattern = 1 };
// The two procedural modes have their own group of start, insert and end times in the asset, next
// to the plain and the empty reload times.
enum class ReloadMode : std::int32_t { Simple = 0, FullEmpty = 1, Chambered = 2, Procedural = 3, ProceduralChambered = 4 };

// Both kinds of copy.
struct WeaponControllerBaseRuntimeData : Qek_WeaponRuntimeData {
  // These members are present on every device, because a shot has to be shown on other players'
  // screens as well as on the owner's.
  engine::Ref<Qek_ThirdPersonWeaponRenderer> tpWeaponRenderer;
  bool isFiring = false;
  float lastFire = 0.0f;
  bool shellEjectEnabled = false;
  float shellEjectNext = 0.0f;
};

// The owner's copy.
struct WeaponControllerRuntimeData : WeaponControllerBaseRuntimeData {
  engine::Ref<Qek_WeaponRenderer> weaponRenderer;
  bool isSelectedAndReady = false;
  engine::Ref<engine::anim::Animator> genericAnimator;
  // Both counts start at 0. The asset's bulletsPerMag and bulletsToReloadAtStart have to be copied
  // in when the record is set up, otherwise the gun begins empty.
  int bulletsLeft = 0;
  int bulletsLeftToReload = 0;
  bool reloadInProgress = false;
  float reloadNextEnd = 0.0f;
  int reloadPhase = 0;
  bool cancelProceduralReload = false;
  bool isAiming = false;
  // Runs up to 1, the value isAimedIn compares with.
  float aimingProgress = 0.0f;
  bool sniperWeaponHidden = false;
  engine::Ref<engine::Transform> aimingTransform;
  engine::Ref<engine::Transform> weaponFallTransform;
  int lastWeaponAnimationID = 0;
  float sprayPatternState = 0.0f;
  engine::Ref<engine::audio::AudioSource> soundFire;
  engine::Ref<engine::audio::AudioSource> soundReload;
  engine::Ref<engine::audio::AudioSource> soundOther;
  bool lastLmb = false;
  bool lastRmb = false;
  bool lastReload = false;

  // Compares with a tolerance, since a progress built up from frame times may miss exactly 1 by a
  // rounding error. A value such as 0.9 still counts as not aimed in.
  bool isAimedIn() const { return engine::Mathf::Approximately(aimingProgress, 1.0f); }
};

// Another device's copy.
struct WeaponControllerOthersRuntimeData : WeaponControllerBaseRuntimeData {};

class Qek_ModernWeaponScript : public Qek_WeaponBase {
 public:
  using Clip = engine::AssetRef<engine::audio::AudioClip>;

  // --- Firing -------------------------------------------------------------------------------
  FireMode fireMode = FireMode::Semi;
  // Shots per minute, while fireRate below is the seconds between two shots. The defaults agree:
  // 60 / 600 = 0.1. Changing one default alone would make them contradict each other.
  int RPM = 600;
  float fireRate = 0.1f;
  FireTypeMode fireTypeMode = FireTypeMode::Simple;
  // Meant for FireTypeMode::Pellets; the default Simple mode has no use for a pellet count.
  int amountOfPellets = 12;
  int burstBulletsPerShot = 3;
  // The gap within one burst. Three bullets have two gaps, so a default burst spans 0.2 seconds
  // from first to last.
  float burstTimeBetweenShots = 0.1f;
  BulletMode bulletsMode = BulletMode::Raycast;
  float baseDamage = 30.0f;
  float range = 500.0f;
  // Falls in a straight line from 1 at distance 0 to 0.8 at 500. Read as a factor on baseDamage,
  // it gives 0.9 at 250, which is 27 of the default 30. The curve's end repeats the default range,
  // so a new range calls for a new curve.
  engine::Curve damageDropoff = engine::Curve::Linear(0.0f, 1.0f, 500.0f, 0.8f);
  float ragdollForce = 500.0f;
  bool bulletsPenetrationEnabled = true;
  int bulletsPenetrationForce = 3;
  engine::TemplateRef bulletPrefab;
  // From here to bulletStaysAliveAfterDeathTime the values describe a bullet that flies as an
  // object, the BulletMode::Physical case. At 200 units per second, 10 seconds of life allow 2000
  // units of flight, well past the default range.
  float bulletSpeed = 200.0f;
  float bulletGravityMultiplier = 1.0f;
  float bulletLifeTime = 10.0f;
  bool bulletStaysAliveAfterDeath = false;
  float bulletStaysAliveAfterDeathTime = 10.0f;
  SpreadMode bulletSpreadMode = SpreadMode::Simple;
  // The hip and aim spreads each have a base, an addition for movement and a reference speed. Base
  // and full addition together make 0.2 from the hip but only 0.03 when aiming.
  float bulletSpreadHipBase = 0.1f;
  float bulletSpreadHipVelocityAdd = 0.1f;
  float bulletSpreadHipVelocityReference = 6.0f;
  float bulletSpreadAimBase = 0.01f;
  float bulletSpreadAimVelocityAdd = 0.02f;
  float bulletSpreadAimVelocityReference = 6.0f;
  // Thirty zero vectors, as many as bulletsPerMag has rounds by default. A member initializer
  // cannot use bare parentheses, hence the type written out again; braces around the two arguments
  // would ask for a list of elements instead of a count.
  std::vector<engine::Vector3> bulletSpreadSprayPattern = std::vector<engine::Vector3>(30, engine::Vector3::zero);
  float bulletSpreadSprayPatternRecoverySpeed = 1.0f;
  // The two corners of the recoil range. Sideways it is even around zero, -0.1 to 0.1, while the
  // second component stays positive, 0.5 to 1.
  engine::Vector2 recoilPerShotMin{-0.1f, 0.5f};
  engine::Vector2 recoilPerShotMax{0.1f, 1.0f};
  float recoilApplyTime = 0.1f;
  float recoilReturnSpeed = 6.0f;

  // --- Ammunition, reload and aiming ----------------------------------------------------------
  bool crosshairEnabled = true;
  float crosshairSizeMultiplier = 1.0f;
  float speedMultiplierBase = 1.0f;
  float aimInTime = 0.5f;
  float aimOutTime = 0.5f;
  float aimSpeedMultiplier = 0.8f;
  int bulletsPerMag = 30;
  // Spare rounds on top of the loaded magazine: by default 30 + 60 = 90 in all, or two full
  // refills.
  int bulletsToReloadAtStart = 60;
  ReloadMode reloadMode = ReloadMode::Chambered;
  bool reloadProceduralAddBulletDuringStartEmpty = false;
  // Every reload time down to reloadProceduralEndTime defaults to 0, so a usable duration has to
  // come from the asset data for the mode in use.
  float reloadTimeOne = 0.0f;
  float reloadTimeTwo = 0.0f;
  float reloadEmptyTimeOne = 0.0f;
  float reloadEmptyTimeTwo = 0.0f;
  float reloadProceduralStartTime = 0.0f;
  float reloadProceduralEmptyStartTime = 0.0f;
  float reloadProceduralEmptyInsertStartTimeOne = 0.0f;
  float reloadProceduralEmptyInsertStartTimeTwo = 0.0f;
  float reloadProceduralInsertTimeOne = 0.0f;
  float reloadProceduralInsertTimeTwo = 0.0f;
  float reloadProceduralEndTime = 0.0f;
  Clip reloadSound;
  Clip reloadSoundEmpty;
  Clip reloadProceduralStartSound;
  Clip reloadProceduralStartEmptySound;
  Clip reloadProceduralInsertSound;
  Clip reloadProceduralEndSound;
  float reloadSoundThirdPersonMaxRange = 20.0f;
  // Ends at 20, the same distance as reloadSoundThirdPersonMaxRange; the two are separate values
  // and must be kept in step by hand.
  engine::Curve reloadSoundThirdPersonRolloff = engine::Curve::EaseInOut(0.0f, 1.0f, 20.0f, 0.0f);

  // --- Presentation -------------------------------------------------------------------------
  bool setEmptyBool = false;
  float fallDownAmount = 10.0f;
  float fallDownMinOffset = -6.0f;
  float fallDownMaxoffset = 6.0f;
  float fallDownTime = 0.1f;
  float fallDownReturnSpeed = 1.0f;
  engine::TemplateRef shellEjectionPrefab;
  float shellEjectionTime = 0.0f;
  // Minimum and maximum are the bounds for one ejected shell, for force and for torque alike. All
  // four are zero until the data sets them.
  engine::Vector3 shellEjectionMinForce = engine::Vector3::zero;
  engine::Vector3 shellEjectionMaxForce = engine::Vector3::zero;
  engine::Vector3 shellEjectionMinTorque = engine::Vector3::zero;
  engine::Vector3 shellEjectionMaxTorque = engine::Vector3::zero;
  Clip drawSound;
  Clip putawaySound;
  Clip dryFireSound;
  Clip fireSound;
  Clip fireSoundThirdPerson;
  float fireSoundThirdPersonMaxRange = 300.0f;
  // Reaches 0 at 300, matching the maximum range above, so a shot carries fifteen times as far as
  // the reload sound with its 20.
  engine::Curve fireSoundThirdPersonRolloff = engine::Curve::EaseInOut(0.0f, 1.0f, 300.0f, 0.0f);
  bool enableWalkAnimationWhileAiming = false;
  engine::TemplateRef genericGunAnimatorControllerPrefab;
  bool useGenericWalkAnim = true;
  bool useGenericRunAnim = true;

  // --- Set by SetupValues -----------------------------------------------------------------------
  int gameGunID = 0;
  // Not visited by Fields, so it stays false until SetupValues has run.
  bool isPrimary = false;

  // Remembers the catalogue id, whether the gun is primary and the time between shots.
  void SetupValues(int id) override;

  // The visitor is a template parameter, so it must accept every type used below: enumerations,
  // numbers, flags, vectors, curves, clips, templates and a list. A missing overload shows up only
  // when Fields is instantiated with that visitor.
  template <class V>
  void Fields(V& v) {
    Qek_WeaponBase::Fields(v);
    v("fireMode", fireMode);
    v("RPM", RPM);
    v("fireRate", fireRate);
    v("fireTypeMode", fireTypeMode);
    v("amountOfPellets", amountOfPellets);
    v("burstBulletsPerShot", burstBulletsPerShot);
    v("burstTimeBetweenShots", burstTimeBetweenShots);
    v("bulletsMode", bulletsMode);
    v("baseDamage", baseDamage);
    v("range", range);
    v("damageDropoff", damageDropoff);
    v("ragdollForce", ragdollForce);
    v("bulletsPenetrationEnabled", bulletsPenetrationEnabled);
    v("bulletsPenetrationForce", bulletsPenetrationForce);
    v("bulletPrefab", bulletPrefab);
    v("bulletSpeed", bulletSpeed);
    v("bulletGravityMultiplier", bulletGravityMultiplier);
    v("bulletLifeTime", bulletLifeTime);
    v("bulletStaysAliveAfterDeath", bulletStaysAliveAfterDeath);
    v("bulletStaysAliveAfterDeathTime", bulletStaysAliveAfterDeathTime);
    v("bulletSpreadMode", bulletSpreadMode);
    v("bulletSpreadHipBase", bulletSpreadHipBase);
    v("bulletSpreadHipVelocityAdd", bulletSpreadHipVelocityAdd);
    v("bulletSpreadHipVelocityReference", bulletSpreadHipVelocityReference);
    v("bulletSpreadAimBase", bulletSpreadAimBase);
    v("bulletSpreadAimVelocityAdd", bulletSpreadAimVelocityAdd);
    v("bulletSpreadAimVelocityReference", bulletSpreadAimVelocityReference);
    // The list is passed whole, so a visitor that loads may change its length; index it by its
    // size and not by the default 30.
    v("bulletSpreadSprayPattern", bulletSpreadSprayPattern);
    v("bulletSpreadSprayPatternRecoverySpeed", bulletSpreadSprayPatternRecoverySpeed);
    v("recoilPerShotMin", recoilPerShotMin);
    v("recoilPerShotMax", recoilPerShotMax);
    v("recoilApplyTime", recoilApplyTime);
    v("recoilReturnSpeed", recoilReturnSpeed);
    v("crosshairEnabled", crosshairEnabled);
    v("crosshairSizeMultiplier", crosshairSizeMultiplier);
    v("speedMultiplierBase", speedMultiplierBase);
    v("aimInTime", aimInTime);
    v("aimOutTime", aimOutTime);
    v("aimSpeedMultiplier", aimSpeedMultiplier);
    v("bulletsPerMag", bulletsPerMag);
    v("bulletsToReloadAtStart", bulletsToReloadAtStart);
    v("reloadMode", reloadMode);
    v("reloadProceduralAddBulletDuringStartEmpty", reloadProceduralAddBulletDuringStartEmpty);
    v("reloadTimeOne", reloadTimeOne);
    v("reloadTimeTwo", reloadTimeTwo);
    v("reloadEmptyTimeOne", reloadEmptyTimeOne);
    v("reloadEmptyTimeTwo", reloadEmptyTimeTwo);
    v("reloadProceduralStartTime", reloadProceduralStartTime);
    v("reloadProceduralEmptyStartTime", reloadProceduralEmptyStartTime);
    v("reloadProceduralEmptyInsertStartTimeOne", reloadProceduralEmptyInsertStartTimeOne);
    v("reloadProceduralEmptyInsertStartTimeTwo", reloadProceduralEmptyInsertStartTimeTwo);
    v("reloadProceduralInsertTimeOne", reloadProceduralInsertTimeOne);
    v("reloadProceduralInsertTimeTwo", reloadProceduralInsertTimeTwo);
    v("reloadProceduralEndTime", reloadProceduralEndTime);
    v("reloadSound", reloadSound);
    v("reloadSoundEmpty", reloadSoundEmpty);
    v("reloadProceduralStartSound", reloadProceduralStartSound);
    v("reloadProceduralStartEmptySound", reloadProceduralStartEmptySound);
    v("reloadProceduralInsertSound", reloadProceduralInsertSound);
    v("reloadProceduralEndSound", reloadProceduralEndSound);
    v("reloadSoundThirdPersonMaxRange", reloadSoundThirdPersonMaxRange);
    v("reloadSoundThirdPersonRolloff", reloadSoundThirdPersonRolloff);
    v("setEmptyBool", setEmptyBool);
    v("fallDownAmount", fallDownAmount);
    v("fallDownMinOffset", fallDownMinOffset);
    v("fallDownMaxoffset", fallDownMaxoffset);
    v("fallDownTime", fallDownTime);
    v("fallDownReturnSpeed", fallDownReturnSpeed);
    v("shellEjectionPrefab", shellEjectionPrefab);
    v("shellEjectionTime", shellEjectionTime);
    v("shellEjectionMinForce", shellEjectionMinForce);
    v("shellEjectionMaxForce", shellEjectionMaxForce);
    v("shellEjectionMinTorque", shellEjectionMinTorque);
    v("shellEjectionMaxTorque", shellEjectionMaxTorque);
    v("drawSound", drawSound);
    v("putawaySound", putawaySound);
    v("dryFireSound", dryFireSound);
    v("fireSound", fireSound);
    v("fireSoundThirdPerson", fireSoundThirdPerson);
    v("fireSoundThirdPersonMaxRange", fireSoundThirdPersonMaxRange);
    v("fireSoundThirdPersonRolloff", fireSoundThirdPersonRolloff);
    v("enableWalkAnimationWhileAiming", enableWalkAnimationWhileAiming);
    v("genericGunAnimatorControllerPrefab", genericGunAnimatorControllerPrefab);
    v("useGenericWalkAnim", useGenericWalkAnim);
    v("useGenericRunAnim", useGenericRunAnim);
  }
};

}  // namespace game
