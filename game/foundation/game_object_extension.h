#pragma once

#include "engine/core/object.h"

namespace game {

struct GameObjectExtension {
  // Changes the object's own active flag only when it differs.
  static void SetActiveOptimized(engine::GameObject& object, bool active);
};

}  // namespace game
