#pragma once
// The on-foot touch layer of a level's HUD: the stick, the look-drag area and the buttons.

#include "engine/core/object.h"

namespace game {
class FPSCanvas;
class kz_UIManager;
}  // namespace game

namespace content {

// The inactive "FPSCanvas" object, stretched over `hud` (the overlay HUD canvas); the grenade
// buttons go to `manager`. Add it before the interactive canvas, whose thumbs draw on top.
game::FPSCanvas* AddOnFootLayer(engine::GameObject& hud, game::kz_UIManager& manager);

}  // namespace content
