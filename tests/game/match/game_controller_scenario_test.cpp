// The match controller on devices of one room: the level start, the kill-feed lines of joins,
// leaves and master switches, elimination on a leave, the scores on the HUD, and the ways back
// to the menu.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/net/client.h"
#include "game/foundation/game_data.h"
#include "game/foundation/team.h"
#include "game_controller_fixture.h"

namespace match_test {
namespace {

using game::Team;

// StartMatch returns once the clock reads above zero, so the level has already opened, resumed its
// queue and chosen its cameras. Those are checked without another wait.
TEST(MatchControllerScenario, LevelStartResumesTheRoomAndAnnouncesThePlayer) {
  MatchRoom room;
  room.StartMatch(1);
  EXPECT_EQ(room.Scene(0), "City1");
  EXPECT_FALSE(room.client(0).queuePaused());
  game::kz_GameController* controller = room.Controller(0);
  ASSERT_NE(controller, nullptr);
  EXPECT_FALSE(controller->SkyCamera->activeSelf());
  EXPECT_TRUE(controller->RoomCamera->activeSelf());
  EXPECT_FALSE(room.Hud(0)->PlayerList->activeSelf());
  // "Lives" is waited for because it is a player property and may arrive after the clock starts.
  // The 3 comes from RoomSetup's default maxLives, which MakeRoom stores as "MaxLives".
  room.RunUntil("lives", [&] { return room.client(0).LocalPlayer()->Get<int>("Lives") == 3; });
  // The name in the line is the nickname AddPlayer set on device 0. The line cannot be missed,
  // because AddPlayer subscribes to the log event before it connects.
  const game::kz_LogInfo* join = room.Line(0, "P0 joined to the game");
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->m_Sender, "[Server]");
  EXPECT_FALSE(join->isLocalMessage);
  EXPECT_EQ(join->m_Color.g, 1.0f);
  EXPECT_EQ(join->m_Color.r, 0.0f);
}

// "C0" starts at 2 while MakeRoom sets "GamePerRounds" to "1", so the rounds are used up before
// the level opens. StartMatch would not do here: it waits for running clocks, and it would put the
// watching device into the level too.
TEST(MatchControllerScenario, ARoomThatPlayedItsRoundsIsSealedAndLeft) {
  MatchRoom room(RoomSetup{.round = 2});
  room.AddPlayer();
  room.AddPlayer();
  room.MakeRoom();
  room.Join(1);  // stays out of the level and watches the room
  room.EnterLevel(0);
  room.RunUntil("back in the menu", [&] { return room.Scene(0) == "MainMenu"; });
  EXPECT_FALSE(room.client(0).IsInRoom());
  // The seal is "C1" going from the 0 of MakeRoom to 1. It is read through device 1, which is
  // still a member; the one player left in the count is device 1 itself.
  EXPECT_EQ(room.Room(1)->Get<int>("C1"), 1);
  EXPECT_EQ(room.Room(1)->playerCount(), 1);
}

// TimeRoom is 60 instead of the default 20, to keep the clock's own end away from the round end
// that the leave has to cause.
TEST(MatchControllerScenario, LeavesAndMasterSwitchesAreLinesOfTheirOwnDevice) {
  MatchRoom room(RoomSetup{.timeRoom = 60});
  room.StartMatch(3);
  room.SetTeam(0, Team::Police);
  room.SetTeam(1, Team::Police);
  room.SetTeam(2, Team::Gang);
  // Team properties take the link's delay to reach the other devices. The master must know them
  // before device 2 leaves, or he could not tell which team has become empty.
  room.Run(1.0);

  // The only gangster leaves: the master finds his team empty and ends the round for Police.
  room.On(2, [&] { room.client(2).LeaveRoom(); });
  room.RunUntil("round over", [&] { return room.Finished(0) && room.Finished(1); });
  // Each remaining device is checked for its own copy of the line, marked local, and for the
  // winner it arrived at.
  for (int i : {0, 1}) {
    const game::kz_LogInfo* left = room.Line(i, "P2 Left of room");
    ASSERT_NE(left, nullptr) << i;
    EXPECT_TRUE(left->isLocalMessage);
    EXPECT_EQ(left->m_Color.r, 1.0f);
    EXPECT_EQ(room.Controller(i)->WinTeam, Team::Police) << i;
  }

  // Device 0 made the room and was its master. With device 2 already gone, P1 is the one player
  // who can take over.
  room.On(0, [&] { room.client(0).LeaveRoom(); });
  room.RunUntil("new master", [&] { return room.Line(1, "We have a new Master Client: P1") != nullptr; });
  EXPECT_TRUE(room.Line(1, "We have a new Master Client: P1")->isLocalMessage);
}

// Device 1 is not the master, so a game over reported by him passes GameOverAllowed only as a dead
// member of the losing team. That is why "Dead" is set on the network before SpawnPlayer is
// called.
TEST(MatchControllerScenario, TheLastPolicemanOutOfLivesWatchesAndEndsTheRound) {
  MatchRoom room(RoomSetup{.timeRoom = 60});
  room.StartMatch(2);
  room.SetTeam(0, Team::Gang);
  room.SetTeam(1, Team::Police);
  room.On(1, [&] {
    game::GameData::SetTeam(Team::Police);
    room.client(1).SetLocalPlayerProperties({{"Dead", engine::Value(true)}});
  });
  // The crate stands in for the player's body. Waiting until device 0 has it makes the later count
  // of 0 mean that it was removed, and not that it never arrived.
  engine::Ref<engine::GameObject> body = room.MakeCrate(1);
  room.RunUntil("body everywhere", [&] { return room.Crates(0) == 1; });
  game::kz_GameController* controller = room.Controller(1);
  controller->SetPlayer(body.get());

  // A player whose team was never set ends nothing.
  room.On(0, [&] { room.Controller(0)->CheckGameEnd(Team::Default); });
  // Half a second is well above the link's 0.1 delay and 0.03 jitter, so a round end sent by
  // mistake would have shown up by now.
  room.Run(0.5);
  EXPECT_FALSE(room.Finished(0));

  // IsDead is set first, so that SpawnPlayer takes the path of a player out of lives and turns on
  // the ghost camera. The cameras switch within the call; the end of the round still has to travel
  // and is waited for.
  room.On(1, [&] {
    controller->IsDead = true;
    controller->SpawnPlayer();
  });
  EXPECT_TRUE(controller->GhostCamera->activeSelf());
  EXPECT_FALSE(controller->RoomCamera->activeSelf());
  EXPECT_FALSE(controller->SkyCamera->activeSelf());
  room.RunUntil("round over", [&] { return room.Finished(0) && room.Finished(1); });
  EXPECT_EQ(room.Crates(0), 0) << "the body goes on every device";
  EXPECT_EQ(room.Controller(0)->WinTeam, Team::Gang);

  // Stopping the ghost camera hands the view back to the room camera and brings up the player
  // list, which the level start had left hidden.
  room.On(1, [&] { controller->GhostCameraStop(); });
  EXPECT_FALSE(controller->GhostCamera->activeSelf());
  EXPECT_TRUE(controller->RoomCamera->activeSelf());
  EXPECT_TRUE(room.Hud(1)->PlayerList->activeSelf());
}

// The score is written by device 1, which is not the master, and has to come back to the writer as
// well as to the two others.
TEST(MatchControllerScenario, ScoresReachEveryHud) {
  MatchRoom room(RoomSetup{.timeRoom = 60});
  room.StartMatch(3);
  room.On(1, [&] { room.client(1).SetRoomProperties({{"PoliceScores", engine::Value(4)}}); });
  room.RunUntil("scores shown", [&] {
    for (int i = 0; i < 3; ++i) {
      if (room.Hud(i)->policeScores->text() != "4") return false;
    }
    return true;
  });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(room.Controller(i)->policeScores, 4);
  // A score that is no number is dropped.
  room.On(1, [&] { room.client(1).SetRoomProperties({{"GangScores", engine::Value(std::string("many"))}}); });
  // A dropped value changes nothing that could be waited for, so a fixed second gives the update
  // time to arrive before the text is compared.
  room.Run(1.0);
  EXPECT_EQ(room.Hud(0)->gangScores->text(), "0");
}

TEST(MatchControllerScenario, LeavingTheRoomRemovesThePlayerAndLoadsTheMenu) {
  MatchRoom room;
  room.StartMatch(1);
  // A Ref turns false once its object is destroyed, so it can be tested after the scene change,
  // where a plain pointer would dangle.
  engine::Ref<engine::GameObject> player = room.On(0, [] { return engine::GameObject::Create("LocalPlayer"); });
  room.Controller(0)->SetPlayer(player.get());
  room.On(0, [&] { room.client(0).LeaveRoom(); });
  room.RunUntil("menu", [&] { return room.Scene(0) == "MainMenu"; });
  EXPECT_FALSE(player);
}

TEST(MatchControllerScenario, ALostServiceTakesEveryDeviceToTheMenu) {
  MatchRoom room;
  room.StartMatch(2);
  room.harness().network().DropService();
  // The limit of 10 leaves room for the disconnectTimeout of 3.0 in RoomSetup before the menus
  // load.
  room.RunUntil("menu", [&] { return room.Scene(0) == "MainMenu" && room.Scene(1) == "MainMenu"; }, 10.0);
}

TEST(MatchControllerScenario, PausingTheAppDisconnectsAndLoadsTheMenu) {
  MatchRoom room;
  room.StartMatch(1);
  room.device(0).Notify(engine::AppNotice::Pause);
  room.RunUntil("menu", [&] { return room.Scene(0) == "MainMenu"; });
  // The cause tells a disconnect asked for on the device from one the connection suffered by
  // itself.
  EXPECT_EQ(room.client(0).disconnectCause(), engine::net::DisconnectCause::Requested);
}

}  // namespace
}  // namespace match_test
