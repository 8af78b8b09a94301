#pragma once
// The weapons' calls by name: the weapon messages of a player, sent by the weapons to the
// player's other copies and received by the hub, with their argument kinds.

#include <cstdint>

#include "engine/core/call_name.h"
#include "engine/core/math.h"
#include "engine/core/value.h"

namespace game::weapons_calls {

using engine::CallName;
using engine::Vector3;

inline constexpr CallName<> kWeaponSemiFireNetwork{"WeaponSemiFireNetwork"};
inline constexpr CallName<std::int32_t> kWeaponBoltActionFireNetwork{"WeaponBoltActionFireNetwork"};
inline constexpr CallName<std::int32_t> kWeaponBurstFireNetwork{"WeaponBurstFireNetwork"};
// Where a projectile left and its direction.
inline constexpr CallName<Vector3, Vector3> kWeaponFirePhysicalBulletOthers{"WeaponFirePhysicalBulletOthers"};
inline constexpr CallName<bool> kWeaponReloadNetwork{"WeaponReloadNetwork"};
inline constexpr CallName<std::int32_t> kWeaponProceduralReloadNetwork{"WeaponProceduralReloadNetwork"};
// Melee: (state, attack slot) and (charge step, attack slot).
inline constexpr CallName<std::int32_t, std::int32_t> kMeleeStabNetwork{"MeleeStabNetwork"};
inline constexpr CallName<std::int32_t, std::int32_t> kMeleeChargeNetwork{"MeleeChargeNetwork"};
inline constexpr CallName<> kGrenadePullPinNetwork{"GrenadePullPinNetwork"};
inline constexpr CallName<> kGrenadeThrowNetwork{"GrenadeThrowNetwork"};
// Replaces a weapon on every copy, kept for late joiners: [slot, index], weapon id, magazine,
// reserve, attachments.
inline constexpr CallName<engine::ValueArray, std::int32_t, std::int32_t, std::int32_t, engine::ValueArray>
    kReplaceWeapon{"ReplaceWeapon"};
// A ray hit shown on the other devices: point, normal, surface material number.
inline constexpr CallName<Vector3, Vector3, std::int32_t> kWeaponRaycastHit{"WeaponRaycastHit"};
// The shell's timed return to the pool.
inline constexpr CallName<> kDestoyByPool{"DestoyByPool"};

}  // namespace game::weapons_calls
