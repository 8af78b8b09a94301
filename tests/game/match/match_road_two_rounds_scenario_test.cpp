// One team match played without a person, from build scene 0 to the menu again, on fresh
// devices of one process: the pilots name themselves, quick-play one after another into one
// room, play a city and its next level, and come back; every check of the road's report
// holds, on a clean network and on a slow, lossy one, and with a fourth device that arrives
// during round one.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/match/kz_lobby.h"
#include "match_road_fixture.h"

namespace match_test {
namespace {

// Every device back in the main window, connected, and no longer marked as coming from a game.
void ExpectBackInTheMenu(RoadRun& run, int devices) {
  for (int i = 0; i < devices; ++i) {
    EXPECT_EQ(run.Scene(i), "MainMenu") << i;
    EXPECT_TRUE(run.client(i).IsInLobby()) << i;
    EXPECT_FALSE(run.On(i, [] { return game::kz_Lobby::FromGame(); })) << i;
  }
}

struct TwoRoundsCase {
  const char* name;
  netservice::LinkConditions link;
};

class TwoRounds : public ::testing::TestWithParam<TwoRoundsCase> {};

TEST_P(TwoRounds, ThreeDevicesPlayACityAndItsNextLevelAndEveryCheckHolds) {
  RoadSetup setup;
  setup.link = GetParam().link;
  RoadRun run(setup);
  ASSERT_TRUE(run.RunToTheEnd()) << run.FailedChecks();
  EXPECT_TRUE(run.road().ChecksHold()) << run.FailedChecks();

  const auto report = run.road().Report();
  ASSERT_EQ(report["rooms"].size(), 1u);
  const auto& levels = report["rooms"][0]["levels"];
  ASSERT_EQ(levels.size(), 2u);
  // The random first level, then the one it names.
  const std::string first = levels[0].get<std::string>();
  EXPECT_TRUE(first == "City1" || first == "City2") << first;
  EXPECT_EQ(levels[1].get<std::string>(), first == "City1" ? "City2" : "City1");
  EXPECT_EQ(report["rooms"][0]["C0"], nlohmann::json::array({1, 2}));
  // Whoever wins a round (a tie goes to Gang), every device names the same winner.
  std::vector<nlohmann::json> winners;
  for (const auto& device : report["devices"]) {
    const auto& rounds = device["matches"][0]["rounds"];
    for (std::size_t k = 0; k < rounds.size(); ++k) {
      const auto& winner = rounds[k]["winner"];
      EXPECT_TRUE(winner == "Gang" || winner == "Police") << winner;
      if (k == winners.size()) winners.push_back(winner);
      EXPECT_EQ(winner, winners[k]) << "round " << k + 1;
    }
  }
  ExpectBackInTheMenu(run, setup.devices);
}

INSTANTIATE_TEST_SUITE_P(Links, TwoRounds,
                         ::testing::Values(TwoRoundsCase{"clean", {0.05, 0.0, 0.0}},
                                           TwoRoundsCase{"slowAndLossy", {0.1, 0.03, 0.05}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MatchRoad, AFourthDeviceArrivingInRoundOneJoinsSpawnsLastAndPlaysOn) {
  RoadSetup setup;
  setup.devices = 4;  // the fourth presses Quick Play 30 s after its menu shows
  RoadRun run(setup);
  ASSERT_TRUE(run.RunToTheEnd()) << run.FailedChecks();
  EXPECT_TRUE(run.road().ChecksHold()) << run.FailedChecks();
  const auto report = run.road().Report();
  ASSERT_EQ(report["rooms"].size(), 1u);
  const auto& devices = report["devices"];
  const auto& late = devices[3]["matches"][0]["rounds"];
  ASSERT_EQ(late.size(), 2u);
  // It entered round one well after the others had spawned, and spawned after all of them.
  double lastOther = 0.0;
  for (int i = 0; i < 3; ++i) {
    lastOther = std::max(lastOther, devices[i]["matches"][0]["rounds"][0]["spawnedAt"].get<double>());
  }
  const double lateEntered = [&] {
    for (const auto& s : devices[3]["scenes"]) {
      if (s["scene"] == late[0]["level"]) return s["time"].get<double>();
    }
    return -1.0;
  }();
  EXPECT_GT(lateEntered, lastOther);
  EXPECT_GT(late[0]["spawnedAt"].get<double>(), lastOther);
  EXPECT_GT(late[1]["endedAt"].get<double>(), 0.0);
  ExpectBackInTheMenu(run, setup.devices);
}

// One seed gives one road: the report and the trace of the network are the same on a second
// run into fresh devices; another seed gives other traffic.
TEST(MatchRoad, OneSeedGivesOneRoad) {
  auto play = [](std::uint64_t seed) {
    RoadSetup setup;
    setup.seed = seed;
    setup.link = {0.1, 0.03, 0.05};
    RoadRun run(setup);
    run.harness().RunUntil(45.0);  // names, one room, every spawn of round one
    return std::make_pair(run.road().Report(), run.harness().traceHash());
  };
  const auto [report, trace] = play(5);
  const auto [again, traceAgain] = play(5);
  EXPECT_EQ(report, again);
  EXPECT_EQ(trace, traceAgain);
  EXPECT_EQ(report["rooms"].size(), 1u);
  EXPECT_NE(play(6).second, trace);
}

}  // namespace
}  // namespace match_test
