// What a non-master or a misbehaving client may not do: refused by the client where it can
// tell, by the service otherwise, and the room plays on.

#include "harness_fixture.h"

namespace net_test {
namespace {

TEST_F(HarnessTest, RefusalsLeaveTheRoomPlaying) {
  Start(3);
  JoinAll(3);
  On(0, [&] { C(0).Create("Player", Vector3(0, 0, 0), Quaternion::identity); });
  Until([&] { return On(1, [] { return NetView::Find(100001) != nullptr; }); });
  J(1).Take();
  struct Case {
    const char* name;
    std::function<void()> act;
  };
  const std::vector<Case> cases = {
      {"kick", [&] { C(1).Kick(1); }},
      {"room object", [&] { EXPECT_EQ(C(1).CreateRoomObject("Player", Vector3(0, 0, 0), Quaternion::identity), nullptr); }},
      {"destroy all", [&] { C(1).DestroyAllObjects(); }},
      {"destroy another's", [&] { C(1).Destroy(NetView::Find(100001)->gameObject()); }},
      {"room cache", [&] { C(1).SendEvent(5, Value(1), EventOptions(EventReceivers::Others, EventCache::Room)); }},
      {"code 250", [&] { EXPECT_FALSE(C(1).SendEvent(250, Value(1))); }},
      {"100 KiB", [&] { C(1).SendEvent(6, Value(std::string(100 * 1024, 'x'))); }},
      {"take a player's view", [&] { NetView::Find(100001)->TakeOwnership(); }},
  };
  for (const Case& c : cases) {
    On(1, c.act);
    RunFor(0.3);
    On(1, [&] { NetView::Find(1)->Call("Say", Target::Others, std::string(c.name)); });
    Until([&] { return J(0).Has(std::string("say ") + c.name + " from 2"); });
    On(0, [&] {
      EXPECT_NE(NetView::Find(100001), nullptr) << c.name;
      EXPECT_EQ(NetView::Find(100001)->ownerActor(), 1) << c.name;
    });
    EXPECT_TRUE(C(0).IsMasterClient()) << c.name;
    EXPECT_EQ(C(2).PlayerList().size(), 3u) << c.name;
    EXPECT_FALSE(J(0).HasPrefix("event")) << c.name;
    EXPECT_FALSE(J(2).HasPrefix("event")) << c.name;
  }
  EXPECT_TRUE(J(1).HasPrefix("refused"));  // the kick and the room cache went to the service

  // A flood: the excess is dropped, and persisting disconnects the flooder only.
  On(2, [&] {
    for (int i = 0; i < 3000; ++i) NetView::Find(1)->Call("Hit", Target::Master, i);
  });
  RunFor(1.0);
  EXPECT_LT(std::count_if(J(0).lines.begin(), J(0).lines.end(),
                          [](const std::string& l) { return l.rfind("hit", 0) == 0; }),
            3000);
  const double until = h().now() + 15.0;
  while (C(2).IsConnected() && h().now() < until) {
    On(2, [&] {
      for (int i = 0; i < 30; ++i) NetView::Find(1)->Call("Hit", Target::Master, i);
    });
    h().Step();
  }
  EXPECT_TRUE(J(2).Has("disconnected Flooding"));
  Until([&] { return C(0).PlayerList().size() == 2; }, 15.0);
  On(1, [&] { NetView::Find(1)->Call("Say", Target::Others, std::string("still")); });
  Until([&] { return J(0).Has("say still from 2"); });
}

}  // namespace
}  // namespace net_test
