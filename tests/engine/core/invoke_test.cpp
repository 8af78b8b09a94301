/*
 * Checks calls made by method name with a list of argument values, both at once through CallMethod
 * and later through a component's Invoke and InvokeRepeating. The tests act on the fixture's host
 * component, step time with Frames, then read back the list of calls noted and the errors logged.
 * A Frames step without an explicit length is 0.25 s, so a delay of 0.5 falls due on the second
 * frame. Scheduling only queues a call; it runs in a later frame's pass.
 */
#include <gtest/gtest.h>

#include "calls_fixture.h"

namespace calls_test {
namespace {

using Calls = std::vector<std::string>;

using MethodTest = CallsTest;
using InvokeTest = CallsTest;

TEST_F(MethodTest, CallsRunOnlyOnAnExactKindMatch) {
  struct Case {
    const char* method;
    ValueList args;
    bool ran;
    const char* effect;  // the call noted, or the error logged
  };
  // A double is not narrowed to float and a 64-bit integer is not narrowed to int, even where the
  // value would fit, so 2.5f runs and 2.5 does not.
  const Case cases[] = {
      {"Set", {3}, true, "int 3"},
      {"Set", {2.5f}, true, "float 2.5"},
      {"Fire", {2, "Jack"}, true, "fire 2 Jack"},
      {"Set", {2.5}, false, "no overload of 'Set' takes (double)"},
      {"Set", {std::int64_t{3}}, false, "no overload of 'Set' takes (long)"},
      {"Fire", {2}, false, "no overload of 'Fire' takes (int)"},
      {"Fire", {"Jack", 2}, false, "no overload of 'Fire' takes (text, int)"},
      {"Missing", {}, false, "has no method 'Missing'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + DescribeKinds(c.args));
    calls().clear();
    // The log keeps earlier cases' errors, so each case compares against a count taken just before
    // its call.
    const std::size_t errors = log().Count(LogLevel::Error);
    EXPECT_EQ(CallMethod(*host_, c.method, c.args), c.ran);
    if (c.ran) {
      EXPECT_EQ(calls(), (Calls{c.effect}));
      EXPECT_EQ(log().Count(LogLevel::Error), errors);
    } else {
      EXPECT_TRUE(calls().empty());
      EXPECT_EQ(log().Count(LogLevel::Error), errors + 1);  // once per call
      EXPECT_TRUE(log().Contains(LogLevel::Error, c.effect));
    }
  }
  // An unknown name can be quiet (messages to every component); wrong kinds never are.
  const std::size_t errors = log().Count(LogLevel::Error);
  // The last argument turns off the error for an unknown name; the result is still false.
  EXPECT_FALSE(CallMethod(*host_, "Missing", {}, false));
  EXPECT_EQ(log().Count(LogLevel::Error), errors);
}

TEST_F(MethodTest, DerivedTypesFindTheirOwnAndTheirBasesMethods) {
  auto* loud = object_->AddComponent<LoudRecorder>();
  EXPECT_TRUE(CallMethod(*loud, "Shout", {}));
  EXPECT_TRUE(CallMethod(*loud, "Set", {7}));
  EXPECT_EQ(loud->calls, (Calls{"SHOUT", "int 7"}));
  EXPECT_TRUE(HasMethod(*loud, "Note"));
  EXPECT_FALSE(HasMethod(*host_, "Shout"));
  // A routine method called by name starts as a routine on the target.
  EXPECT_TRUE(CallMethod(*loud, "Blink", {2}));
  // No frame passes after the call, so the routine must have run its first part inside CallMethod
  // itself.
  EXPECT_EQ(loud->calls.back(), "blink 0");
}

// The call is due at 0.5, so the first frame (0.25) leaves it pending and the second fires it,
// although the component is disabled and its object inactive by then.
TEST_F(InvokeTest, FiresWithItsArgumentsOnAnInactiveObject) {
  host_->Invoke("Fire", 0.5, 3, "x");
  host_->SetEnabled(false);
  object_->SetActive(false);
  EXPECT_TRUE(host_->IsInvoking("Fire"));
  Frames(1);
  EXPECT_TRUE(calls().empty());
  Frames(1);
  EXPECT_EQ(calls(), (Calls{"fire 3 x"}));
  EXPECT_FALSE(host_->IsInvoking());
}

TEST_F(InvokeTest, DueCallsRunByDueTimeThenSchedulingOrder) {
  host_->Invoke("Note", 0.25, {"b"});
  host_->Invoke("Note", 0.1, {"a"});
  host_->Invoke("Note", 0.25, {"c"});
  host_->Invoke("Note", -1.0, {"now"});
  Frames(1);  // all due in this pass
  EXPECT_EQ(calls(), (Calls{"now", "a", "b", "c"}));
}

// Repeats once per frame at most; each next due time is the last plus the rate.
TEST_F(InvokeTest, RepeatingCallsCatchUpOnePerFrame) {
  host_->InvokeRepeating("Note", 0.0, 0.1, "tick");
  Frames(4);  // time 1.0; due times 0, 0.1, 0.2, 0.3 fired, next 0.4
  EXPECT_EQ(calls().size(), 4u);
  Frames(6, 0.01);  // time 1.06: still behind, one per frame
  EXPECT_EQ(calls().size(), 10u);
  // The next due time is 1.0 and the clock is at 1.06, so without the cancel both following frames
  // would fire again.
  host_->CancelInvoke("Note");
  Frames(2);
  EXPECT_EQ(calls().size(), 10u);
  EXPECT_FALSE(host_->IsInvoking());
}

class Canceller : public Behaviour {
  BC_COMPONENT(Canceller, Behaviour)

 public:
  std::vector<std::string> calls;
  static void RegisterMethods(MethodBuilder<Canceller>& m) {
    m.Method("First", &Canceller::First);
    m.Method("Second", &Canceller::Second);
    m.Method("Again", &Canceller::Again);
  }
  void First() {
    calls.push_back("first");
    CancelInvoke("Second");  // due in the same pass: it must not run
    Invoke("Again", 0.0);    // scheduled during the pass: the next pass
  }
  void Second() { calls.push_back("second"); }
  // A one-shot call must leave the list before its method runs; otherwise IsInvoking would report
  // the call now running.
  void Again() { calls.push_back(IsInvoking("Again") ? "again (still listed)" : "again"); }
};

TEST_F(InvokeTest, CallsMayCancelAndScheduleDuringThePass) {
  auto* c = object_->AddComponent<Canceller>();
  c->Invoke("First", 0.25);
  c->Invoke("Second", 0.25);
  Frames(1);
  EXPECT_EQ(c->calls, (Calls{"first"}));
  Frames(1);
  EXPECT_EQ(c->calls, (Calls{"first", "again"}));
}

TEST_F(InvokeTest, DestroyingTheComponentEndsItsCalls) {
  host_->InvokeRepeating("Note", 0.25, 0.25, {"tick"});
  Destroy(host_);
  // Two things could go wrong here: the call is due in this frame, and a repeating call would
  // queue itself again. Neither may leave an entry behind.
  Frames(1);
  auto& calls = device().Local<InvokeScheduler>();
  EXPECT_EQ(calls.pendingCount(), 0u);
}

TEST_F(InvokeTest, BadCallsLogAndScheduleNothing) {
  struct Case {
    const char* what;
    std::function<void(Recorder&)> schedule;
    const char* logged;
  };
  const Case cases[] = {
      {"unknown name", [](Recorder& r) { r.Invoke("Nope", 0.1); }, "has no method 'Nope'"},
      {"wrong kinds", [](Recorder& r) { r.Invoke("Set", 0.1, {"text"}); }, "no overload of 'Set' takes (text)"},
      {"rate 0", [](Recorder& r) { r.InvokeRepeating("Set", 0.1, 0.0, {1}); }, "needs a rate above 0"},
      {"negative rate", [](Recorder& r) { r.InvokeRepeating("Set", 0.1, -1.0, {1}); }, "needs a rate above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t errors = log().Count(LogLevel::Error);
    c.schedule(*host_);
    EXPECT_EQ(log().Count(LogLevel::Error), errors + 1);
    EXPECT_TRUE(log().Contains(LogLevel::Error, c.logged));
    EXPECT_FALSE(host_->IsInvoking());
  }
  // Half a second passes the 0.1 delay of every case, so a wrongly queued call would show up here.
  Frames(2);
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace calls_test
