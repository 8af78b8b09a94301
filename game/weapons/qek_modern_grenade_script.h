/*
 * Holds the data side of a grenade: a shared asset with the tuning, and separate records for the
 * owner's copy and for the copies on other devices. The asset has two sets of pin and throw times,
 * one of them for quick use, and GrenadeMode tells which ways of use are offered. Fields exposes
 * the tuning by name to a visitor, while the runtime records and the id from SetupValues stay out
 * of it.
 */
#pragma once
// Qek_ModernGrenadeScript: a grenade's tuning (mode, phase times, throw force and torque, the
// thrown template, sounds, the landing kick) and its runtime records. Its operations come with
// the grenade behaviour; the asset already loads with every field.

#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "game/weapons/qek_weapon_base.h"

namespace game {

class Qek_GrenadeRenderer;
class Qek_ThirdPersonGrenadeRenderer;

// The numbers are written out so that a new entry cannot shift the existing ones; grenadeMode is
// passed to the visitor, so its values should keep their meaning.
enum class GrenadeMode : std::int32_t { QuickUse = 0, IndividualWeapon = 1, Both = 2 };

// The owner's copy.
struct GrenadeControllerRuntimeData : Qek_WeaponRuntimeData {
  engine::Ref<Qek_GrenadeRenderer> grenadeRenderer;
  engine::Ref<Qek_ThirdPersonGrenadeRenderer> tpGrenadeRenderer;
  bool isSelectedAndReady = false;
  engine::Ref<engine::anim::Animator> genericAnimator;
  engine::Ref<engine::Transform> weaponFallTransform;
  bool startedRunAnimation = false;
  engine::Ref<engine::audio::AudioSource> sounds;
  int lastWeaponAnimationID = 0;
  // Starts at 0 and not at amountOfGrenadesAtStart, so whoever creates the record has to copy the
  // starting count in.
  int amountOfGrenadesLeft = 0;
  bool isThrowingGrenade = false;
  float beganThrowingGrenade = 0.0f;
  bool hasThrownGrenadeAndIsWaitingForReturn = false;
  float grenadeThrownAt = 0.0f;
  bool isRedrawInProgress = false;
};

// Another device's copy.
struct GrenadeControllerOthersRuntimeData : Qek_WeaponRuntimeData {
  // The other devices' record keeps just the third-person renderer; the count and the throw state
  // exist in the owner's record alone.
  engine::Ref<Qek_ThirdPersonGrenadeRenderer> tpGrenadeRenderer;
};

class Qek_ModernGrenadeScript : public Qek_WeaponBase {
 public:
  using Clip = engine::AssetRef<engine::audio::AudioClip>;

  GrenadeMode grenadeMode = GrenadeMode::Both;
  int amountOfGrenadesAtStart = 3;
  float pullPinTime = 0.5f;
  float throwTime = 0.5f;
  float redrawTime = 0.5f;
  // Quick use has its own pull and throw times, but there is no quick counterpart to redrawTime.
  float quickUsePullPinTime = 0.5f;
  float quickUseThrowTime = 0.5f;
  // Force and torque are zero until the asset data supplies them.
  engine::Vector3 throwForce = engine::Vector3::zero;
  engine::Vector3 throwTorque = engine::Vector3::zero;
  engine::TemplateRef grenadePrefab;
  Clip drawSound;
  Clip putawaySound;
  Clip pullPinSound;
  Clip throwSound;
  Clip pullPinQuickSound;
  Clip throwQuickSound;
  float thirdPersonRange = 30.0f;
  // The curve runs from 1 at distance 0 to 0 at distance 30. Its end repeats thirdPersonRange, and
  // nothing here links the two, so change them together.
  engine::Curve thirdPersonRolloff = engine::Curve::EaseInOut(0.0f, 1.0f, 30.0f, 0.0f);
  int voiceGrenadeSoundID = 0;
  float fallDownAmount = 10.0f;
  float fallDownMinOffset = -6.0f;
  float fallDownMaxoffset = 6.0f;
  float fallDownTime = 0.1f;
  float fallDownReturnSpeed = 1.0f;
  engine::TemplateRef genericGunAnimatorControllerPrefab;
  bool useGenericWalkAnim = true;
  bool useGenericRunAnim = true;
  // Set by SetupValues.
  int gameGunID = 0;

  void SetupValues(int id) override { gameGunID = id; }

  // Each key repeats its member's name. A new tuning member needs a line here too, or it keeps its
  // default whatever the data says.
  template <class V>
  void Fields(V& v) {
    Qek_WeaponBase::Fields(v);
    v("grenadeMode", grenadeMode);
    v("amountOfGrenadesAtStart", amountOfGrenadesAtStart);
    v("pullPinTime", pullPinTime);
    v("throwTime", throwTime);
    v("redrawTime", redrawTime);
    v("quickUsePullPinTime", quickUsePullPinTime);
    v("quickUseThrowTime", quickUseThrowTime);
    v("throwForce", throwForce);
    v("throwTorque", throwTorque);
    v("grenadePrefab", grenadePrefab);
    v("drawSound", drawSound);
    v("putawaySound", putawaySound);
    v("pullPinSound", pullPinSound);
    v("throwSound", throwSound);
    v("pullPinQuickSound", pullPinQuickSound);
    v("throwQuickSound", throwQuickSound);
    v("thirdPersonRange", thirdPersonRange);
    v("thirdPersonRolloff", thirdPersonRolloff);
    v("voiceGrenadeSoundID", voiceGrenadeSoundID);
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
