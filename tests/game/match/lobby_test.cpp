// The menu lobby's plain rules: versions, name proposals, the window table, the loading mark
// and the statistics panel.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "content/app_content.h"
#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/ui/graphic.h"
#include "game/match/kz_loading_effect.h"
#include "game/match/kz_lobby.h"
#include "game/match/kz_lobby_ui_v2.h"
#include "game/match/kz_net_static.h"
#include "game/match/kz_player_model.h"
#include "tests/support/device_fixture.h"

namespace match_test {
namespace {

using engine::GameObject;
using game::kz_Lobby;
using game::kz_LobbyUIV2;
using game::LobbyMode;

TEST(LobbyVersion, DropsTheLastPartOfTheAppVersion) {
  struct Row {
    const char* app;
    const char* version;
  };
  // The cut falls at the last dot, so "1.0.0" gives "1.0" and "1.2." loses only its empty last
  // part. Text without a dot stays whole, and so does ".5", where cutting at the leading dot would
  // leave nothing.
  for (const Row& row : {Row{"1.2.3", "1.2"}, Row{"7", "7"}, Row{".5", ".5"}, Row{"1.2.", "1.2"}, Row{"1.0.0", "1.0"}}) {
    EXPECT_EQ(kz_Lobby::VersionWithotPatch(row.app), row.version) << row.app;
  }
}

class LobbyDeviceTest : public test_support::DeviceFixture {
 protected:
  // Runs before each test body, so the objects a test creates already have a started device with
  // the app's content.
  LobbyDeviceTest() { Start({}, content::MakeAppContent()); }
};

TEST_F(LobbyDeviceTest, GuestAndEmptyNamesGetAFreshGuestNameOthersStay) {
  const std::regex guest(R"(Guest\((\d+)\))");
  for (const char* saved : {"", "Guest(5)", "Guest"}) {
    // One draw could miss a bad number, so each saved name is tried fifty times; this samples the
    // range and does not prove it.
    for (int i = 0; i < 50; ++i) {
      const std::string name = kz_Lobby::ProposedPlayerName(saved);
      std::smatch m;
      // An assert rather than an expect, because the next line converts the captured digits and
      // needs a match.
      ASSERT_TRUE(std::regex_match(name, m, guest)) << saved << " -> " << name;
      EXPECT_LE(std::stoi(m[1].str()), 99997);
    }
  }
  EXPECT_EQ(kz_Lobby::ProposedPlayerName("Bob"), "Bob");
  // The word inside a name is not enough to make it a guest name: only the saved forms above are
  // replaced.
  EXPECT_EQ(kz_Lobby::ProposedPlayerName("Bob Guest"), "Bob Guest");
}

TEST_F(LobbyDeviceTest, EachWindowModeSwitchesTheWindowsOfItsRow) {
  // Windows in the order: name, connecting, main, shop, close button, market button.
  // 1 on, 0 off, -1 unchanged.
  struct Row {
    LobbyMode mode;
    int expected[6];
  };
  const Row rows[] = {
      {LobbyMode::PlayerName, {1, 0, 0, 0, -1, -1}},
      {LobbyMode::Connecting, {0, 1, 0, 0, -1, -1}},
      {LobbyMode::Main, {0, 0, 1, 0, 0, 1}},
      {LobbyMode::Shop, {0, 0, -1, 1, 1, 0}},
      {LobbyMode::Lootbox, {0, 0, 0, 0, 0, 1}},
  };
  GameObject* holder = GameObject::Create("Lobby");
  kz_LobbyUIV2* screen = holder->AddComponent<kz_LobbyUIV2>();
  GameObject* windows[6];
  for (int i = 0; i < 6; ++i) {
    windows[i] = GameObject::Create("Window " + std::to_string(i));
    windows[i]->transform().SetParent(&holder->transform(), false);
  }
  // This order must match the columns of `expected`, since both are read with the same index.
  screen->PlayerNameWindow = windows[0];
  screen->ConnectingWindow = windows[1];
  screen->Main = windows[2];
  screen->Shop = windows[3];
  screen->CloseButton = windows[4];
  screen->MarketButton = windows[5];
  for (const Row& row : rows) {
    // Both starting states are needed to tell "unchanged" from "off" or "on". The shop row has -1
    // for the main window, so that window must end off when it began off and on when it began on.
    for (const bool before : {false, true}) {
      for (GameObject* w : windows) w->SetActive(before);
      screen->ChangeWindow(static_cast<int>(row.mode));
      for (int i = 0; i < 6; ++i) {
        const bool expected = row.expected[i] < 0 ? before : row.expected[i] == 1;
        EXPECT_EQ(windows[i]->activeSelf(), expected) << "mode " << static_cast<int>(row.mode) << " window " << i
                                                      << " from " << before;
      }
    }
  }
  // A mode no button may name changes nothing.
  for (GameObject* w : windows) w->SetActive(true);
  // All windows start on, so a mode that fell through to switching any of them off would show.
  screen->ChangeWindow(7);
  for (GameObject* w : windows) EXPECT_TRUE(w->activeSelf());
}

TEST_F(LobbyDeviceTest, TheLoadingMarkTurnsAboutWorldZAndFadesWithItsFlag) {
  GameObject* mark = GameObject::Create("LoadingMark");
  mark->transform().SetEulerAngles({30.0f, 0.0f, 0.0f});  // tilted: the turn is about world z all the same
  auto* image = mark->AddComponent<engine::ui::Image>();
  image->SetColor({1, 1, 1, 0});
  auto* effect = mark->AddComponent<game::kz_LoadingEffect>();
  effect->Loading = true;
  const engine::Quaternion start = mark->transform().rotation();
  Frames(1);
  // One frame of 0.02 s at 500 degrees per second is a turn of 10 degrees. The turn multiplies
  // from the left to act about the world axis; on the right it would follow the tilted local one.
  const engine::Quaternion expected = engine::Quaternion::AngleAxis(500.0f * 0.02f, {0, 0, 1}) * start;
  EXPECT_LT(engine::Quaternion::Angle(mark->transform().rotation(), expected), 0.01f);
  EXPECT_NEAR(image->color().a, 0.04f, 1e-5f);  // 2 x 0.02 of the way to 1
  Frames(99);
  const float shown = image->color().a;
  // Each frame closes 4% of the gap to 1, so after 100 frames alpha is 1 - 0.96^100, about 0.983.
  EXPECT_GT(shown, 0.95f);
  effect->Loading = false;
  const engine::Quaternion stopped = mark->transform().rotation();
  Frames(1);
  // Fading out takes 4% of the present alpha per frame: about 0.983 becomes 0.944, and after 100
  // frames about 0.017.
  EXPECT_NEAR(image->color().a, shown * (1.0f - 0.04f), 1e-5f);
  EXPECT_LT(engine::Quaternion::Angle(mark->transform().rotation(), stopped), 1e-3f);
  Frames(99);
  EXPECT_LT(image->color().a, 0.05f);
}

TEST_F(LobbyDeviceTest, HidingTheStatisticsClearsTheAnimatorsShowFlag) {
  engine::anim::AnimatorController controller;
  // The flag is on by default, so no other code has to raise it before the hiding is tested.
  controller.AddParameter("show", engine::anim::AnimatorControllerParameterType::Bool).defaultBool = true;
  GameObject* panel = GameObject::Create("NetStatic");
  auto* animator = panel->AddComponent<engine::anim::Animator>();
  animator->SetController(&controller);
  auto* statistics = panel->AddComponent<game::kz_NetStatic>();
  Frames(1);
  // Shows that adding the panel and running a frame leave the flag on, so the later false comes
  // from `Hide`.
  EXPECT_TRUE(animator->GetBool("show"));
  statistics->Hide();
  EXPECT_FALSE(animator->GetBool("show"));
}

TEST_F(LobbyDeviceTest, ACharacterModelTakesItsTeamFromItsTag) {
  struct Row {
    const char* tag;
    game::Team team;
  };
  for (const Row& row : {Row{"Police", game::Team::Police}, Row{"Gang", game::Team::Gang},
                         Row{"Untagged", game::Team::Default}, Row{"Player", game::Team::Default}}) {
    GameObject* body = GameObject::Create("Body");
    // The tag is set before the component is added and no frame runs before the checks, so the
    // team must be right at once. Tags other than the two team names, such as "Player", give the
    // default team.
    body->SetTag(row.tag);
    const auto* model = body->AddComponent<game::kz_PlayerModel>();
    EXPECT_EQ(model->Team(), row.team) << row.tag;
    EXPECT_FALSE(model->Locked());
    EXPECT_EQ(model->LockType(), game::LockType::NONE);
  }
}

}  // namespace
}  // namespace match_test
