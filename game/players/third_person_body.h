#pragma once
// The game's third-person body: Qek_ThirdPersonModernPlayerModel drives the body's animation
// state machine from the player object's measured motion and from the movement and look
// records, plays the weapon animations the weapons ask for, switches its renderers between
// shadow-only (own player in first person) and visible, and turns into a ragdoll and back.
// Beside it: the IK relay on the animator's object, the list of animator state names, the
// body's information asset and the customization records of the loadout menus.

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"

namespace game {

class Qek_DeathCameraBase;

// State names of the body's action layers ("$type": "AnimatorStateName").
struct AnimatorStateName : engine::Asset {
  std::vector<std::string> animatorStates;

  // The first name n whose full name (prefix + "." + n, or n for an empty prefix) the state
  // info matches; empty when none does.
  std::string GetAnimatorState(const engine::anim::AnimatorStateInfo& info, const std::string& prefix) const;

  template <class V>
  void Fields(V& v) {
    v("animatorStates", animatorStates);
  }
};

// A body's object template and its voices ("$type": "Qek_PlayerModelInformation"). The voice
// records belong to the voice lines; this body class keeps only the template's name.
struct Qek_PlayerModelInformation : engine::Asset {
  std::string prefab;

  template <class V>
  void Fields(V& v) {
    v("prefab", prefab);
  }
};

// A selectable look of one part of a body; the behaviours switch it on and off.
class Qek_PlayerModelCustomizationBehaviour : public engine::Behaviour {
  BC_COMPONENT(Qek_PlayerModelCustomizationBehaviour, engine::Behaviour)

 public:
  virtual void Selected(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void Unselected(Qek_PlayerBehaviour& pb) { (void)pb; }
};

// Shows its renderers when selected, hides them when not.
class Qek_PlayerModelCustomizationRenderer : public Qek_PlayerModelCustomizationBehaviour {
  BC_COMPONENT(Qek_PlayerModelCustomizationRenderer, Qek_PlayerModelCustomizationBehaviour)

 public:
  std::vector<engine::Ref<engine::render::Renderer>> renderers;

  void Selected(Qek_PlayerBehaviour& pb) override;
  void Unselected(Qek_PlayerBehaviour& pb) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

struct PlayerModelCustomization {
  std::string name;
  std::vector<engine::Ref<Qek_PlayerModelCustomizationBehaviour>> customizationBehaviours;
};

struct CustomizationSlot {
  std::string name;
  engine::Ref<engine::Transform> uiPosition;
  std::vector<PlayerModelCustomization> customizations;
};

class Qek_ThirdPersonModernPlayerModel : public Qek_ThirdPersonPlayerModel {
  BC_COMPONENT(Qek_ThirdPersonModernPlayerModel, Qek_ThirdPersonPlayerModel)

 public:
  static constexpr const char* Rifle = "Rifle";
  static constexpr const char* FireRifle = "Fire Rifle";
  static constexpr const char* FirePistol = "Fire Pistol";
  static constexpr const char* ReloadRifle = "Reload Rifle";
  static constexpr const char* ReloadPistol = "Reload Pistol";

  std::vector<CustomizationSlot> customizationSlots;
  engine::AssetRef<Qek_PlayerModelInformation> information;
  engine::AssetRef<AnimatorStateName> animatorStates;
  int leftHandPositionIndex = 0;
  std::vector<engine::Ref<engine::render::Renderer>> fpShadowOnlyRenderers;
  std::vector<engine::Ref<engine::physics::Collider>> raycastColliders;
  // Indexed by the ragdoll id of hits.
  std::vector<engine::Ref<engine::physics::Rigidbody>> rigidbodies;
  engine::Ref<Qek_DeathCameraBase> deathCamera;
  float ragdollLiveTime = 30.0f;
  engine::Ref<Qek_PlayerBehaviour> kpb;
  engine::Ref<engine::Transform> movementTransform;
  engine::Vector3 position = engine::Vector3::zero;
  engine::Vector3 oldPosition = engine::Vector3::zero;
  float smoothedSpeed = 0.0f;
  float rawSpeed = 0.0f;
  engine::Vector3 direction = engine::Vector3::zero;
  engine::Vector3 localDirection = engine::Vector3::zero;
  std::string cachedAnim;

  void SetupModel(Qek_PlayerBehaviour& pb) override;
  void FirstPerson() override;
  void ThirdPerson() override;
  void SetAnimType(const std::string& animType, bool noTrans) override;
  void PlayWeaponFireAnimation(const std::string& animType) override;
  void PlayWeaponReloadAnimation(const std::string& animType) override;
  void PlayMeleeAnimation(int animation, int state) override;
  void PlayGrenadeAnimation(int animation) override;
  void AbortWeaponAnimations() override;
  void CreateRagdoll() override;
  void FirstThirdPersonChanged(Qek_PlayerBehaviour& pb, Qek_GameInformation::Perspective perspective) override;
  void DestroyRagdoll();
  // Off-screen updating of every skinned renderer among fpShadowOnlyRenderers.
  void SetAlwaysVisible(bool visible);
  // Called by the IK relay in the body's IK pass.
  void OnAnimatorIKRelay();
  // Throws the body by the hub's last hit and removes it after ragdollLiveTime.
  engine::Routine ApplyForce();

  void EnableStep() override;
  void FrameStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void SetShadowMode(engine::render::ShadowCastingMode mode);
};

// On the object of the body's animator: hands the IK pass of layer 0 to the body.
class Qek_ThirdPersonModernIKRelay : public engine::Behaviour {
  BC_COMPONENT(Qek_ThirdPersonModernIKRelay, engine::Behaviour)

 public:
  engine::Ref<Qek_ThirdPersonModernPlayerModel> pm;

  void AnimatorIKStep(int layer) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// Registers the bodies' asset types ("AnimatorStateName", "Qek_PlayerModelInformation").
void RegisterBodyContent(engine::AppContent& app);

}  // namespace game
