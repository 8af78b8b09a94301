// Networked objects across devices: late joiners, remote calls and streams.

#include "harness_fixture.h"

namespace net_test {
namespace {

TEST_F(HarnessTest, LateJoinerGetsTheCacheInOrderBeforeDirectCalls) {
  Start(3);
  JoinAll(1);
  On(0, [&] {
    C(0).Create("Player", Vector3(0, 0, 0), Quaternion::identity, 0, {Value(7)});
    C(0).CreateRoomObject("Player", Vector3(1, 0, 0), Quaternion::identity, 0, {Value(8)});
    // Taken over by its own creator, it is still a room object for late joiners.
    NetView::Find(100002)->TakeOwnership();
    NetView* car = NetView::Find(1);
    car->Call("Say", CallOptions::Kept(Target::Others), std::string("one"));
    car->Call("Say", CallOptions::Kept(Target::All), std::string("two"));
    car->Call("Hit", CallOptions::Kept(Target::Others), 99);
    C(0).ForgetKeptCalls(*car, "Hit");
    GameObject* gone = C(0).Create("Player", Vector3(2, 0, 0), Quaternion::identity, 0, {Value(9)});
    gone->GetComponent<NetView>()->Call("Say", CallOptions::Kept(Target::Others), std::string("gone"));
    C(0).Destroy(*gone);
    for (const char* level : {"a", "b", "c"}) {
      C(0).SendEvent(199, Value(level), EventOptions(EventReceivers::Others, EventCache::Remove));
      C(0).SendEvent(199, Value(level), EventOptions(EventReceivers::Others, EventCache::Room));
    }
  });
  L(0).on = [&](const std::string& line) {
    if (line == "entered 2") NetView::Find(1)->Call("Say", CallOptions::To(2), std::string("direct"));
  };
  RunFor(0.5);
  J(0).Take();
  Connect(1);
  J(1).Take();
  ASSERT_TRUE(C(1).JoinRoom("room"));
  Until([&] { return J(1).Has("say direct from 1"); });
  EXPECT_EQ(J(1).Take(), (std::vector<std::string>{
                             "joined room", "created Player by 1 data [7]", "created Player by 1 data [7]",
                             "created Player by 1 data [8]", "created Player by 1 data [8]", "say one from 1",
                             "say two from 1", "event 199 \"c\" from 1", "say direct from 1"}));
  On(1, [&] {
    NetView* room = NetView::Find(100002);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->IsRoomObject());
    EXPECT_EQ(room->ownerActor(), 1);
    EXPECT_EQ(room->creatorActor(), 1);
    EXPECT_FALSE(room->IsControlledHere());
  });

  // The next level: the master clears everything while device 1 is already making its own.
  L(0).on = nullptr;
  On(0, [&] { C(0).DestroyAllObjects(); });
  On(1, [&] { C(1).Create("Player", Vector3(0, 0, 0), Quaternion::identity, 0, {Value(10)}); });
  RunFor(0.5);
  On(1, [&] {
    EXPECT_EQ(NetView::Find(100001), nullptr);
    EXPECT_EQ(NetView::Find(100002), nullptr);
    EXPECT_NE(NetView::Find(200001), nullptr);
  });
  J(1).Take();
  Connect(2);
  J(2).Take();
  ASSERT_TRUE(C(2).JoinRoom("room"));
  Until([&] { return J(2).Has("created Player by 2 data [10]"); });
  RunFor(0.5);
  // In cache order: the event was cached before the new level's object.
  EXPECT_EQ(J(2).Take(), (std::vector<std::string>{"joined room", "event 199 \"c\" from 1",
                                                   "created Player by 2 data [10]", "created Player by 2 data [10]"}));
}

TEST_F(HarnessTest, CreationReachesEveryComponentOfTheHierarchyOnEveryCopy) {
  Start(2);
  JoinAll(2);
  On(0, [&] { C(0).CreateRoomObject("Truck", Vector3(0, 0, 0), Quaternion::identity, 0, {Value(4)}); });
  Until([&] { return J(1).lines.size() >= 3; });
  RunFor(0.2);
  // The disabled receiver and the one on the inactive child are called too.
  const std::vector<std::string> every = {"created Truck by 1 data [4]", "created Truck by 1 data [4]",
                                          "created Cab by 1 data [4]"};
  EXPECT_EQ(J(0).Take(), every);
  EXPECT_EQ(J(1).Take(), every);
}

TEST_F(HarnessTest, CallsReachTheirTargetsByExactKinds) {
  Start(3);
  JoinAll(3);
  RunFor(3.0);  // the clocks settle
  NetView* car0 = On(0, [] { return NetView::Find(1); });
  const double sent = C(0).Time();
  On(0, [&] { car0->Call("Hit", Target::All, 1); });
  EXPECT_EQ(J(0).Take(), std::vector<std::string>{"hit 1 from 1"});  // before the call returned
  On(0, [&] {
    car0->Call("Hit", Target::Others, 2, std::string("cop"));
    car0->Call("Hit", Target::Others, 3, std::string("cop"), 0.5f);
    car0->Call("Hit", Target::Others);                   // no overload without arguments
    car0->Call("Hit", Target::Others, 4.5f);             // nor for a float
    car0->Call("Hit", Target::Others, std::uint8_t{5});  // nor for a byte
    car0->Call("Hit", Target::Master, 6);
    car0->Call("Hit", CallOptions::To(3), 7);
  });
  On(1, [&] { NetView::Find(1)->Call("Say", Target::AllInServiceOrder, std::string("b")); });
  On(2, [&] { NetView::Find(1)->Call("Say", Target::AllInServiceOrder, std::string("c")); });
  RunFor(0.5);
  EXPECT_EQ(J(0).Take(), (std::vector<std::string>{"hit 6 from 1", "say b from 2", "say c from 3"}));
  EXPECT_EQ(J(1).Take(), (std::vector<std::string>{"hit 1 from 1", "hit 2 by cop from 1", "hit 3 by cop at 0.5 from 1",
                                                   "say b from 2", "say c from 3"}));
  EXPECT_EQ(J(2).Take(), (std::vector<std::string>{"hit 1 from 1", "hit 2 by cop from 1", "hit 3 by cop at 0.5 from 1",
                                                   "hit 7 from 1", "say b from 2", "say c from 3"}));
  EXPECT_TRUE(D(1).log().Contains("no receiver for call \"Hit\""));
  // The sent time the receiver sees is the sender's network time when it called.
  const double seen = On(2, [] { return NetView::Find(1)->gameObject().GetComponent<Mover>()->lastSentTime; });
  EXPECT_GE(seen, sent);
  EXPECT_LE(seen, sent + 0.1);
}

TEST_F(HarnessTest, StreamsKeepEachComponentsPartAndTheirRate) {
  sim::HarnessOptions options;
  options.down.jitter = 0.04;  // reorders stream packets
  Start(2, options);
  JoinAll(2);
  Mover* mine = nullptr;
  On(0, [&] {
    GameObject* p = C(0).Create("Player", Vector3(0, 0, 0), Quaternion::identity);
    auto movers = p->GetComponents<Mover>();
    movers[0]->label = "first";
    movers[1]->label = "second";
    mine = movers[0];
  });
  std::vector<Mover*> theirs;
  Until([&] {
    return On(1, [&] {
      NetView* v = NetView::Find(100001);
      if (v != nullptr) theirs = v->gameObject().GetComponents<Mover>();
      return v != nullptr;
    });
  });
  theirs[0]->extraReads = 2;  // reads past its part
  Until([&] { return theirs[1]->label == "second" && theirs[0]->label == "first"; });
  EXPECT_TRUE(J(1).Has("short"));
  theirs[0]->extraReads = 0;
  theirs[0]->skipReads = 1;  // leaves its label unread
  for (int i = 0; i < 120; ++i) {
    mine->speed = i;
    h().Step();
  }
  RunFor(0.3);
  EXPECT_EQ(theirs[0]->speed, 119);
  EXPECT_EQ(theirs[1]->label, "second");
  EXPECT_FALSE(theirs[0]->wentBack);  // late packets are not applied

  // OnChange: silent while nothing changes.
  On(0, [&] { mine->view()->sync = SyncMode::OnChange; });
  RunFor(0.5);
  const int before = theirs[0]->reads;
  RunFor(2.0);
  EXPECT_EQ(theirs[0]->reads, before);
  mine->speed = 500;
  RunFor(0.5);
  EXPECT_EQ(theirs[0]->reads, before + 1);
  EXPECT_EQ(theirs[0]->speed, 500);

  // Packets per second follow the serialization rate (on a steady link: jitter drops the
  // packets it overtakes).
  h().SetLink(1, {}, {});
  On(0, [&] { mine->view()->sync = SyncMode::EveryTick; });
  auto count = [&](double rate) {
    C(0).SetSerializationRate(rate);
    RunFor(0.5);
    const int start = theirs[0]->reads;
    RunFor(5.0);
    return theirs[0]->reads - start;
  };
  const int slow = count(10.0);
  const int fast = count(40.0);
  EXPECT_NEAR(slow, 50, 3);
  EXPECT_NEAR(fast, 200, 8);

  // A disabled view neither reads nor writes its stream; calls still reach it.
  On(1, [&] { theirs[0]->view()->SetEnabled(false); });
  const int unread = theirs[0]->reads;
  On(0, [&] { mine->view()->Call("Say", Target::Others, std::string("still")); });
  RunFor(1.0);
  EXPECT_EQ(theirs[0]->reads, unread);
  EXPECT_TRUE(J(1).Has("say still from 1"));
  On(1, [&] { theirs[0]->view()->SetEnabled(true); });
  On(0, [&] { mine->view()->SetEnabled(false); });
  RunFor(0.5);
  const int unsent = theirs[0]->reads;
  RunFor(1.0);
  EXPECT_EQ(theirs[0]->reads, unsent);
}

namespace typed_calls {
// A catalogue as a game folder keeps it; the receiver (Mover) registers the same texts.
inline constexpr CallName<int, std::string> kHitBy{"Hit"};
inline constexpr CallName<std::string> kSay{"Say"};
inline constexpr CallName<float> kStaleHit{"Hit"};  // a catalogue that disagrees with Mover

template <class Name, class... A>
concept Callable = requires(NetView& v, const Name& name, A&&... a) { v.Call(name, Target::All, std::forward<A>(a)...); };
static_assert(Callable<decltype(kHitBy), int, const char*>);
static_assert(!Callable<decltype(kHitBy), int>);
static_assert(!Callable<decltype(kHitBy), float, const char*>);
static_assert(!Callable<decltype(kSay), int>);
}  // namespace typed_calls

TEST_F(HarnessTest, TypedCallsTravelUnderTheirTextAndOtherKindsAreRefused) {
  using namespace typed_calls;
  Start(2);
  JoinAll(2);
  NetView* car0 = On(0, [] { return NetView::Find(1); });
  On(0, [&] {
    car0->Call(kHitBy, Target::Others, 2, "cop");
    car0->Call(kSay, Target::All, "hello");
    car0->Call(kStaleHit, Target::Others, 1.5f);
  });
  RunFor(0.5);
  EXPECT_EQ(J(0).Take(), (std::vector<std::string>{"say hello from 1"}));
  EXPECT_EQ(J(1).Take(), (std::vector<std::string>{"hit 2 by cop from 1", "say hello from 1"}));
  EXPECT_TRUE(D(1).log().Contains("no receiver for call \"Hit\" (float)"));
}

}  // namespace
}  // namespace net_test
