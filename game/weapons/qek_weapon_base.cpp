/*
 * Gives each weapon operation a neutral default, so that a concrete weapon overrides only what it
 * supports. The defaults ignore the player and the record, which makes a null or foreign record
 * harmless here. Beside them stands the unlock state, which is not tied to a record: Unlock and
 * Locked meet in GameData under one key built from the weapon's name.
 */
#include "game/weapons/qek_weapon_base.h"

#include "game/foundation/game_data.h"

namespace game {

// The shared blank answers. GetIK and GetStats return them by value, so a caller that edits its
// result leaves these constants alone.
const WeaponIKValues WeaponIKValues::empty{};
const WeaponStats WeaponStats::empty{};

// A weapon named Axe gives gun_available_Axe, which is then hashed. The name is the identity:
// renaming a weapon loses its stored unlock, and two weapons with one name share it.
std::string Qek_WeaponBase::UnlockKey() const {
  std::string key = "gun_available_";
  key += weaponName;
  return GameData::HashedKey(key);
}

// Only a stored 1 means unlocked. A missing entry reads as -1 and counts as locked, as does a
// stored 0.
bool Qek_WeaponBase::Locked() const { return GameData::GetInt(UnlockKey(), -1) != 1; }

void Qek_WeaponBase::Unlock() {
  GameData::SetInt(UnlockKey(), 1);
  // Saved after the value is set, so the save includes the unlock. Unlocking twice just writes the
  // same 1 again.
  GameData::Save();
}

// The base's behaviour: what a weapon without its own answer, or handed a record of the wrong
// class, does.
bool Qek_WeaponBase::CanBeSelected(Qek_PlayerBehaviour&, QekRuntimeData*) { return true; }
// Answers no, in line with the quick-use operations below that do nothing and return 0. A weapon
// that says yes should override those as well.
bool Qek_WeaponBase::SupportsQuickUse(Qek_PlayerBehaviour&, QekRuntimeData*) { return false; }
bool Qek_WeaponBase::QuickUseSkipsPutaway(Qek_PlayerBehaviour&, QekRuntimeData*) { return false; }
float Qek_WeaponBase::BeginQuickUse(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0.0f; }
float Qek_WeaponBase::EndQuickUse(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0.0f; }
void Qek_WeaponBase::EndQuickUseAfter(Qek_PlayerBehaviour&, QekRuntimeData*) {}
float Qek_WeaponBase::BeginQuickUseOthers(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0.0f; }
float Qek_WeaponBase::EndQuickUseOthers(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0.0f; }
void Qek_WeaponBase::EndQuickUseAfterOthers(Qek_PlayerBehaviour&, QekRuntimeData*) {}
// The update hooks do nothing, so a weapon without per-frame work needs no override.
void Qek_WeaponBase::CalculateWeaponUpdate(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::CalculateWeaponLateUpdate(Qek_PlayerBehaviour&, QekRuntimeData*) {}
std::unique_ptr<WeaponDisplayData> Qek_WeaponBase::GetWeaponDisplayData(Qek_PlayerBehaviour&, QekRuntimeData*) {
  // Null stands for nothing to display, so callers have to test the result before using it.
  return nullptr;
}
std::unique_ptr<WeaponQuickUseDisplayData> Qek_WeaponBase::GetWeaponQuickUseDisplayData(Qek_PlayerBehaviour&,
                                                                                         QekRuntimeData*) {
  return nullptr;
}
void Qek_WeaponBase::CalculateWeaponUpdateOthers(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::CalculateWeaponLateUpdateOthers(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::AnimateWeapon(Qek_PlayerBehaviour&, QekRuntimeData*, int, float) {}
void Qek_WeaponBase::FallDownEffect(Qek_PlayerBehaviour&, QekRuntimeData*, bool) {}
void Qek_WeaponBase::OnControllerColliderHitCallback(Qek_PlayerBehaviour&, QekRuntimeData*,
                                                     const engine::physics::ControllerColliderHit&) {}
void Qek_WeaponBase::DrawWeapon(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::PutawayWeapon(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::PutawayWeaponHide(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::DrawWeaponOthers(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::PutawayWeaponOthers(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::PutawayWeaponHideOthers(Qek_PlayerBehaviour&, QekRuntimeData*) {}
// Drops the id. The swimming, grenade, melee and firearm assets override this to keep it.
void Qek_WeaponBase::SetupValues(int) {}
// A null record means that this weapon has no state for the player. It can be handed back to the
// defaults here, as they never look at it.
std::unique_ptr<Qek_WeaponRuntimeData> Qek_WeaponBase::SetupFirstPerson(Qek_PlayerBehaviour&) { return nullptr; }
void Qek_WeaponBase::SetupThirdPerson(Qek_PlayerBehaviour&, Qek_WeaponBase*, QekRuntimeData*) {}
std::unique_ptr<Qek_WeaponRuntimeData> Qek_WeaponBase::SetupThirdPersonOthers(Qek_PlayerBehaviour&, Qek_WeaponBase*) {
  return nullptr;
}
void Qek_WeaponBase::FirstThirdPersonChanged(Qek_PlayerBehaviour&, Qek_GameInformation::Perspective, QekRuntimeData*) {}
// Neither writes to the stream nor reads from it, so both ends stay aligned. An override has to
// read exactly what its other side wrote.
void Qek_WeaponBase::ExchangeState(Qek_PlayerBehaviour&, engine::net::NetStream&, const engine::net::MessageInfo&,
                                   QekRuntimeData*) {}
// From here to the grenade throw, a network message for an action the weapon lacks is dropped
// without effect.
void Qek_WeaponBase::NetworkSemiRPCReceived(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::NetworkBoltActionRPCReceived(Qek_PlayerBehaviour&, QekRuntimeData*, int) {}
void Qek_WeaponBase::NetworkBurstRPCReceived(Qek_PlayerBehaviour&, QekRuntimeData*, int) {}
void Qek_WeaponBase::NetworkReloadRPCReceived(Qek_PlayerBehaviour&, bool, QekRuntimeData*) {}
void Qek_WeaponBase::NetworkProceduralReloadRPCReceived(Qek_PlayerBehaviour&, int, QekRuntimeData*) {}
void Qek_WeaponBase::NetworkPhysicalBulletFired(Qek_PlayerBehaviour&, engine::Vector3, engine::Vector3,
                                                QekRuntimeData*) {}
void Qek_WeaponBase::NetworkMeleeChargeRPCReceived(Qek_PlayerBehaviour&, QekRuntimeData*, int, int) {}
void Qek_WeaponBase::NetworkMeleeStabRPCReceived(Qek_PlayerBehaviour&, QekRuntimeData*, int, int) {}
void Qek_WeaponBase::NetworkGrenadePullPinRPCReceived(Qek_PlayerBehaviour&, QekRuntimeData*) {}
void Qek_WeaponBase::NetworkGrenadeThrowRPCReceived(Qek_PlayerBehaviour&, QekRuntimeData*) {}
bool Qek_WeaponBase::IsWeaponAiming(Qek_PlayerBehaviour&, QekRuntimeData*) { return false; }
bool Qek_WeaponBase::ForceIntoFirstPerson(Qek_PlayerBehaviour&, QekRuntimeData*) { return false; }
float Qek_WeaponBase::AimInTime(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0.0f; }
// Returns 0 and not 1, so a caller that multiplies by it gets 0 from a weapon without its own
// answer. The same goes for Sensitivity.
float Qek_WeaponBase::SpeedMultiplier(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0.0f; }
float Qek_WeaponBase::Sensitivity(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0.0f; }
WeaponIKValues Qek_WeaponBase::GetIK(Qek_PlayerBehaviour&, engine::anim::Animator*, QekRuntimeData*) {
  return WeaponIKValues::empty;
}
WeaponStats Qek_WeaponBase::GetStats() { return WeaponStats::empty; }
int Qek_WeaponBase::WeaponState(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0; }
int Qek_WeaponBase::GetWeaponType(Qek_PlayerBehaviour&, QekRuntimeData*) { return 0; }
void Qek_WeaponBase::OnAmmoPickup(Qek_PlayerBehaviour&, Qek_AmmoPickup*, QekRuntimeData*) {}

}  // namespace game
