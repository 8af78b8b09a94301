#pragma once
// Qek_AssetCoroutineHelper: the scene component that runs the weapon assets' timed routines
// (kicks, recoil, bursts, melee timelines, weapon replacement), since a shared asset cannot
// host a routine itself. Every weapon reaches it through `instance()`: the host created last on
// the device, null once its scene is gone. Disabling the host stops every routine on it.

#include <array>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"

namespace game {

class Qek_PlayerBehaviour;

class Qek_AssetCoroutineHelper : public engine::Behaviour {
  BC_COMPONENT(Qek_AssetCoroutineHelper, engine::Behaviour)

 public:
  static constexpr const char* MeleeStabAttack = "MeleeStabNetwork";
  static constexpr const char* MeleeChargeNetwork = "MeleeChargeNetwork";

  // One step of a melee attack: what the first-person model plays and sounds, and how long
  // until the next action.
  struct PlayData {
    std::string animationName;
    engine::AssetRef<engine::audio::AudioClip> sound;
    float time = 0.0f;
  };

  // The device's host, or null.
  static Qek_AssetCoroutineHelper* instance();

  // Turns `transform` from its local rotation to that rotation x rotation(targetEuler) in
  // `time` seconds; a time of 0 or less lands on the end at its first step. Ends untouched
  // once the transform is gone.
  static engine::Routine Kick(engine::Ref<engine::Transform> transform, engine::Vector3 targetEuler, float time);

  // Waits for the player's copy and its weapon at `slot`, then replaces it by `weapon` (a
  // replace that reached another device). Ends when the player is gone.
  static engine::Routine NetworkReplaceWeaponWait(engine::Ref<Qek_PlayerBehaviour> pb, std::array<int, 2> slot,
                                                  int weapon);

  // Shows the match HUD's hit marker (nothing without a HUD).
  static void DisplayHitmarker(Qek_PlayerBehaviour& pb);

  void CreationStep() override;
  void DisableStep() override;
};

}  // namespace game
