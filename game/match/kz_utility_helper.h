#pragma once
// kz_UtilityHelper: plain scene loads and an angle helper of the team match.

#include <string_view>

#include "engine/core/math.h"

namespace game {

struct kz_UtilityHelper {
  // A plain load of one scene on this device alone, replacing the open scenes.
  static bool LoadLevel(std::string_view scene);
  static bool LoadLevel(int buildIndex);
  // The angle in degrees between a and b seen along `axis` (their parts along the axis
  // removed), negative when the turn from a to b is clockwise about the axis.
  static float AngleAroundAxis(engine::Vector3 a, engine::Vector3 b, engine::Vector3 axis);
};

}  // namespace game
