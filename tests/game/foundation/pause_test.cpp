/*
 * Drives pausing and the screens around it: the clock, menu and listener volume, focus loss, the
 * back key, the camera picture behind a menu and the menu's own groups. The fixtures build small
 * screens on a simulated device; input and app notices are injected, and Frames lets the
 * components react. GamePause, BackButton and PauseImage expose state through static members, so
 * results are read there as well as on the objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/back_button.h"
#include "game/foundation/game_pause.h"
#include "game/foundation/pause_image.h"
#include "game/foundation/pause_ui.h"
#include "ui_fixture.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using engine::audio::AudioListener;
using game::BackButton;
using game::GamePause;

// Counts the physics steps it is sent.
class StepCounter : public engine::Behaviour {
  BC_COMPONENT(StepCounter, engine::Behaviour)

 public:
  int steps = 0;
  void PhysicsStep() override { ++steps; }
};

// The counter sits under the menu, so while time stands still it counts the steps the pause sends
// there. The closing SetPause(false) gives each test the same start: time running and the menu
// hidden.
class PauseTest : public UiTest {
 protected:
  PauseTest() {
    GameObject* menu = Make("PauseMenu");
    counter = Make("Widget", menu)->AddComponent<StepCounter>();
    GameObject* go = GameObject::Create("GamePause");
    pause = go->AddComponent<GamePause>();
    pause->audioVolumeAtPause = 0.25f;
    pause->pauseUI = &engine::ui::RectOf(*menu);
    pause->SetPause(false);
  }
  double Scale() { return device().time().timeScale; }
  GamePause* pause = nullptr;
  StepCounter* counter = nullptr;
};

TEST_F(PauseTest, PauseStopsTimeAndKeepsTheMenuSteppingInRealTime) {
  std::vector<bool> raised;
  // Subscribed after the fixture's own SetPause(false), so the list holds only the two changes
  // made here.
  GamePause::onGamePaused().Subscribe([&](bool paused) { raised.push_back(paused); });
  EXPECT_EQ(GamePause::Instance(), pause);
  pause->SetPause(true);
  EXPECT_TRUE(GamePause::Paused());
  EXPECT_EQ(Scale(), 0.0);
  EXPECT_TRUE(pause->pauseUI->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
  Frames(50);  // one second of real time: about 30 updates
  // A wait of a thirtieth of a second rounds up to two 0.02 s frames, which gives 25 steps a
  // second; the upper bound allows for no rounding.
  EXPECT_GE(counter->steps, 25);
  EXPECT_LE(counter->steps, 31);

  pause->SetPause(false);
  EXPECT_EQ(Scale(), 1.0);
  EXPECT_FALSE(pause->pauseUI->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_EQ(raised, (std::vector<bool>{true, false}));
}

// The saved switch caps the volume: with sound on, 0.25 while paused and 1 after; with sound off,
// 0 in both states, even though audioVolumeAtPause is 0.25.
TEST_F(PauseTest, TheSavedSoundSwitchBoundsTheListenerVolume) {
  struct Case {
    bool soundOn;
    float paused, resumed;
  };
  for (const Case c : {Case{true, 0.25f, 1.0f}, Case{false, 0.0f, 0.0f}}) {
    SetSound(c.soundOn);
    pause->SetPause(true);
    EXPECT_FLOAT_EQ(AudioListener::volume(), c.paused) << c.soundOn;
    pause->SetPause(false);
    EXPECT_FLOAT_EQ(AudioListener::volume(), c.resumed) << c.soundOn;
  }
  // A scene's pause controller starts unpaused at the saved volume.
  SetSound(false);
  // Set to full by hand, so the 0 below can come only from the new controller. No frame runs in
  // between, so it must act while being added.
  AudioListener::SetVolume(1.0f);
  GameObject::Create("NextScenePause")->AddComponent<GamePause>();
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
}

TEST_F(PauseTest, LosingFocusPausesUnlessTheKeyboardIsUp) {
  engine::input::InputState& input = engine::input::DeviceInput::Of(device());
  input.InjectKeyboardVisible(true);
  device().Notify(engine::AppNotice::FocusLost);
  Frames(1);
  EXPECT_FALSE(GamePause::Paused());

  input.InjectKeyboardVisible(false);
  device().Notify(engine::AppNotice::FocusLost);
  Frames(1);
  EXPECT_TRUE(GamePause::Paused());
  device().Notify(engine::AppNotice::FocusGained);
  Frames(1);
  EXPECT_TRUE(GamePause::Paused());  // the player resumes through the menu
}

class BackKeyTest : public UiTest {
 protected:
  // A screen whose back button records its clicks and may close the screen.
  BackButton* Screen(const std::string& name, bool closes) {
    GameObject* go = Make(name);
    auto* button = go->AddComponent<engine::ui::Button>();
    BackButton* back = go->AddComponent<BackButton>();
    button->onClick.AddListener([this, name, go, closes] {
      clicks.push_back(name);
      if (closes) go->SetActive(false);
    });
    return back;
  }
  // The click belongs to the release, so the key needs one frame down and then one frame up.
  // Without the second frame the release would not be seen before the checks.
  void PressBack() {
    engine::input::InputState& input = engine::input::DeviceInput::Of(device());
    input.InjectKeyDown(engine::input::KeyCode::Escape);
    Frames(1);
    input.InjectKeyUp(engine::input::KeyCode::Escape);
    Frames(1);
  }
  std::vector<std::string> clicks;
};

TEST_F(BackKeyTest, OneReleaseClicksTheScreenOpenedLastOnly) {
  // B is made first, so its frame step runs before A's, but A's screen opens first.
  BackButton* b = Screen("B", true);
  // Going off and on again after A is made puts B behind A in the list, and the key goes to the
  // last entry.
  b->gameObject().SetActive(false);
  Screen("A", true);
  b->gameObject().SetActive(true);
  Frames(1);
  PressBack();
  EXPECT_EQ(clicks, (std::vector<std::string>{"B"}));  // closing B does not pass the key to A
  PressBack();
  EXPECT_EQ(clicks, (std::vector<std::string>{"B", "A"}));
  PressBack();
  EXPECT_EQ(clicks.size(), 2u);

  BackButton* a = Screen("A2", false);
  b->gameObject().SetActive(true);  // enabled again: last in the list
  ASSERT_EQ(BackButton::backButtons().size(), 2u);
  EXPECT_EQ(BackButton::backButtons().back().get(), b);
  (void)a;
}

TEST_F(BackKeyTest, ClickProtectionAndTheInactiveSwitch) {
  BackButton* a = Screen("A", false);
  a->ClickProtection();
  EXPECT_FALSE(a->GetComponent<engine::ui::Button>()->interactable());
  BackButton::SetIsActive(false);
  Frames(1);
  PressBack();
  EXPECT_TRUE(clicks.empty());
}

class BackdropTest : public UiTest {
 protected:
  GameObject* Backdrop() {
    GameObject* go = Make("Backdrop");
    go->AddComponent<engine::ui::RawImage>();
    // Switched off before PauseImage is added, so its enable step waits until the test shows the
    // object. RawImage comes first because PauseImage puts its texture there.
    go->SetActive(false);
    go->AddComponent<game::PauseImage>();
    return go;
  }
};

TEST_F(BackdropTest, TheActiveCameraDrawsIntoAFifteenthOfTheScreenUntilHidden) {
  GameObject* cameraObject = GameObject::Create("Camera");
  auto* camera = cameraObject->AddComponent<engine::render::Camera>();
  GameObject* backdrop = Backdrop();
  backdrop->SetActive(true);
  auto texture = game::PauseImage::texture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 1920 / 15);
  EXPECT_EQ(texture->height(), 1080 / 15);
  EXPECT_EQ(camera->targetTexture(), texture);
  EXPECT_EQ(backdrop->GetComponent<engine::ui::RawImage>()->texture(), texture);

  // Another camera becomes the active one meanwhile: the redirected one is given back.
  cameraObject->SetActive(false);
  auto* other = GameObject::Create("Other")->AddComponent<engine::render::Camera>();
  backdrop->SetActive(false);
  EXPECT_EQ(camera->targetTexture(), nullptr);
  EXPECT_EQ(other->targetTexture(), nullptr);

  // The size is taken anew at each showing. Integer division drops the rest: 1920 / 15 is 128,
  // while 1280 / 15 is 85.
  engine::render::Screen::Current().SetResolution(1280, 720, true);
  backdrop->SetActive(true);
  EXPECT_EQ(game::PauseImage::texture()->width(), 1280 / 15);
  EXPECT_EQ(other->targetTexture(), game::PauseImage::texture());
}

// With no camera no texture is made, and both showing and hiding must cope with that.
TEST_F(BackdropTest, WithoutACameraNothingChanges) {
  GameObject* backdrop = Backdrop();
  backdrop->SetActive(true);
  backdrop->SetActive(false);
  EXPECT_EQ(game::PauseImage::texture(), nullptr);
  EXPECT_EQ(backdrop->GetComponent<engine::ui::RawImage>()->texture(), nullptr);
}

TEST_F(UiTest, PauseMenuHidesThePlayerListAndGivesItBack) {
  GameObject* list = Make("PlayerList");
  GameObject* menu = Make("PauseMenu");
  auto* pauseUi = menu->AddComponent<game::PauseUI>();
  GameObject* main = Make("Main", menu);
  GameObject* exit = Make("Exit", menu);
  pauseUi->mainUI = main->AddComponent<game::GUIGroup>();
  pauseUi->exitDialogUI = exit->AddComponent<game::GUIGroup>();
  pauseUi->playerList = list;
  // Show has to work from a switched-off menu and turn it on itself.
  menu->SetActive(false);

  pauseUi->Show();
  EXPECT_FALSE(list->activeSelf());
  EXPECT_TRUE(menu->activeSelf() && main->activeSelf());
  EXPECT_FALSE(exit->activeSelf());
  pauseUi->Hide();
  EXPECT_TRUE(list->activeSelf());
  // Hide switches off the groups themselves as well as the menu, since activeSelf ignores the
  // parent.
  EXPECT_FALSE(menu->activeSelf() || main->activeSelf() || exit->activeSelf());
}

}  // namespace
}  // namespace foundation_test
