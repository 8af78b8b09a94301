/*
 * Shows, hides and clones weapon models, and fills in the aiming and sound values they use. The
 * list functions at the top do the switching for the model components, and a first-person firearm
 * also passes its visibility on to the selected attachments. Each ClonedStep sends the component's
 * references through the clone map, so that a copied model drives its own parts and not those of
 * its source. A reference field added to a component has to be added to its ClonedStep as well.
 */
#include "game/weapons/weapon_renderers.h"

#include "engine/core/log.h"
#include "game/weapons/qek_modern_weapon_script.h"

namespace game {

namespace {
using engine::render::ShadowCastingMode;

// Replaces each entry in place, so the list keeps its order and length.
void MapAll(RendererList& list, const engine::CloneMap& map) {
  for (auto& r : list) r = map.Map(r);
}
}  // namespace

// An unset entry counts as not enabled, although SetAllEnabled skips it: after enabling a list of
// one renderer and one unset entry, this still returns false.
bool AllEnabled(const RendererList& renderers) {
  for (const auto& ref : renderers) {
    const engine::render::Renderer* r = ref.get();
    if (r == nullptr || !r->enabled()) return false;
  }
  return true;
}

void SetAllEnabled(const RendererList& renderers, bool enabled) {
  for (const auto& ref : renderers) {
    if (engine::render::Renderer* r = ref.get()) r->SetEnabled(enabled);
  }
}

bool AllShadowsOnly(const RendererList& renderers) {
  for (const auto& ref : renderers) {
    const engine::render::Renderer* r = ref.get();
    if (r == nullptr || r->shadowCastingMode() != ShadowCastingMode::ShadowsOnly) return false;
  }
  return true;
}

// Switching back gives On to each renderer that is set, whatever mode it had before; earlier modes
// are not remembered.
void SetAllShadowsOnly(const RendererList& renderers, bool shadowsOnly) {
  for (const auto& ref : renderers) {
    if (engine::render::Renderer* r = ref.get()) {
      r->SetShadowCastingMode(shadowsOnly ? ShadowCastingMode::ShadowsOnly : ShadowCastingMode::On);
    }
  }
}

// FirstPersonModelParts is no component and gets no ClonedStep call, so the components that
// inherit it must call this from theirs.
void FirstPersonModelParts::Map(const engine::CloneMap& map) {
  anim = map.Map(anim);
  legacyAnim = map.Map(legacyAnim);
  MapAll(allWeaponRenderers, map);
  cameraAnimationBone = map.Map(cameraAnimationBone);
  cameraAnimationTarget = map.Map(cameraAnimationTarget);
}

void Qek_FirstPersonRendererBase::ClonedStep(const engine::CloneMap& map) {
  anim = map.Map(anim);
  MapAll(allWeaponRenderers, map);
  MapAll(hideInCustomiazionMenu, map);
}

void Qek_WeaponRenderer::SetVisible(bool visible) {
  SetAllEnabled(allWeaponRenderers, visible);
  for (std::size_t i = 0; i < cachedAttachments.size(); ++i) {
    // The loop goes on after the warning, so it is logged once per surplus entry: four entries for
    // two slots log it twice.
    if (i >= attachmentSlots.size()) {
      engine::Log::Warning("Something must have gone wrong with the attachments. Enabled attachments is longer than all slots.");
      continue;
    }
    const int selected = cachedAttachments[i];
    const std::vector<Attachment>& choices = attachmentSlots[i].attachments;
    // An index outside the list selects nothing: with three choices, -1 and 3 are skipped and 2
    // takes the last.
    if (selected < 0 || static_cast<std::size_t>(selected) >= choices.size()) continue;
    for (const auto& ref : choices[static_cast<std::size_t>(selected)].attachmentBehaviours) {
      Qek_AttachmentBehaviour* b = ref.get();
      // The null test must come first, because typeid on a dereferenced null pointer throws. The
      // match is exact, so a class derived from Qek_AttachmentRenderer would not be switched.
      if (b != nullptr && typeid(*b) == typeid(Qek_AttachmentRenderer)) {
        static_cast<Qek_AttachmentRenderer*>(b)->SetRenderers(visible);
      }
    }
  }
}

void Qek_WeaponRenderer::SetAttachments(const Qek_ModernWeaponScript& firearm, Qek_PlayerBehaviour& pb) {
  (void)pb;
  // Aiming values come from the model, sounds from the firearm. They are copies, so call this
  // again after changing either source.
  cachedAimingPos = aimingPos;
  cachedAimingRot = aimingRot;
  cachedAimingFov = aimingFov;
  cachedUseFullscreenScope = aimingFullscreen;
  cachedMuzzleFlashEnabled = true;
  cachedFireSound = firearm.fireSound;
  cachedFireSoundThirdPerson = firearm.fireSoundThirdPerson;
  cachedFireSoundThirdPersonMaxRange = firearm.fireSoundThirdPersonMaxRange;
  cachedFireSoundThirdPersonRolloff = firearm.fireSoundThirdPersonRolloff;
}

void Qek_WeaponRenderer::ClonedStep(const engine::CloneMap& map) {
  Map(map);
  MapAll(hideInCustomiazionMenu, map);
  shellEjectTransform = map.Map(shellEjectTransform);
  muzzleFlash = map.Map(muzzleFlash);
  attachmentsRoot = map.Map(attachmentsRoot);
  // The loops go by reference; with copies the mapped references would be lost.
  for (AttachmentSlot& slot : attachmentSlots) {
    slot.uiPosition = map.Map(slot.uiPosition);
    for (Attachment& a : slot.attachments) {
      for (auto& b : a.attachmentBehaviours) b = map.Map(b);
    }
  }
}

engine::Transform* Qek_ThirdPersonWeaponRenderer::GetLeftHand(int index) const {
  if (index < 0 || leftHandIK.empty()) return nullptr;
  // With two grips, index 1 gives the second and index 5 the first. The empty test above keeps
  // this fallback within the list. The grip found may itself be unset, so the result can still be
  // null.
  const std::size_t i = static_cast<std::size_t>(index) < leftHandIK.size() ? static_cast<std::size_t>(index) : 0;
  return leftHandIK[i].get();
}

void Qek_ThirdPersonWeaponRenderer::SetAttachments(const Qek_ModernWeaponScript& firearm, Qek_PlayerBehaviour& pb,
                                                   WeaponControllerRuntimeData* data) {
  (void)pb;
  (void)data;
  // The cached aiming pose and isWeaponSilenced are left as they were.
  cachedMuzzleFlashEnabled = true;
  cachedFireSound = firearm.fireSound;
  cachedFireSoundThirdPerson = firearm.fireSoundThirdPerson;
  cachedFireSoundThirdPersonMaxRange = firearm.fireSoundThirdPersonMaxRange;
  cachedFireSoundThirdPersonRolloff = firearm.fireSoundThirdPersonRolloff;
}

void Qek_ThirdPersonWeaponRenderer::ClonedStep(const engine::CloneMap& map) {
  MapAll(allWeaponRenderers, map);
  shellEjectTransform = map.Map(shellEjectTransform);
  muzzleFlash = map.Map(muzzleFlash);
  for (auto& t : leftHandIK) t = map.Map(t);
}

void Qek_ThirdPersonMeleeRenderer::ClonedStep(const engine::CloneMap& map) {
  MapAll(allWeaponRenderers, map);
  leftHandIK = map.Map(leftHandIK);
}

void Qek_ThirdPersonGrenadeRenderer::ClonedStep(const engine::CloneMap& map) {
  MapAll(allWeaponRenderers, map);
  leftHandIK = map.Map(leftHandIK);
}

}  // namespace game
