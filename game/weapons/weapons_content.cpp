/*
 * Makes the weapon assets loadable from JSON by registering each class under its type name, and
 * derives a firearm's working values from its loaded fields.
 */
#include "game/weapons/weapons_content.h"

#include "engine/prefs/json_resource.h"
#include "game/weapons/impacts.h"
#include "game/weapons/qek_arms_swimming.h"
#include "game/weapons/qek_modern_grenade_script.h"
#include "game/weapons/qek_modern_melee_script.h"
#include "game/weapons/qek_modern_weapon_script.h"
#include "game/weapons/qek_weapon_manager.h"
#include "game/weapons/weapons.h"

namespace game {

// Run it after weaponType and RPM are loaded, and again if they change, since the results are
// stored.
void Qek_ModernWeaponScript::SetupValues(int id) {
  gameGunID = id;
  isPrimary = weaponType == "Primary";
  // Seconds between shots: an RPM of 600 gives 60 / 600 = 0.1. RPM must be above zero for a usable
  // interval.
  fireRate = 60.0f / static_cast<float>(RPM);
}

void RegisterWeaponsContent(engine::AppContent& app) {
  // The string is the key for the type, so it has to match the name used by whoever asks for it.
  app.AddResourceType("Weapons", engine::prefs::JsonResourceType<Weapons>());
  app.AddResourceType("Qek_ModernWeaponScript", engine::prefs::JsonResourceType<Qek_ModernWeaponScript>());
  app.AddResourceType("Qek_ModernMeleeScript", engine::prefs::JsonResourceType<Qek_ModernMeleeScript>());
  app.AddResourceType("Qek_ModernGrenadeScript", engine::prefs::JsonResourceType<Qek_ModernGrenadeScript>());
  app.AddResourceType("Qek_ArmsSwimming", engine::prefs::JsonResourceType<Qek_ArmsSwimming>());
  app.AddResourceType("Qek_ModernWeaponManager", engine::prefs::JsonResourceType<Qek_ModernWeaponManager>());
  app.AddResourceType("Qek_SimpleImpactProcessor", engine::prefs::JsonResourceType<Qek_SimpleImpactProcessor>());
}

}  // namespace game
