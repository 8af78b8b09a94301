#pragma once
// Qek_PlayerBehaviour: the on-foot hub of one player object, on every copy. It runs the
// pluggable movement, look and input settings objects in a fixed order, holds their per-player
// records, builds the hub's part of the player stream and receives the player's remote calls.
// Qek_ThirdPersonPlayerModel is the abstract third-person body the hub sets up.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/players/damage_type.h"
#include "game/players/qek_game_settings.h"
#include "game/players/qek_player_settings.h"

namespace game {

class HumanPlayer;
class Qek_PlayerBehaviour;
class Qek_WeaponManagerBase;

// A weapon animation set and the integer the body's state machine expects for it.
struct AnimatorSetInformation {
  std::string prefix;
  int type = 0;
};

// The abstract third-person body.
class Qek_ThirdPersonPlayerModel : public engine::Behaviour {
  BC_COMPONENT(Qek_ThirdPersonPlayerModel, engine::Behaviour)

 public:
  engine::Ref<engine::anim::Animator> anim;
  engine::Ref<engine::Transform> weaponsInHandsGo;
  engine::Ref<engine::audio::AudioSource> soundFire;
  engine::Ref<engine::audio::AudioSource> soundReload;
  engine::Ref<engine::audio::AudioSource> soundOther;
  engine::Ref<engine::audio::AudioSource> soundVoice;
  engine::Ref<engine::physics::Collider> enemyNameAboveHeadTrigger;
  engine::Ref<engine::Transform> enemyNameAboveHeadPos;

  virtual void SetupModel(Qek_PlayerBehaviour& pb) = 0;
  virtual void FirstPerson() = 0;
  virtual void ThirdPerson() = 0;
  virtual void SetAnimType(const std::string& animType, bool noTrans) = 0;
  virtual void PlayWeaponFireAnimation(const std::string& animType) = 0;
  virtual void PlayWeaponReloadAnimation(const std::string& animType) = 0;
  virtual void PlayMeleeAnimation(int animation, int state) = 0;
  virtual void PlayGrenadeAnimation(int animation) = 0;
  virtual void AbortWeaponAnimations() = 0;
  virtual void CreateRagdoll() = 0;
  virtual void FirstThirdPersonChanged(Qek_PlayerBehaviour& pb, Qek_GameInformation::Perspective perspective) = 0;
  // Does nothing.
  void SetCustomizations(const std::vector<int>& customizations, Qek_PlayerBehaviour& pb) {
    (void)customizations;
    (void)pb;
  }

  void ClonedStep(const engine::CloneMap& map) override;
};

class Qek_PlayerBehaviour : public engine::net::NetComponent {
  BC_COMPONENT(Qek_PlayerBehaviour, engine::net::NetComponent)

 public:
  static constexpr float DestroyRagdollTime = 10.0f;

  engine::Ref<HumanPlayer> player;
  engine::Ref<engine::Transform> playerCameraTransform;
  engine::Ref<engine::Transform> playerCameraAnimationTransform;
  engine::Ref<engine::Transform> playerCameraFallDownTransform;
  engine::Ref<engine::Transform> playerCameraHitReactionsTransform;
  engine::Ref<engine::render::Camera> camera;
  engine::AssetRef<Qek_MovementBase> movement;
  RuntimeSlot customMovementData;
  engine::Ref<engine::physics::CharacterController> cc;
  engine::Ref<engine::audio::AudioSource> footstepSource;
  engine::Ref<engine::audio::AudioSource> movementSoundSource;
  engine::AssetRef<Qek_MouseLookBase> looking;
  engine::Ref<engine::Transform> mouseLookObject;
  engine::Quaternion recoilApplyRotation = engine::Quaternion::identity;
  RuntimeSlot customMouseLookData;
  engine::Ref<engine::Transform> weaponsGo;
  // The weapon manager and its record of this player.
  engine::AssetRef<Qek_WeaponManagerBase> weaponManager;
  RuntimeSlot customWeaponManagerData;
  engine::Ref<engine::Transform> weaponsHitReactions;
  // Layers that weapon rays and projectiles hit.
  int weaponHitLayers = 0;
  engine::AssetRef<Qek_InputManagerBase> inputManager;
  RuntimeSlot inputManagerData;
  // Created only on the owner's copy, by TakeControl.
  OwnedOnCopyEmpty<Qek_PlayerInput> input;
  engine::Ref<Qek_ThirdPersonPlayerModel> thirdPersonPlayerModel;
  engine::Vector3 ragdollForward = engine::Vector3::zero;
  float ragdollForce = 0.0f;
  engine::Vector3 ragdollPoint = engine::Vector3::zero;
  int ragdollId = 0;
  int deathSoundCategory = 0;
  engine::Ref<engine::net::NetView> networkView;
  // Gates the per-frame and late steps.
  bool isActive = true;
  bool thirdPersonCameraShooting = false;
  std::vector<AnimatorSetInformation> AllAnimatorAnimationSets;

  HumanPlayer* Player() const { return player.get(); }
  engine::net::NetView* NetworkView() const { return networkView.get(); }
  // The owner actor of the view, 0 without one.
  int id() const;
  bool isController() const;
  // Reads true always; the gate is `isActive`, which the setter stores.
  bool IsActive() const { return true; }
  void SetIsActive(bool active);
  Qek_GameInformation::PerspectiveMode PerspectiveMode() const { return Qek_GameInformation::PerspectiveMode::Both; }
  Qek_GameInformation::Perspective DefaultMode() const { return Qek_GameInformation::Perspective::FirstPerson; }
  Qek_GameInformation::ThirdPersonAiming ThirdPersonAiming() const {
    return Qek_GameInformation::ThirdPersonAiming::OverShoulder;
  }
  bool ThirdPersonCameraShooting() const { return thirdPersonCameraShooting; }
  void SetThirdPersonCameraShooting(bool value) { thirdPersonCameraShooting = value; }
  bool EnableAutoReload() const { return true; }

  // The body's left-hand grip for the weapons: the modern body's index, else 0.
  int LeftHandIndex() const;
  // Turns the body into a ragdoll (activate) or back; a death ragdoll is removed after
  // DestroyRagdollTime and the run-over sensor goes off. Only while the hub runs.
  void ActivateRagdoll(bool activate, bool byDeath);

  // The copy whose view is this device's.
  bool IsMine() const;

  void TakeControl();
  engine::Routine TakeControlWait();
  // Handed on to the weapon manager once the player has one; nothing until then.
  void OnAmmoPickUp(int amount);
  bool AreEnemy(const Qek_PlayerBehaviour& other) const;
  void LocalDamage(float dmg, int gunID, engine::Vector3 shotPos, engine::Vector3 forward, float force,
                   engine::Vector3 hitPos, int id, int idWhoShot);
  void LocalBlind(float time, int gunID, engine::Vector3 shotPos, int idWhoShot);
  void GetDamage(float dmg, int damager, DamageType type);
  void ApplyFallDamage(float dmg) { (void)dmg; }
  void Suicide() {}

  // Remote calls.
  void ApplyDamageNetwork(float dmg, std::int32_t idWhoShot, std::int32_t gunID, engine::Vector3 shotPos,
                          engine::Vector3 forward, float force, engine::Vector3 hitPos, std::int32_t id);
  void ApplyBlindNetwork(float time, std::int32_t gunID, engine::Vector3 shotPos, std::int32_t idWhoShot);
  void MovementPlaySound(std::int32_t id, std::int32_t id2, std::int32_t arrayID);
  void MovementPlayAnimation(std::int32_t id, std::int32_t id2);
  // Weapon messages, handed to the weapon manager; taken only from the actor who runs the view.
  void WeaponSemiFireNetwork();
  void WeaponBoltActionFireNetwork(std::int32_t state);
  void WeaponBurstFireNetwork(std::int32_t burstLength);
  void WeaponFirePhysicalBulletOthers(engine::Vector3 pos, engine::Vector3 dir);
  void WeaponReloadNetwork(bool empty);
  void WeaponProceduralReloadNetwork(std::int32_t stage);
  void MeleeStabNetwork(std::int32_t state, std::int32_t slot);
  void MeleeChargeNetwork(std::int32_t id, std::int32_t slot);
  void GrenadePullPinNetwork();
  void GrenadeThrowNetwork();
  // Taken from the actor who runs the view or the master client, with its slot and weapon
  // checked; kept for late joiners.
  void ReplaceWeapon(const engine::ValueArray& slot, std::int32_t weapon, std::int32_t bulletsLeft,
                     std::int32_t bulletsLeftToReload, const engine::ValueArray& attachments);
  // A ray hit of this player shown on this device by the level's impact processor: a negative
  // material as a body hit, any other without a parent. Taken only from the actor who runs the
  // view; a position or normal that is not finite is dropped.
  void WeaponRaycastHit(engine::Vector3 pos, engine::Vector3 normal, std::int32_t material);
  static void RegisterMethods(engine::MethodBuilder<Qek_PlayerBehaviour>& m);

  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) override;
  void CreationStep() override;
  void StartStep() override;
  void FrameStep() override;
  void LateStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // The settings object, or null with one error per hub and slot.
  Qek_MovementBase* Movement();
  Qek_MouseLookBase* Looking();
  Qek_InputManagerBase* InputManager();
  // The object of the body of the player's model index, or null.
  engine::GameObject* ModelObject() const;
  // The body of the player's model index, activated and set up; null when there is none.
  Qek_ThirdPersonPlayerModel* TakeModel();
  // The stamped sender of the remote call being delivered (this device's actor outside one).
  static int CallSender();
  bool loggedMissing_[3] = {false, false, false};
  // The weapon manager when the weapon message `name` (bit `bit` of the refusal log) comes from
  // the actor who runs the view; else null, logged once per message name.
  Qek_WeaponManagerBase* WeaponRelay(const char* name, int bit);
  // Whether the message being delivered comes from the actor who runs the view; when not, it
  // is logged once per message name (bit `bit`).
  bool FromViewRunner(const char* name, int bit);
  std::uint32_t refusedWeaponCalls_ = 0;
};

}  // namespace game
