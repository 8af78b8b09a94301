#pragma once
// The menu's older lobby window: placed on the lobby object, disabled, since nothing opens it.

#include "engine/core/object.h"

namespace content {

void AddLegacyLobby(engine::GameObject& lobby);

}  // namespace content
