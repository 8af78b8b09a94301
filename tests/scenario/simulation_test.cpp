// Several devices on one simulated clock.

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/simulation.h"
#include "hooks_fixture.h"

namespace hooks_test {
namespace {

// Drives a Simulation through whole runs and checks what its devices saw: frame counts, order of
// work, clocks, random draws, pauses and removal. The tests add devices, hang a phase handler or a
// probe on them, call RunFor and then compare framesRun and what was recorded. This participant
// writes into the same list as the device handlers, which is how their order within an instant
// becomes visible. It holds a plain pointer to that list, so the list must outlive it.
struct Recorder : SimParticipant {
  std::vector<std::string>* out;
  explicit Recorder(std::vector<std::string>& o) : out(&o) {}
  void Step(double now) override { out->push_back("service@" + std::to_string(now)); }
};

TEST(SimulationTest, DevicesRunTheExpectedFramesAfterTheParticipants) {
  Simulation sim({60.0, 0.0, 1});
  auto content = std::make_shared<AppContent>();
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    const int index = sim.AddDevice(DeviceSettings{}, content);
    EXPECT_EQ(index, i);
    EXPECT_EQ(sim.device(i)->index(), i);
    sim.device(i)->AddPhaseHandler(Phase::BeforeFrame, [&order, &sim, i](Device&) {
      order.push_back("device" + std::to_string(i) + "@" + std::to_string(sim.now()));
    });
  }
  Recorder service(order);
  // Added after the three devices, yet expected ahead of them at each instant: the order does not
  // follow registration.
  sim.AddParticipant(service);
  sim.RunFor(30.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sim.framesRun(i), 1800);
    EXPECT_EQ(sim.device(i)->time().frameCount, 1800);
    EXPECT_NEAR(sim.device(i)->time().realTime, 30.0, 1e-6);
  }
  EXPECT_DOUBLE_EQ(sim.now(), 30.0);
  // The first frame falls one interval in, not at zero, so 30 s at 60 frames a second gives
  // exactly 1800 with the last at 30.0. Both sides go through std::to_string, so they compare as
  // the same rounded text.
  const std::string t = std::to_string(1.0 / 60.0);
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
            (std::vector<std::string>{"service@" + t, "device0@" + t, "device1@" + t, "device2@" + t}));
}

TEST(SimulationTest, JitterStretchesFramesWithoutTouchingGameRandomness) {
  auto content = std::make_shared<AppContent>();
  auto draws = [&](double jitter, std::int64_t& frames) {
    Simulation sim({60.0, jitter, 7});
    DeviceSettings s;
    s.seed = 42;
    sim.AddDevice(s, content);
    std::vector<int> values;
    sim.device(0)->AddPhaseHandler(Phase::BeforeFrame, [&values](Device& d) { values.push_back(d.random().Range(0, 1000)); });
    sim.RunFor(10.0);
    frames = sim.framesRun(0);
    // The jittered run has fewer frames and so fewer draws; cutting both lists to their first 100
    // makes them comparable draw by draw.
    values.resize(100);
    return values;
  };
  std::int64_t steady = 0, jittered = 0;
  const std::vector<int> a = draws(0.0, steady);
  const std::vector<int> b = draws(0.01, jittered);
  EXPECT_EQ(steady, 600);
  EXPECT_LT(jittered, 600);
  // With intervals of at most 1/60 + 0.01 s, about 0.0267 s, 10 s still hold some 375 frames, so
  // 300 leaves room.
  EXPECT_GT(jittered, 300);
  EXPECT_EQ(a, b);
}

TEST(SimulationTest, OneSeedGivesOneLog) {
  auto content = std::make_shared<AppContent>();
  auto run = [&](std::uint64_t seed) {
    Simulation sim({60.0, 0.004, seed});
    std::vector<std::string> lines;
    for (int i = 0; i < 2; ++i) {
      DeviceSettings s;
      // The run's seed feeds both the frame jitter and the devices: run(5) seeds them 5 and 6,
      // run(6) seeds them 6 and 7.
      s.seed = seed + static_cast<std::uint64_t>(i);
      s.consoleLogLevel = LogLevel::Warning;
      sim.AddDevice(s, content);
      sim.device(i)->AddPhaseHandler(Phase::AfterFrame, [](Device& d) {
        Log::Info("draw " + std::to_string(d.random().Range(0, 1000000)) + " at " + std::to_string(d.time().realTime));
      });
    }
    sim.RunFor(3.0);
    for (int i = 0; i < 2; ++i) {
      for (const LogLine& l : sim.device(i)->log().Recent()) {
        lines.push_back(std::to_string(l.device) + "/" + std::to_string(l.frame) + " " + l.text);
      }
    }
    return lines;
  };
  const auto first = run(5);
  // Keeps the equality below from passing on empty or nearly empty logs; without jitter two
  // devices would draw 360 times in 3 s.
  EXPECT_GT(first.size(), 300u);
  EXPECT_EQ(first, run(5));
  EXPECT_NE(first, run(6));
}

TEST(SimulationTest, PauseDeliversItsNoticeFirstResumeAndRemove) {
  Simulation sim({50.0, 0.0, 0});
  auto content = std::make_shared<AppContent>();
  sim.AddDevice(DeviceSettings{}, content);
  sim.AddDevice(DeviceSettings{}, content);
  Device& d = *sim.device(1);
  {
    // Objects and the journal belong to the device in scope, so the probe is created, and later
    // read, inside a Scope of device 1.
    Device::Scope s(d);
    AddProbe(*GameObject::Create("P"), "p");
  }
  sim.RunFor(1.0);
  EXPECT_EQ(sim.framesRun(1), 50);
  auto journal = [&d]() -> std::vector<std::string> {
    Device::Scope s(d);
    return Journal().Take();
  };
  // Drops what the probe noted during the first second, so the next read holds just the pause.
  journal();

  d.Notify(AppNotice::FocusLost);
  sim.Pause(1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"p:blur", "p:pause"})) << "a queued notice is not held back";
  EXPECT_TRUE(sim.paused(1));
  sim.RunFor(2.0);
  EXPECT_EQ(sim.framesRun(1), 50);
  // Device 0 is not paused: 50 frames from the first second plus 100 from these two.
  EXPECT_EQ(sim.framesRun(0), 150);
  EXPECT_TRUE(journal().empty());

  sim.Resume(1);
  // One interval at 50 frames a second, so exactly one frame runs after the resume.
  sim.RunFor(0.02);
  const auto lines = journal();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "p:resume");
  EXPECT_NEAR(d.time().realTime, 3.02, 1e-6) << "real time ran on through the pause";
  // That frame spans 2.02 s of real time, from 1.0 to 3.02, but adds only 1/3 s to unscaled time.
  EXPECT_NEAR(d.time().unscaledTime, 1.0 + 1.0 / 3.0, 1e-6) << "a long frame counts at most 1/3 s";

  sim.Remove(0);
  EXPECT_EQ(sim.device(0), nullptr);
  sim.RunFor(1.0);
  // Removal leaves the other index as it was: device 1 has 50 frames before the pause, 1 after the
  // resume and 50 in this last second.
  EXPECT_EQ(sim.framesRun(1), 101);
}

TEST(SimulationTest, AFrameMayAddADeviceOrRemoveItsOwn) {
  Simulation sim({50.0, 0.0, 0});
  auto content = std::make_shared<AppContent>();
  sim.AddDevice(DeviceSettings{}, content);
  sim.device(0)->AddPhaseHandler(Phase::AfterFrame, [&sim, content](Device& d) {
    // frameCount still reads 9 during the tenth frame, at 0.2 s, which is why framesRun(0) ends at
    // 10.
    if (d.time().frameCount != 9) return;
    // Enough new slots to move the old ones.
    for (int i = 0; i < 8; ++i) sim.AddDevice(DeviceSettings{}, content);
    sim.Remove(0);
    EXPECT_EQ(sim.device(0), &d) << "it finishes its frame";
  });
  sim.RunFor(1.0);
  EXPECT_EQ(sim.device(0), nullptr);
  EXPECT_EQ(sim.framesRun(0), 10);
  // The removed device's slot still counts: 1 + 8.
  EXPECT_EQ(sim.deviceCount(), 9);
  // Added at 0.2 s, the new devices get the remaining 0.8 s, which is 40 frames.
  EXPECT_EQ(sim.framesRun(8), 40);
}

// Twelve devices of unequal cost on four threads, every instant shared. With jitter, so that
// the due devices change from instant to instant, each device's frames, times and random
// draws are those of the same run on one thread; without it, of two frames that throw at one
// instant the lower device's error comes out, as it does in order.
TEST(SimulationTest, FramesOnSeveralThreadsMatchFramesInOrder) {
  auto run = [](int threads, double jitter, std::string& error) {
    Simulation sim(SimulationOptions{60.0, jitter, 9, threads, 0.0});
    auto content = std::make_shared<AppContent>();
    // Sized before the run and never grown, so handlers on different threads each append to their
    // own string without a lock.
    std::vector<std::string> logs(12);
    for (int i = 0; i < 12; ++i) {
      DeviceSettings settings;
      settings.seed = 100 + static_cast<std::uint64_t>(i);
      sim.AddDevice(settings, content);
      sim.device(i)->AddPhaseHandler(Phase::AfterFrame, [&logs, i, jitter](Device& d) {
        volatile double spin = 0.0;  // device i costs about i times device 0
        for (int k = 0; k < 2000 * (i + 1); ++k) spin = spin + 1.0;
        logs[static_cast<std::size_t>(i)] += std::to_string(d.time().frameCount) + "@" +
                                             std::to_string(d.time().realTime) + ":" +
                                             std::to_string(d.random().Range(0, 1000)) + " ";
        // Throws only in the run without jitter, where devices 5 and 9 reach this count at the
        // same instant; the jittered runs must go the full 4 s.
        if (jitter == 0.0 && d.time().frameCount == 150 && (i == 5 || i == 9)) {
          throw std::runtime_error("device " + std::to_string(i));
        }
      });
    }
    try {
      sim.RunFor(4.0);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    for (int i = 0; i < 12; ++i) logs[static_cast<std::size_t>(i)] += "frames " + std::to_string(sim.framesRun(i));
    return logs;
  };
  std::string none;
  EXPECT_EQ(run(4, 0.004, none), run(1, 0.004, none));
  // An exception in either run would have left its text here, and two equally broken runs could
  // otherwise pass as equal.
  EXPECT_EQ(none, "");
  std::string inOrder, shared;
  run(1, 0.0, inOrder);
  run(4, 0.0, shared);
  EXPECT_EQ(inOrder, "device 5");
  EXPECT_EQ(shared, "device 5");
}

}  // namespace
}  // namespace hooks_test
