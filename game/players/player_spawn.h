#pragma once
// What the spawn does with a new local player object, for code that names other players
// (room members) "Player" and so cannot see the player classes themselves.

#include "engine/core/object.h"

namespace game {

class HumanPlayer;

// Raises EventManager::OnLocalPlayerSpawn with the object's HumanPlayer and returns it; null
// (and no event) for an object without one.
HumanPlayer* RaiseLocalPlayerSpawn(engine::GameObject& player);

}  // namespace game
