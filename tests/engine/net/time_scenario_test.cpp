// Network time over a slow, lossy network, and repeatable runs.

#include <algorithm>
#include <cmath>

#include "harness_fixture.h"

namespace net_test {
namespace {

sim::HarnessOptions Lossy(double delay, double jitter, double loss, std::uint64_t seed) {
  sim::HarnessOptions o;
  o.up = o.down = netservice::LinkConditions{delay, jitter, loss};
  o.networkSeed = seed;
  o.simulation.seed = seed;
  o.simulation.frameJitter = 0.004;
  return o;
}

TEST_F(HarnessTest, NetworkTimeAgreesAndNeverRunsBack) {
  Start(4, Lossy(0.1, 0.03, 0.1, 5));
  JoinAll(4);
  RunFor(10.0);
  std::vector<double> last(4, 0.0);
  double worst = 0.0;
  bool wentBack = false;
  const double until = h().now() + 20.0;
  while (h().now() < until) {
    h().Step();
    std::vector<double> times;
    for (int i = 0; i < 4; ++i) {
      const double t = C(i).Time();
      if (t < last[i]) wentBack = true;
      last[i] = t;
      times.push_back(t);
    }
    auto [lo, hi] = std::minmax_element(times.begin(), times.end());
    worst = std::max(worst, *hi - *lo);
  }
  EXPECT_FALSE(wentBack);
  // Within half a round trip plus the jitter of each other and of the service's clock.
  EXPECT_LT(worst, 0.1 + 0.03);
  EXPECT_NEAR(C(0).Time(), h().service().ServiceTime(h().now()), 0.1 + 0.03);
  for (int i = 0; i < 4; ++i) {
    EXPECT_GT(C(i).Rtt(), 170) << i;
    EXPECT_LT(C(i).Rtt(), 280) << i;
  }
}

TEST_F(HarnessTest, NetworkTimeCorrectionsSlewBothWaysWithoutRunningBackOrJumping) {
  struct Case {
    const char* name;
    netservice::LinkConditions up, down;
    double startError;  // estimate minus service time on the lopsided link
  };
  const Case cases[] = {
      {"ahead, slowed down", {0.3, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.15},
      {"behind, sped up", {0.0, 0.0, 0.0}, {0.3, 0.0, 0.0}, -0.15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::HarnessOptions o;
    o.up = c.up;
    o.down = c.down;
    Start(1, o);
    Connect(0);
    RunFor(10.0);
    EXPECT_NEAR(C(0).Time() - h().service().ServiceTime(h().now()), c.startError, 0.025);
    h().SetLink(0, {0.15, 0.0, 0.0}, {0.15, 0.0, 0.0});  // the same round trip, now even
    double last = C(0).Time();
    bool wentBack = false;
    double slowest = 1.0, fastest = 0.0;  // network seconds per tenth of a second
    double windowStart = h().now();
    double windowTime = last;
    const double until = h().now() + 15.0;
    while (h().now() < until) {
      h().Step();
      const double time = C(0).Time();
      wentBack |= time < last;
      last = time;
      if (h().now() - windowStart >= 0.1) {
        slowest = std::min(slowest, time - windowTime);
        fastest = std::max(fastest, time - windowTime);
        windowStart = h().now();
        windowTime = time;
      }
    }
    EXPECT_FALSE(wentBack);
    EXPECT_GT(slowest, 0.03);  // slowed, never stopped
    EXPECT_LT(fastest, 0.17);  // sped up, never jumped
    EXPECT_NEAR(C(0).Time(), h().service().ServiceTime(h().now()), 0.025);
  }
}

// Four devices stream, call and write properties for a minute on a lossy network. With
// `threads` the frames of each instant run on that many threads (shared however cheap), and
// the last device connects from inside its first frame.
std::uint64_t LossyMinute(std::uint64_t seed, int threads = 0) {
  sim::HarnessOptions options = Lossy(0.05, 0.02, 0.05, seed);
  options.simulation.threads = std::max(threads, 1);
  if (threads > 0) options.simulation.shareAbove = 0.0;
  sim::Harness h(MakeNetContent(), options);
  for (int i = 0; i < 4; ++i) {
    h.AddDevice();
    Device::Scope scope(*h.device(i));
    SceneManager::LoadScene("Level");
    if (threads > 0 && i == 3) {
      h.device(i)->AddPhaseHandler(Phase::BeforeUpdate, [](Device& d) {
        if (d.time().frameCount == 0) Client::Current().Connect("eu");
      });
    } else {
      Client::Current().Connect("eu");
    }
  }
  auto all = [&](auto&& done) {
    return h.RunUntil([&] {
      for (int i = 0; i < 4; ++i) {
        if (!done(Client::Of(*h.device(i)))) return false;
      }
      return true;
    }, 20.0);
  };
  all([](Client& c) { return c.state() == ClientState::Online; });
  Client::Of(*h.device(0)).CreateRoom("room");
  h.RunUntil([&] { return Client::Of(*h.device(0)).IsInRoom(); }, 10.0);
  for (int i = 1; i < 4; ++i) Client::Of(*h.device(i)).JoinRoom("room");
  all([](Client& c) { return c.IsInRoom(); });
  std::vector<Mover*> movers;
  for (int i = 0; i < 4; ++i) {
    Device::Scope scope(*h.device(i));
    movers.push_back(Client::Current().Create("Player", Vector3(0, 0, 0), Quaternion::identity)->GetComponent<Mover>());
  }
  const double end = h.now() + 60.0;
  int step = 0;
  while (h.now() < end && h.Step()) {
    const int i = step % 4;
    movers[i]->speed = step;
    if (step % 30 == 0) {
      Device::Scope scope(*h.device(i));
      movers[i]->view()->Call("Hit", Target::Others, step);
      Client::Current().SetLocalPlayerProperties({{"score", Value(step)}});
    }
    ++step;
  }
  return h.traceHash();
}

TEST(HarnessDeterminismTest, OneSeedOneTrace) {
  const std::uint64_t first = LossyMinute(11);
  EXPECT_EQ(LossyMinute(11), first);
  EXPECT_NE(LossyMinute(12), first);
}

TEST(HarnessDeterminismTest, EveryThreadCountGivesTheSameTrace) {
  const std::uint64_t one = LossyMinute(11, 1);
  for (int threads : {2, 4}) EXPECT_EQ(LossyMinute(11, threads), one) << threads << " threads";
}

}  // namespace
}  // namespace net_test
