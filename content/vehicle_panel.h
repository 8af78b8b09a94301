#pragma once
// The vehicle panel of a level's HUD: the car health, fuel and player health bars and the
// in-car HUD object.

#include "engine/core/object.h"

namespace game {
class kz_UIManager;
class kz_VehicleUI;
}  // namespace game

namespace content {

// Adds the panel to `hud` (the overlay HUD canvas) after its on-foot layer "FPSCanvas", which
// it takes as the on-foot controls, and points `manager`'s VehicleUI at it.
game::kz_VehicleUI* AddVehiclePanel(engine::GameObject& hud, game::kz_UIManager& manager);

}  // namespace content
