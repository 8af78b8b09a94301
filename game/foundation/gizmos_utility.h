#pragma once

#include "engine/core/math.h"

namespace game {

// Editor-view drawing and inspector decorations: nothing in the game.
struct GizmosUtility {
  static void DrawGizmoArrow(engine::Vector3 centre, engine::Vector3 direction) { (void)centre, (void)direction; }
};

}  // namespace game
