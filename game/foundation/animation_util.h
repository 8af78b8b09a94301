#pragma once

namespace game {

// Parameters and stages of a character animator.
struct AnimationUtil {
  static constexpr const char* STAGE_TAG = "stage";
  static constexpr const char* AWAKE_TRIGGER = "awake";
  static constexpr int STAGE_IDLE = 0;
  static constexpr int STAGE_SIT = 1;
  static constexpr int STAGE_ENGRY = 2;
  static constexpr int STAGE_HELLO = 3;
  static constexpr int STAGE_DEAD = -1;
};

}  // namespace game
