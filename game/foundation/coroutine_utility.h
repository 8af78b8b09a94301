#pragma once
// Delayed, repeating and real-time routines on a host behaviour. Each runs as a routine of the
// host, so it stops when the host is destroyed or its object stops being active.

#include <functional>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

struct CoroutineUtility {
  // The real-time step of the updater that keeps paused screens alive (1/30 s).
  static constexpr float UNSCALED_INTERVAL = 0.0333333f;
  using VoidDelegate = std::function<void()>;
  using BoolDelegate = std::function<bool()>;

  // Waits `delay` seconds of game time, then calls `action` when it is set.
  static engine::RoutineHandle Do(engine::Behaviour& host, VoidDelegate action, float delay);
  // Waits one frame; then, while `whileArg` returns true, calls `action` and waits
  // `repeatTime` seconds of game time. Ends at the first false (or when `whileArg` is unset).
  static engine::RoutineHandle DoRepeating(engine::Behaviour& host, float repeatTime, BoolDelegate whileArg,
                                           VoidDelegate action);
  // A wait for use inside another routine: ends on the first frame on which real time has
  // reached its start plus `delay`, whatever the time scale.
  static engine::Routine WaitForRealTime(float delay);
  // Keeps `target`'s hierarchy stepping while the time scale is below 0.1: waits one frame,
  // then, every `updateTime` seconds of real time, sends the physics step to every behaviour
  // under `target`. The engine itself keeps running frame, late and interface steps at time
  // scale 0, so only the physics step (which it does not run then) is sent, and only while
  // the scale is 0: nothing is stepped twice in a frame. Ends at the first check at which the
  // scale is 0.1 or more. While one updater runs for `target`, a second start is refused
  // (empty handle).
  static engine::RoutineHandle StartUnscaledTimeUpdate(engine::Behaviour& host, engine::GameObject& target,
                                                       float updateTime);
};

}  // namespace game
