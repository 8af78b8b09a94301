#pragma once
// The weapons' asset types.

#include "engine/core/scene.h"

namespace game {

void RegisterWeaponsContent(engine::AppContent& app);

}  // namespace game
