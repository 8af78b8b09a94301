#pragma once
// The settings screen, placed in the menu and in every level's pause menu.

#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "game/hud/game_settings.h"

namespace content {

// Builds the screen, hidden, as a full-screen panel under `parent`; `opener` shows it. The
// saved options are applied once when the scene loads, before the player opens the screen.
game::GameSettings* AddSettingsScreen(engine::GameObject& parent, engine::ui::Button& opener);

}  // namespace content
