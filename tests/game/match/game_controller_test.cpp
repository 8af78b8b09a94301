// The match controller on one device: its decisions as tables, the level start outside a
// room, and the world camera.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/net/settings.h"
#include "engine/render/camera.h"
#include "game/match/kz_game_controller.h"
#include "engine/net/client.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_pause.h"
#include "game/match/kz_round_time.h"
#include "game/match/kz_ui_manager.h"
#include "tests/game/foundation/ui_fixture.h"
#include "tests/support/device_fixture.h"
#include "tests/support/offline_room.h"

namespace match_test {
namespace {

using engine::GameObject;
using engine::net::Player;
using game::kz_GameController;
using game::Team;

// A room player as another device reports him: a team byte and, when given, "Dead".
Player Member(int actor, Team team, std::optional<bool> dead, bool master = false) {
  Player p;
  p.actor = actor;
  p.nickname = "p";
  p.nickname += std::to_string(actor);
  p.isMaster = master;
  // One byte, the same type that MatchRoom::SetTeam puts on the network.
  p.properties["team"] = engine::Value(static_cast<std::uint8_t>(team));
  // With nullopt the key is left out altogether, which is a different case from "Dead" being
  // false.
  if (dead) p.properties["Dead"] = engine::Value(*dead);
  return p;
}

// HasLivingMember looks only at the "Dead" property, so plain Player values are enough and no
// device is needed. A missing property counts as alive, and an empty list has nobody living, which
// is how a team whose last member left comes to be eliminated.
TEST(MatchController, ATeamIsEliminatedOnlyWhenEveryMemberIsDead) {
  const Player alive = Member(1, Team::Police, false);
  const Player unknown = Member(2, Team::Police, std::nullopt);  // no "Dead": alive
  const Player dead = Member(3, Team::Police, true);
  const Player dead2 = Member(4, Team::Police, true);
  // The dead member stands first in the mixed rows: with {dead, alive} a check that stopped at the
  // first member would answer false, while the right answer is true.
  const struct {
    const char* what;
    std::vector<const Player*> members;
    bool living;
  } cases[] = {
      {"one alive", {&dead, &alive}, true},
      {"one without Dead", {&dead, &unknown}, true},
      {"all dead", {&dead, &dead2}, false},
      {"no member", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(kz_GameController::HasLivingMember(c.members), c.living) << c.what;
}

// The byte names the losing team. Two senders may report it: the master for either team, whatever
// his own state, or a dead member of that very team. A dead gangster therefore cannot end the
// round against Police.
TEST(MatchController, GameOverIsTakenFromTheMasterOrADeadMemberOfTheLosingTeam) {
  const Player master = Member(1, Team::Gang, false, true);
  const Player deadPolice = Member(2, Team::Police, true);
  const Player livePolice = Member(3, Team::Police, false);
  const Player deadGang = Member(4, Team::Gang, true);
  // The same value Member stores for Team::Police, so deadPolice belongs to the losing team in
  // these rows and deadGang does not.
  const std::uint8_t police = 1;
  const struct {
    const char* what;
    const Player* sender;
    std::uint8_t team;
    bool allowed;
  } cases[] = {
      {"master", &master, police, true},
      {"dead member of the losing team", &deadPolice, police, true},
      {"living member", &livePolice, police, false},
      {"member of the other team", &deadGang, police, false},
      {"team byte 0", &master, 0, false},
      {"team byte 3", &master, 3, false},
      {"a sender not in the room", nullptr, police, false},
  };
  for (const auto& c : cases) EXPECT_EQ(kz_GameController::GameOverAllowed(c.sender, c.team), c.allowed) << c.what;
}

// A small world of two scenes in place of the real cities. "Start" is added before "Level" and is
// the scene expected at build index 0. The network content is registered because the controller's
// object carries a NetView.
std::shared_ptr<engine::AppContent> LevelContent() {
  auto content = foundation_test::UiContent();
  engine::net::RegisterNetContent(*content);
  content->AddScene("Start", [] { GameObject::Create("StartMarker"); });
  content->AddScene("Level", [] {
    GameObject* go = GameObject::Create("GameController");
    go->AddComponent<engine::net::NetView>();
    // ReturnScene is set while the scene is being built, before the controller's level start needs
    // it.
    go->AddComponent<kz_GameController>()->ReturnScene = "Start";
    go->AddComponent<game::kz_RoundTime>();
  });
  return content;
}

class MatchControllerDevice : public test_support::DeviceFixture {
 protected:
  // Each test begins with a running device that has joined no room.
  MatchControllerDevice() { Start({}, LevelContent()); }

  // A controller that runs no level start (its object never activates).
  kz_GameController& Idle() {
    // The object is switched off before the component goes on. The other way round, the controller
    // would be added to an active object and could begin its level start.
    GameObject* go = GameObject::Create("Idle");
    go->SetActive(false);
    return *go->AddComponent<kz_GameController>();
  }
};

// No room was joined, so the level start gives up and loads ReturnScene, which LevelContent set to
// "Start". The marker object proves that the scene was really built and not just named as active.
TEST_F(MatchControllerDevice, ALevelOpenedOutsideARoomGoesBackToTheStart) {
  ASSERT_TRUE(engine::SceneManager::LoadScene("Level"));
  Frames(2);
  EXPECT_EQ(engine::SceneManager::ActiveScene().buildIndex(), 0);
  EXPECT_NE(GameObject::Find("StartMarker"), nullptr);
}

// Police need strictly more points: 3:1 is theirs, while 2:2 and even 0:0 go to Gang. TimeGameOver
// works out WinTeam afresh from the two score fields, so one controller serves the whole table.
TEST_F(MatchControllerDevice, TimeUpGoesToTheTeamWithMorePointsAndATieToGang) {
  kz_GameController& controller = Idle();
  const struct {
    int police, gang;
    Team winner;
  } cases[] = {{3, 1, Team::Police}, {1, 3, Team::Gang}, {2, 2, Team::Gang}, {0, 0, Team::Gang}};
  for (const auto& c : cases) {
    controller.policeScores = c.police;
    controller.gangScores = c.gang;
    controller.TimeGameOver();
    EXPECT_EQ(controller.WinTeam, c.winner) << c.police << ":" << c.gang;
  }
}

TEST_F(MatchControllerDevice, TheWorldCameraFallsBackToTheCurrentOneAndKeepsTheDeeper) {
  auto* front = GameObject::Create("Front")->AddComponent<engine::render::Camera>();
  front->SetDepth(5.0f);
  Frames(1);  // a render pass makes a camera current
  kz_GameController& controller = Idle();
  // Without this check the next comparison could pass with null on both sides.
  ASSERT_NE(engine::render::Camera::current(), nullptr);
  EXPECT_EQ(controller.CameraRendered(), engine::render::Camera::current());
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "No Camera has been setup."));

  auto* low = GameObject::Create("Low")->AddComponent<engine::render::Camera>();
  low->SetDepth(1.0f);
  auto* high = GameObject::Create("High")->AddComponent<engine::render::Camera>();
  high->SetDepth(9.0f);
  // The deeper camera is offered first and the shallower one second, so keeping depth 9 over depth
  // 1 shows that a later call does not simply replace the earlier camera.
  controller.SetCameraRendered(high);
  controller.SetCameraRendered(low);
  EXPECT_EQ(controller.CameraRendered(), high);
}

// CameraRendered may return null, so callers have to allow for it. Asking again in each frame must
// not flood the log: 30 calls add one warning.
TEST_F(MatchControllerDevice, AWorldWithoutACameraSaysSoOnceThoughAskedEveryFrame) {
  kz_GameController& controller = Idle();
  ASSERT_EQ(engine::render::Camera::current(), nullptr);
  // Counted as a difference, since the device may have logged warnings of its own before this
  // point.
  const auto before = log().Count(engine::LogLevel::Warning);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(controller.CameraRendered(), nullptr);
  EXPECT_EQ(log().Count(engine::LogLevel::Warning) - before, 1u);
}

// The cities' match objects as the level builder places them, in an offline room so that the
// level stays open.
class CityObjects : public test_support::DeviceFixture {
 protected:
  // Uses the game's real content, so these checks depend on the names and tags the level builder
  // gives its objects.
  CityObjects() { Start({}, content::MakeAppContent()); }
};

TEST_F(CityObjects, EachCityHasItsControllerClockHudAndPauseMenu) {
  ASSERT_TRUE(test_support::JoinOfflineRoom(device(), "Offline"));
  Frames(1);
  // The second pass loads City2 while City1 is open. It thus also checks that the singletons and
  // the tag lookup lead to the new level's objects and not to those of the level just left.
  for (const auto& [city, next] : {std::pair{"City1", "City2"}, std::pair{"City2", "City1"}}) {
    ASSERT_TRUE(engine::SceneManager::LoadScene(city));
    Frames(2);
    ASSERT_EQ(engine::SceneManager::ActiveScene().name(), city);
    GameObject* object = GameObject::FindWithTag("GameController");
    ASSERT_NE(object, nullptr) << city;
    EXPECT_NE(object->GetComponent<engine::net::NetView>(), nullptr);
    kz_GameController* controller = kz_GameController::Instance();
    // Instance and the tagged object must agree, as code may reach the controller either way.
    ASSERT_EQ(controller, object->GetComponent<kz_GameController>());
    EXPECT_EQ(controller->ReturnScene, "MainMenu");
    EXPECT_EQ(controller->NextLevel, next);
    ASSERT_TRUE(controller->roundTime);
    EXPECT_EQ(controller->roundTime->closeTime, 30.0f);

    game::kz_UIManager* hud = game::kz_UIManager::Instance();
    ASSERT_NE(hud, nullptr) << city;
    EXPECT_EQ(hud->TimeText->fontSize(), 18) << "an unlimited round shows its mark smaller";
    // The two messages are found by child name, so renaming them in the level builder breaks this
    // lookup.
    engine::Transform* police = hud->StartMessage->transform().Find("PoliceMessage");
    engine::Transform* gang = hud->StartMessage->transform().Find("GangMessage");
    ASSERT_TRUE(police != nullptr && gang != nullptr);
    EXPECT_EQ(police->gameObject().tag(), "Police");
    EXPECT_EQ(police->GetComponent<engine::ui::Text>()->text(), "POLICE: bust the gangsters!");
    EXPECT_EQ(gang->GetComponent<engine::ui::Text>()->text(), "GANG: don't get busted!");
    // The background is still active two frames after the load, because the fade has only just
    // begun.
    EXPECT_TRUE(hud->BlackBackground->gameObject().activeSelf()) << "fading in";
    EXPECT_FALSE(hud->FinalUI->activeSelf());
    EXPECT_FALSE(hud->WeaponUpgrade->activeSelf());
    EXPECT_NE(GameObject::Find("WorldCanvas"), nullptr);

    auto* pause = game::GamePause::Instance();
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->pauseInMultiplayer);
    // The click goes through the button's own event and not straight to GamePause, so the wiring
    // made by the level builder is tested too.
    GameObject::Find("PauseButton")->GetComponent<engine::ui::Button>()->onClick.Invoke();
    EXPECT_TRUE(hud->PauseMenuUI->activeSelf());
    // No player object yet: the respawn button does nothing.
    hud->PauseMenuUI->transform().Find("Respawn")->GetComponent<engine::ui::Button>()->onClick.Invoke();
    EXPECT_TRUE(hud->PauseMenuUI->activeSelf());
    // The pause is lifted before the next city loads, so that each pass opens the menu from the
    // same state.
    pause->SetPause(false);
  }
  // City2 is still open here. Leaving comes after the loop because it gives up the offline room,
  // without which a city would not stay open.
  game::kz_UIManager::Instance()->PauseMenuUI->transform().Find("Leave")->GetComponent<engine::ui::Button>()->onClick.Invoke();
  Frames(3);
  EXPECT_EQ(engine::SceneManager::ActiveScene().name(), "MainMenu");
}

}  // namespace
}  // namespace match_test
