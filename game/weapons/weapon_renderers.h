#pragma once
// The components on the root of every weapon model. A first-person model (arms and weapon,
// seen by its owner through the weapon camera) carries its animator or legacy clip names,
// running pose, camera animation and, for a firearm, muzzle flash, shell eject point, aiming
// pose and attachment slots; a third-person model (in the body's hands, seen by everyone)
// carries its renderers, grips for the left hand and, for a firearm, muzzle flash and shell
// eject point. `visible` reads true when every renderer of `allWeaponRenderers` is enabled
// (true for an empty list) and switches them all; the third-person models also switch between
// normal and shadow-only rendering. The car seats hide the local first-person firearm and
// melee models through IWeaponRenderer.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/effects.h"
#include "engine/render/renderer.h"
#include "game/weapons/weapon_attachments.h"

namespace game {

class Qek_ModernWeaponScript;
class Qek_PlayerBehaviour;
struct WeaponControllerRuntimeData;

using RendererList = std::vector<engine::Ref<engine::render::Renderer>>;

class IWeaponRenderer {
 public:
  virtual ~IWeaponRenderer() = default;
  virtual bool visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
};

enum class CameraAnimationType : std::int32_t { Copy = 0, LookAt = 1 };

// Clip names of a first-person firearm animated by named clips.
struct Qek_WeaponRendererLegacyAnimations {
  std::string idle = "Idle";
  std::string idleEmpty = "Idle Empty";
  float idleAnimationSpeed = 1.0f;
  std::string run = "Run";
  std::string runEmpty = "Run";
  std::string draw = "Draw";
  std::string drawEmpty = "Draw Empty";
  std::string putaway = "Putaway";
  std::string putawayEmpty = "Putaway Empty";
  std::string dryFire = "Dry Fire";
  std::string fire = "Fire";
  std::string fireAim = "Fire Aim";
  std::string fireLast = "Fire Last";
  std::string reloadProceduralStart = "Reload Procedural Start";
  std::string reloadProceduralStartEmpty = "Reload Procedural Start Empty";
  std::string reloadProceduralInsert = "Reload Procedural Insert";
  std::string reloadProceduralEnd = "Reload Procedural End";
  std::string reload = "Reload";
  std::string reloadEmpty = "Reload Empty";
};

struct Qek_MeleeRendererLegacyAnimations {
  std::string draw = "Draw";
  std::string putaway = "Putaway";
  std::string idle = "Idle";
  std::string run = "Run";
};

struct Qek_GrenadeRendererLegacyAnimations {
  std::string draw = "Draw";
  std::string putaway = "Putaway";
  std::string pullPin = "PullPin";
  std::string throwNade = "Throw";
  std::string quickPullPin = "Quick PullPin";
  std::string quickThrow = "Quick Throw";
  std::string idle = "Idle";
  std::string run = "Run";
};

// Whether every renderer is enabled (true for none); enables or disables them all.
bool AllEnabled(const RendererList& renderers);
void SetAllEnabled(const RendererList& renderers, bool enabled);
// Whether every renderer casts shadows only; makes them all shadow-only, or normal with shadows.
bool AllShadowsOnly(const RendererList& renderers);
void SetAllShadowsOnly(const RendererList& renderers, bool shadowsOnly);

// What every first-person model has: animator or legacy clips, renderers, running pose and
// camera animation.
struct FirstPersonModelParts {
  engine::Ref<engine::anim::Animator> anim;
  engine::Ref<engine::anim::Animation> legacyAnim;
  RendererList allWeaponRenderers;
  bool useRunPosRot = false;
  engine::Vector3 runPos = engine::Vector3::zero;
  engine::Vector3 runRot = engine::Vector3::zero;
  float runSmooth = 3.0f;
  bool cameraAnimationEnabled = false;
  CameraAnimationType cameraAnimationType = CameraAnimationType::Copy;
  engine::Ref<engine::Transform> cameraAnimationBone;
  engine::Ref<engine::Transform> cameraAnimationTarget;
  engine::Vector3 cameraAnimationReferenceRotation = engine::Vector3::zero;
  engine::Vector3 customizationMenuOffset = engine::Vector3::zero;

  void Map(const engine::CloneMap& map);
};

class Qek_FirstPersonRendererBase : public engine::Behaviour {
  BC_COMPONENT(Qek_FirstPersonRendererBase, engine::Behaviour)

 public:
  engine::Ref<engine::anim::Animator> anim;
  RendererList allWeaponRenderers;
  RendererList hideInCustomiazionMenu;

  void ClonedStep(const engine::CloneMap& map) override;
};

class Qek_WeaponRenderer : public engine::Behaviour, public FirstPersonModelParts, public IWeaponRenderer {
  BC_COMPONENT(Qek_WeaponRenderer, engine::Behaviour)

 public:
  Qek_WeaponRendererLegacyAnimations legacyAnimData;
  RendererList hideInCustomiazionMenu;
  engine::Ref<engine::Transform> shellEjectTransform;
  engine::Ref<engine::render::ParticleSystem> muzzleFlash;
  engine::Vector3 aimingPos = engine::Vector3::zero;
  engine::Vector3 aimingRot = engine::Vector3::zero;
  float aimingFov = 40.0f;
  bool aimingFullscreen = false;
  engine::Ref<engine::Transform> attachmentsRoot;
  std::vector<AttachmentSlot> attachmentSlots;
  // Selected attachment per slot; nothing in the team match fills it.
  std::vector<int> cachedAttachments;
  engine::Vector3 cachedAimingPos = engine::Vector3::zero;
  engine::Vector3 cachedAimingRot = engine::Vector3::zero;
  float cachedAimingFov = 40.0f;
  bool cachedUseFullscreenScope = false;
  bool cachedMuzzleFlashEnabled = false;
  engine::AssetRef<engine::audio::AudioClip> cachedFireSound;
  engine::AssetRef<engine::audio::AudioClip> cachedFireSoundThirdPerson;
  float cachedFireSoundThirdPersonMaxRange = 300.0f;
  engine::Curve cachedFireSoundThirdPersonRolloff = engine::Curve::EaseInOut(0.0f, 1.0f, 300.0f, 0.0f);

  bool visible() const override { return AllEnabled(allWeaponRenderers); }
  // Also switches the renderer attachments selected in `cachedAttachments`.
  void SetVisible(bool visible) override;
  // The aiming values and fire sounds in force: the model's and the firearm's own.
  void SetAttachments(const Qek_ModernWeaponScript& firearm, Qek_PlayerBehaviour& pb);

  void ClonedStep(const engine::CloneMap& map) override;
};

class Qek_MeleeRenderer : public engine::Behaviour, public FirstPersonModelParts, public IWeaponRenderer {
  BC_COMPONENT(Qek_MeleeRenderer, engine::Behaviour)

 public:
  Qek_MeleeRendererLegacyAnimations legacyAnimData;

  bool visible() const override { return AllEnabled(allWeaponRenderers); }
  void SetVisible(bool visible) override { SetAllEnabled(allWeaponRenderers, visible); }
  void ClonedStep(const engine::CloneMap& map) override { Map(map); }
};

class Qek_GrenadeRenderer : public engine::Behaviour, public FirstPersonModelParts {
  BC_COMPONENT(Qek_GrenadeRenderer, engine::Behaviour)

 public:
  Qek_GrenadeRendererLegacyAnimations legacyAnimData;

  bool visible() const { return AllEnabled(allWeaponRenderers); }
  void SetVisible(bool visible) { SetAllEnabled(allWeaponRenderers, visible); }
  void ClonedStep(const engine::CloneMap& map) override { Map(map); }
};

// The switches every third-person model has.
struct ThirdPersonModelParts {
  RendererList allWeaponRenderers;

  bool visible() const { return AllEnabled(allWeaponRenderers); }
  void SetVisible(bool visible) { SetAllEnabled(allWeaponRenderers, visible); }
  bool shadowsOnly() const { return AllShadowsOnly(allWeaponRenderers); }
  void SetShadowsOnly(bool shadowsOnly) { SetAllShadowsOnly(allWeaponRenderers, shadowsOnly); }
};

class Qek_ThirdPersonWeaponRenderer : public engine::Behaviour, public ThirdPersonModelParts {
  BC_COMPONENT(Qek_ThirdPersonWeaponRenderer, engine::Behaviour)

 public:
  engine::Ref<engine::Transform> shellEjectTransform;
  engine::Ref<engine::render::ParticleSystem> muzzleFlash;
  std::vector<engine::Ref<engine::Transform>> leftHandIK;
  engine::Vector3 cachedAimingPos = engine::Vector3::zero;
  engine::Vector3 cachedAimingRot = engine::Vector3::zero;
  bool cachedMuzzleFlashEnabled = false;
  bool isWeaponSilenced = false;
  engine::AssetRef<engine::audio::AudioClip> cachedFireSound;
  engine::AssetRef<engine::audio::AudioClip> cachedFireSoundThirdPerson;
  float cachedFireSoundThirdPersonMaxRange = 300.0f;
  engine::Curve cachedFireSoundThirdPersonRolloff = engine::Curve::EaseInOut(0.0f, 1.0f, 300.0f, 0.0f);

  // Grip `index`; the first for an index at or past the end; none for a negative index or no
  // grips.
  engine::Transform* GetLeftHand(int index) const;
  // The muzzle flash on and the firearm's fire sounds.
  void SetAttachments(const Qek_ModernWeaponScript& firearm, Qek_PlayerBehaviour& pb, WeaponControllerRuntimeData* data);

  void ClonedStep(const engine::CloneMap& map) override;
};

class Qek_ThirdPersonMeleeRenderer : public engine::Behaviour, public ThirdPersonModelParts {
  BC_COMPONENT(Qek_ThirdPersonMeleeRenderer, engine::Behaviour)

 public:
  engine::Ref<engine::Transform> leftHandIK;

  void ClonedStep(const engine::CloneMap& map) override;
};

class Qek_ThirdPersonGrenadeRenderer : public engine::Behaviour, public ThirdPersonModelParts {
  BC_COMPONENT(Qek_ThirdPersonGrenadeRenderer, engine::Behaviour)

 public:
  engine::Ref<engine::Transform> leftHandIK;

  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
