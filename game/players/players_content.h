#pragma once
// The player characters' asset types.

#include "engine/core/scene.h"

namespace game {

void RegisterPlayersContent(engine::AppContent& app);

}  // namespace game
