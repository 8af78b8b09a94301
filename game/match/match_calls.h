#pragma once
// The team match's calls by name: remote calls, delayed and repeating calls and the HUD's
// button bindings, with their argument kinds. Registration and callers use these constants.

#include <cstdint>

#include <string>

#include "engine/core/call_name.h"
#include "engine/core/math.h"
#include "engine/core/value.h"

namespace game::match_calls {

using engine::CallName;

// Match controller: an eliminated team, sent to every device (the team byte).
inline constexpr CallName<std::uint8_t> kGameOver{"GameOver"};

// Round clock: the start-time re-check and the end countdown.
inline constexpr CallName<> kRefresh{"Refresh"};
inline constexpr CallName<> kCountdown{"countdown"};

// Match HUD: the pause menu's buttons.
inline constexpr CallName<> kRespawn{"Respawn"};
inline constexpr CallName<> kLeaveRoom{"LeaveRoom"};

// Kill feed: one line to every device, in the service's order ([sender, message, colour]).
inline constexpr CallName<engine::ValueArray> kRpcSyncMessage{"RpcSyncMessage"};

// Room chat: one line to every device, in the service's order.
inline constexpr CallName<std::string> kChat{"Chat"};

// Room controller: the repeating ping write and player list refresh.
inline constexpr CallName<> kUpdatePing{"UpdatePing"};
inline constexpr CallName<> kUpdatePlayerList{"UpdatePlayerList"};

// Spawn manager: a peer's request for his car (car id, car position, rotation, team byte,
// skin, owner actor), to the master only.
inline constexpr CallName<std::string, engine::Vector3, engine::Quaternion, std::uint8_t, std::int32_t, std::int32_t>
    kInstantiateCar{"InstantiateCar"};

}  // namespace game::match_calls
