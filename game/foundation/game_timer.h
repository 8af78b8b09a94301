#pragma once
// Frame throttles: components that need not work every frame share the same frames.

#include <cstdint>
#include <string>

namespace game {

struct GameTimer {
  // Frames whose number is divisible by 5, 10 and 20.
  static bool ShortUpdateInterfal();
  static bool MediumUpdateInterfal();
  static bool LongUpdateInterval();
  // UTC now on the device clock, in 100-ns ticks since 0001-01-01.
  static std::int64_t Now();
  // The hashed save key of "first_launch_date".
  static std::string PrefsTag();
};

}  // namespace game
