#include "game/foundation/coroutine_utility.h"

#include <memory>
#include <unordered_set>
#include <utility>

#include "engine/core/device.h"

namespace game {

namespace {

using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::WaitSeconds;

Routine DoAfter(CoroutineUtility::VoidDelegate action, float delay) {
  co_await WaitSeconds(delay);
  if (action) action();
}

Routine Repeat(float repeatTime, CoroutineUtility::BoolDelegate whileArg, CoroutineUtility::VoidDelegate action) {
  co_await NextFrame();
  while (whileArg && whileArg()) {
    if (action) action();
    co_await WaitSeconds(repeatTime);
  }
}

// The targets that have an updater running on this device. The set is shared with the
// routines' claims, which may outlive the device's locals at teardown.
using TargetSet = std::unordered_set<Ref<engine::GameObject>>;
struct UnscaledUpdaters {
  std::shared_ptr<TargetSet> running = std::make_shared<TargetSet>();
};

// Held by an updater routine for its whole life, so that its target is released however the
// routine ends (finished, stopped, or never started).
struct Claim {
  std::weak_ptr<TargetSet> set;
  Ref<engine::GameObject> target;
  Claim(std::weak_ptr<TargetSet> s, Ref<engine::GameObject> t) : set(std::move(s)), target(t) {}
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;
  ~Claim() {
    if (auto s = set.lock()) s->erase(target);
  }
};

double TimeScale() { return engine::Device::Current()->time().timeScale; }

Routine UnscaledUpdate(Ref<engine::GameObject> target, float updateTime, std::unique_ptr<Claim> claim) {
  (void)claim;
  co_await NextFrame();
  while (TimeScale() < 0.1) {
    if (!target) break;
    if (TimeScale() == 0.0) engine::BroadcastHooks(*target, engine::kHookPhysics);
    co_await CoroutineUtility::WaitForRealTime(updateTime);
  }
}

}  // namespace

engine::RoutineHandle CoroutineUtility::Do(engine::Behaviour& host, VoidDelegate action, float delay) {
  return host.StartRoutine(DoAfter(std::move(action), delay));
}

engine::RoutineHandle CoroutineUtility::DoRepeating(engine::Behaviour& host, float repeatTime, BoolDelegate whileArg,
                                                    VoidDelegate action) {
  return host.StartRoutine(Repeat(repeatTime, std::move(whileArg), std::move(action)));
}

Routine CoroutineUtility::WaitForRealTime(float delay) { co_await engine::WaitRealSeconds(delay); }

engine::RoutineHandle CoroutineUtility::StartUnscaledTimeUpdate(engine::Behaviour& host, engine::GameObject& target,
                                                                float updateTime) {
  UnscaledUpdaters& updaters = engine::DeviceLocal<UnscaledUpdaters>::Current();
  const Ref<engine::GameObject> key(&target);
  if (!updaters.running->insert(key).second) return {};
  auto claim = std::make_unique<Claim>(updaters.running, key);
  return host.StartRoutine(UnscaledUpdate(key, updateTime, std::move(claim)));
}

}  // namespace game
