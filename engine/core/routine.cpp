/*
 * Runs coroutines as tasks that wait and wake with the frame loop. Start wraps a routine's root
 * frame in a RoutineTask and runs it to its first wait; SuspendRoutine notes that wait in the
 * task, and each Resume pass continues the tasks whose wait is due. Awaiting another routine moves
 * the task's leaf down to the child, and the child's end moves it back up. Ending has three steps:
 * End updates the counts, DestroyFrames frees the coroutine frames, and Compact drops the entry
 * after a pass. Frames of a running routine wait until control is back in Run.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace engine {
namespace detail {

// One started routine: the root frame and, while it awaits other routines, the chain down
// to the innermost frame, which is the one that is suspended and resumes.
struct RoutineTask {
  RoutineScheduler* scheduler = nullptr;
  std::uint64_t id = 0;
  // Only compared, never dereferenced, because it can outlive the object; hostRef is the one to
  // ask for the object itself.
  const Object* host = nullptr;  // identity, for stops by host
  Ref<Object> hostRef;           // liveness
  std::string name;
  Routine::Handle root;
  Routine::Handle leaf;
  RoutineWait wait;
  // The pass number at suspension. Resume skips the task until pass_ is higher: a wait noted in
  // pass 5 can end in pass 6 at the earliest.
  std::uint64_t waitPass = 0;
  std::int64_t waitFrame = 0;
  bool waiting = false;  // suspended on `wait`
  bool running = false;  // inside a resumption of one of its frames
  bool active = true;    // not finished, failed or stopped
  // Can lag behind `active`: a routine that stops itself is inactive at once, but its frames live
  // until Run gets control back.
  bool gone = false;     // frames destroyed
};

std::string Describe(const RoutineTask& task) {
  std::string text = task.name.empty() ? std::string("routine") : "routine '" + task.name + "'";
  if (const Object* host = task.hostRef.get()) text += " on " + host->ToString();
  return text;
}

}  // namespace detail

using detail::RoutineTask;

// --- Routine -------------------------------------------------------------------------------

Routine& Routine::operator=(Routine&& other) noexcept {
  // Without this test a self-assignment would destroy the frame it is meant to keep.
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
    name_ = std::move(other.name_);
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// Destroying a child runs this destructor for it in turn, so one destroy of the root takes down
// the whole chain. FrameLeft balances the FrameJoined made when the frame got its task; a frame
// that was never started has no task and was never counted.
Routine::promise_type::~promise_type() {
  // A stopped parent takes the routine it awaits with it.
  if (child) std::exchange(child, {}).destroy();
  if (task != nullptr) task->scheduler->FrameLeft(*this);
}

void Routine::promise_type::unhandled_exception() noexcept {
  std::string what = "unknown exception";
  try {
    // Rethrows the exception in flight, the only way to reach its type and message from here.
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (task == nullptr) {
    Log::Error("A routine threw: " + what);
    return;
  }
  Log::Error("The " + detail::Describe(*task) + " threw and ends: " + what);
  // Ends the whole task even when a child threw: FinalAwaiter then finds it inactive and does not
  // resume the parent, so a try block around the parent's co_await never sees the exception.
  task->scheduler->End(*task);
}

namespace {

detail::WaitAwaiter TimeWait(RoutineWait::Kind kind, double seconds) {
  RoutineWait wait;
  wait.kind = kind;
  wait.due = seconds;  // relative until it suspends
  return {std::move(wait)};
}

detail::WaitAwaiter KindWait(RoutineWait::Kind kind) {
  RoutineWait wait;
  wait.kind = kind;
  return {std::move(wait)};
}

}  // namespace

detail::WaitAwaiter Routine::promise_type::await_transform(WaitSeconds w) {
  return TimeWait(RoutineWait::Kind::GameTime, w.seconds);
}
detail::WaitAwaiter Routine::promise_type::await_transform(WaitRealSeconds w) {
  return TimeWait(RoutineWait::Kind::RealTime, w.seconds);
}
detail::WaitAwaiter Routine::promise_type::await_transform(NextFrame) {
  return KindWait(RoutineWait::Kind::NextFrame);
}
detail::WaitAwaiter Routine::promise_type::await_transform(NextPhysicsStep) {
  return KindWait(RoutineWait::Kind::PhysicsStep);
}
detail::WaitAwaiter Routine::promise_type::await_transform(EndOfFrame) {
  return KindWait(RoutineWait::Kind::EndOfFrame);
}
detail::WaitAwaiter Routine::promise_type::await_transform(WaitUntil w) {
  RoutineWait wait;
  wait.kind = RoutineWait::Kind::Until;
  wait.ready = std::move(w.predicate);
  return {std::move(wait)};
}
detail::WaitAwaiter Routine::promise_type::await_transform(WaitWhile w) {
  RoutineWait wait;
  wait.kind = RoutineWait::Kind::Until;
  // Inverting the predicate lets the scheduler treat both waits as one kind.
  wait.ready = [p = std::move(w.predicate)] { return !p(); };
  return {std::move(wait)};
}

// --- Suspension points -----------------------------------------------------------------------

namespace detail {

// Returns true to leave the routine suspended and false to let it carry on without waiting.
bool SuspendRoutine(std::coroutine_handle<Routine::promise_type> self, RoutineWait wait) {
  RoutineTask* task = self.promise().task;
  if (task == nullptr) return true;  // cannot happen: only started routines run
  task->leaf = self;
  // A routine stopped while running goes no further than its next co_await.
  if (!task->active) return true;
  RoutineScheduler& s = *task->scheduler;
  switch (wait.kind) {
    case RoutineWait::Kind::GameTime:
    case RoutineWait::Kind::RealTime:
      // A zero or negative delay still gives up the current frame. A positive one becomes an
      // absolute time: 0.5 seconds asked for at time 10.0 gives a due time of 10.5.
      if (wait.due <= 0.0) {
        wait.kind = RoutineWait::Kind::NextFrame;
      } else {
        wait.due += wait.kind == RoutineWait::Kind::GameTime ? s.time_.time : s.time_.realTime;
      }
      break;
    case RoutineWait::Kind::Until:
    case RoutineWait::Kind::Load:
      if (!wait.ready) return false;  // an empty condition holds
      // Tested once before suspending, so a condition that already holds costs no frame.
      if (wait.ready()) return false;
      break;
    default:
      break;
  }
  task->wait = std::move(wait);
  task->waitPass = s.pass_;
  task->waitFrame = s.SuspensionFrame();
  // Resume only considers tasks with this flag, so it is set last, once the wait and its stamps
  // are complete.
  task->waiting = true;
  return true;
}

std::coroutine_handle<> ChildAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> self) {
  parent = self;
  RoutineTask* task = self.promise().task;
  // The parent owns the child from here on, so stopping the parent destroys it.
  self.promise().child = child;
  child.promise().parent = self;
  // Having a task makes the child's promise call FrameLeft when destroyed, so FrameJoined has to
  // count it right after, even if the task turns out to be stopped.
  child.promise().task = task;
  if (task != nullptr) task->scheduler->FrameJoined(child.promise());
  // A stopped task does not enter the child. The no-op handle returns control to Run, which
  // destroys the parent and, through it, the child.
  if (task == nullptr || !task->active) {
    if (task != nullptr) task->leaf = self;
    return std::noop_coroutine();
  }
  // Later wake-ups must go to the innermost frame. Returning the child's handle starts it within
  // the same resumption.
  task->leaf = child;
  return child;
}

// Frees the finished child before the parent's next statement runs. Clearing the parent's link
// first keeps the parent's promise destructor from destroying it a second time.
void ChildAwaiter::await_resume() {
  if (parent && parent.promise().child) std::exchange(parent.promise().child, {}).destroy();
}

// A finished root ends the task, while a finished child hands control straight to its parent. The
// frame is not destroyed here: the parent's await_resume or Run does that later.
std::coroutine_handle<> FinalAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> self) noexcept {
  Routine::promise_type& p = self.promise();
  RoutineTask* task = p.task;
  if (task == nullptr) return std::noop_coroutine();
  if (!p.parent) {
    task->scheduler->End(*task);
    return std::noop_coroutine();
  }
  if (!task->active) return std::noop_coroutine();
  Routine::promise_type& pp = p.parent.promise();
  if (pp.owned && !pp.owner) {
    task->scheduler->End(*task);  // the awaiting routine's object is gone
    return std::noop_coroutine();
  }
  task->leaf = p.parent;
  return p.parent;
}

}  // namespace detail

// --- Scheduler -------------------------------------------------------------------------------

RoutineScheduler::RoutineScheduler(Device& device) : device_(device), time_(device.time()) {}

// closing_ makes Start refuse routines that frame destructors try to launch, so the list cannot
// grow during the loop. Those destructors may also stop other tasks, hence the test of `gone`.
RoutineScheduler::~RoutineScheduler() {
  closing_ = true;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.gone) continue;
    End(t);
    DestroyFrames(t);
  }
}

// With frameCount at 7, a wait begun outside a frame is stamped 6 and a Frame wake that still
// reads 7 passes the "later frame" test; begun inside frame 7 it is stamped 7 and needs 8.
std::int64_t RoutineScheduler::SuspensionFrame() const {
  // Set-up code outside a frame belongs before the next frame, so that frame already
  // counts as the next one.
  if (!device_.inFrame()) return time_.frameCount - 1;
  return time_.frameCount;
}

// The routine runs inside this call up to its first wait, so it may already be over when the
// handle is returned.
RoutineHandle RoutineScheduler::Start(const Object& host, Routine routine) {
  if (routine.empty()) {
    Log::Warning("StartRoutine on " + host.ToString() + " got an empty routine");
    return {};
  }
  if (closing_) return {};
  // Held by pointer so that its address survives growth of tasks_; promises and byId_ point at it.
  auto owned = std::make_unique<RoutineTask>();
  RoutineTask& task = *owned;
  task.scheduler = this;
  task.id = nextId_++;
  task.host = &host;
  task.hostRef = Ref<Object>(const_cast<Object*>(&host));
  task.name = routine.name();
  task.root = routine.Release();
  task.root.promise().task = &task;
  FrameJoined(task.root.promise());
  task.leaf = task.root;
  // All the bookkeeping comes before Run, because the routine may look itself up or stop itself
  // during its first run.
  tasks_.push_back(std::move(owned));
  byId_[task.id] = &task;
  ++hostCounts_[&host];
  ++live_;
  const RoutineHandle handle(task.id);
  Run(task, task.root);
  return handle;
}

// `running` makes StopTask leave the frames alone while their code is on the stack. depth_ counts
// nested runs, as when one routine starts another, and holds back Compact.
void RoutineScheduler::Run(RoutineTask& task, std::coroutine_handle<> frame) {
  ++depth_;
  task.running = true;
  task.waiting = false;
  frame.resume();
  task.running = false;
  --depth_;
  if (!task.active && !task.gone) DestroyFrames(task);
}

// Does the bookkeeping only and may be called repeatedly; just the first call counts. Entries that
// reach zero are erased, so a host's absence from hostCounts_ means it has no active routines.
void RoutineScheduler::End(RoutineTask& task) {
  if (!task.active) return;
  task.active = false;
  task.waiting = false;
  --live_;
  auto it = hostCounts_.find(task.host);
  if (it != hostCounts_.end() && --it->second == 0) hostCounts_.erase(it);
}

void RoutineScheduler::StopTask(RoutineTask& task) {
  End(task);
  // For a running task, Run destroys the frames once the routine reaches its next suspension
  // point.
  if (!task.running && !task.gone) DestroyFrames(task);
}

void RoutineScheduler::DestroyFrames(RoutineTask& task) {
  task.gone = true;
  dirty_ = true;
  byId_.erase(task.id);
  task.leaf = {};
  Routine::Handle root = std::exchange(task.root, {});
  // Keeps the wait's condition and whatever it captured alive until the frames have been
  // destroyed.
  RoutineWait old = std::move(task.wait);
  // Frame destructors may start or stop routines; the task is already out of every list.
  if (root) root.destroy();
}

// Tells whether this wake ends the task's wait. Time waits need both a later frame and the due
// time, so a wait until 10.5 is not over in a frame at 10.2. Physics and end-of-frame waits have
// no frame test and rely on the pass check in Resume.
bool RoutineScheduler::Due(RoutineTask& t, RoutineWake wake) {
  switch (t.wait.kind) {
    case RoutineWait::Kind::GameTime:
      return wake == RoutineWake::Frame && time_.frameCount > t.waitFrame && time_.time >= t.wait.due;
    case RoutineWait::Kind::RealTime:
      return wake == RoutineWake::Frame && time_.frameCount > t.waitFrame && time_.realTime >= t.wait.due;
    case RoutineWait::Kind::NextFrame:
      return wake == RoutineWake::Frame && time_.frameCount > t.waitFrame;
    case RoutineWait::Kind::PhysicsStep:
      return wake == RoutineWake::PhysicsStep;
    case RoutineWait::Kind::EndOfFrame:
      return wake == RoutineWake::EndOfFrame;
    case RoutineWait::Kind::Until:
    case RoutineWait::Kind::Load:
      // A load is also looked at right after scene activation, the step where loads end.
      if (wake != RoutineWake::Frame && !(wake == RoutineWake::Activation && t.wait.kind == RoutineWait::Kind::Load))
        return false;
      try {
        return t.wait.ready();
      } catch (const std::exception& e) {
        Log::Error("The condition of the " + detail::Describe(t) + " threw, the routine ends: " + e.what());
      } catch (...) {
        Log::Error("The condition of the " + detail::Describe(t) + " threw, the routine ends");
      }
      // Reached only after a throw. This destroys the frames, so Resume must look at `active`
      // again before it uses the leaf.
      StopTask(t);
      return false;
  }
  return false;
}

// Runs one pass for one kind of wake, in the order the routines were started.
void RoutineScheduler::Resume(RoutineWake wake) {
  if (resuming_) {
    Log::Error("RoutineScheduler::Resume called from inside a routine pass");
    return;
  }
  resuming_ = true;
  ++pass_;
  // Routines started during the pass wait at least for the next one, so the count is fixed.
  const std::size_t count = tasks_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Looked up by index each time: a resumed routine may start others, and the growing vector
    // would invalidate iterators.
    RoutineTask& t = *tasks_[i];
    // `running` can be true here when a routine calls Resume during its first run, which happens
    // outside a pass.
    if (!t.active || !t.waiting || t.running || t.waitPass >= pass_) continue;
    if (!Due(t, wake)) continue;
    if (!t.active) continue;  // its condition failed
    const Routine::promise_type& leaf = t.leaf.promise();
    if (!t.hostRef || (leaf.owned && !leaf.owner)) {
      StopTask(t);  // its object is gone: never resume into it
      continue;
    }
    Run(t, t.leaf);
  }
  resuming_ = false;
  // Only here: a stop elsewhere may be destroying frames whose task entries must stay put.
  if (dirty_ && depth_ == 0) Compact();
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  auto it = byId_.find(handle.id());
  if (it != byId_.end()) StopTask(*it->second);
}

// False only when the routine belongs to another host. One that is already over counts as stopped,
// so stopping late draws no warning from StopRoutine.
bool RoutineScheduler::Stop(const Object& host, const RoutineHandle& handle) {
  auto it = byId_.find(handle.id());
  if (it == byId_.end()) return true;  // already over
  if (it->second->host != &host) return false;
  StopTask(*it->second);
  return true;
}

// Stops every active routine of that name on the host, not just the first.
void RoutineScheduler::Stop(const Object& host, std::string_view name) {
  if (hostCounts_.find(&host) == hostCounts_.end()) return;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.active && t.host == &host && t.name == name) StopTask(t);
  }
}

// Covers routines the object hosts and, once it is being destroyed, those of other hosts with a
// frame it owns. If a door's routine awaits one owned by a lamp, deactivating the lamp leaves it
// running but destroying the lamp stops it.
void RoutineScheduler::StopAllOn(const Object& host) {
  const bool hosts = hostCounts_.find(&host) != hostCounts_.end();
  // Deactivating the object or a stop-all on it leaves the routines other hosts run alone.
  const bool runsOn = host.pendingDestroy() && ownerCounts_.find(&host) != ownerCounts_.end();
  if (!hosts && !runsOn) return;
  for (std::size_t i = 0; i < tasks_.size(); ++i) {
    RoutineTask& t = *tasks_[i];
    if (t.active && (t.host == &host || (runsOn && RunsOn(t, host)))) StopTask(t);
  }
}

// Walks from the root down the child links, so an owner anywhere in the chain counts, not just
// that of the innermost frame.
bool RoutineScheduler::RunsOn(const RoutineTask& task, const Object& object) {
  for (Routine::Handle h = task.root; h; h = h.promise().child) {
    if (h.promise().ownerId == &object) return true;
  }
  return false;
}

// Counts started frames per owner, not tasks: a routine awaiting another on the same object adds
// two. StopAllOn uses the count to avoid scanning for objects that own none.
void RoutineScheduler::FrameJoined(const Routine::promise_type& frame) {
  if (frame.ownerId != nullptr) ++ownerCounts_[frame.ownerId];
}

void RoutineScheduler::FrameLeft(const Routine::promise_type& frame) {
  if (frame.ownerId == nullptr) return;
  auto it = ownerCounts_.find(frame.ownerId);
  if (it != ownerCounts_.end() && --it->second == 0) ownerCounts_.erase(it);
}

// Also true while the routine waits. It turns false as soon as End has run, even if the frames
// still exist.
bool RoutineScheduler::IsRunning(const RoutineHandle& handle) const {
  auto it = byId_.find(handle.id());
  return it != byId_.end() && it->second->active;
}

std::size_t RoutineScheduler::CountOn(const Object& host) const {
  auto it = hostCounts_.find(&host);
  return it == hostCounts_.end() ? 0 : it->second;
}

// Removes only tasks whose frames are destroyed; a stopped one still on the stack stays. Erasing
// shifts positions, so no loop over tasks_ may be under way.
void RoutineScheduler::Compact() {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->gone; }),
               tasks_.end());
  dirty_ = false;
}

// --- Behaviour's routine members ----------------------------------------------------------

namespace {

// Null means there is nothing to stop, and the callers then do nothing.
RoutineScheduler* FindScheduler() {
  Device* device = Device::Current();
  return device == nullptr ? nullptr : device->FindLocal<RoutineScheduler>();
}

}  // namespace

// The behaviour itself becomes the host, not its game object, so stopping by name or stopping all
// affects this behaviour's routines only. A refused routine is destroyed along with the parameter.
RoutineHandle Behaviour::StartRoutine(Routine routine) {
  const std::string what = routine.name().empty() ? std::string("a routine") : "routine '" + routine.name() + "'";
  if (routine.empty()) {
    Log::Warning(ToString() + ": StartRoutine got an empty routine");
    return {};
  }
  const GameObject& object = gameObject();
  if (pendingDestroy() || object.pendingDestroy()) {
    Log::Error("Cannot start " + what + " on " + ToString() + ": it is being destroyed");
    return {};
  }
  if (!object.activeInHierarchy()) {
    Log::Error("Cannot start " + what + " on " + ToString() + ": its object is inactive");
    return {};
  }
  Device* device = Device::Current();
  if (device == nullptr) {
    Log::Error("Cannot start " + what + " on " + ToString() + ": no current device");
    return {};
  }
  return device->Local<RoutineScheduler>().Start(*this, std::move(routine));
}

RoutineHandle Behaviour::StartRoutine(std::string_view name, ValueList args) {
  const MethodOverload* method = FindMethod(*this, name, args);
  if (method == nullptr) {
    // The last argument tells whether the name exists at all, which separates an unknown method
    // from arguments that do not fit.
    detail::LogBadCall(*this, name, args, HasMethod(*this, name));
    return {};
  }
  if (!method->routine) {
    Log::Error(ToString() + ": '" + std::string(name) + "' is not a routine method");
    return {};
  }
  Routine routine;
  method->invoke(*this, args, nullptr, &routine);
  // Naming the routine after the method is what lets StopRoutine find it by that name. The other
  // overload then applies its checks on emptiness, destruction and activity.
  return StartRoutine(std::move(routine).Named(std::string(name)));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) {
  if (handle.empty()) return;
  if (RoutineScheduler* s = FindScheduler()) {
    if (!s->Stop(*this, handle)) Log::Warning(ToString() + ": StopRoutine got a routine of another behaviour");
  }
}

// Unnamed routines carry an empty name, so without the test an empty argument would match every
// one of them on this behaviour.
void Behaviour::StopRoutine(std::string_view name) {
  if (name.empty()) return;  // unnamed routines are stopped by handle
  if (RoutineScheduler* s = FindScheduler()) s->Stop(*this, name);
}

void Behaviour::StopAllRoutines() {
  if (RoutineScheduler* s = FindScheduler()) s->StopAllOn(*this);
}

}  // namespace engine
