#pragma once

namespace game {

// An empty class; nothing uses it.
class GameState {};

}  // namespace game
