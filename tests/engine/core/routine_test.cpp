#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "calls_fixture.h"

namespace calls_test {
namespace {

using Calls = std::vector<std::string>;

using RoutineTest = CallsTest;

// A load-like awaitable: done when the flag it points at is set.
struct FakeLoad {
  const bool* done;
  bool isDone() const { return *done; }
};

TEST_F(RoutineTest, RunsToItsFirstWaitInsideTheStartCall) {
  RoutineHandle h = host_->StartRoutine(host_->Blink(2));
  EXPECT_FALSE(h.empty());
  EXPECT_EQ(calls(), (Calls{"blink 0"}));
  Frames(1);
  EXPECT_EQ(calls(), (Calls{"blink 0", "blink 1"}));
  Frames(1);
  EXPECT_FALSE(routines().IsRunning(h));
}

// How many frames each wait takes when started outside a frame at 4 frames per second.
TEST_F(RoutineTest, FramesEachWaitTakes) {
  struct Case {
    const char* name;
    std::function<Routine(Recorder&)> start;
    int frames;
  };
  const Case cases[] = {
      {"NextFrame", [](Recorder& r) { return r.After("w", NextFrame()); }, 1},
      {"WaitSeconds(0)", [](Recorder& r) { return r.After("w", WaitSeconds(0)); }, 1},
      {"WaitSeconds(-1)", [](Recorder& r) { return r.After("w", WaitSeconds(-1)); }, 1},
      {"WaitRealSeconds(0)", [](Recorder& r) { return r.After("w", WaitRealSeconds(0)); }, 1},
      {"WaitSeconds(0.5)", [](Recorder& r) { return r.After("w", WaitSeconds(0.5)); }, 2},
      {"WaitSeconds(0.6)", [](Recorder& r) { return r.After("w", WaitSeconds(0.6)); }, 3},
      {"WaitRealSeconds(0.75)", [](Recorder& r) { return r.After("w", WaitRealSeconds(0.75)); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls().clear();
    host_->StartRoutine(c.start(*host_));
    int frames = 0;
    while (calls().size() < 2 && frames < 10) {
      Frames(1);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
  }
}

TEST_F(RoutineTest, ConditionsAreCheckedAtOnceThenEachFrame) {
  bool flag = true;
  host_->StartRoutine(host_->After("until", WaitUntil([&] { return flag; })));
  EXPECT_EQ(calls(), (Calls{"until start", "until resumed"}));

  calls().clear();
  host_->StartRoutine(host_->After("while", WaitWhile([&] { return flag; })));
  Frames(2);
  EXPECT_EQ(calls(), (Calls{"while start"}));
  flag = false;
  Frames(1);
  EXPECT_EQ(calls(), (Calls{"while start", "while resumed"}));

  // A load that is done continues at once; one that is not resumes in the frame it is done.
  calls().clear();
  bool loaded = true;
  host_->StartRoutine(host_->After("done load", FakeLoad{&loaded}));
  EXPECT_EQ(calls(), (Calls{"done load start", "done load resumed"}));
  calls().clear();
  loaded = false;
  host_->StartRoutine(host_->After("load", FakeLoad{&loaded}));
  Frames(2);
  loaded = true;
  EXPECT_EQ(calls(), (Calls{"load start"}));
  Frames(1);
  EXPECT_EQ(calls(), (Calls{"load start", "load resumed"}));
}

// A routine that awaits another: the child starts at once and the parent goes on in the
// same step in which the child ends.
Routine Parent(Recorder& r) {
  r.calls.push_back("parent start");
  co_await r.Blink(2);
  r.calls.push_back("parent after child");
  co_await NextFrame();
  r.calls.push_back("parent end");
}

TEST_F(RoutineTest, ParentResumesAsItsChildEnds) {
  host_->StartRoutine(Parent(*host_));
  EXPECT_EQ(calls(), (Calls{"parent start", "blink 0"}));
  Frames(1);
  EXPECT_EQ(calls(), (Calls{"parent start", "blink 0", "blink 1"}));
  Frames(1);
  EXPECT_EQ(calls(), (Calls{"parent start", "blink 0", "blink 1", "parent after child"}));
  Frames(1);
  EXPECT_EQ(calls().back(), "parent end");
}

Routine AwaitForever(Recorder& r) {
  co_await r.Forever("child");
}

TEST_F(RoutineTest, StoppingAParentStopsAndFreesItsChild) {
  RoutineHandle h = host_->StartRoutine(AwaitForever(*host_));
  Frames(1);
  EXPECT_EQ(host_->liveLocals, 1);
  host_->StopRoutine(h);
  EXPECT_EQ(host_->liveLocals, 0);  // the child's frame went with the parent's
  const std::size_t before = calls().size();
  Frames(2);
  EXPECT_EQ(calls().size(), before);
}

Routine StopAllFromInside(Recorder& r) {
  r.calls.push_back("before stop");
  r.StopAllRoutines();
  r.calls.push_back("after stop");
  co_await r.Blink(1);  // the next co_await ends it: the child never starts
  r.calls.push_back("never");
}

TEST_F(RoutineTest, StopAllFromInsideRunsToTheNextWait) {
  host_->StartRoutine(host_->Forever("other"));
  host_->StartRoutine(StopAllFromInside(*host_));
  EXPECT_EQ(calls(), (Calls{"other", "before stop", "after stop"}));
  EXPECT_EQ(host_->liveLocals, 0);
  Frames(2);
  EXPECT_EQ(calls(), (Calls{"other", "before stop", "after stop"}));
  EXPECT_EQ(routines().CountOn(*host_), 0u);
}

// A local whose destructor starts a routine on the same host.
struct StartsOnExit {
  Recorder* host;
  ~StartsOnExit() { host->StartRoutine(host->Blink(3)); }
};

Routine Restarter(Recorder& r) {
  StartsOnExit guard{&r};
  for (;;) co_await NextFrame();
}

TEST_F(RoutineTest, FrameDestructorsMayStartRoutinesDuringAStop) {
  host_->StartRoutine(Restarter(*host_));
  host_->StartRoutine(host_->Forever("a"));
  host_->StopAllRoutines();  // the routine started meanwhile is one of "all"
  EXPECT_EQ(routines().CountOn(*host_), 0u);
  EXPECT_EQ(host_->liveLocals, 0);
  EXPECT_EQ(calls(), (Calls{"a", "blink 0"}));
  Frames(2);
  EXPECT_EQ(calls(), (Calls{"a", "blink 0"}));
}

TEST_F(RoutineTest, DeactivationStopsRoutinesDisablingDoesNot) {
  host_->StartRoutine(host_->Forever("tick"));
  host_->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(calls().size(), 3u);  // disabled hosts keep running their routines

  object_->SetActive(false);
  EXPECT_EQ(host_->liveLocals, 0);
  object_->SetActive(true);
  Frames(2);
  EXPECT_EQ(calls().size(), 3u);  // and stopped ones never restart

  // Starting on an inactive host is refused with an error.
  object_->SetActive(false);
  EXPECT_TRUE(host_->StartRoutine(host_->Forever("refused")).empty());
  EXPECT_TRUE(log().Contains(LogLevel::Error, "inactive"));
  EXPECT_EQ(host_->liveLocals, 0);
}

TEST_F(RoutineTest, ParentObjectDeactivationStopsChildObjectsRoutines) {
  GameObject* child = GameObject::Create("Child");
  child->transform().SetParent(&object_->transform());
  auto* childHost = child->AddComponent<Recorder>();
  childHost->StartRoutine(childHost->Forever("child"));
  object_->SetActive(false);
  EXPECT_EQ(childHost->liveLocals, 0);
}

Routine Counted(int& live) {
  Sentinel local(live);
  for (;;) co_await NextFrame();
}

TEST_F(RoutineTest, DestroyingTheHostFreesItsRoutines) {
  int live = 0;
  host_->StartRoutine(Counted(live));
  Destroy(host_);
  EXPECT_EQ(live, 1);
  Frames(1);  // destruction at the end of the frame
  EXPECT_EQ(live, 0);
  EXPECT_EQ(routines().runningCount(), 0u);
}

// A routine that runs on another object's behalf: when that object is gone the routine
// ends instead of resuming into it. Until then it belongs to its host alone: the other
// object's deactivation or stop-all leaves it running.
Routine Borrow(Recorder& other) {
  co_await other.Forever("borrowed");
}

TEST_F(RoutineTest, AwaitedRoutineOfAGoneObjectEnds) {
  GameObject* second = GameObject::Create("Other");
  auto* other = second->AddComponent<Recorder>();
  RoutineHandle h = host_->StartRoutine(Borrow(*other));
  Frames(1);
  EXPECT_EQ(other->calls.size(), 2u);
  other->StopAllRoutines();
  second->SetActive(false);
  Frames(1);
  EXPECT_TRUE(routines().IsRunning(h));
  EXPECT_EQ(other->calls.size(), 3u);
  Destroy(second);
  Frames(2);
  EXPECT_FALSE(routines().IsRunning(h));
}

TEST_F(RoutineTest, StopByHandleAndByName) {
  RoutineHandle a = host_->StartRoutine(host_->Forever("a"));
  RoutineHandle b = host_->StartRoutine(host_->Forever("b").Named("pulse"));
  RoutineHandle c = host_->StartRoutine(host_->Forever("c").Named("pulse"));
  RoutineHandle d = host_->StartRoutine("Blink", {100});
  EXPECT_EQ(host_->liveLocals, 3);

  host_->StopRoutine(a);
  EXPECT_FALSE(routines().IsRunning(a));
  host_->StopRoutine("pulse");  // both copies
  EXPECT_FALSE(routines().IsRunning(b));
  EXPECT_FALSE(routines().IsRunning(c));
  EXPECT_TRUE(routines().IsRunning(d));
  host_->StopRoutine("Blink");  // started by name: known by its method name
  EXPECT_FALSE(routines().IsRunning(d));
  EXPECT_EQ(host_->liveLocals, 0);

  // Stop all, also from another behaviour.
  GameObject* second = GameObject::Create("Other");
  auto* other = second->AddComponent<Recorder>();
  host_->StartRoutine(host_->Forever("x"));
  host_->StartRoutine(host_->Forever("y"));
  other->StartRoutine(other->Forever("z"));
  host_->StopAllRoutines();
  EXPECT_EQ(routines().CountOn(*host_), 0u);
  EXPECT_EQ(routines().CountOn(*other), 1u);
}

TEST_F(RoutineTest, StartByNameChecksTheMethod) {
  struct Case {
    const char* name;
    ValueList args;
    const char* logged;
  };
  const Case cases[] = {
      {"Nope", {}, "has no method 'Nope'"},
      {"Blink", {2.0f}, "no overload of 'Blink' takes (float)"},
      {"Note", {"x"}, "'Note' is not a routine method"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(host_->StartRoutine(c.name, c.args).empty());
    EXPECT_TRUE(log().Contains(LogLevel::Error, c.logged));
  }
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(routines().runningCount(), 0u);
}

Routine Throws(Recorder& r, int frames) {
  for (int i = 0; i < frames; ++i) co_await NextFrame();
  r.calls.push_back("throwing");
  throw std::runtime_error("bad wheel");
}

TEST_F(RoutineTest, AnExceptionEndsOnlyItsRoutine) {
  host_->StartRoutine(host_->Forever("steady"));
  host_->StartRoutine(Throws(*host_, 0));  // in the start call
  host_->StartRoutine(Throws(*host_, 1));  // in a pass
  Frames(2);
  EXPECT_EQ(log().Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log().Contains(LogLevel::Error, "bad wheel"));
  EXPECT_EQ(routines().CountOn(*host_), 1u);
  EXPECT_EQ(std::count(calls().begin(), calls().end(), "steady"), 3);
}

// Steps of the frame routines resume in, against the behaviour hooks around them.
class StepLog : public Behaviour {
  BC_COMPONENT(StepLog, Behaviour)

 public:
  std::vector<std::string> steps;
  void PhysicsStep() override { steps.push_back("PhysicsStep"); }
  void FrameStep() override { steps.push_back("FrameStep"); }
  void LateStep() override { steps.push_back("LateStep"); }

  Routine Waits() {
    co_await NextPhysicsStep();
    steps.push_back("after physics step");
    co_await EndOfFrame();
    steps.push_back("end of frame");
    co_await NextFrame();
    steps.push_back("next frame");
  }
};

TEST_F(RoutineTest, WaitsResumeInTheirSteps) {
  auto* s = object_->AddComponent<StepLog>();
  device().time().fixedStep = 0.25;  // one fixed step per frame
  Frames(1);
  s->steps.clear();
  s->StartRoutine(s->Waits());
  Frames(2);
  EXPECT_EQ(s->steps, (Calls{"PhysicsStep", "after physics step", "FrameStep", "LateStep", "end of frame",
                             "PhysicsStep", "FrameStep", "next frame", "LateStep"}));
}

TEST_F(RoutineTest, GameTimeWaitsFreezeAtScaleZeroRealTimeWaitsDoNot) {
  device().time().SetTimeScale(0.0);
  host_->StartRoutine(host_->After("game", WaitSeconds(0.5)));
  host_->StartRoutine(host_->After("real", WaitRealSeconds(0.5)));
  host_->Invoke("Note", 0.5, {"invoked"});
  Frames(40);  // 10 s
  EXPECT_EQ(calls(), (Calls{"game start", "real start", "real resumed"}));
  device().time().SetTimeScale(1.0);
  Frames(3);
  EXPECT_EQ(calls(), (Calls{"game start", "real start", "real resumed", "invoked", "game resumed"}));
}

}  // namespace
}  // namespace calls_test
