// The room controller of "City1" on three devices (links of 100 ms ± 30 ms): every device's
// ping in its properties, the spectators' player list and its refresh, and the pause menu's
// leave.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_room_controller.h"
#include "game/match/kz_ui_manager.h"
#include "tests/game/match/game_controller_fixture.h"

namespace match_test {
namespace {

using game::kz_RoomController;

// The live rows of device i's last list refresh as "name ping".
std::multiset<std::string> ListRows(MatchRoom& room, int i) {
  return room.On(i, [] {
    std::multiset<std::string> rows;
    kz_RoomController* controller = kz_RoomController::Instance();
    if (controller == nullptr) return rows;
    for (const auto& row : controller->CachePlayerList) {
      if (!row) continue;
      const auto* info = row->GetComponent<game::kz_PlayerList>();
      rows.insert(info->PlayerName->text() + " " + info->Ping->text());
    }
    return rows;
  });
}

TEST(RoomControllerScenario, EveryPingIsInThePlayersPropertiesAndTracksTheLink) {
  MatchRoom room(RoomSetup{.timeRoom = 120});
  room.StartMatch(3);
  room.Run(6.0);
  for (int i = 0; i < 3; ++i) {
    for (const engine::net::Player* player : room.On(i, [&] { return room.client(i).PlayerList(); })) {
      const auto ping = player->Get<int>("Ping");
      ASSERT_TRUE(ping.has_value()) << "device " << i << " " << player->nickname;
      // 100 ms each way, ± 30 ms of jitter.
      EXPECT_GE(*ping, 120) << player->nickname;
      EXPECT_LE(*ping, 320) << player->nickname;
    }
  }
}

TEST(RoomControllerScenario, TheSpectatorsListHasOneRowPerPlayerAndRefreshes) {
  MatchRoom room(RoomSetup{.timeRoom = 120});
  room.StartMatch(3);
  room.Run(2.0);
  room.On(0, [] {
    kz_RoomController::Instance()->UpdatePlayerList();
    kz_RoomController::Instance()->UpdatePlayerList();
  });
  std::multiset<std::string> names;
  for (const std::string& row : ListRows(room, 0)) names.insert(row.substr(0, row.find(' ')));
  EXPECT_EQ(names, (std::multiset<std::string>{"P0", "P1", "P2"}));

  // The end of spectating shows the panel and refreshes it every 5 s.
  room.On(1, [&] { room.Controller(1)->GhostCameraStop(); });
  EXPECT_TRUE(room.On(1, [&] { return room.Hud(1)->PlayerList->activeSelf(); }));
  EXPECT_EQ(ListRows(room, 1).size(), 3u);
  const engine::Ref<engine::GameObject> first =
      room.On(1, [] { return kz_RoomController::Instance()->CachePlayerList.front(); });
  room.Run(5.5);
  EXPECT_FALSE(first);
  EXPECT_EQ(ListRows(room, 1).size(), 3u);
}

TEST(RoomControllerScenario, ThePauseMenusLeaveLeavesTheRoomForTheMenu) {
  MatchRoom room(RoomSetup{.timeRoom = 120});
  room.StartMatch(2);
  room.On(1, [&] {
    engine::ui::Button* leave = nullptr;
    const engine::Transform& menu = room.Hud(1)->PauseMenuUI->transform();
    for (int c = 0; c < menu.childCount(); ++c) {
      if (menu.GetChild(c)->gameObject().name() == "Leave") leave = menu.GetChild(c)->GetComponent<engine::ui::Button>();
    }
    ASSERT_NE(leave, nullptr);
    leave->onClick.Invoke();
  });
  room.RunUntil("menu", [&] { return room.Scene(1) == "MainMenu"; });
  room.RunUntil("one player left", [&] { return room.On(0, [&] { return room.client(0).PlayerList().size(); }) == 1u; });
}

}  // namespace
}  // namespace match_test
