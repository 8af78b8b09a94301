#pragma once
// The match cars' remote calls, with their argument kinds.

#include <cstdint>

#include "engine/core/call_name.h"

namespace game::cars_calls {

using engine::CallName;

// Car view: a driver got in (true) or out, with his team byte; kept for late joiners.
inline constexpr CallName<bool, std::uint8_t> kInAndOutEvent{"InAndOutEvent"};
// Player view: its player entered (true) or left the car of the view id, and whether his
// body shows inside.
inline constexpr CallName<bool, std::int32_t, bool> kNetworkCarEvent{"NetworkCarEvent"};

// Car view, to the sending device alone: the service has applied its takeover of the view.
inline constexpr CallName<> kSeatConfirmed{"SeatConfirmed"};

// --- Car health, the abandoned-car timer, the stopper and ram damage ---------------------------
// Car view, to all: raw damage, damager's actor number (-1 none), damage type byte.
inline constexpr CallName<std::int32_t, std::int32_t, std::uint8_t> kOnCarDamage{"OnCarDamage"};
// Car view, to all in service order: the health change the car's runner accepted.
inline constexpr CallName<std::int32_t, std::int32_t, std::uint8_t> kSetVehicleHealth{"SetVehicleHealth"};
// Car view, from the master to a late joiner: the car's health.
inline constexpr CallName<std::int32_t> kSyncHealth{"SyncHealth"};
// Car view: the abandoned-car timer started (true) or stopped at a network time; the late
// joiner's form also carries whether the car may be destroyed.
inline constexpr CallName<bool, double> kSetTimeRemote{"SetTimeRemote"};
inline constexpr CallName<bool, double, bool> kSetTimeRemoteSync{"SetTimeRemote"};
// Car view, to all: a beam or a trap stops the car's engine.
inline constexpr CallName<> kStopCar{"StopCar"};
// Car view, to all and kept: the ram upgrade on (with its damage) or off.
inline constexpr CallName<bool, float> kOnDamageUpgrade{"OnDamageUpgrade"};
// Delayed calls on the car: the wreck's controller and stream off, the wreck leaves the room.
inline constexpr CallName<> kDeactivate{"Deactivate"};
inline constexpr CallName<> kNetDestroy{"NetDestroy"};
// Delayed call of the stopper: both effects hidden.
inline constexpr CallName<> kHideStopEffects{"HideEffects"};

}  // namespace game::cars_calls
