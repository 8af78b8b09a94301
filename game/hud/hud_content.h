#pragma once
// What the HUD folder gives the app's content: the resource types it reads.

#include "engine/core/scene.h"

namespace game {

void RegisterHudContent(engine::AppContent& app);

}  // namespace game
