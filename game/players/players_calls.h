#pragma once
// The player hub's calls by name: the remote calls it receives, with their argument kinds.

#include <cstdint>

#include "engine/core/call_name.h"
#include "engine/core/math.h"

namespace game::players_calls {

using engine::CallName;
using engine::Vector3;

// A weapon hit, sent by the shooter's device to the victim's owner: dmg, idWhoShot, gunID,
// shotPos, forward, force, hitPos, body-part id.
inline constexpr CallName<float, std::int32_t, std::int32_t, Vector3, Vector3, float, Vector3, std::int32_t>
    kApplyDamageNetwork{"ApplyDamageNetwork"};
// A flash: time, gunID, shotPos, idWhoShot.
inline constexpr CallName<float, std::int32_t, Vector3, std::int32_t> kApplyBlindNetwork{"ApplyBlindNetwork"};
// The movement's sound (id, id2, arrayID) and animation (id, id2) on every copy.
inline constexpr CallName<std::int32_t, std::int32_t, std::int32_t> kMovementPlaySound{"MovementPlaySound"};
inline constexpr CallName<std::int32_t, std::int32_t> kMovementPlayAnimation{"MovementPlayAnimation"};

// Damage on every copy of a player: damage, damage type, damager's actor number (-1 none).
inline constexpr CallName<std::int32_t, std::uint8_t, std::int32_t> kRpcDoDamage{"RpcDoDamage"};
// The dying owner asks the master for an ammunition drop where he fell.
inline constexpr CallName<> kCreateObject{"CreateObject"};
// The player panel's red flash, a routine started and stopped by name.
inline constexpr CallName<> kDamageEffect{"DamageEffect"};
// A remote copy knocked over by a car stands up again unless he died meanwhile.
inline constexpr CallName<> kResetComponents{"ResetComponents"};

// The bot takes the driver's seat of its car, a delayed call after its start.
inline constexpr CallName<> kGetInCar{"GetInCar"};

}  // namespace game::players_calls
