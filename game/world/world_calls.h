#pragma once
// Names of the world objects' remote calls.

#include "engine/core/call_name.h"

namespace game::world_calls {

// The dragger tells the other copies that it took (true) or dropped (false) the body.
inline constexpr engine::CallName<bool> kRpcDraggable{"RpcDraggable"};

}  // namespace game::world_calls
