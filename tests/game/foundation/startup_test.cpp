/*
 * Runs the app's own scenes from launch to the main menu and records the road taken. Launch
 * subscribes to scene changes, loading progress and loading state, then loads build scene 0; the
 * tests step frames, tap buttons or raise events and compare the recorded lists. Scene loads go
 * either through the preloader or directly, and the lists show which. Frames last 0.02 s, so frame
 * counts stand for delays: 50 frames are one second.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "content/foundation_scenes.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "foundation_fixture.h"
#include "game/foundation/game_data.h"
#include "game/foundation/gui_group.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/social_instance.h"

namespace foundation_test {
namespace {

using game::Brisk::SceneLoader;
using engine::GameObject;
using engine::SceneManager;

// Works on its own copy of the app content, handed to the device the base fixture runs.
class StartUpTest : public DeviceTest {
 protected:
  StartUpTest() : DeviceTest(std::make_shared<engine::AppContent>(*content::MakeAppContent())) {}

  // Starts the app from build scene 0 and records its road.
  void Launch() {
    scenes.clear();
    progress.clear();
    loadingStates.clear();
    // The listeners write into this fixture's lists, which must therefore outlive the
    // subscriptions.
    SceneManager::activeSceneChanged().Subscribe([this](engine::Scene& s) { scenes.push_back(s.name()); });
    SceneLoader::onSceneLoadingProgressChanged().Subscribe([this](float p) { progress.push_back(p); });
    SceneLoader::onSceneLoadingStateChanged().Subscribe([this](bool loading) { loadingStates.push_back(loading); });
    SceneManager::LoadScene(0);
  }
  // Taps the middle of a button on the overlay canvas, as a finger would.
  void Tap(const std::string& name) {
    GameObject* go = GameObject::Find(name);
    ASSERT_NE(go, nullptr) << name;
    // Corners 0 and 2 lie diagonally opposite, so their average is the middle. On an overlay
    // canvas these positions can serve directly as touch positions.
    const auto corners = engine::ui::RectOf(*go).GetWorldCorners();
    const engine::Vector2 middle{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    engine::input::InputState& input = engine::input::DeviceInput::Of(device());
    input.InjectTouchBegin(0, middle);
    input.InjectTouchEnd(0, middle);
    Frames(2);
  }
  // Goes through the canvas to reach the notice and tests the whole hierarchy, so a notice under a
  // hidden parent counts as not shown. A missing canvas or notice gives false too.
  bool NoticeShown() {
    GameObject* canvas = GameObject::Find("Canvas");
    engine::Transform* notice = canvas != nullptr ? canvas->transform().Find("PrivacyPolicy") : nullptr;
    return notice != nullptr && notice->gameObject().activeInHierarchy();
  }
  std::string Active() { return SceneManager::ActiveScene().name(); }

  std::vector<std::string> scenes;
  std::vector<float> progress;
  std::vector<bool> loadingStates;
};

TEST_F(StartUpTest, FreshDeviceWaitsForTheNoticeThenReachesTheMenuThroughThePreloader) {
  // The tests load scenes 0 and 1 by number, so the build order is checked before anything relies
  // on it.
  ASSERT_EQ(SceneManager::BuildIndexOf("Start"), 0);
  ASSERT_EQ(SceneManager::BuildIndexOf("MainMenu"), 1);
  ASSERT_EQ(SceneManager::BuildIndexOf("Preloader"), SceneManager::SceneCount() - 1);

  Launch();
  Frames(200);  // four seconds: the notice holds the app
  EXPECT_EQ(Active(), "Start");
  EXPECT_TRUE(NoticeShown());
  EXPECT_TRUE(progress.empty());

  Tap("Accept");
  EXPECT_FALSE(NoticeShown());
  EXPECT_EQ(game::GameData::GetInt("PrivacyPolicy", 0), 1);
  // With the two frames inside Tap this makes 0.84 s since the tap; the next 30 frames bring it to
  // 1.44 s, past the delay.
  Frames(40);  // within the one-second delay
  EXPECT_EQ(Active(), "Start");
  Frames(30);

  EXPECT_EQ(scenes, (std::vector<std::string>{"Start", "Preloader", "MainMenu"}));
  EXPECT_EQ(Active(), "MainMenu");
  EXPECT_EQ(loadingStates, (std::vector<bool>{true, false}));
  ASSERT_GE(progress.size(), 3u);
  // Strictly rising: a repeated progress value would fail as well.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
  EXPECT_GT(progress.back(), 0.0f);
  // The pending request must be used up, or the next loader to look at the storage would load
  // again.
  EXPECT_FALSE(SceneLoader::Storage::Instance()->loadScene);
  EXPECT_NE(GameObject::Find("MainPanel"), nullptr);
  EXPECT_NE(engine::ui::EventSystem::current(), nullptr);

  // A second start of the same phone skips the notice.
  Restart();
  Launch();
  EXPECT_FALSE(NoticeShown());
  // 1.4 s, enough for the one-second delay without a tap.
  Frames(70);
  EXPECT_EQ(scenes, (std::vector<std::string>{"Start", "Preloader", "MainMenu"}));
}

TEST_F(StartUpTest, SceneLoaderGoesDirectlyWithoutThePreloader) {
  Launch();
  scenes.clear();
  // The second argument turns the preloader off and the third asks for a load spread over frames,
  // hence the wait. With the third false, the call below has switched scenes by the time it
  // returns.
  SceneLoader::LoadScene(1, false, true, engine::LoadSceneMode::Single);
  Frames(6);
  EXPECT_EQ(scenes, (std::vector<std::string>{"MainMenu"}));
  EXPECT_TRUE(progress.empty());

  SceneLoader::LoadScene(0, false, false, engine::LoadSceneMode::Single);  // outside a frame: at once
  EXPECT_EQ(Active(), "Start");
}

// A load that is over when the preloader first looks (here: a scene the build list lacks)
// ends the loading state at once, and leaves no listener behind to answer a later load.
TEST_F(StartUpTest, PreloadDoneAtItsFirstCheckRaisesTrueThenFalseOnce) {
  Launch();
  Frames(1);  // the start scene's own loader has started and found nothing pending
  SceneLoader::LoadScene(99, true, true, engine::LoadSceneMode::Single);
  Frames(3);
  EXPECT_EQ(Active(), "Preloader");
  EXPECT_EQ(loadingStates, (std::vector<bool>{true, false}));
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(device().log().Contains(engine::LogLevel::Error, "build index 99 is not in the build list"));

  // A direct load raises no loading state, so a listener left over from the failed preload would
  // show as an extra entry in the list.
  SceneLoader::LoadScene(1, false, true, engine::LoadSceneMode::Single);
  Frames(6);
  EXPECT_EQ(Active(), "MainMenu");
  EXPECT_EQ(loadingStates, (std::vector<bool>{true, false}));
}

TEST_F(StartUpTest, StorageClearLeavesTheOldRecordAsItWas) {
  auto record = SceneLoader::Storage::Instance();
  record->sceneIndex = 3;
  record->loadScene = true;
  // Puts a new record in place and does not reset the old one, so whoever still holds the old one
  // keeps reading 3 and true.
  SceneLoader::Storage::clear();
  EXPECT_EQ(record->sceneIndex, 3);
  EXPECT_TRUE(record->loadScene);
  auto fresh = SceneLoader::Storage::Instance();
  EXPECT_NE(fresh, record);
  EXPECT_EQ(fresh->sceneIndex, 0);
  EXPECT_FALSE(fresh->loadScene);
}

TEST_F(StartUpTest, AuthResultFinishesTwoSecondsLater) {
  Launch();  // the notice is up: nothing else would finish start-up
  game::SocialInstance::onAuthResult().Raise(true);
  // 1.8 s, still short of the two seconds; 40 more frames make 2.6 s.
  Frames(90);
  EXPECT_EQ(Active(), "Start");
  Frames(40);
  EXPECT_EQ(scenes.back(), "MainMenu");
}

TEST_F(StartUpTest, MenuSettingsOpenByTapAndCloseByTheBackKey) {
  SceneManager::LoadScene(1);
  Frames(2);
  Tap("Settings");
  GameObject* settings = GameObject::Find("SettingsPanel");
  ASSERT_NE(settings, nullptr);
  auto* panel = settings->GetComponent<game::GUIGroup>();
  EXPECT_TRUE(panel->IsShown());
  // Gives the panel 0.4 s to finish opening before the key is pressed.
  Frames(20);
  engine::input::InputState& input = engine::input::DeviceInput::Of(device());
  input.InjectKeyDown(engine::input::KeyCode::Escape);
  // Key down and key up fall in separate frames, so one frame sees the key held.
  Frames(1);
  input.InjectKeyUp(engine::input::KeyCode::Escape);
  Frames(1);
  // Closing takes time: the panel is first in its hiding stage and its object is switched off only
  // later.
  EXPECT_EQ(panel->stage, game::GUIGroup::Stage::HIDING);
  Frames(20);
  EXPECT_FALSE(settings->activeSelf());
}

}  // namespace
}  // namespace foundation_test
