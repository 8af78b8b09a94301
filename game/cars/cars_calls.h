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

}  // namespace game::cars_calls
