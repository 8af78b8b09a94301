#pragma once
// The weapon manager: each player object's five-slot loadout (default gun, chosen gun, bat,
// frag and smoke grenades) and its selection. The owner's copy turns slot keys into a desired
// weapon and switches to it through put-away and draw, runs a quick use of an item in five
// timed steps, smooths the weapon holder towards the look's offset and places the body's left
// hand; other copies follow the streamed selection. The manager is a shared asset; each
// player's state is a record in the hub's `customWeaponManagerData`.

#include <array>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/core/value.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"
#include "engine/physics/physics.h"
#include "game/players/qek_game_settings.h"
#include "game/players/qek_player_settings.h"
#include "game/weapons/qek_weapon_base.h"

namespace game {

class Qek_PlayerBehaviour;
class Weapons;

// Which keys select and quick-use one slot; the ids index the input's weaponSlotUses.
struct WeaponManagerSlot {
  bool enableEquipping = true;
  int equippingInputID = 0;
  bool enableQuickUse = false;
  int quickUseInputID = 0;
  int quickUseIterationKey = 0;
  template <class V>
  void Fields(V& v) {
    v("enableEquipping", enableEquipping);
    v("equippingInputID", equippingInputID);
    v("enableQuickUse", enableQuickUse);
    v("quickUseInputID", quickUseInputID);
    v("quickUseIterationKey", quickUseIterationKey);
  }
};

struct WeaponSlotReference {
  int selectedSlot = 0;
  int selectedQuickUse = 0;
  std::vector<WeaponReference> weaponsInSlot;
};

using WeaponPair = std::array<int, 2>;

struct WeaponManagerControllerBaseRuntimeData : QekRuntimeData {
  WeaponPair currentWeapon{0, 0};
  WeaponPair desiredWeapon{0, 0};
  WeaponPair desiredQuickUse{0, 0};
  int quickUseState = 0;
  float quickUseOverAt = 0.0f;
  bool quickUseSyncButtonWaitOver = false;
  bool quickUseInProgress = false;
  std::vector<WeaponSlotReference> weaponsInUse = std::vector<WeaponSlotReference>(5);
  bool switchInProgress = false;
  float switchNextEnd = 0.0f;
  int switchPhase = 0;
  float leftHandIKWeight = 0.0f;

  // The reference at [slot, index], or null outside the inventory.
  WeaponReference* At(const WeaponPair& at);
  WeaponReference* Current() { return At(currentWeapon); }
  // The end of a quick use: no quick use wished or running, and no switch under way.
  void EndQuickUse();
};

// The owner's copy.
struct WeaponManagerControllerRuntimeData : WeaponManagerControllerBaseRuntimeData {
  std::vector<bool> lastInputIDs;
  engine::physics::RaycastHit hit;
};

// Another device's copy.
struct WeaponManagerControllerOthersRuntimeData : WeaponManagerControllerBaseRuntimeData {};

class Qek_WeaponManagerBase : public engine::Asset {
 public:
  virtual void SetupManager(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) = 0;
  virtual void SetupManagerBot(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) = 0;
  virtual void SetupManagerOthers(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) = 0;
  virtual void FirstThirdPersonChanged(Qek_PlayerBehaviour& pb, Qek_GameInformation::Perspective perspective) = 0;
  virtual void ForceUnselectCurrentWeapon(Qek_PlayerBehaviour& pb) = 0;
  virtual void CustomUpdate(Qek_PlayerBehaviour& pb) = 0;
  virtual void CustomUpdateOthers(Qek_PlayerBehaviour& pb) = 0;
  virtual void PlayerDead(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void OnControllerColliderHitRelay(Qek_PlayerBehaviour& pb, const engine::physics::ControllerColliderHit& hit) = 0;
  virtual void OnAnimatorIKCallback(Qek_PlayerBehaviour& pb, engine::anim::Animator* animator) = 0;
  virtual void FallDownEffect(Qek_PlayerBehaviour& pb, bool wasFallDamageApplied) = 0;
  virtual void ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                             const engine::net::MessageInfo& info) = 0;
  virtual int WeaponState(Qek_PlayerBehaviour& pb) = 0;
  virtual bool ForceIntoFirstPerson(Qek_PlayerBehaviour& pb) = 0;
  virtual float AimInTime(Qek_PlayerBehaviour& pb) = 0;
  virtual int WeaponType(Qek_PlayerBehaviour& pb) = 0;
  virtual bool IsAiming(Qek_PlayerBehaviour& pb) = 0;
  virtual float CurrentMovementMultiplier(Qek_PlayerBehaviour& pb) = 0;
  virtual float CurrentSensitivity(Qek_PlayerBehaviour& pb) = 0;
  virtual bool CanRun(Qek_PlayerBehaviour& pb) = 0;
  virtual void NetworkSemiRPCReceived(Qek_PlayerBehaviour& pb) = 0;
  virtual void NetworkBoltActionRPCReceived(Qek_PlayerBehaviour& pb, int state) = 0;
  virtual void NetworkBurstRPCReceived(Qek_PlayerBehaviour& pb, int burstLength) = 0;
  virtual void NetworkReloadRPCReceived(Qek_PlayerBehaviour& pb, bool isEmpty) = 0;
  virtual void NetworkProceduralReloadRPCReceived(Qek_PlayerBehaviour& pb, int stage) = 0;
  virtual void NetworkMeleeStabRPCReceived(Qek_PlayerBehaviour& pb, int state, int slot) = 0;
  virtual void NetworkMeleeChargeRPCReceived(Qek_PlayerBehaviour& pb, int state, int slot) = 0;
  virtual void NetworkGrenadePullPinRPCReceived(Qek_PlayerBehaviour& pb) = 0;
  virtual void NetworkGrenadeThrowRPCReceived(Qek_PlayerBehaviour& pb) = 0;
  virtual void NetworkPhysicalBulletFired(Qek_PlayerBehaviour& pb, engine::Vector3 pos, engine::Vector3 dir) = 0;
  // `slot` is [slot, index]; checked by the caller.
  virtual void NetworkReplaceWeapon(Qek_PlayerBehaviour& pb, WeaponPair slot, int weapon, int bulletsLeft,
                                    int bulletsLeftToReload, const std::vector<int>& attachments) = 0;
  virtual void OnAmmoPickup(Qek_PlayerBehaviour& pb, Qek_AmmoPickup* pickup) = 0;
  // The desired pair, on the owner's copy only.
  virtual std::vector<int> GetCurrentlySelectedWeapon(Qek_PlayerBehaviour& pb) = 0;
  virtual std::vector<int> GetCurrentlyDesiredWeapon(Qek_PlayerBehaviour& pb) = 0;
  virtual void PluginSelectWeapon(Qek_PlayerBehaviour& pb, int slot, int id, bool locked) = 0;
};

class Qek_ModernWeaponManager : public Qek_WeaponManagerBase {
 public:
  static constexpr int SlotsAmount = 5;

  std::vector<WeaponManagerSlot> slotConfiguration;
  float weaponPositionChangeSpeed = 5.0f;

  template <class V>
  void Fields(V& v) {
    v("slotConfiguration", slotConfiguration);
    v("weaponPositionChangeSpeed", weaponPositionChangeSpeed);
  }

  void SetupManager(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) override;
  void SetupManagerBot(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) override;
  void SetupManagerOthers(Qek_PlayerBehaviour& pb, const engine::ValueArray& data) override;
  void FirstThirdPersonChanged(Qek_PlayerBehaviour& pb, Qek_GameInformation::Perspective perspective) override;
  void ForceUnselectCurrentWeapon(Qek_PlayerBehaviour& pb) override;
  void CustomUpdate(Qek_PlayerBehaviour& pb) override;
  void CustomUpdateOthers(Qek_PlayerBehaviour& pb) override;
  void OnControllerColliderHitRelay(Qek_PlayerBehaviour& pb, const engine::physics::ControllerColliderHit& hit) override;
  void OnAnimatorIKCallback(Qek_PlayerBehaviour& pb, engine::anim::Animator* animator) override;
  void FallDownEffect(Qek_PlayerBehaviour& pb, bool wasFallDamageApplied) override;
  void ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                     const engine::net::MessageInfo& info) override;
  int WeaponState(Qek_PlayerBehaviour& pb) override;
  bool ForceIntoFirstPerson(Qek_PlayerBehaviour& pb) override;
  float AimInTime(Qek_PlayerBehaviour& pb) override;
  int WeaponType(Qek_PlayerBehaviour& pb) override;
  bool IsAiming(Qek_PlayerBehaviour& pb) override;
  float CurrentMovementMultiplier(Qek_PlayerBehaviour& pb) override;
  float CurrentSensitivity(Qek_PlayerBehaviour& pb) override;
  bool CanRun(Qek_PlayerBehaviour& pb) override;
  void NetworkSemiRPCReceived(Qek_PlayerBehaviour& pb) override;
  void NetworkBoltActionRPCReceived(Qek_PlayerBehaviour& pb, int state) override;
  void NetworkBurstRPCReceived(Qek_PlayerBehaviour& pb, int burstLength) override;
  void NetworkReloadRPCReceived(Qek_PlayerBehaviour& pb, bool isEmpty) override;
  void NetworkProceduralReloadRPCReceived(Qek_PlayerBehaviour& pb, int stage) override;
  void NetworkMeleeStabRPCReceived(Qek_PlayerBehaviour& pb, int state, int slot) override;
  void NetworkMeleeChargeRPCReceived(Qek_PlayerBehaviour& pb, int state, int slot) override;
  void NetworkGrenadePullPinRPCReceived(Qek_PlayerBehaviour& pb) override;
  void NetworkGrenadeThrowRPCReceived(Qek_PlayerBehaviour& pb) override;
  void NetworkPhysicalBulletFired(Qek_PlayerBehaviour& pb, engine::Vector3 pos, engine::Vector3 dir) override;
  void NetworkReplaceWeapon(Qek_PlayerBehaviour& pb, WeaponPair slot, int weapon, int bulletsLeft,
                            int bulletsLeftToReload, const std::vector<int>& attachments) override;
  void OnAmmoPickup(Qek_PlayerBehaviour& pb, Qek_AmmoPickup* pickup) override;
  std::vector<int> GetCurrentlySelectedWeapon(Qek_PlayerBehaviour& pb) override;
  std::vector<int> GetCurrentlyDesiredWeapon(Qek_PlayerBehaviour& pb) override;
  void PluginSelectWeapon(Qek_PlayerBehaviour& pb, int slot, int id, bool locked) override;

  // Whether the owner's current weapon is the melee kind.
  bool IsMelee(Qek_PlayerBehaviour& pb);
  // An ammunition pick-up of the team match (nothing reaches the gun yet).
  void OnAmmoPickup(Qek_PlayerBehaviour& pb, int amount);

 private:
  void CommonSetup(Qek_PlayerBehaviour& pb, WeaponManagerControllerBaseRuntimeData& d, const engine::ValueArray& data,
                   bool remote);
  void LocalQuickUseStep(Qek_PlayerBehaviour& pb, WeaponManagerControllerBaseRuntimeData& d, bool bot);
  void RemoteQuickUseStep(Qek_PlayerBehaviour& pb, WeaponManagerControllerBaseRuntimeData& d);
  void SwitchStep(Qek_PlayerBehaviour& pb, WeaponManagerControllerBaseRuntimeData& d, bool remote);
  // The item in the player's hands: the quick-use item in its middle steps, else the current.
  WeaponReference* InHands(WeaponManagerControllerBaseRuntimeData& d);
  bool KeyHeld(Qek_PlayerBehaviour& pb, int id) const;
};

}  // namespace game
