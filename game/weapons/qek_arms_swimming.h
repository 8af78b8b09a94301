/*
 * Models empty hands in the water as a weapon asset, with the state of one player's copy held in
 * separate records. The asset's members carry built-in defaults, and Fields passes them by name to
 * a visitor, the base's fields first. State that changes during play belongs in the records
 * derived from Qek_WeaponRuntimeData, since the asset object itself is shared. The id stored by
 * SetupValues is not part of the visited data.
 */
#pragma once
// Qek_ArmsSwimming: the empty arms a swimming player holds: tuning of the delay, tilt and
// landing kick, and its runtime records. Its operations come with the swimming arms; the asset
// already loads with every field.

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "game/weapons/qek_weapon_base.h"

namespace game {

// A forward declaration is enough here, because the record below only names the class inside a
// Ref.
class Qek_MeleeRenderer;

// The owner's copy.
struct ArmsSwimmingControllerRuntimeData : Qek_WeaponRuntimeData {
  engine::Ref<Qek_MeleeRenderer> armsSwimmingRenderer;
  bool isSelectedAndReady = false;
  engine::Ref<engine::anim::Animator> genericAnimator;
  engine::Ref<engine::Transform> weaponDelayTransform;
  engine::Vector3 weaponDelayCur = engine::Vector3::zero;
  float weaponDelayCurrentX = 0.0f;
  float weaponDelayCurrentY = 0.0f;
  engine::Ref<engine::Transform> weaponFallTransform;
  bool startedRunAnimation = false;
  engine::Ref<engine::audio::AudioSource> sounds;
  float lastRun = 0.0f;
  int lastWeaponAnimationID = 0;
  bool isCharging = false;
  float chargingProgress = 0.0f;
  bool chargingPrimary = false;
  bool chargingSecondary = false;
  float nextActionPossibleAt = 0.0f;
  float quickChargeStartedAt = 0.0f;
  bool lastLmb = false;
  bool lastRmb = false;
};

// Another device's copy.
struct ArmsSwimmingControllerOthersRuntimeData : Qek_WeaponRuntimeData {};

class Qek_ArmsSwimming : public Qek_WeaponBase {
 public:
  using Clip = engine::AssetRef<engine::audio::AudioClip>;

  Clip drawSound;
  Clip putawaySound;
  int voiceArmsSwimmingSoundID = 0;
  float weaponDelayBaseAmount = 1.0f;
  float weaponDelayMaxAmount = 0.02f;
  float weaponDelayAimingMultiplier = 0.3f;
  float weaponDelaySmooth = 3.0f;
  bool weaponTiltEnabled = true;
  float weaponTiltIntensity = 5.0f;
  float weaponTiltReturnSpeed = 3.0f;
  float fallDownAmount = 10.0f;
  float fallDownMinOffset = -6.0f;
  // The lower-case o is repeated in the key given to Fields. Renaming the key as well would stop
  // it matching data saved under the present spelling.
  float fallDownMaxoffset = 6.0f;
  float fallDownTime = 0.1f;
  float fallDownReturnSpeed = 1.0f;
  engine::TemplateRef genericGunAnimatorControllerPrefab;
  bool useGenericWalkAnim = true;
  bool useGenericRunAnim = true;
  // Set by SetupValues.
  int gameGunID = 0;

  // Writes to the asset and not to a runtime record, so every holder of this asset sees the same
  // id.
  void SetupValues(int id) override { gameGunID = id; }

  // A member template cannot be virtual, so the caller must know the concrete type; a call through
  // Qek_WeaponBase would visit the base fields only.
  template <class V>
  void Fields(V& v) {
    Qek_WeaponBase::Fields(v);
    v("drawSound", drawSound);
    v("putawaySound", putawaySound);
    v("voiceArmsSwimmingSoundID", voiceArmsSwimmingSoundID);
    v("weaponDelayBaseAmount", weaponDelayBaseAmount);
    v("weaponDelayMaxAmount", weaponDelayMaxAmount);
    v("weaponDelayAimingMultiplier", weaponDelayAimingMultiplier);
    v("weaponDelaySmooth", weaponDelaySmooth);
    v("weaponTiltEnabled", weaponTiltEnabled);
    v("weaponTiltIntensity", weaponTiltIntensity);
    v("weaponTiltReturnSpeed", weaponTiltReturnSpeed);
    v("fallDownAmount", fallDownAmount);
    v("fallDownMinOffset", fallDownMinOffset);
    v("fallDownMaxoffset", fallDownMaxoffset);
    v("fallDownTime", fallDownTime);
    v("fallDownReturnSpeed", fallDownReturnSpeed);
    v("genericGunAnimatorControllerPrefab", genericGunAnimatorControllerPrefab);
    v("useGenericWalkAnim", useGenericWalkAnim);
    v("useGenericRunAnim", useGenericRunAnim);
  }
};

}  // namespace game
