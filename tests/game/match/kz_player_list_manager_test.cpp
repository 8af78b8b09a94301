// The player list panel's slide and buttons, and the list's rows and refresh on a device
// without a connection.

#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/animation.h"
#include "engine/anim/clip.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/settings.h"
#include "engine/ui/graphic.h"
#include "game/match/kz_player_list_manager.h"
#include "game/match/kz_room_controller.h"
#include "tests/support/device_fixture.h"

namespace match_test {
namespace {

using engine::GameObject;
using game::kz_PlayerListManager;

std::shared_ptr<engine::AppContent> PanelContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::net::RegisterNetContent(*content);
  content->AddScene("Panel", [] {
    GameObject* panel = GameObject::Create("PlayerList");
    auto* manager = panel->AddComponent<kz_PlayerListManager>();
    // Must equal the name under which the second test adds its clip, because the manager finds the
    // animation state by it.
    manager->AnimationName = "Slide";
    for (const char* name : {"JoinButton", "RespawnButton"}) {
      GameObject* button = GameObject::Create(name);
      button->transform().SetParent(&panel->transform(), false);
      (name[0] == 'J' ? manager->JoinButton : manager->RespawnButton) = button;
    }
  });
  return content;
}

// Starts each test with the panel switched off. The manager is looked up while its object is still
// active, and the tests reach the hidden panel through the kept pointer.
class PlayerListPanel : public test_support::DeviceFixture {
 protected:
  PlayerListPanel() {
    Start({}, PanelContent());
    engine::SceneManager::LoadScene("Panel");
    Frames(1);
    manager_ = engine::FindFirst<kz_PlayerListManager>();
    manager_->gameObject().SetActive(false);
  }
  kz_PlayerListManager* manager_ = nullptr;
};

TEST_F(PlayerListPanel, WithoutAnAnimationOnlyALineIsLogged) {
  ASSERT_NE(manager_, nullptr);
  // The argument means hide, so false asks for the panel to be shown. Without an animation the
  // call ends at the log line and the panel stays off.
  manager_->ShowPlayerList(false);
  EXPECT_TRUE(log().Contains("animation is not assigned"));
  EXPECT_FALSE(manager_->gameObject().activeSelf());
}

TEST_F(PlayerListPanel, ShowingPlaysForwardsAndHidingBackwardsFromTheEnd) {
  ASSERT_NE(manager_, nullptr);
  engine::anim::AnimationClip* clip = engine::anim::AnimationClip::Create("Slide", 0.5f);
  auto* animation = manager_->gameObject().AddComponent<engine::anim::Animation>();
  // Keeps the clip from starting when the object is switched on, so IsPlaying can be true only
  // through ShowPlayerList.
  animation->SetPlayAutomatically(false);
  animation->AddClip(clip, "Slide");
  // Set by hand because the animation is added after the scene was loaded.
  manager_->m_Animation = animation;
  engine::anim::AnimationState* state = animation->GetState("Slide");

  manager_->ShowPlayerList(false);
  EXPECT_TRUE(manager_->gameObject().activeSelf());
  EXPECT_EQ(state->speed(), 1.3f);
  EXPECT_TRUE(animation->IsPlaying("Slide"));

  // Stops the clip and puts it at 0, so the 0.5 read below must come from the hide call. At speed
  // -1 a clip that starts at 0 has nothing left to play, hence the jump to its end, here the
  // clip's length of 0.5 s.
  animation->Stop();
  state->SetTime(0.0f);
  manager_->ShowPlayerList(true);
  EXPECT_EQ(state->speed(), -1.0f);
  EXPECT_EQ(state->time(), 0.5f);
  EXPECT_TRUE(animation->IsPlaying("Slide"));
}

TEST_F(PlayerListPanel, ButtonsFollowHideButtonAndSpawnEvent) {
  ASSERT_NE(manager_, nullptr);
  // Only 1 hides the button. The row with 1 comes first, so the 0 after it has to switch the
  // button on again, and 2 and -1 show that other values count as show.
  const struct {
    int hide;
    bool respawnShown;
  } cases[] = {{1, false}, {0, true}, {2, true}, {-1, true}};
  for (const auto& c : cases) {
    manager_->HideButton(c.hide);
    EXPECT_EQ(manager_->RespawnButton->activeSelf(), c.respawnShown) << c.hide;
  }
  // The join button is switched on first, and the last case left the respawn button on, so both
  // checks below see a real change.
  manager_->JoinButton->SetActive(true);
  manager_->SpawnEvent(true);
  EXPECT_FALSE(manager_->JoinButton->activeSelf());
  EXPECT_FALSE(manager_->RespawnButton->activeSelf());
}

TEST_F(PlayerListPanel, RowsShowNamesAsPlainTextAndNoRefreshRunsWithoutAConnection) {
  GameObject* row = GameObject::Create("PlayerRow");
  auto* info = row->AddComponent<game::kz_PlayerList>();
  info->PlayerName = row->AddComponent<engine::ui::Text>();
  GameObject* pingText = GameObject::Create("Ping");
  info->Ping = pingText->AddComponent<engine::ui::Text>();
  GameObject* kick = GameObject::Create("KickButton");
  info->KickButton = kick;
  // A null player is allowed here: the name and the ping are still filled in and the kick button
  // is hidden.
  info->GetInfo("<b>Bob</b>", "0", nullptr);
  EXPECT_EQ(info->PlayerName->text(), engine::ui::Text::EscapeMarkup("<b>Bob</b>"));
  EXPECT_EQ(info->Ping->text(), "0");
  EXPECT_FALSE(kick->activeSelf());

  auto* room = GameObject::Create("RoomController")->AddComponent<game::kz_RoomController>();
  // The prefab is set, so the empty list below is due to the missing connection and not to a
  // missing row template.
  room->PlayerInfoPrefab = row;
  room->StartUpdatePlayerList();
  EXPECT_TRUE(room->CachePlayerList.empty());
}

}  // namespace
}  // namespace match_test
