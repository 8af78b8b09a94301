/*
 * Answers throttle questions from the current device's frame counter, so callers asking in the
 * same frame get the same answer.
 */
#include "game/foundation/game_timer.h"

#include "engine/core/device.h"
#include "game/foundation/game_data.h"

namespace game {

namespace {

engine::Device& CurrentDevice() {
  engine::Device* device = engine::Device::Current();
  if (device == nullptr) engine::AbortNoDevice("GameTimer");
  return *device;
}

// Frame 20 passes for 5, 10 and 20 alike, so a slower throttle's frames are also frames of the
// faster ones.
bool EveryNth(std::int64_t n) { return CurrentDevice().time().frameCount % n == 0; }

}  // namespace

bool GameTimer::ShortUpdateInterfal() { return EveryNth(5); }
bool GameTimer::MediumUpdateInterfal() { return EveryNth(10); }
bool GameTimer::LongUpdateInterval() { return EveryNth(20); }
std::int64_t GameTimer::Now() { return CurrentDevice().UtcNowTicks(); }
std::string GameTimer::PrefsTag() { return GameData::HashedKey("first_launch_date"); }

}  // namespace game
