// The older lobby window on a device in the lobby while another device makes rooms: the
// listed rooms and their rows, rooms that close or hide, a full room, the kick refusal and
// the status texts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/net/settings.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/match/kz_lobby_ui.h"
#include "game/match/kz_pelm_utils.h"
#include "tests/game/match/match_fixture.h"

namespace match_test {
namespace {

using game::kz_LobbyUI;
using game::kz_RoomInfo;
namespace ui = engine::ui;

// The object gets a name as well as a Text, and the Text is returned so that the caller can assign
// it straight to a field of the window.
ui::Text* TextChild(const char* name, GameObject* parent) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetParent(&parent->transform(), false);
  return go->AddComponent<ui::Text>();
}

// Wires a whole window in code, since there is no level builder for it here. The fields are set
// while the scene is being built, so they are in place before the window first updates.
std::shared_ptr<engine::AppContent> LegacyLobbyContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::net::RegisterNetContent(*content);
  content->AddScene("Level", [] {
    GameObject* lobby = GameObject::Create("Lobby");
    auto* screen = lobby->AddComponent<kz_LobbyUI>();
    GameObject* panel = GameObject::Create("RoomPanel");
    panel->transform().SetParent(&lobby->transform(), false);
    screen->RoomPanel = &panel->transform();
    screen->RoomListText = TextChild("RoomListText", lobby);
    screen->ConnectionStateText = TextChild("ConnectionState", lobby);
    screen->ConnectedToText = TextChild("ConnectedTo", lobby);
    GameObject* row = GameObject::Create("RoomRow");
    row->transform().SetParent(&lobby->transform(), false);
    auto* info = row->AddComponent<kz_RoomInfo>();
    info->RoomNameUI = TextChild("RoomName", row);
    info->MapNameUI = TextChild("MapName", row);
    info->MaxPlayerUI = TextChild("MaxPlayer", row);
    info->ButtonText = TextChild("ButtonText", row);
    info->button = row->AddComponent<ui::Button>();
    // The helper is used here for its named child alone; the Image is added to the same object,
    // next to the Text.
    info->StatusImg = TextChild("Status", row)->gameObject().AddComponent<ui::Image>();
    // This row is the template for the listed ones, so it is switched off and does not appear as a
    // room itself.
    row->SetActive(false);
    screen->RoomInfoPrefab = row;
  });
  return content;
}

// Device 0 watches from the lobby while devices 1 and 2 are free to make rooms. The wait for
// InLobby matters because the room list is meant for devices in the lobby.
class LegacyLobby : public HarnessTest {
 protected:
  void SetUp() override {
    net_test::HarnessTest::Start(3, {}, LegacyLobbyContent());
    for (int i = 0; i < 3; ++i) Connect(i);
    ASSERT_TRUE(On(0, [&] { return C(0).JoinLobby(); }));
    Until([&] { return C(0).state() == engine::net::ClientState::InLobby; });
  }
  kz_LobbyUI& Screen() {
    return *On(0, [] { return game::kz_PelmUtils::GetLobbyUI(); });
  }
  void MakeRoom(int i, const std::string& name, std::uint8_t maxPlayers) {
    engine::net::RoomOptions options;
    options.maxPlayers = maxPlayers;
    options.customProperties = {{"LevelName", engine::Value(std::string("City2"))}};
    // "LevelName" is named for the lobby as well, because the row's map name is read by device 0,
    // which is not in the room.
    options.lobbyProperties = {"LevelName"};
    ASSERT_TRUE(On(i, [&] { return C(i).CreateRoom(name, options); }));
    Until([&] { return C(i).IsInRoom(); });
  }
  // The shown row of that room, or null.
  kz_RoomInfo* Row(const std::string& name) {
    // Compares the room's real name and not the shown text, which has its markup escaped. Entries
    // whose object is gone are passed over.
    for (const auto& row : Screen().roomListEntries) {
      if (row && row->GetComponent<kz_RoomInfo>()->m_Room.name == name) return row->GetComponent<kz_RoomInfo>();
    }
    return nullptr;
  }
};

// Each maker is the first player of his room. "Open <b>room</b>" therefore shows "1 / 4" and can
// be joined, while "Small", with room for one, is full as soon as it exists.
TEST_F(LegacyLobby, OpenRoomsAreListedAndClosedOrHiddenOnesGoAtTheNextUpdate) {
  MakeRoom(1, "Open <b>room</b>", 4);
  MakeRoom(2, "Small", 1);
  Until([&] { return Row("Open <b>room</b>") != nullptr && Row("Small") != nullptr; });
  kz_RoomInfo* open = Row("Open <b>room</b>");
  EXPECT_EQ(open->RoomNameUI->text(), ui::Text::EscapeMarkup("Open <b>room</b>"));
  EXPECT_EQ(open->MapNameUI->text(), "City2");
  EXPECT_EQ(open->MaxPlayerUI->text(), "1 / 4");
  EXPECT_EQ(open->ButtonText->text(), "Join");
  EXPECT_EQ(open->StatusImg->color(), open->AvailableColor);
  EXPECT_TRUE(open->button->interactable());
  EXPECT_EQ(Screen().RoomListText->text(), "");

  // A full room cannot be joined from its row.
  kz_RoomInfo* small = Row("Small");
  EXPECT_EQ(small->ButtonText->text(), "Full");
  EXPECT_EQ(small->StatusImg->color(), small->FullColor);
  EXPECT_FALSE(small->button->interactable());
  // Calling EnterRoom directly goes past the disabled button and shows that the method refuses a
  // full room by itself. Device 0 must still be in the lobby afterwards.
  On(0, [&] { small->EnterRoom(); });
  EXPECT_TRUE(D(0).log().Contains("This Room is Full"));
  EXPECT_EQ(C(0).state(), engine::net::ClientState::InLobby);

  // One room is closed and the other hidden, and both have to leave the list. The row pointers
  // taken above must not be used once the list has emptied.
  On(1, [&] { C(1).SetRoomOpen(false); });
  On(2, [&] { C(2).SetRoomVisible(false); });
  Until([&] { return Screen().roomListEntries.empty(); });
  EXPECT_EQ(Screen().RoomListText->text(), kz_LobbyUI::kNoRooms);
}

TEST_F(LegacyLobby, StatusTextsAndAKickFromANonMaster) {
  RunFor(0.5);
  // The expected text is built with the same helper the window's output is compared to, so the
  // next check looks for the plain state name on its own.
  EXPECT_EQ(Screen().ConnectionStateText->text(),
            "Connection State: " + game::kz_PelmUtils::PelmColorStr(C(0).stateText()));
  EXPECT_NE(Screen().ConnectionStateText->text().find("InLobby"), std::string::npos);
  // Searching backwards from position 0 can match at the start alone, so a result of 0 means the
  // text begins with these words.
  EXPECT_EQ(Screen().ConnectedToText->text().rfind("Connected to: ", 0), 0u);
  EXPECT_NE(Screen().ConnectedToText->text().find(game::kz_PelmUtils::PelmColorStr(
                game::kz_PelmUtils::RegionToString(C(0).currentRegion()))),
            std::string::npos);

  // Device 0 is in the lobby and master of no room. The row has no player or texts assigned, so
  // Kick has to refuse before it needs either of them.
  On(0, [] {
    auto* row = GameObject::Create("PlayerLobbyRow")->AddComponent<game::kz_PlayerLobby>();
    row->Kick();
  });
  EXPECT_TRUE(D(0).log().Contains("Only Masterclient can kick players"));
}

}  // namespace
}  // namespace match_test
