#pragma once

#include "engine/core/object.h"

namespace game {

struct TransformExtension {
  // Re-parents and then restores the local scale the transform had before.
  static void SetParentScaled(engine::Transform& transform, engine::Transform* parent);
};

struct TransformExtensions {
  // The layer of the object and, depth first, of all its descendants.
  static void SetLayerRecursively(engine::Transform& transform, int layer);
};

}  // namespace game
