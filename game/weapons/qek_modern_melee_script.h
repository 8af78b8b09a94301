/*
 * Holds the data side of a melee weapon. The asset pairs an AttackType with a full AttackSettings
 * block for each of the primary, secondary and quick attacks, so the three can be tuned apart.
 * Fields walks the asset by name and hands over each block as one value, which has a Fields of its
 * own for the nested members. What changes during play sits in runtime records: a common base with
 * the third-person renderer, extended for the owner with charging, timing and input state.
 */
#pragma once
// Qek_ModernMeleeScript: the melee weapon's tuning (three attacks with their settings, sounds,
// the landing kick) and its runtime records. Its operations come with the melee behaviour; the
// asset already loads with every field.

#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "game/weapons/impacts.h"
#include "game/weapons/qek_weapon_base.h"

namespace game {

// Both renderers are only held through Ref in the records, so their headers are not needed here.
class Qek_MeleeRenderer;
class Qek_ThirdPersonMeleeRenderer;

// None is 2, not 0, so a zeroed value reads as Stab; a slot without an attack has to say None
// explicitly.
enum class AttackType : std::int32_t { Stab = 0, Charge = 1, None = 2 };

// One attack's tuning.
struct AttackSettings {
  using Clip = engine::AssetRef<engine::audio::AudioClip>;
  // Every block carries both a stab set and a charge set, whichever AttackType stands beside it.
  // Changing the type of a slot therefore needs no other structure, only sensible values in the
  // other half.
  float stabDamage = 50.0f;
  int stabPenetrationPower = 2;
  float stabReach = 2.0f;
  // These are half sizes: the default box is 0.2 by 0.2 by 2 in full.
  engine::Vector3 stabHalfExtents{0.1f, 0.1f, 1.0f};
  float stabRagdollForce = 500.0f;
  // Animations are named by text, so the compiler cannot catch a name that the animator does not
  // have. The same holds for the other animation names in this struct.
  std::string stabWindupAnimationName = "Stab Windup";
  Clip stabWindupSound;
  // A stab has a windup and then one of three outcomes: hit, hit on an object, or miss. Each phase
  // has its own name, sound and time, the same three parts as PlayData in the coroutine helper.
  // With the defaults, windup and outcome add up to 0.3 + 0.5 = 0.8 seconds.
  float stabWindupTime = 0.3f;
  std::string stabAnimationHitName = "Stab Hit";
  Clip stabHitSound;
  float stabHitTime = 0.5f;
  std::string stabAnimationHitObjectName = "Stab Hit Object";
  Clip stabHitObjectSound;
  float stabHitObjectTime = 0.5f;
  std::string stabAnimationMissName = "Stab Miss";
  Clip stabMissSound;
  float stabMissTime = 0.5f;
  // The two ends of the charge damage: 10 at the start and 90 when charged, by default.
  float chargeDamageStart = 10.0f;
  float chargeDamageCharged = 90.0f;
  int chargePenetrationPower = 2;
  float chargeReach = 2.0f;
  engine::Vector3 chargeHalfExtents{0.1f, 0.1f, 1.0f};
  float chargeRagdollForce = 500.0f;
  // Has the same default text as chargeWindupAnimationName, so both phases name one animation
  // until the asset sets them apart.
  std::string chargeChargeAnimation = "Charge Windup";
  Clip chargeChargeSound;
  float chargeChargeTime = 0.3f;
  std::string chargeWindupAnimationName = "Charge Windup";
  Clip chargeWindupSound;
  float chargeWindupTime = 0.3f;
  std::string chargeAnimationHitName = "Charge Hit";
  Clip chargeHitSound;
  float chargeHitTime = 0.5f;
  std::string chargeAnimationHitObjectName = "Charge Hit Object";
  Clip chargeHitObjectSound;
  float chargeHitObjectTime = 0.5f;
  std::string chargeAnimationMissName = "Charge Miss";
  Clip chargeMissSound;
  float chargeMissTime = 0.5f;

  // The keys are unique only within one block. The asset holds three blocks, so stabDamage turns
  // up three times, and a visitor must keep the nested values under their outer key.
  template <class V>
  void Fields(V& v) {
    v("stabDamage", stabDamage);
    v("stabPenetrationPower", stabPenetrationPower);
    v("stabReach", stabReach);
    v("stabHalfExtents", stabHalfExtents);
    v("stabRagdollForce", stabRagdollForce);
    v("stabWindupAnimationName", stabWindupAnimationName);
    v("stabWindupSound", stabWindupSound);
    v("stabWindupTime", stabWindupTime);
    v("stabAnimationHitName", stabAnimationHitName);
    v("stabHitSound", stabHitSound);
    v("stabHitTime", stabHitTime);
    v("stabAnimationHitObjectName", stabAnimationHitObjectName);
    v("stabHitObjectSound", stabHitObjectSound);
    v("stabHitObjectTime", stabHitObjectTime);
    v("stabAnimationMissName", stabAnimationMissName);
    v("stabMissSound", stabMissSound);
    v("stabMissTime", stabMissTime);
    v("chargeDamageStart", chargeDamageStart);
    v("chargeDamageCharged", chargeDamageCharged);
    v("chargePenetrationPower", chargePenetrationPower);
    v("chargeReach", chargeReach);
    v("chargeHalfExtents", chargeHalfExtents);
    v("chargeRagdollForce", chargeRagdollForce);
    v("chargeChargeAnimation", chargeChargeAnimation);
    v("chargeChargeSound", chargeChargeSound);
    v("chargeChargeTime", chargeChargeTime);
    v("chargeWindupAnimationName", chargeWindupAnimationName);
    v("chargeWindupSound", chargeWindupSound);
    v("chargeWindupTime", chargeWindupTime);
    v("chargeAnimationHitName", chargeAnimationHitName);
    v("chargeHitSound", chargeHitSound);
    v("chargeHitTime", chargeHitTime);
    v("chargeAnimationHitObjectName", chargeAnimationHitObjectName);
    v("chargeHitObjectSound", chargeHitObjectSound);
    v("chargeHitObjectTime", chargeHitObjectTime);
    v("chargeAnimationMissName", chargeAnimationMissName);
    v("chargeMissSound", chargeMissSound);
    v("chargeMissTime", chargeMissTime);
  }
};

// Both kinds of copy.
struct MeleeControllerBaseRuntimeData : Qek_WeaponRuntimeData {
  // Sits in the common base so that code handling either kind of copy can reach the third-person
  // renderer without knowing which record it has.
  engine::Ref<Qek_ThirdPersonMeleeRenderer> tpMeleeRenderer;
};

// The owner's copy.
struct MeleeControllerRuntimeData : MeleeControllerBaseRuntimeData {
  engine::Ref<Qek_MeleeRenderer> meleeRenderer;
  bool isSelectedAndReady = false;
  engine::Ref<engine::anim::Animator> genericAnimator;
  engine::Ref<engine::Transform> weaponFallTransform;
  engine::Ref<engine::audio::AudioSource> sounds;
  float lastRun = 0.0f;
  int lastWeaponAnimationID = 0;
  bool isCharging = false;
  float chargingProgress = 0.0f;
  bool chargingPrimary = false;
  bool chargingSecondary = false;
  // A point in time and not a duration; the initial 0 leaves a fresh record with nothing to wait
  // for.
  float nextActionPossibleAt = 0.0f;
  float quickChargeStartedAt = 0.0f;
  bool lastLmb = false;
  bool lastRmb = false;
};

// Another device's copy.
struct MeleeControllerOthersRuntimeData : MeleeControllerBaseRuntimeData {};

class Qek_ModernMeleeScript : public Qek_WeaponBase {
 public:
  using Clip = engine::AssetRef<engine::audio::AudioClip>;

  // The type and the settings that follow it belong together, and the same goes for the secondary
  // and quick pairs. By default the primary and quick attacks stab and the secondary one charges.
  AttackType primaryAttack = AttackType::Stab;
  AttackSettings primaryAttackSettings;
  AttackType secondaryAttack = AttackType::Charge;
  AttackSettings secondaryAttackSettings;
  AttackType quickAttack = AttackType::Stab;
  AttackSettings quickAttackSettings;
  // True by default, whereas the base class answers false to QuickUseSkipsPutaway.
  bool quickAttackSkipsPutaway = true;
  Clip drawSound;
  Clip putawaySound;
  int voiceMeleeSoundID = 0;
  float weaponDelayBaseAmount = 1.0f;
  float weaponDelayMaxAmount = 0.02f;
  float weaponDelayAimingMultiplier = 0.3f;
  float weaponDelaySmooth = 3.0f;
  float weaponTiltIntensity = 5.0f;
  float weaponTiltReturnSpeed = 3.0f;
  float fallDownAmount = 10.0f;
  float fallDownMinOffset = -6.0f;
  float fallDownMaxoffset = 6.0f;
  float fallDownTime = 0.1f;
  float fallDownReturnSpeed = 1.0f;
  engine::TemplateRef genericGunAnimatorControllerPrefab;
  // There is no matching run flag in this asset, unlike in the swimming, grenade and firearm
  // assets.
  bool useGenericWalkAnim = true;
  // Set by SetupValues.
  int gameGunID = 0;

  // The id lives on the shared asset and is absent from Fields, so loading the data does not set
  // it.
  void SetupValues(int id) override { gameGunID = id; }

  template <class V>
  void Fields(V& v) {
    // The base fields come first and are not repeated below; without this call they would keep
    // their defaults after loading.
    Qek_WeaponBase::Fields(v);
    v("primaryAttack", primaryAttack);
    v("primaryAttackSettings", primaryAttackSettings);
    v("secondaryAttack", secondaryAttack);
    v("secondaryAttackSettings", secondaryAttackSettings);
    v("quickAttack", quickAttack);
    v("quickAttackSettings", quickAttackSettings);
    v("quickAttackSkipsPutaway", quickAttackSkipsPutaway);
    v("drawSound", drawSound);
    v("putawaySound", putawaySound);
    v("voiceMeleeSoundID", voiceMeleeSoundID);
    v("weaponDelayBaseAmount", weaponDelayBaseAmount);
    v("weaponDelayMaxAmount", weaponDelayMaxAmount);
    v("weaponDelayAimingMultiplier", weaponDelayAimingMultiplier);
    v("weaponDelaySmooth", weaponDelaySmooth);
    v("weaponTiltIntensity", weaponTiltIntensity);
    v("weaponTiltReturnSpeed", weaponTiltReturnSpeed);
    v("fallDownAmount", fallDownAmount);
    v("fallDownMinOffset", fallDownMinOffset);
    v("fallDownMaxoffset", fallDownMaxoffset);
    v("fallDownTime", fallDownTime);
    v("fallDownReturnSpeed", fallDownReturnSpeed);
    v("genericGunAnimatorControllerPrefab", genericGunAnimatorControllerPrefab);
    v("useGenericWalkAnim", useGenericWalkAnim);
  }
};

}  // namespace game
