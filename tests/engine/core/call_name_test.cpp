// Typed call names: a constant of a catalogue registers the method and names it at every
// entry point; wrong argument kinds do not compile, and a name registered with other kinds
// is refused at run time with a log line.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calls_fixture.h"
#include "engine/core/bound_event.h"
#include "engine/core/call_name.h"

namespace calls_test {
namespace {

using Calls = std::vector<std::string>;

// A folder's catalogue, as a game folder writes it.
namespace dial_calls {
inline constexpr CallName<> kRing{"Ring"};
inline constexpr CallName<std::int32_t> kTurn{"Turn"};
inline constexpr CallName<float, std::string> kTune{"Tune"};
inline constexpr CallName<std::int32_t> kSpin{"Spin"};  // a routine
inline constexpr CallName<bool> kSwitch{"Switch"};
}  // namespace dial_calls

class Dial : public Behaviour {
  BC_COMPONENT(Dial, Behaviour)

 public:
  Calls calls;
  static void RegisterMethods(MethodBuilder<Dial>& m) {
    m.Method(dial_calls::kRing, &Dial::Ring);
    m.Method(dial_calls::kTurn, &Dial::Turn);
    m.Method(dial_calls::kTune, &Dial::Tune);
    m.Method(dial_calls::kSpin, &Dial::Spin);
    m.Method(dial_calls::kSwitch, &Dial::Switch);
  }
  void Ring() { calls.push_back("ring"); }
  void Turn(int steps) { calls.push_back("turn " + std::to_string(steps)); }
  void Tune(float band, const std::string& station) { calls.push_back("tune " + Value(band).ToString() + " " + station); }
  void Switch(bool on) { calls.push_back(on ? "on" : "off"); }
  Routine Spin(int turns) {
    for (int i = 0; i < turns; ++i) {
      calls.push_back("spin " + std::to_string(i));
      co_await NextFrame();
    }
  }
};

// --- What does not compile ---------------------------------------------------------------

template <class Name, class... A>
concept Invokable = requires(Behaviour& b, const Name& name, A&&... a) { b.Invoke(name, 1.0, std::forward<A>(a)...); };
template <class Name, class... A>
concept Repeatable =
    requires(Behaviour& b, const Name& name, A&&... a) { b.InvokeRepeating(name, 1.0, 2.0, std::forward<A>(a)...); };
template <class Name, class... A>
concept Startable = requires(Behaviour& b, const Name& name, A&&... a) { b.StartRoutine(name, std::forward<A>(a)...); };
template <class Name, class... A>
concept Sendable = requires(GameObject& o, const Name& name, A&&... a) { o.SendMessage(name, std::forward<A>(a)...); };
template <class Event, class Name, class... A>
concept Bindable = requires(Event& e, Component& c, const Name& name, A&&... a) {
  e.AddPersistentListener(c, name, std::forward<A>(a)...);
};
template <class Name, class Member>
concept Registrable = requires(MethodBuilder<Dial>& m, const Name& name, Member fn) { m.Method(name, fn); };

using dial_calls::kRing;
using dial_calls::kSwitch;
using dial_calls::kTune;
using dial_calls::kTurn;
using Ring = decltype(kRing);
using Turn = decltype(kTurn);
using Tune = decltype(kTune);

// The right kinds; text takes a literal, a std::string or a view.
static_assert(Invokable<Ring>);
static_assert(Invokable<Turn, int>);
static_assert(Invokable<Tune, float, const char*>);
static_assert(Invokable<Tune, float, std::string>);
static_assert(Invokable<Tune, float&, std::string_view>);
static_assert(Repeatable<Turn, int>);
static_assert(Startable<Turn, int>);
static_assert(Sendable<Ring>);
static_assert(Sendable<Turn, int>);
// Wrong kinds, as a call by name would refuse them at run time: no silent conversion.
static_assert(!Invokable<Turn, float>);
static_assert(!Invokable<Turn, std::int64_t>);
static_assert(!Invokable<Tune, double, const char*>);  // 2.5 is a double, not a float
static_assert(!Invokable<Tune, float, int>);
static_assert(!Invokable<Tune, float, std::nullptr_t>);
// Wrong counts.
static_assert(!Invokable<Turn>);
static_assert(!Invokable<Ring, int>);
static_assert(!Repeatable<Tune, float>);
static_assert(!Startable<Turn, bool>);
static_assert(!Sendable<Tune, float, std::string>);  // a message carries one argument at most
static_assert(!Sendable<Turn, bool>);
// Scene events: a binding without a constant takes the event's own kinds.
static_assert(Bindable<BoundEvent<>, Ring>);
static_assert(Bindable<BoundEvent<bool>, decltype(kSwitch)>);
static_assert(!Bindable<BoundEvent<bool>, Ring>);
static_assert(!Bindable<BoundEvent<>, Turn>);
static_assert(Bindable<BoundEvent<>, Turn, int>);
static_assert(!Bindable<BoundEvent<>, Turn, float>);
// Registration: the member's parameters are exactly the name's kinds (const& allowed).
static_assert(Registrable<Tune, void (Dial::*)(float, const std::string&)>);
static_assert(!Registrable<Turn, void (Dial::*)(float)>);
static_assert(!Registrable<Tune, void (Dial::*)(float)>);
static_assert(!Registrable<Ring, void (Dial::*)(bool)>);

// --- Round trips and run-time refusals -----------------------------------------------------

class CallNameTest : public CallsTest {
 protected:
  CallNameTest() { dial_ = object_->AddComponent<Dial>(); }
  Dial* dial_ = nullptr;
};

TEST_F(CallNameTest, EveryEntryPointReachesTheMethodRegisteredUnderTheConstant) {
  using namespace dial_calls;
  dial_->Invoke(kTune, 0.25, 98.5f, "Jazz");
  dial_->InvokeRepeating(kTurn, 0.0, 0.25, 2);
  EXPECT_TRUE(dial_->IsInvoking(kTurn));
  EXPECT_TRUE(dial_->IsInvoking("Turn"));  // the same name as a string
  Frames(2);
  dial_->CancelInvoke(kTurn);
  EXPECT_FALSE(dial_->IsInvoking(kTurn));
  EXPECT_EQ(dial_->calls, (Calls{"turn 2", "tune 98.5 Jazz", "turn 2"}));

  dial_->calls.clear();
  object_->SendMessage(kRing);
  dial_->SendMessage(kTurn, 5);
  EXPECT_FALSE(dial_->StartRoutine(kSpin, 3).empty());
  Frames(1);
  dial_->StopRoutine(kSpin);
  Frames(2);
  EXPECT_EQ(dial_->calls, (Calls{"ring", "turn 5", "spin 0", "spin 1"}));

  // Scene bindings: with the event's own argument, and with a constant.
  dial_->calls.clear();
  BoundEvent<bool> toggled;
  toggled.AddPersistentListener(*dial_, kSwitch);
  toggled.AddPersistentListener(*dial_, kTurn, 7);
  toggled.Invoke(true);
  EXPECT_EQ(dial_->calls, (Calls{"on", "turn 7"}));
  EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

// A catalogue that disagrees with the receiver (another folder's stale constant) compiles,
// since only the text travels: the receiver's table refuses it, once, with a log line.
TEST_F(CallNameTest, ANameRegisteredWithOtherKindsIsRefusedWithALogLine) {
  constexpr CallName<float> staleTurn{"Turn"};
  struct Case {
    const char* what;
    void (*call)(Dial&, const CallName<float>&);
  };
  const Case cases[] = {
      {"delayed", [](Dial& d, const CallName<float>& n) { d.Invoke(n, 0.0, 1.5f); }},
      {"repeating", [](Dial& d, const CallName<float>& n) { d.InvokeRepeating(n, 0.0, 0.25, 1.5f); }},
      {"message", [](Dial& d, const CallName<float>& n) { d.SendMessage(n, 1.5f); }},
      {"routine", [](Dial& d, const CallName<float>& n) { d.StartRoutine(n, 1.5f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t errors = log().Count(LogLevel::Error);
    c.call(*dial_, staleTurn);
    Frames(2);
    EXPECT_TRUE(dial_->calls.empty());
    EXPECT_FALSE(dial_->IsInvoking());
    EXPECT_EQ(log().Count(LogLevel::Error), errors + 1);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "no overload of 'Turn' takes (float); it takes (int)"));
  }
}

}  // namespace
}  // namespace calls_test
