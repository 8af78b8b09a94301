/*
 * Names the six axis directions as unit vectors, with y up and z forward, plus the zero and
 * all-ones vectors. Inline definitions let many sources share this header.
 */
#pragma once

#include "engine/core/math.h"

namespace game {

struct VectorUtil {
  static inline const engine::Vector3 Forward{0.0f, 0.0f, 1.0f};
  static inline const engine::Vector3 Back{0.0f, 0.0f, -1.0f};
  static inline const engine::Vector3 Right{1.0f, 0.0f, 0.0f};
  static inline const engine::Vector3 Left{-1.0f, 0.0f, 0.0f};
  static inline const engine::Vector3 Up{0.0f, 1.0f, 0.0f};
  static inline const engine::Vector3 Down{0.0f, -1.0f, 0.0f};
  static inline const engine::Vector3 Zero{0.0f, 0.0f, 0.0f};
  static inline const engine::Vector3 One{1.0f, 1.0f, 1.0f};
};

}  // namespace game
