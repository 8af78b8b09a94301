#pragma once
// Weapons: a level's weapon catalogue, held by the match controller (and the menu's gun list
// by the lobby). It finds entries by id and by name and maps a gun id to the damage type the
// damage messages carry.

#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "game/players/damage_type.h"
#include "game/weapons/qek_weapon_base.h"

namespace game {

class Weapons : public engine::Asset {
 public:
  std::vector<engine::AssetRef<Qek_WeaponBase>> weapons;

  // The first entry with this id, or null.
  Qek_WeaponBase* GetById(int id) const;
  // The first entry whose weaponName equals `name` exactly, or null.
  Qek_WeaponBase* GetByName(const std::string& name) const;

  // The kind of `gunId` in the open level's catalogue: a firearm whose weaponType is "Primary"
  // Rifle, another firearm Pistol, a grenade Grenade, the melee weapon Bat; no controller, no
  // catalogue, no entry or another kind NoType. Every device answers alike, whether or not it
  // has set the gun up.
  static DamageType GetType(int gunId);
  // The same against a given catalogue.
  static DamageType TypeOf(const Qek_WeaponBase* weapon);

  template <class V>
  void Fields(V& v) {
    v("weapons", weapons);
  }
};

}  // namespace game
