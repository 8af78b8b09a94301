/*
 * Checks when listeners of `Event` and `SceneEvent` run, in what order, and how they go away.
 * Listeners append short strings to a list, and a test compares that list after a raise. The plain
 * tests use lambdas; the fixture tests bind members of components, whose destruction takes effect
 * at the end of a frame, so they step a frame before they expect a listener to be gone.
 * `SceneEvent` adds bindings made by method name, which can carry a constant argument and be
 * re-pointed through a `CloneMap`.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include "calls_fixture.h"

namespace calls_test {
namespace {

using Calls = std::vector<std::string>;

TEST(EventTest, ListenersRunInOrderAndDuplicatesTwice) {
  Event<int> e;
  Calls calls;
  EXPECT_FALSE(e.HasListeners());
  auto note = [&](int v) { calls.push_back('a' + std::to_string(v)); };
  EventToken first = e.Subscribe(note);
  e.Subscribe([&](int v) { calls.push_back('b' + std::to_string(v)); });
  e.Subscribe(note);
  EXPECT_TRUE(e.HasListeners());
  e.Raise(1);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "a1"}));

  calls.clear();
  // A token stands for one subscription, not for the callable: the second copy of `note` stays
  // behind the `b` listener, so the next raise gives b2 before a2.
  e.Unsubscribe(first);
  e.Unsubscribe(first);          // already gone: nothing
  e.Unsubscribe(EventToken{});   // never subscribed: nothing
  e.Raise(2);
  EXPECT_EQ(calls, (Calls{"b2", "a2"}));
  e.RemoveAllListeners();
  EXPECT_FALSE(e.HasListeners());
}

// A raise calls the list as it stood when it began.
TEST(EventTest, ARaiseUsesTheListAsItWasWhenItBegan) {
  Event<> e;
  Calls calls;
  // Captured by reference because the closure is built before either token is assigned; both must
  // outlive the raises below.
  EventToken self, second;
  self = e.Subscribe([&] {
    e.Unsubscribe(self);  // its own closure must survive to the end of this call
    e.Unsubscribe(second);
    e.Subscribe([&] { calls.push_back("added"); });
    calls.push_back("self still running");
  });
  second = e.Subscribe([&] { calls.push_back("removed by an earlier listener"); });
  // The first raise still reaches `second` although it was just unsubscribed, and leaves out the
  // listener just added. The next raise sees the changed list, which holds that new listener
  // alone.
  e.Raise();
  EXPECT_EQ(calls, (Calls{"self still running", "removed by an earlier listener"}));
  calls.clear();
  e.Raise();
  EXPECT_EQ(calls, (Calls{"added"}));
}

TEST(EventTest, NestedRaisesSeeTheCurrentList) {
  Event<int> e;
  Calls calls;
  e.Subscribe([&](int depth) {
    calls.push_back("outer " + std::to_string(depth));
    // The depth test ends the recursion. The inner raise starts after the new subscription and so
    // writes "late 1", while the outer raise keeps its older list and never writes "late 0".
    if (depth == 0) {
      e.Subscribe([&](int d) { calls.push_back("late " + std::to_string(d)); });
      e.Raise(1);
    }
  });
  e.Raise(0);
  EXPECT_EQ(calls, (Calls{"outer 0", "outer 1", "late 1"}));
}

class Listener : public Behaviour {
  BC_COMPONENT(Listener, Behaviour)

 public:
  explicit Listener(std::string tag = "") : tag_(std::move(tag)) {}
  // Must be set before the event is raised, since both handlers dereference it unchecked.
  std::vector<std::string>* out = nullptr;
  void OnHit(int damage) { out->push_back(tag_ + std::to_string(damage)); }
  void OnOther(int damage) { out->push_back(tag_ + "other" + std::to_string(damage)); }

 private:
  std::string tag_;
};

using MemberEventTest = CallsTest;

TEST_F(MemberEventTest, MemberListenersRemoveTheLastMatchFirst) {
  auto* a = object_->AddComponent<Listener>("a");
  auto* b = object_->AddComponent<Listener>("b");
  Calls calls;
  a->out = b->out = &calls;
  Event<int> e;
  e.Subscribe(a, &Listener::OnHit);
  e.Subscribe(b, &Listener::OnHit);
  e.Subscribe(a, &Listener::OnHit);
  e.Subscribe(a, &Listener::OnOther);
  // Which match is removed shows in the order: dropping the third leaves a1, b1, while dropping
  // the first would give b1, a1.
  e.Unsubscribe(a, &Listener::OnHit);  // the third subscription
  e.Unsubscribe(b, &Listener::OnOther);  // not subscribed: nothing
  e.Raise(1);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "aother1"}));
}

TEST_F(MemberEventTest, ListenersOfDestroyedComponentsAreDropped) {
  auto* a = object_->AddComponent<Listener>("a");
  auto* b = object_->AddComponent<Listener>("b");
  Calls calls;
  a->out = b->out = &calls;
  Event<int> e;
  e.Subscribe(a, &Listener::OnHit);
  e.Subscribe(b, &Listener::OnHit);
  Destroy(a);
  e.Raise(1);  // still there until the end of the frame
  Frames(1);
  e.Raise(2);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "b2"}));
  Destroy(b);
  Frames(1);
  EXPECT_FALSE(e.HasListeners());
  e.Raise(3);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(MemberEventTest, SceneEventBindingsRunFirstWithTheirConstants) {
  auto* target = object_->AddComponent<Recorder>();
  SceneEvent<int> e;
  // Subscribed before the bindings are added, yet expected last in the raise.
  e.Subscribe([&](int v) { target->calls.push_back("runtime " + std::to_string(v)); });
  e.AddPersistentListener(*target, "Set", 4);     // constant argument
  e.AddPersistentListener(*target, "Set");        // the event's own argument
  e.AddPersistentListener(*host_, "Note", "host");
  // What each binding calls can be read without raising the event.
  ASSERT_EQ(e.bindings().size(), 3u);
  EXPECT_EQ(e.bindings()[0].target.get(), target);
  EXPECT_EQ(e.bindings()[0].method, "Set");
  EXPECT_EQ(e.bindings()[0].argument, engine::Value(4));
  // A null argument marks a binding that passes on what was raised: raising 9 gives "int 4" from
  // the constant and "int 9" from this one.
  EXPECT_TRUE(e.bindings()[1].argument.isNull());
  EXPECT_EQ(e.bindings()[2].argument, engine::Value(std::string("host")));
  EXPECT_TRUE(target->calls.empty());
  e.Raise(9);
  EXPECT_EQ(target->calls, (Calls{"int 4", "int 9", "runtime 9"}));
  EXPECT_EQ(calls(), (Calls{"host"}));

  // RemoveAllListeners keeps the scene's bindings; gone targets are skipped.
  target->calls.clear();
  e.RemoveAllListeners();
  Destroy(host_);
  Frames(1);
  e.Raise(1);
  EXPECT_EQ(target->calls, (Calls{"int 4", "int 1"}));
  // Still true because the two bindings to `target` remain.
  EXPECT_TRUE(e.HasListeners());
}

// A copied hierarchy's bindings follow the copy; bindings to outside objects stay.
TEST_F(MemberEventTest, SceneEventBindingsFollowACopy) {
  auto* original = object_->AddComponent<Recorder>();
  auto* copy = GameObject::Create("Copy")->AddComponent<Recorder>();
  SceneEvent<> e;
  e.AddPersistentListener(*original, "Note", "inside");
  e.AddPersistentListener(*host_, "Note", "outside");
  CloneMap map;
  // `host_` is left out of the map, so its binding keeps its target while the one to `original`
  // moves to `copy`.
  map.Add(original, copy);
  SceneEvent<> copied = e;
  copied.Remap(map);
  copied.Raise();
  EXPECT_TRUE(original->calls.empty());
  EXPECT_EQ(copy->calls, (Calls{"inside"}));
  EXPECT_EQ(calls(), (Calls{"outside"}));
}

}  // namespace
}  // namespace calls_test
