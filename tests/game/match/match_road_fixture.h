#pragma once
// A whole match road in process: the game's content on the harness, fresh devices that start
// from build scene 0 with the pilot on each, and the road recorder that the simulator uses.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_round_time.h"
#include "sim/harness.h"
#include "apps/bustcity-sim/match_road.h"

namespace match_test {

struct RoadSetup {
  int devices = 3;
  int roundTime = 60;
  double stagger = 10.0;
  int matches = 1;
  netservice::LinkConditions link{0.05, 0.0, 0.0};  // delay, jitter, loss
  std::uint64_t seed = 1;
};

class RoadRun {
 public:
  explicit RoadRun(const RoadSetup& setup)
      : setup_(setup), harness_(content::MakeAppContent(), Options(setup)), road_(Settings(setup), [this] { return harness_.now(); }) {
    for (int i = 0; i < setup.devices; ++i) Add(i, setup_.matches);
  }

  // A further fresh device; its pilot plays `matches` matches with the run's stagger.
  int Add(int index, int matches) {
    engine::DeviceSettings settings;
    settings.index = index;
    settings.name = "device-" + std::to_string(index);
    settings.seed = setup_.seed * 1000003ULL + static_cast<std::uint64_t>(index);
    settings.consoleLogLevel = engine::LogLevel::Error;
    const int d = harness_.AddDevice(settings);
    engine::Device& device = *harness_.device(d);
    road_.Follow(device);
    simulator::MatchRoadSettings road = Settings(setup_);
    road.matches = matches;
    simulator::PrepareRoadDevice(device, index, road);
    engine::Device::Scope scope(device);
    engine::SceneManager::LoadScene(0);
    return d;
  }

  // Runs until every device is back in the menu after its matches, at most `limit` seconds.
  bool RunToTheEnd(double limit = 400.0) { return bool(harness_.RunUntil([this] { return road_.Done(); }, limit)); }
  bool RunUntil(const std::function<bool()>& done, double limit) { return bool(harness_.RunUntil(done, limit)); }

  template <class F>
  auto On(int i, F&& action) {
    engine::Device::Scope scope(*harness_.device(i));
    return action();
  }
  engine::net::Client& client(int i) { return engine::net::Client::Of(*harness_.device(i)); }
  std::string Scene(int i) {
    return On(i, [] { return engine::SceneManager::ActiveScene().name(); });
  }
  game::kz_RoundTime* Clock(int i) {
    return On(i, [] { return engine::FindFirst<game::kz_RoundTime>(); });
  }
  game::kz_GameController* Controller(int i) {
    return On(i, [] { return game::kz_GameController::Instance(); });
  }

  // Every failed check with its detail, for a readable failure.
  std::string FailedChecks() const {
    std::string out;
    for (const simulator::RoadCheck& c : road_.Checks()) {
      if (!c.ok) out += c.name + ": " + c.detail + "\n";
    }
    return out;
  }

  sim::Harness& harness() { return harness_; }
  simulator::MatchRoad& road() { return road_; }

 private:
  static sim::HarnessOptions Options(const RoadSetup& setup) {
    sim::HarnessOptions o;
    o.simulation.seed = o.networkSeed = setup.seed;
    o.up = o.down = setup.link;
    return o;
  }
  static simulator::MatchRoadSettings Settings(const RoadSetup& setup) {
    simulator::MatchRoadSettings s;
    s.roundTime = setup.roundTime;
    s.stagger = setup.stagger;
    s.matches = setup.matches;
    s.linkDelay = setup.link.delay;
    s.linkJitter = setup.link.jitter;
    return s;
  }

  RoadSetup setup_;
  sim::Harness harness_;
  simulator::MatchRoad road_;
};

}  // namespace match_test
