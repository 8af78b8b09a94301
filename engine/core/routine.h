#pragma once
// Resumable routines: C++20 coroutines that a behaviour runs over several frames.
//
//   Routine Blink(int times) {
//     for (int i = 0; i < times; ++i) {
//       light->SetActive(!light->activeSelf());
//       co_await WaitSeconds(0.5);
//     }
//   }
//   ...
//   StartRoutine(Blink(3));                    // runs at once up to its first co_await
//   StartRoutine(Blink(3).Named("Blink"));     // a name for StopRoutine("Blink")
//   StartRoutine("Blink", {3});                // a registered routine method, by name
//
// A routine may await: WaitSeconds (game time), WaitRealSeconds (device real time),
// NextFrame, NextPhysicsStep, EndOfFrame, WaitUntil / WaitWhile (checked at once, then every
// frame), another Routine (which starts at once; the awaiting one continues in the step where
// it ends), and anything with `bool isDone() const` such as a scene load (continues at once
// when already done, else in the step where it ends: a scene load right after its
// activation). Nothing else can be awaited, so every suspension is known to the scheduler.
//
// Time waits of 0 s or less resume in the next frame, never in the same one: a wait of one
// frame's length is 0 at time scale 0 and must not spin.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/methods.h"
#include "engine/core/ref.h"
#include "engine/core/time.h"

namespace engine {

class Behaviour;
class Device;
class Routine;
class RoutineScheduler;

namespace detail {
struct RoutineTask;
}

// The scheduler passes the frame loop drives, each named after its frame stage.
enum class RoutineWake : std::uint8_t {
  Frame,        // Routines: time and real-time waits, next frame, conditions, loads
  PhysicsStep,  // FixedSteps: after each fixed step's physics world
  EndOfFrame,   // EndOfFrame: the frame's work is done, before destruction
  Activation,   // SceneActivation, after the loads activate: awaited loads that just ended
};

// --- Waits ---------------------------------------------------------------------------------

struct WaitSeconds {
  explicit WaitSeconds(double s) : seconds(s) {}
  double seconds;
};
struct WaitRealSeconds {
  explicit WaitRealSeconds(double s) : seconds(s) {}
  double seconds;
};
struct NextFrame {};
struct NextPhysicsStep {};
struct EndOfFrame {};
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};
struct WaitWhile {
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind : std::uint8_t { GameTime, RealTime, NextFrame, PhysicsStep, EndOfFrame, Until, Load };
  Kind kind = Kind::NextFrame;
  double due = 0.0;                // GameTime, RealTime
  std::function<bool()> ready;     // Until: true when the routine may go on
};

template <class T>
concept Completable = requires(const T& t) {
  { t.isDone() } -> std::convertible_to<bool>;
};

// --- Routine ---------------------------------------------------------------------------------

// The return type of a routine. It owns the coroutine frame until the routine is started or
// awaited; an unstarted routine is destroyed with its value.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept
      : handle_(std::exchange(other.handle_, {})), name_(std::move(other.name_)) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Names the routine so that StopRoutine(name) finds it (routines started by name carry
  // their method name).
  Routine&& Named(std::string name) && {
    name_ = std::move(name);
    return std::move(*this);
  }
  const std::string& name() const { return name_; }
  bool empty() const { return !handle_; }

 private:
  friend class RoutineScheduler;
  friend struct promise_type;
  explicit Routine(Handle h) : handle_(h) {}
  Handle Release() { return std::exchange(handle_, {}); }

  Handle handle_;
  std::string name_;
};

namespace detail {

// Suspends `self` on `wait`; false when it goes on at once (a condition already met).
bool SuspendRoutine(std::coroutine_handle<Routine::promise_type> self, RoutineWait wait);

struct WaitAwaiter {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<Routine::promise_type> self) {
    return SuspendRoutine(self, std::move(wait));
  }
  void await_resume() const noexcept {}
};

// Awaiting a routine: the child runs at once; the parent resumes as the child ends.
struct ChildAwaiter {
  std::coroutine_handle<Routine::promise_type> child;
  std::coroutine_handle<Routine::promise_type> parent;
  bool await_ready() const noexcept { return !child; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<Routine::promise_type> self);
  void await_resume();
};

struct FinalAwaiter {
  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<Routine::promise_type> self) noexcept;
  void await_resume() const noexcept {}
};

}  // namespace detail

struct Routine::promise_type {
  promise_type() = default;
  // A member routine remembers the object it runs on, so it never resumes after that
  // object is gone (a routine awaited from another object's routine).
  template <class Self, class... A>
    requires std::is_base_of_v<Object, std::remove_cvref_t<Self>>
  explicit promise_type(Self& self, A&...) : owner(&self), ownerId(&self), owned(true) {}
  ~promise_type();

  Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  detail::FinalAwaiter final_suspend() noexcept { return {}; }
  void return_void() noexcept {}
  void unhandled_exception() noexcept;

  detail::WaitAwaiter await_transform(WaitSeconds w);
  detail::WaitAwaiter await_transform(WaitRealSeconds w);
  detail::WaitAwaiter await_transform(NextFrame);
  detail::WaitAwaiter await_transform(NextPhysicsStep);
  detail::WaitAwaiter await_transform(EndOfFrame);
  detail::WaitAwaiter await_transform(WaitUntil w);
  detail::WaitAwaiter await_transform(WaitWhile w);
  detail::ChildAwaiter await_transform(Routine&& child) { return {child.Release(), {}}; }
  detail::ChildAwaiter await_transform(Routine& child) { return {child.Release(), {}}; }
  template <Completable T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, Routine>)
  detail::WaitAwaiter await_transform(T&& load) {
    RoutineWait wait;
    wait.kind = RoutineWait::Kind::Load;
    if constexpr (std::is_lvalue_reference_v<T>) {
      auto* p = &load;
      wait.ready = [p] { return static_cast<bool>(p->isDone()); };
    } else {
      wait.ready = [h = std::forward<T>(load)] { return static_cast<bool>(h.isDone()); };
    }
    return {std::move(wait)};
  }

  detail::RoutineTask* task = nullptr;  // the started routine this frame belongs to
  Handle parent;                        // the routine awaiting this one
  Handle child;                         // the routine this one awaits (owned)
  Ref<Object> owner;
  const Object* ownerId = nullptr;  // identity, readable after the owner is gone
  bool owned = false;
};

// --- Handles and the scheduler -----------------------------------------------------------

// Identifies one started routine on its device; empty when the start failed.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool empty() const { return id_ == 0; }
  explicit operator bool() const { return id_ != 0; }
  std::uint64_t id() const { return id_; }
  friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

 private:
  friend class RoutineScheduler;
  explicit RoutineHandle(std::uint64_t id) : id_(id) {}
  std::uint64_t id_ = 0;
};

// One per device (Device::Local<RoutineScheduler>()). Runs routines in start order within
// each pass. Stops requested while a routine is running take effect when it next suspends,
// so a frame is never destroyed from inside its own resumption.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(Device& device);
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs `routine` on `host` at once up to its first suspension. Behaviour::StartRoutine
  // checks the host first; this does not.
  RoutineHandle Start(const Object& host, Routine routine);

  // Resumes what waits for `wake`. Called by the frame loop only.
  void Resume(RoutineWake wake);

  // Stops the routine; with `host`, only if it runs on that host. A stopped routine never
  // resumes; if it is running now, it goes on to its next co_await and is dropped there.
  void Stop(const RoutineHandle& handle);
  bool Stop(const Object& host, const RoutineHandle& handle);
  // Stops every routine of `host` started under `name`.
  void Stop(const Object& host, std::string_view name);
  // Stops every routine of `host` (its object became inactive, it is destroyed, or it stops
  // all its routines). A routine hosted elsewhere that is running a member routine of `host`
  // stops only when `host` is being destroyed, so that no frame outlives the object it runs
  // on; it is not `host`'s to stop otherwise.
  void StopAllOn(const Object& host);

  bool IsRunning(const RoutineHandle& handle) const;
  std::size_t CountOn(const Object& host) const;
  std::size_t runningCount() const { return live_; }

 private:
  friend bool detail::SuspendRoutine(std::coroutine_handle<Routine::promise_type>, RoutineWait);
  friend struct detail::ChildAwaiter;
  friend struct detail::FinalAwaiter;
  friend struct Routine::promise_type;

  void Run(detail::RoutineTask& task, std::coroutine_handle<> frame);
  // Marks the task as over (finished, failed or stopped); frames go once it is not running.
  void End(detail::RoutineTask& task);
  void StopTask(detail::RoutineTask& task);
  void DestroyFrames(detail::RoutineTask& task);
  bool Due(detail::RoutineTask& task, RoutineWake wake);
  std::int64_t SuspensionFrame() const;
  void Compact();
  // Frames of member routines that belong to a task, counted per object they run on.
  void FrameJoined(const Routine::promise_type& frame);
  void FrameLeft(const Routine::promise_type& frame);
  static bool RunsOn(const detail::RoutineTask& task, const Object& object);

  const Device& device_;
  const Time& time_;
  std::vector<std::unique_ptr<detail::RoutineTask>> tasks_;  // start order
  std::uint64_t nextId_ = 1;
  std::uint64_t pass_ = 0;  // counts Resume calls; a wait set in pass p is served from p + 1
  std::size_t live_ = 0;
  std::unordered_map<std::uint64_t, detail::RoutineTask*> byId_;         // not yet destroyed
  std::unordered_map<const Object*, std::size_t> hostCounts_;             // active, per host
  std::unordered_map<const Object*, std::size_t> ownerCounts_;            // task frames, per owner
  int depth_ = 0;  // nested Run calls (a routine starting another)
  bool resuming_ = false;
  bool closing_ = false;
  bool dirty_ = false;  // tasks_ holds destroyed entries
};

}  // namespace engine
