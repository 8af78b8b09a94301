// The kill feed of three devices in one room of "City1" (links of 100 ms ± 30 ms): room
// lines reach every device in one order, local lines stay where they were raised, and a
// forged line shows as plain text without upsetting anyone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/net/view.h"
#include "engine/ui/graphic.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_log_info.h"
#include "game/match/kz_log_text_manager.h"
#include "tests/game/match/game_controller_fixture.h"

namespace match_test {
namespace {

using game::kz_LogText;
using game::kz_LogTextManager;

// The feed's rows on device i as "sender message", oldest first.
std::vector<std::string> Rows(MatchRoom& room, int i) {
  return room.On(i, [] {
    std::vector<std::string> rows;
    if (auto* feed = engine::FindFirst<kz_LogTextManager>()) {
      for (const auto& row : feed->cacheLogs) {
        if (!row) continue;
        const kz_LogText* text = row->GetComponent<kz_LogText>();
        rows.push_back(text->SenderText->text() + " " + text->MsnText->text());
      }
    }
    return rows;
  });
}

bool Shows(MatchRoom& room, int i, const std::string& row) {
  for (const auto& r : Rows(room, i)) {
    if (r == row) return true;
  }
  return false;
}

TEST(KillFeedScenario, RoomLinesShowEverywhereInOneOrderAndLocalLinesStayHome) {
  MatchRoom room(RoomSetup{.timeRoom = 120});
  for (int i = 0; i < 3; ++i) room.AddPlayer();
  room.MakeRoom();
  room.Join(1);
  room.Join(2);
  room.EnterLevel(0);
  room.EnterLevel(1);
  room.RunUntil("two levels running", [&] { return room.Clock(0) != nullptr && room.Clock(1) != nullptr; });
  room.Run(1.0);
  // The last one in announces himself to everyone.
  room.EnterLevel(2);
  room.RunUntil("join line", [&] {
    for (int i = 0; i < 3; ++i) {
      if (!Shows(room, i, "[[Server]] P2 joined to the game")) return false;
    }
    return true;
  });

  // Two devices raise a line between the same two steps.
  room.On(0, [] { game::EventManager::OnLogMessage(game::kz_LogInfo("P0", "busted P2", false)); });
  room.On(1, [] { game::EventManager::OnLogMessage(game::kz_LogInfo("P1", "killed P0", false)); });
  room.On(2, [] { game::EventManager::OnLogMessage(game::kz_LogInfo("P2 Left of room", true)); });
  room.RunUntil("both lines", [&] {
    for (int i = 0; i < 3; ++i) {
      if (!Shows(room, i, "[P0] busted P2") || !Shows(room, i, "[P1] killed P0")) return false;
    }
    return true;
  });
  // The two lines stand in the same order everywhere.
  const auto raised = [&](int i) {
    std::vector<std::string> rows = Rows(room, i);
    std::erase_if(rows, [](const std::string& r) { return r != "[P0] busted P2" && r != "[P1] killed P0"; });
    return rows;
  };
  EXPECT_EQ(raised(1), raised(0));
  EXPECT_EQ(raised(2), raised(0));
  EXPECT_TRUE(Shows(room, 2, "[[Server]] P2 Left of room"));
  EXPECT_FALSE(Shows(room, 0, "[[Server]] P2 Left of room"));
  EXPECT_FALSE(Shows(room, 1, "[[Server]] P2 Left of room"));
}

TEST(KillFeedScenario, AForgedLineShowsAsPlainTextAndBadOnesAreDropped) {
  MatchRoom room(RoomSetup{.timeRoom = 120});
  room.StartMatch(2);
  using engine::Value;
  using engine::ValueArray;
  const ValueArray forged[] = {
      {Value(std::string("<size=80>[Server]")), Value(std::string("<color=red>you lost</color>")),
       Value(std::string("zz"))},
      {Value(std::string("only two")), Value(std::string("texts"))},
      {Value(std::string("P1")), Value(7), Value(std::string("FFFFFF"))},
  };
  room.On(1, [&] {
    engine::net::NetView* view = engine::net::NetView::Of(*engine::GameObject::FindWithTag("GameController"));
    for (const ValueArray& data : forged) {
      view->Call("RpcSyncMessage", engine::net::Target::AllInServiceOrder, engine::ValueList{Value(data)});
    }
  });
  const std::string shown = std::string("[").append(engine::ui::Text::EscapeMarkup("<size=80>[Server]")).append("] ") +
                            engine::ui::Text::EscapeMarkup("<color=red>you lost</color>");
  room.RunUntil("forged line", [&] { return Shows(room, 0, shown) && Shows(room, 1, shown); });
  room.Run(1.0);
  for (int i : {0, 1}) {
    for (const auto& row : Rows(room, i)) {
      EXPECT_EQ(row.find("texts"), std::string::npos) << row;
      EXPECT_EQ(row.find("[P1]"), std::string::npos) << row;
    }
  }
}

}  // namespace
}  // namespace match_test
