// The road of a match when players come and go: the master leaving during round one hands the
// room to the next actor, who carries both rounds; a device that searches while the room is
// closing before its end makes a room of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/net/client.h"
#include "game/foundation/autopilot.h"
#include "game/match/kz_lobby_ui_v2.h"
#include "match_road_fixture.h"

namespace match_test {
namespace {

// Whether the device's own player object exists in its level.
bool Spawned(RoadRun& run, int i) {
  game::kz_GameController* c = run.Controller(i);
  return c != nullptr && c->m_Player() != nullptr;
}

TEST(MatchRoadLeaving, TheMasterLeavesInRoundOneAndTheNextActorCarriesTheMatch) {
  // Four players balance two against two, so the master's team keeps a member after his leave
  // (a team left empty rightly loses the round at once).
  RoadSetup setup;
  setup.devices = 4;
  RoadRun run(setup);
  const std::vector<int> stayers = {1, 2, 3};
  ASSERT_TRUE(run.RunUntil(
      [&] { return Spawned(run, 0) && std::all_of(stayers.begin(), stayers.end(), [&](int i) { return Spawned(run, i); }); },
      120.0));
  ASSERT_TRUE(run.client(0).IsMasterClient());
  const std::string room = run.client(0).room()->name;
  int heir = stayers.front();
  for (int i : stayers) {
    if (run.client(i).localActor() < run.client(heir).localActor()) heir = i;
  }
  const int next = run.client(heir).localActor();
  const float roundOneStart = run.client(1).room()->Get<float>("CurrentTimeRoom").value_or(-1.0f);
  ASSERT_GT(roundOneStart, 0.0f);

  // As the pause menu's leave button does.
  run.On(0, [&] { return run.client(0).LeaveRoom(); });
  ASSERT_TRUE(run.RunUntil([&] { return run.client(heir).IsMasterClient(); }, 5.0));
  EXPECT_EQ(run.client(heir).room()->masterActor, next);

  // Round two: the new master has written its start time, after round one's end.
  ASSERT_TRUE(run.RunUntil(
      [&] {
        const auto* room = run.client(heir).room();
        game::kz_RoundTime* clock = run.Clock(heir);
        return room != nullptr && room->Get<int>("C0").value_or(0) == 1 && clock != nullptr && clock->CurrentTime > 0.0f;
      },
      120.0));
  EXPECT_GT(run.client(heir).room()->Get<float>("CurrentTimeRoom").value_or(-1.0f), roundOneStart + setup.roundTime);

  ASSERT_TRUE(run.RunToTheEnd()) << run.FailedChecks();
  const auto report = run.road().Report();
  // The leaver is back in the menu, connected; his round was left, not ended.
  const auto& leaver = report["devices"][0];
  EXPECT_EQ(run.Scene(0), "MainMenu");
  EXPECT_TRUE(run.client(0).IsInLobby());
  EXPECT_TRUE(leaver["matches"][0]["rounds"][0].contains("leftAt"));
  EXPECT_EQ(leaver["matches"][0]["rounds"].size(), 1u);

  // The new master raised the counter at both ends and started round two's clock.
  for (const char* check : {"oneRoom", "spawnOrder", "roundEnds", "roundCounter", "levels", "backInMain"}) {
    EXPECT_TRUE(report["checks"][check]["ok"].get<bool>()) << check << ": " << report["checks"][check]["detail"];
  }
  ASSERT_EQ(report["rooms"].size(), 1u);
  EXPECT_EQ(report["rooms"][0]["name"], room);
  EXPECT_EQ(report["rooms"][0]["C0"], nlohmann::json::array({1, 2}));
  for (int i : stayers) {
    const auto& rounds = report["devices"][i]["matches"][0]["rounds"];
    ASSERT_EQ(rounds.size(), 2u);
    EXPECT_EQ(rounds[1]["master"].get<bool>(), i == heir);
    // Round one ends when the clock the first master started runs out (the service's clock
    // is the run's); round two lasts its length from the level's start.
    EXPECT_NEAR(rounds[0]["endedAt"].get<double>(), roundOneStart + setup.roundTime, 0.5);
    double roundTwoEnter = -1.0;
    for (const auto& s : report["devices"][i]["scenes"]) {
      if (s["scene"] == rounds[1]["level"]) roundTwoEnter = s["time"].get<double>();
    }
    EXPECT_NEAR(rounds[1]["endedAt"].get<double>() - roundTwoEnter, setup.roundTime, 1.0);
  }
}

TEST(MatchRoadLeaving, ASearchWhileTheRoomClosesMakesARoomOfItsOwn) {
  RoadSetup setup;
  setup.devices = 2;
  RoadRun run(setup);
  const int late = run.Add(2, /*matches=*/0);  // named and waiting in the menu
  // Round two, fewer than its closing time left.
  ASSERT_TRUE(run.RunUntil(
      [&] {
        game::kz_RoundTime* clock = run.Clock(0);
        return clock != nullptr && run.client(0).room() != nullptr &&
               run.client(0).room()->Get<int>("C0").value_or(0) == 1 && clock->CurrentTime > 0.0f &&
               clock->CurrentTime < clock->closeTime - 1.0f;
      },
      300.0));
  const std::string room = run.client(0).room()->name;
  EXPECT_FALSE(run.client(0).room()->isOpen);
  run.On(late, [] { game::Autopilot::Install(*engine::Device::Current()).SetQuickPlay(0.0, 1); });
  ASSERT_TRUE(run.RunUntil([&] { return run.client(late).IsInRoom(); }, 20.0));
  EXPECT_NE(run.client(late).room()->name, room);
  EXPECT_TRUE(run.client(late).IsMasterClient());
  EXPECT_EQ(run.client(late).room()->playerCount(), 1);
}

}  // namespace
}  // namespace match_test
