/*
 * Finds catalogue entries by a scan in list order and derives a damage type from the class of the
 * weapon found. GetType goes from the match controller to its catalogue and passes the lookup
 * result straight to TypeOf, which accepts null, so an unknown id needs no check of its own.
 */
#include "game/weapons/weapons.h"

#include "game/match/kz_game_controller.h"
#include "game/weapons/qek_modern_grenade_script.h"
#include "game/weapons/qek_modern_melee_script.h"
#include "game/weapons/qek_modern_weapon_script.h"

namespace game {

Qek_WeaponBase* Weapons::GetById(int id) const {
  for (const auto& ref : weapons) {
    Qek_WeaponBase* w = ref.get();
    // Unset entries are skipped, and of two entries sharing an id the later one is never returned.
    if (w != nullptr && w->id == id) return w;
  }
  return nullptr;
}

Qek_WeaponBase* Weapons::GetByName(const std::string& name) const {
  for (const auto& ref : weapons) {
    Qek_WeaponBase* w = ref.get();
    if (w != nullptr && w->weaponName == name) return w;
  }
  return nullptr;
}

DamageType Weapons::TypeOf(const Qek_WeaponBase* weapon) {
  if (weapon == nullptr) return DamageType::NoType;
  if (dynamic_cast<const Qek_ModernWeaponScript*>(weapon) != nullptr) {
    // Reads the string and not isPrimary, which holds its value only after SetupValues. The
    // comparison is exact, so "primary" would give Pistol.
    return weapon->weaponType == "Primary" ? DamageType::Rifle : DamageType::Pistol;
  }
  if (dynamic_cast<const Qek_ModernGrenadeScript*>(weapon) != nullptr) return DamageType::Grenade;
  if (dynamic_cast<const Qek_ModernMeleeScript*>(weapon) != nullptr) return DamageType::Bat;
  return DamageType::NoType;
}

DamageType Weapons::GetType(int gunId) {
  kz_GameController* controller = kz_GameController::Instance();
  if (controller == nullptr) return DamageType::NoType;
  const Weapons* catalogue = controller->weapons.get();
  return catalogue == nullptr ? DamageType::NoType : TypeOf(catalogue->GetById(gunId));
}

}  // namespace game
