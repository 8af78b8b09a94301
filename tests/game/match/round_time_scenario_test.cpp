// The round clock on devices of one room: one clock for all, the room closing before the end,
// the round end with its countdown, the next level and the way back to the menu, late
// joiners, a clock that waits for the master, and "GameOver" through the controller's checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/net/client.h"
#include "engine/prefs/prefs.h"
#include "game/foundation/game_data.h"
#include "game/foundation/team.h"
#include "game/match/kz_net_extensions.h"
#include "game_controller_fixture.h"

namespace match_test {
namespace {

using game::Team;

// One-way delay plus jitter plus a physics step: how far two devices' clocks may differ.
constexpr double kAgreement = 0.1 + 0.03 + 0.02 + 0.02;

std::optional<float> StartTime(const engine::net::Room* room) { return room->Get<float>("CurrentTimeRoom"); }

class RoundScenario : public ::testing::Test {
 protected:
  // Runs until every device's round is over; the moment each one ended.
  std::vector<double> UntilRoundEnd(MatchRoom& room, int n, double limit = 40.0) {
    std::vector<double> ended(n, -1.0);
    room.RunUntil("round over", [&] {
      bool all = true;
      for (int i = 0; i < n; ++i) {
        if (ended[i] < 0.0 && room.Finished(i)) ended[i] = room.now();
        all = all && ended[i] >= 0.0;
      }
      return all;
    }, limit);
    return ended;
  }
  static double Spread(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end()) - *std::min_element(values.begin(), values.end());
  }
  // The countdown numbers device i shows until it leaves the level.
  std::vector<int> CountdownUntilLeaving(MatchRoom& room, int i, const std::string& level, bool& fadedAtOne) {
    std::vector<int> shown;
    fadedAtOne = false;
    room.RunUntil("level left", [&] {
      if (room.Scene(i) != level) return true;
      const std::string text = room.Hud(i)->FinalText->text();
      const std::size_t cut = text.find_last_of('\n');
      const int number = std::stoi(text.substr(cut + 1));
      if (shown.empty() || shown.back() != number) shown.push_back(number);
      if (number == 1 && room.Hud(i)->BlackBackground->gameObject().activeSelf()) fadedAtOne = true;
      return false;
    }, 15.0);
    return shown;
  }
};

TEST_F(RoundScenario, ARoomPlaysTwoRoundsOnOneClockAndReturnsToTheMenu) {
  MatchRoom room(RoomSetup{.closeTime = 10.0f});  // "TimeRoom" 20, links of 100 ms +- 30 ms
  room.StartMatch(3);
  ASSERT_TRUE(StartTime(room.Room(0)));

  for (const std::string level : {"City1", "City2"}) {
    SCOPED_TRACE(level);
    const int round = level == "City1" ? 0 : 1;
    room.Run(2.0);
    std::vector<double> remaining;
    for (int i = 0; i < 3; ++i) remaining.push_back(room.Clock(i)->CurrentTime);
    EXPECT_LT(Spread(remaining), kAgreement);
    if (round == 0) {
      EXPECT_TRUE(room.Room(1)->isOpen);  // as made; nothing opens it again yet
    }

    // Closed to newcomers below the closing time; sealed only from the second round on.
    room.RunUntil("closing time", [&] { return room.Clock(0)->CurrentTime < 9.0f; });
    room.Run(0.5);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(room.Room(i)->isOpen) << i;
      EXPECT_FALSE(room.Room(i)->isVisible) << i;
      EXPECT_EQ(room.Room(i)->Get<int>("C1").value_or(0), round) << i;
    }

    if (round == 0) {
      room.MakeCrate(0);
      room.MakeCrate(2);
      room.RunUntil("crates everywhere", [&] { return room.Crates(1) == 2; });
    }
    const std::vector<double> ended = UntilRoundEnd(room, 3);
    EXPECT_LT(Spread(ended), kAgreement);
    room.Run(0.5);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(StartTime(room.Room(i)), -1000.0f) << i;
      EXPECT_EQ(room.Room(i)->Get<std::string>("MasterHasSpawned"), "False") << i;
      EXPECT_EQ(room.Room(i)->Get<int>("C0"), round + 1) << "one raise, seen by " << i;
      EXPECT_EQ(room.Room(i)->Get<int>("C1").value_or(0), round) << i;
      EXPECT_TRUE(room.Hud(i)->FinalUI->activeSelf()) << i;
    }
    EXPECT_NE(room.Hud(1)->FinalText->text().find(round == 0 ? "\nRestart \n" : "\nReturn to lobby \n"),
              std::string::npos);

    bool faded = false;
    const std::vector<int> shown = CountdownUntilLeaving(room, 1, level, faded);
    EXPECT_EQ(shown, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(faded);
    if (round == 1) break;

    room.RunUntil("next city", [&] {
      for (int i = 0; i < 3; ++i) {
        if (room.Scene(i) != "City2" || room.Clock(i)->CurrentTime <= 0.0f) return false;
      }
      return true;
    });
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(room.Crates(i), 0) << i;
      EXPECT_EQ(room.Room(i)->Get<std::string>("LevelName"), "City2") << i;
      const engine::net::Player* self = room.client(i).LocalPlayer();
      EXPECT_EQ(self->Get<bool>("Dead"), false) << i;
      EXPECT_EQ(self->Get<bool>("IsSpawned"), false) << i;
    }
  }
  room.RunUntil("menu", [&] {
    for (int i = 0; i < 3; ++i) {
      if (room.Scene(i) != "MainMenu") return false;
    }
    return true;
  });
  room.RunUntil("lobby again", [&] {
    for (int i = 0; i < 3; ++i) {
      if (!room.client(i).IsInLobby()) return false;
    }
    return true;
  });
}

TEST_F(RoundScenario, TheNextLevelKeepsWhatTheMasterMadeThereBeforeASlowDeviceArrived) {
  MatchRoom room(RoomSetup{.timeRoom = 9});
  room.AddPlayer();
  room.AddPlayer();
  // Device 1 hears the room a second late.
  room.harness().SetLink(1, {0.05, 0.0, 0.0}, {1.0, 0.0, 0.0});
  room.MakeRoom();
  room.Join(1);
  room.EnterLevel(0);
  room.EnterLevel(1);
  room.RunUntil("master in City2", [&] { return room.Scene(0) == "City2"; }, 40.0);
  room.MakeCrate(0);
  room.RunUntil("both in City2", [&] { return room.Scene(1) == "City2"; }, 10.0);
  room.RunUntil("crate arrived", [&] { return room.Crates(1) == 1; }, 5.0);
  room.Run(2.0);
  EXPECT_EQ(room.Crates(1), 1);
  EXPECT_EQ(room.Crates(0), 1);
}

TEST_F(RoundScenario, ALateJoinerTakesTheRunningClock) {
  MatchRoom room(RoomSetup{.timeRoom = 40, .closeTime = 10.0f});
  room.StartMatch(3);
  room.Run(20.0);
  const int late = room.AddPlayer();
  room.Join(late);
  room.EnterLevel(late);
  room.RunUntil("late clock", [&] { return room.Clock(late) != nullptr && room.Clock(late)->CurrentTime > 0.0f; });
  room.Run(1.0);
  EXPECT_NEAR(room.Clock(late)->CurrentTime, room.Clock(0)->CurrentTime, kAgreement);
  EXPECT_LT(room.Clock(late)->CurrentTime, 20.0f);
  const std::vector<double> ended = UntilRoundEnd(room, 4);
  EXPECT_LT(Spread(ended), kAgreement);
}

TEST_F(RoundScenario, AClockWaitsForTheMastersStartTime) {
  MatchRoom room(RoomSetup{.timeRoom = 30});
  room.AddPlayer();
  room.AddPlayer();
  room.MakeRoom();
  room.Join(1);
  room.On(0, [&] { room.client(0).SetRoomProperties({{"CurrentTimeRoom", engine::Value(-1000.0f)}}); });
  room.Run(0.5);
  room.EnterLevel(1);
  room.RunUntil("level", [&] { return room.Scene(1) == "City1"; });
  room.Run(4.0);
  EXPECT_TRUE(room.Clock(1)->Unlimited);
  EXPECT_FALSE(room.Finished(1));
  room.EnterLevel(0);
  room.RunUntil("clock runs", [&] { return !room.Clock(1)->Unlimited; }, 5.0);
  room.Run(0.5);
  EXPECT_NEAR(room.Clock(1)->CurrentTime, room.Clock(0)->CurrentTime, kAgreement);
  // Seconds since the start agree with the network time on every device.
  for (int i = 0; i < 2; ++i) {
    room.On(i, [&] {
      const double expected = room.client(i).Time() - *StartTime(room.Room(i));
      EXPECT_NEAR(game::kz_RoundTime::CalculatedTime(), expected, 1e-3) << i;
    });
  }
}

TEST_F(RoundScenario, AStartTimeThatIsNoNumberCountsAsNone) {
  MatchRoom room(RoomSetup{.timeRoom = 30});
  room.AddPlayer();
  room.AddPlayer();
  room.MakeRoom();
  room.Join(1);
  room.On(1, [&] { room.client(1).SetRoomProperties({{"CurrentTimeRoom", engine::Value(std::string("soon"))}}); });
  room.Run(0.5);
  room.EnterLevel(1);  // the master stays away, so nobody writes a start time
  room.RunUntil("level", [&] { return room.Scene(1) == "City1"; });
  room.Run(3.0);
  EXPECT_FALSE(room.Clock(1)->Unlimited);
  EXPECT_FALSE(room.Finished(1));
  // Not held still: after the level's first seconds it ends by time like a clock without one.
  room.RunUntil("ended by time", [&] { return room.Finished(1); }, 6.0);
  EXPECT_GT(room.On(1, [] { return engine::SceneManager::ActiveScene().device().time().sceneTime; }), 7.0);
}

TEST_F(RoundScenario, AClockAtZeroInTheFirstSevenSecondsStartsAgain) {
  MatchRoom room(RoomSetup{.timeRoom = 2});
  room.StartMatch(1);
  const float first = *StartTime(room.Room(0));
  EXPECT_FALSE(room.On(0, [&] { return room.Clock(0)->GetTimeServed(); }));
  room.Run(5.0);
  EXPECT_FALSE(room.Finished(0));
  EXPECT_GT(*StartTime(room.Room(0)), first + 1.0f);
  UntilRoundEnd(room, 1, 6.0);
  EXPECT_TRUE(room.On(0, [&] { return room.Clock(0)->GetTimeServed(); }));
}

TEST_F(RoundScenario, GameOverEndsTheRoundOnlyFromTheMasterOrADeadLoser) {
  MatchRoom room(RoomSetup{.timeRoom = 60});
  room.AddPlayer();
  room.AddPlayer();
  room.AddPlayer();
  room.MakeRoom();
  room.Join(1);
  room.Join(2);
  for (int i = 0; i < 3; ++i) room.EnterLevel(i);
  // Before the first physics step of the level nothing has been counted: ignored.
  room.RunUntil("level", [&] { return room.Scene(0) == "City1"; });
  room.On(0, [&] { room.Controller(0)->GameOver(1); });
  EXPECT_FALSE(room.Finished(0));
  room.RunUntil("clocks", [&] { return room.Clock(2)->CurrentTime > 0.0f; });
  room.SetTeam(1, Team::Police);
  room.SetTeam(2, Team::Gang);
  room.Run(1.0);

  // Forged: a living policeman, and a dead policeman claiming the gang lost.
  const auto send = [&](int i, std::uint8_t team) {
    room.On(i, [&] {
      room.Controller(i)->view()->Call("GameOver", engine::net::Target::All, engine::Value(team));
    });
  };
  send(1, 1);
  room.On(1, [&] { room.client(1).SetLocalPlayerProperties({{"Dead", engine::Value(true)}}); });
  room.Run(1.0);
  send(1, 2);
  room.Run(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(room.Finished(i)) << i;
    EXPECT_TRUE(room.device(i).log().Contains(engine::LogLevel::Warning, "\"GameOver\"(2) from \"P1\" (actor 2) refused"))
        << i;
  }

  // The dead policeman reports his own team: Gang wins everywhere, once.
  send(1, 1);
  UntilRoundEnd(room, 3, 2.0);
  send(0, 2);
  room.Run(1.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(room.Controller(i)->WinTeam, Team::Gang) << i;
    EXPECT_EQ(room.Room(i)->Get<int>("C0"), 1) << i;
  }
}

TEST_F(RoundScenario, TheRoundEndSavesTheProgressOnce) {
  MatchRoom room(RoomSetup{.timeRoom = 8});
  room.StartMatch(1);
  const auto stored = [&](const char* key) {
    return room.On(0, [&] { return engine::prefs::Prefs::GetString("Save").find(key) != std::string::npos; });
  };
  room.On(0, [] { game::GameData::SetInt("BeforeTheEnd", 1); });  // in memory until a save
  UntilRoundEnd(room, 1, 10.0);
  EXPECT_TRUE(stored("BeforeTheEnd"));
  room.On(0, [&] {
    game::GameData::SetInt("AfterTheEnd", 1);
    room.Clock(0)->RoundEnd();  // a repeated end marks the room again and saves nothing
  });
  room.Run(0.5);
  EXPECT_FALSE(stored("AfterTheEnd"));
}

TEST_F(RoundScenario, AnUnlimitedRoundShowsInfinityAndNeverEnds) {
  MatchRoom room(RoomSetup{.timeRoom = 0});
  room.AddPlayer();
  room.MakeRoom();
  room.EnterLevel(0);
  room.RunUntil("level", [&] { return room.Scene(0) == "City1"; });
  room.Run(9.0);
  room.On(0, [&] { room.Controller(0)->GameOver(2); });
  room.Run(1.0);
  EXPECT_FALSE(room.Finished(0));
  EXPECT_TRUE(room.Clock(0)->Unlimited);
  EXPECT_EQ(room.Hud(0)->TimeText->text(), "∞");
  EXPECT_EQ(room.Hud(0)->TimeText->fontSize(), 18);
}

}  // namespace
}  // namespace match_test
