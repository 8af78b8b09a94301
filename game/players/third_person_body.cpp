/*
 * Binds a body to its player hub, animates it and hands it over to physics as a ragdoll. LateStep
 * measures the hub transform's movement into rawSpeed and localDirection; FrameStep smooths the
 * speed and writes both to the animator, together with the hub's movement and look records. Weapon
 * calls play on two further animator layers, one for actions and one for firing, so a shot can
 * overlap a reload. ActivateRagdoll, a method of the hub, chooses between creating and undoing the
 * ragdoll and, on a death, schedules the body's removal.
 */
#include "game/players/third_person_body.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/prefs/json_resource.h"
#include "game/players/damage_trigger.h"
#include "game/players/human_player.h"
#include "game/players/player_helpers.h"
#include "game/players/ragdoll_controller.h"
#include "game/weapons/qek_weapon_manager.h"

namespace game {

namespace {

constexpr int kActionLayer = 1;
constexpr int kFireLayer = 2;
constexpr float kActionFade = 0.1f;
constexpr float kAbortFade = 0.05f;
constexpr float kParameterDamping = 0.1f;

float FrameDt() {
  // Without a current device the step is 0, which LateStep treats as a frame without motion.
  const engine::Device* device = engine::Device::Current();
  return device != nullptr ? static_cast<float>(device->time().dt) : 0.0f;
}

}  // namespace

void RegisterBodyContent(engine::AppContent& app) {
  app.AddResourceType("AnimatorStateName", engine::prefs::JsonResourceType<AnimatorStateName>());
  app.AddResourceType("Qek_PlayerModelInformation", engine::prefs::JsonResourceType<Qek_PlayerModelInformation>());
}

// --- Names and customizations ------------------------------------------------------------

std::string AnimatorStateName::GetAnimatorState(const engine::anim::AnimatorStateInfo& info,
                                                const std::string& prefix) const {
  for (const std::string& n : animatorStates) {
    // With prefix "Upper" and name "Idle" the state asked for is "Upper.Idle", while the bare
    // "Idle" is what the caller gets back.
    if (info.IsName(prefix.empty() ? n : prefix + "." + n)) return n;
  }
  return {};
}

void Qek_PlayerModelCustomizationRenderer::Selected(Qek_PlayerBehaviour& pb) {
  (void)pb;
  for (auto& r : renderers) {
    if (r) r->SetEnabled(true);
  }
}

void Qek_PlayerModelCustomizationRenderer::Unselected(Qek_PlayerBehaviour& pb) {
  (void)pb;
  for (auto& r : renderers) {
    if (r) r->SetEnabled(false);
  }
}

void Qek_PlayerModelCustomizationRenderer::ClonedStep(const engine::CloneMap& map) {
  for (auto& r : renderers) r = map.Map(r);
}

// --- Set-up and rendering ------------------------------------------------------------------

void Qek_ThirdPersonModernPlayerModel::SetupModel(Qek_PlayerBehaviour& pb) {
  kpb = &pb;
  movementTransform = &pb.transform();
  // Both positions start at the player's place; otherwise the first LateStep would measure a jump
  // from the old position and report a huge speed.
  position = oldPosition = movementTransform->position();
  SetEnabled(true);
}

void Qek_ThirdPersonModernPlayerModel::SetShadowMode(engine::render::ShadowCastingMode mode) {
  for (auto& r : fpShadowOnlyRenderers) {
    if (r) r->SetShadowCastingMode(mode);
  }
}

void Qek_ThirdPersonModernPlayerModel::FirstPerson() { SetShadowMode(engine::render::ShadowCastingMode::ShadowsOnly); }

void Qek_ThirdPersonModernPlayerModel::ThirdPerson() { SetShadowMode(engine::render::ShadowCastingMode::On); }

void Qek_ThirdPersonModernPlayerModel::FirstThirdPersonChanged(Qek_PlayerBehaviour& pb,
                                                               Qek_GameInformation::Perspective perspective) {
  (void)pb;
  if (perspective == Qek_GameInformation::Perspective::FirstPerson) {
    FirstPerson();
  } else {
    ThirdPerson();
  }
}

void Qek_ThirdPersonModernPlayerModel::SetAlwaysVisible(bool visible) {
  for (auto& r : fpShadowOnlyRenderers) {
    // Other renderer kinds and empty references give null in the cast and are passed over, since
    // the switch belongs to skinned meshes.
    if (auto* skinned = dynamic_cast<engine::render::SkinnedMeshRenderer*>(r.get())) {
      skinned->SetUpdateWhenOffscreen(visible);
    }
  }
}

// --- Weapon animations ---------------------------------------------------------------------

void Qek_ThirdPersonModernPlayerModel::SetAnimType(const std::string& animType, bool noTrans) {
  (void)noTrans;
  if (kpb && anim) {
    for (const AnimatorSetInformation& set : kpb->AllAnimatorAnimationSets) {
      if (set.prefix != animType) continue;
      // The number goes in before the trigger, so the transition that ChangeState starts already
      // sees the new set. A type that matches no set leaves the animator as it was.
      anim->SetInteger("animType", set.type);
      anim->SetTrigger("ChangeState");
      break;
    }
  }
  // Remembered even when the hub or animator is absent or no set matched, so that EnableStep can
  // send it again when the body is switched on.
  cachedAnim = animType;
}

void Qek_ThirdPersonModernPlayerModel::PlayWeaponFireAnimation(const std::string& animType) {
  if (!anim) return;
  // Starts at time 0 without a fade, so rapid shots restart the clip instead of blending into the
  // one still running. Any type other than "Rifle" uses the pistol state.
  anim->Play(animType == Rifle ? FireRifle : FirePistol, kFireLayer, 0.0f);
}

void Qek_ThirdPersonModernPlayerModel::PlayWeaponReloadAnimation(const std::string& animType) {
  if (!anim) return;
  anim->CrossFade(animType == Rifle ? ReloadRifle : ReloadPistol, kActionFade, kActionLayer);
}

void Qek_ThirdPersonModernPlayerModel::PlayMeleeAnimation(int animation, int state) {
  static constexpr const char* kStab[] = {"Stab Windup", "Stab Miss", "Stab Hit", "Stab Hit Object"};
  static constexpr const char* kCharge[] = {"Charge", "Charge Windup", "Charge Miss", "Charge Hit",
                                            "Charge Hit Object"};
  if (!anim) return;
  const char* name = nullptr;
  // The range tests keep state inside the table of its animation. An unknown pair leaves name
  // null, and the running animation goes on.
  if (animation == 0 && state >= 0 && state < 4) name = kStab[state];
  if (animation == 1 && state >= 0 && state < 5) name = kCharge[state];
  if (name != nullptr) anim->CrossFade(name, kActionFade, kActionLayer);
}

void Qek_ThirdPersonModernPlayerModel::PlayGrenadeAnimation(int animation) {
  if (!anim) return;
  if (animation == 0) anim->CrossFade("PullPin", kActionFade, kActionLayer);
  if (animation == 1) anim->CrossFade("Throw", kActionFade, kActionLayer);
}

void Qek_ThirdPersonModernPlayerModel::AbortWeaponAnimations() {
  if (anim) {
    // Reload, melee and grenade states play on the action layer and shots on the fire layer, so
    // both have to be faded out to end everything.
    anim->CrossFade("Null", kAbortFade, kActionLayer);
    anim->CrossFade("Null", kAbortFade, kFireLayer);
  }
  if (soundReload) soundReload->Stop();
}

// --- Ragdoll -------------------------------------------------------------------------------

void Qek_ThirdPersonModernPlayerModel::CreateRagdoll() {
  // Activated first, because the parts of an inactive object take no part in the simulation.
  if (!gameObject().activeInHierarchy()) gameObject().SetActive(true);
  ThirdPerson();
  for (auto& rb : rigidbodies) {
    // The parts leave kinematic mode before they are given a velocity further down, as a kinematic
    // body does not move by its velocity.
    if (rb) rb->SetIsKinematic(false);
  }
  // A running animator would keep writing its pose over the bones that physics now moves.
  if (anim) anim->SetEnabled(false);
  for (auto& c : raycastColliders) {
    // While the body is animated these colliders are triggers that rays can hit; as a ragdoll they
    // must be solid to come to rest on the ground.
    if (c) c->SetIsTrigger(false);
  }
  engine::Vector3 velocity = engine::Vector3::zero;
  if (kpb) {
    if (Qek_MovementBase* movement = kpb->movement.get()) velocity = movement->GetVelocity(*kpb);
  }
  for (auto& rb : rigidbodies) {
    // Every part gets the player's own velocity, so a running player's body carries on in the same
    // direction instead of dropping on the spot. Without a movement component it starts at rest.
    if (rb) rb->SetVelocity(velocity);
  }
  // Detached with its world pose kept, so the fallen body no longer follows the player object.
  transform().SetParent(nullptr, true);
}

void Qek_ThirdPersonModernPlayerModel::DestroyRagdoll() {
  for (auto& rb : rigidbodies) {
    if (rb) rb->SetIsKinematic(true);
  }
  if (anim) anim->SetEnabled(true);
  for (auto& c : raycastColliders) {
    if (c) c->SetIsTrigger(true);
  }
  for (auto& rb : rigidbodies) {
    if (rb) rb->SetVelocity(engine::Vector3::zero);
  }
  HumanPlayer* player = kpb ? kpb->Player() : nullptr;
  RagdollController* ragdolls = player != nullptr ? player->components.RagdollController.get() : nullptr;
  // Without a player or its ragdoll controller there is no parent to return to, and the body stays
  // where it lies, animated again.
  if (ragdolls == nullptr) return;
  // CreateRagdoll detached the body, so it goes back under the controller and its local pose is
  // zeroed to line up with the player again.
  transform().SetParent(&ragdolls->transform(), false);
  transform().SetLocalPosition(engine::Vector3::zero);
  transform().SetLocalRotation(engine::Quaternion::identity);
}

engine::Routine Qek_ThirdPersonModernPlayerModel::ApplyForce() {
  if (anim) engine::Destroy(anim);
  if (weaponsInHandsGo) engine::Destroy(&weaponsInHandsGo->gameObject());
  // The hub's hit fields are read after this wait, so a hit recorded in the meantime is the one
  // that throws the body.
  co_await engine::NextPhysicsStep{};
  if (kpb) {
    const int id = kpb->ragdollId;
    // The id came with a peer's hit: one outside the bodies adds no force.
    if (id >= 0 && id < static_cast<int>(rigidbodies.size()) && rigidbodies[static_cast<std::size_t>(id)]) {
      rigidbodies[static_cast<std::size_t>(id)]->AddForceAtPosition(kpb->ragdollForward * kpb->ragdollForce,
                                                                    kpb->ragdollPoint);
    }
  }
  // The object stays for ragdollLiveTime seconds while this component goes at once: the physics
  // parts keep moving, but the frame steps no longer run for a body without an animator.
  engine::Destroy(&gameObject(), ragdollLiveTime);
  engine::Destroy(this);
}

// --- Frames --------------------------------------------------------------------------------

void Qek_ThirdPersonModernPlayerModel::EnableStep() {
  // Sends the remembered weapon type again, which covers one that was set while the body had no
  // hub or animator to receive it.
  if (!cachedAnim.empty()) SetAnimType(cachedAnim, false);
}

void Qek_ThirdPersonModernPlayerModel::FrameStep() {
  const float dt = FrameDt();
  // Closes a share of the gap that grows with the frame time. At dt 0.02 the share is 0.2, so a
  // rise from 0 to 5 reads 1.0, then 1.8. The clamp makes the share 1 from dt 0.1 on, so a long
  // frame cannot overshoot.
  smoothedSpeed += (rawSpeed - smoothedSpeed) * engine::Mathf::Clamp01(dt * 10.0f);
  if (!anim) return;
  anim->SetFloat("walkSpeed", smoothedSpeed, kParameterDamping, dt);
  // localDirection has length 1 or 0, so walkX and walkZ carry the heading alone; how fast the
  // player moves is in walkSpeed.
  anim->SetFloat("walkX", localDirection.x, kParameterDamping, dt);
  anim->SetFloat("walkZ", localDirection.z, kParameterDamping, dt);
  if (!kpb) return;
  int state = 0;
  bool aiming = false;
  bool grounded = false;
  bool haveMovement = true;
  // The hub holds one of two record types: the full movement state or the synced one of a remote
  // player. Both supply the same three values, so the animator is fed alike from here on.
  if (const auto* own = kpb->customMovementData.As<MovementRuntimeData>()) {
    state = own->state;
    aiming = own->playSlowWalkAnimation;
    grounded = own->isGrounded;
  } else if (const auto* remote = kpb->customMovementData.As<BootsOnGroundSyncRuntimeData>()) {
    state = remote->state;
    aiming = remote->playSlowWalkAnimation;
    grounded = remote->isGrounded;
  } else {
    haveMovement = false;
  }
  // With neither record the parameters keep their last values instead of falling back to state 0
  // and not grounded.
  if (haveMovement) {
    anim->SetInteger("state", state);
    // The same state goes out twice: the integer switches at once, while the damped float glides
    // between states for blending.
    anim->SetFloat("stateBlend", static_cast<float>(state), kParameterDamping, dt);
    anim->SetBool("aiming", aiming);
    anim->SetBool("grounded", grounded);
  }
  if (const auto* look = kpb->customMouseLookData.As<BasicMouseLookRuntimeData>()) {
    anim->SetFloat("lookY", look->finalMouseY, kParameterDamping, dt);
  } else if (const auto* remoteLook = kpb->customMouseLookData.As<BasicMouseLookOthersRuntimeData>()) {
    anim->SetFloat("lookY", remoteLook->mouseY, kParameterDamping, dt);
  }
}

void Qek_ThirdPersonModernPlayerModel::LateStep() {
  const float dt = FrameDt();
  if (dt == 0.0f) {
    // A paused frame: no motion to measure.
    smoothedSpeed = rawSpeed = 0.0f;
    return;
  }
  if (!movementTransform) return;
  position = movementTransform->position();
  const engine::Vector3 delta = position - oldPosition;
  // Moving 0.1 units in a step of 0.02 gives a speed of 5. The early return above keeps dt from
  // being 0 here.
  rawSpeed = delta.magnitude() / dt;
  direction = delta.sqrMagnitude() > 0.0f ? delta.normalized() : engine::Vector3::zero;
  // In the player's own axes z is forward and x sideways, so walking north while facing east reads
  // as a sidestep.
  localDirection = movementTransform->InverseTransformDirection(direction);
  oldPosition = position;
}

void Qek_ThirdPersonModernPlayerModel::OnAnimatorIKRelay() {
  // The left hand follows the grip of the weapon in the hands; without a manager nothing is
  // placed.
  if (!enabled() || !kpb) return;
  if (Qek_WeaponManagerBase* w = kpb->weaponManager.get()) w->OnAnimatorIKCallback(*kpb, anim.get());
}

void Qek_ThirdPersonModernPlayerModel::ClonedStep(const engine::CloneMap& map) {
  Qek_ThirdPersonPlayerModel::ClonedStep(map);
  // A clone's references still point into the template until they are mapped; a list left out here
  // would make the clone switch the template's parts.
  for (auto& slot : customizationSlots) {
    slot.uiPosition = map.Map(slot.uiPosition);
    for (auto& c : slot.customizations) {
      for (auto& b : c.customizationBehaviours) b = map.Map(b);
    }
  }
  for (auto& r : fpShadowOnlyRenderers) r = map.Map(r);
  for (auto& c : raycastColliders) c = map.Map(c);
  for (auto& rb : rigidbodies) rb = map.Map(rb);
  deathCamera = map.Map(deathCamera);
  kpb = map.Map(kpb);
  movementTransform = map.Map(movementTransform);
}

void Qek_ThirdPersonModernIKRelay::AnimatorIKStep(int layer) {
  // Layer 0's pass alone, so the hands are placed once per frame.
  if (layer == 0 && pm) pm->OnAnimatorIKRelay();
}

void Qek_ThirdPersonModernIKRelay::ClonedStep(const engine::CloneMap& map) { pm = map.Map(pm); }

// --- The hub's ragdoll calls ---------------------------------------------------------------

int Qek_PlayerBehaviour::LeftHandIndex() const {
  // A body of another class has no grip index of its own and uses 0.
  const auto* modern = dynamic_cast<const Qek_ThirdPersonModernPlayerModel*>(thirdPersonPlayerModel.get());
  return modern != nullptr ? modern->leftHandPositionIndex : 0;
}

void Qek_PlayerBehaviour::ActivateRagdoll(bool activate, bool byDeath) {
  if (!gameObject().activeInHierarchy() || !enabled()) return;
  Qek_ThirdPersonPlayerModel* model = thirdPersonPlayerModel.get();
  if (model == nullptr) return;
  auto* modern = dynamic_cast<Qek_ThirdPersonModernPlayerModel*>(model);
  // Creating a ragdoll is part of the base interface, but undoing one exists in the modern body
  // alone, so other bodies ignore a deactivation.
  if (activate) {
    model->CreateRagdoll();
  } else if (modern != nullptr) {
    modern->DestroyRagdoll();
  }
  // A knock-down ends here and can be undone later; what follows is for a body that will not get
  // up.
  if (!byDeath) return;
  // A ragdoll's bones can move far from where the renderer expects them, so the mesh must keep
  // updating off screen or it could be culled while in view.
  if (modern != nullptr) modern->SetAlwaysVisible(true);
  engine::Destroy(&model->gameObject(), DestroyRagdollTime);
  // The run-over sensor: a knocked-over dead body is not run over again.
  if (player && player->components.DamageTrigger) player->components.DamageTrigger->gameObject().SetActive(false);
}

}  // namespace game
