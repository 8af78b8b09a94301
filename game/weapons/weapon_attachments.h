/*
 * Lets a weapon model carry interchangeable add-ons. A slot holds a list of choices, and a choice
 * holds references to behaviour components, so one choice can combine several effects. Code that
 * works with a model goes from slot to choice to behaviours and calls them through the common
 * base, passing the use case when it selects or unselects them. State to be shared goes through
 * the two ExchangeState overloads or SyncFromFirstPerson. When a model is cloned, the ClonedStep
 * overrides take the map from the source's objects to the copy's.
 */
#pragma once
// Attachments of a weapon model: slots of optional add-ons (sights, lasers, lights, skins),
// each attachment a list of behaviours that are told when it is selected or unselected for a
// use (first person, third person, a dropped weapon). Only the laser and the flashlight act
// every frame; the aim, animator, muzzle-flash and sound behaviours only carry values.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/value.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace game {

// Declared, not included: the code here uses these types only through pointers, references and
// engine::Ref. A source file that touches their members must include their headers itself.
class Qek_PlayerBehaviour;
struct WeaponControllerRuntimeData;
struct WeaponControllerOthersRuntimeData;

// The numbers are written out and the width is fixed at 32 bits, so reordering the names does not
// change a value.
enum class AttachmentUseCase : std::int32_t { FirstPerson = 0, ThirdPerson = 1, Drop = 2 };

// Every hook but Selected and Unselected has a harmless default. Those two are pure, so a subclass
// must write both even when it has nothing to do.
class Qek_AttachmentBehaviour : public engine::Behaviour {
  BC_COMPONENT(Qek_AttachmentBehaviour, engine::Behaviour)

 public:
  // The matching behaviour on the third-person model.
  engine::Ref<Qek_AttachmentBehaviour> thirdPersonEquivalent;

  // A behaviour that answers true here should override both ExchangeState overloads too, as the
  // flashlight and the laser do; the defaults leave the stream untouched.
  virtual bool RequiresSyncing() { return false; }
  // The overload is chosen by the static type of `data`. A subclass that overrides just one of the
  // two hides the other from calls made through the subclass type, so override them as a pair.
  virtual void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info,
                             Qek_PlayerBehaviour& pb, WeaponControllerRuntimeData& data, int index) {
    (void)stream;
    (void)info;
    (void)pb;
    (void)data;
    (void)index;
  }
  virtual void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info,
                             Qek_PlayerBehaviour& pb, WeaponControllerOthersRuntimeData& data, int index) {
    (void)stream;
    (void)info;
    (void)pb;
    (void)data;
    (void)index;
  }
  virtual bool RequiresInteraction() { return false; }
  virtual void Interaction(Qek_PlayerBehaviour& pb) { (void)pb; }
  // The value's kind is not part of the signature, so the caller and the overriding behaviour must
  // agree on what it holds.
  virtual void SyncFromFirstPerson(const engine::Value& value) { (void)value; }
  // `pb` may be null (a dropped weapon).
  virtual void Selected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) = 0;
  virtual void Unselected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) = 0;

  // Subclasses that add engine::Ref fields declare their own override; those that add only plain
  // values or AssetRef handles inherit this one.
  void ClonedStep(const engine::CloneMap& map) override;
};

// An entry of the list can be unset, so check each reference before using it, as
// Qek_WeaponRenderer::SetVisible does.
struct Attachment {
  std::string name;
  std::vector<engine::Ref<Qek_AttachmentBehaviour>> attachmentBehaviours;
};

// Order matters in both lists. Qek_WeaponRenderer::cachedAttachments holds, at the slot's
// position, an index into `attachments`: {2, 0} means the third choice of the first slot and the
// first choice of the second. Reordering slots or choices changes what stored indices select.
struct AttachmentSlot {
  std::string name;
  engine::Ref<engine::Transform> uiPosition;
  std::vector<Attachment> attachments;
};

// One renderer with the whole list of materials meant for it; an attachment that alters several
// renderers needs one entry for each.
struct MaterialChange {
  engine::Ref<engine::render::Renderer> rendererToApplyTo;
  // Ownership is shared, so a material lives at least as long as this list holds it.
  std::vector<std::shared_ptr<engine::render::Material>> materialsToApply;
};

// Switches renderers of the model with the attachment.
class Qek_AttachmentRenderer : public Qek_AttachmentBehaviour {
  BC_COMPONENT(Qek_AttachmentRenderer, Qek_AttachmentBehaviour)

 public:
  // Kept apart from the model's own renderer list. Qek_WeaponRenderer::SetVisible calls
  // SetRenderers on the selected choice, so hiding or showing the model carries these along.
  std::vector<engine::Ref<engine::render::Renderer>> renderersToActivate;

  void Selected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) override;
  void Unselected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) override;
  // Enables or disables every entry; an unset one logs an error and the others go on.
  void SetRenderers(bool enabled);
  void ClonedStep(const engine::CloneMap& map) override;
};

class Qek_AttachmentChangeMaterial : public Qek_AttachmentBehaviour {
  BC_COMPONENT(Qek_AttachmentChangeMaterial, Qek_AttachmentBehaviour)

 public:
  std::vector<MaterialChange> materialsToChange;

  void Selected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) override;
  // Nothing is undone here: whatever Selected changed stays until other code changes it.
  void Unselected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) override {
    (void)pb;
    (void)use;
  }
  void ClonedStep(const engine::CloneMap& map) override;
};

// The data carriers: their values reach nothing in the team match.
class Qek_AttachmentAimOverride : public Qek_AttachmentBehaviour {
  BC_COMPONENT(Qek_AttachmentAimOverride, Qek_AttachmentBehaviour)

 public:
  engine::Vector3 aimPos = engine::Vector3::zero;
  engine::Vector3 aimRot = engine::Vector3::zero;
  // The same 40 that a first-person firearm's own aimingFov starts from.
  float aimFov = 40.0f;
  bool useFullscreenScope = false;

  void Selected(Qek_PlayerBehaviour*, AttachmentUseCase) override {}
  void Unselected(Qek_PlayerBehaviour*, AttachmentUseCase) override {}
};

class Qek_AttachmentAnimatorOverride : public Qek_AttachmentBehaviour {
  BC_COMPONENT(Qek_AttachmentAnimatorOverride, Qek_AttachmentBehaviour)

 public:
  engine::AssetRef<engine::anim::AnimatorController> animatorOverride;

  void Selected(Qek_PlayerBehaviour*, AttachmentUseCase) override {}
  void Unselected(Qek_PlayerBehaviour*, AttachmentUseCase) override {}
};

// Has no fields of its own: its type is all the information it carries.
class Qek_AttachmentDisableMuzzleFlash : public Qek_AttachmentBehaviour {
  BC_COMPONENT(Qek_AttachmentDisableMuzzleFlash, Qek_AttachmentBehaviour)

 public:
  void Selected(Qek_PlayerBehaviour*, AttachmentUseCase) override {}
  void Unselected(Qek_PlayerBehaviour*, AttachmentUseCase) override {}
};

class Qek_AttachmentOverrideSounds : public Qek_AttachmentBehaviour {
  BC_COMPONENT(Qek_AttachmentOverrideSounds, Qek_AttachmentBehaviour)

 public:
  engine::AssetRef<engine::audio::AudioClip> fireSound;
  engine::AssetRef<engine::audio::AudioClip> fireSoundThirdPerson;
  float fireSoundThirdPersonMaxRange = 300.0f;
  // Falls from 1 at distance 0 to 0 at 300, the same 300 as fireSoundThirdPersonMaxRange. Change
  // the two together, or the curve and the range disagree on where the sound ends.
  engine::Curve fireSoundThirdPersonRolloff = engine::Curve::EaseInOut(0.0f, 1.0f, 300.0f, 0.0f);
  bool silencesWeapon = true;

  void Selected(Qek_PlayerBehaviour*, AttachmentUseCase) override {}
  void Unselected(Qek_PlayerBehaviour*, AttachmentUseCase) override {}
};

// A light on the weapon, shown in the view it belongs to.
class Qek_AttachmentFlashlight : public Qek_AttachmentBehaviour {
  BC_COMPONENT(Qek_AttachmentFlashlight, Qek_AttachmentBehaviour)

 public:
  engine::Ref<engine::render::Light> flashlight;
  bool isFlashlightEnabled = false;
  bool lastFlashlightInput = false;
  // Starts as Drop with no player, so until a use is stored the light counts as part of a dropped
  // weapon.
  AttachmentUseCase myUse = AttachmentUseCase::Drop;
  engine::Ref<Qek_PlayerBehaviour> myPlayer;

  void Selected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) override;
  void Unselected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) override;
  bool RequiresSyncing() override { return true; }
  bool RequiresInteraction() override { return true; }
  void Interaction(Qek_PlayerBehaviour& pb) override { (void)pb; }
  void SyncFromFirstPerson(const engine::Value& value) override;
  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info, Qek_PlayerBehaviour& pb,
                     WeaponControllerRuntimeData& data, int index) override;
  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info, Qek_PlayerBehaviour& pb,
                     WeaponControllerOthersRuntimeData& data, int index) override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// A beam from the weapon with a light dot where it lands; trigger volumes (the players'
// hitboxes among them) do not stop it.
class Qek_AttachmentLaser : public Qek_AttachmentBehaviour {
  BC_COMPONENT(Qek_AttachmentLaser, Qek_AttachmentBehaviour)

 public:
  engine::Ref<engine::render::Light> laser;
  engine::Ref<engine::render::LineRenderer> laserLine;
  // Origin and direction of the beam.
  engine::Ref<engine::Transform> laserGO;
  float maxLaserDistance = 500.0f;
  // Starts with all layers, so the mask by itself excludes nothing.
  int laserMask = engine::physics::kAllLayers;
  engine::physics::RaycastHit hit;
  bool isLaserEnabled = false;
  engine::Ref<Qek_PlayerBehaviour> myPlayer;
  AttachmentUseCase myUse = AttachmentUseCase::Drop;
  bool lastLaserInput = false;

  void Selected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) override;
  void Unselected(Qek_PlayerBehaviour* pb, AttachmentUseCase use) override;
  // Unlike the flashlight, the laser leaves RequiresInteraction at its default of false.
  bool RequiresSyncing() override { return true; }
  void SyncFromFirstPerson(const engine::Value& value) override;
  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info, Qek_PlayerBehaviour& pb,
                     WeaponControllerRuntimeData& data, int index) override;
  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info, Qek_PlayerBehaviour& pb,
                     WeaponControllerOthersRuntimeData& data, int index) override;
  void FrameStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Step();
};

}  // namespace game
