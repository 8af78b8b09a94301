/*
 * Tests panels that fade, scale or slide in and out, and the popup built on them. Show and Hide
 * start a stage, each device frame moves it on, and a finished hide switches the object off. Fades
 * run on real frame time, while a delayed Show and a popup's time on screen count game time, which
 * stands still when paused. The fixtures build the objects by hand, and the tests step frames and
 * compare stage, alpha, activity and the number of sounds played.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/ui/graphic.h"
#include "game/foundation/canvas_group_manager.h"
#include "game/foundation/gui_group.h"
#include "game/foundation/timed_popup.h"
#include "game/foundation/ui_popup.h"
#include "ui_fixture.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using game::GUIGroup;
using game::TimedPopup;
using game::UIPopup;
using Stage = GUIGroup::Stage;

// One frame of 1/32 s, and fades of four such frames: every clock value is exact.
constexpr double kFrame = 1.0 / 32.0;

class PanelTest : public UiTest {
 protected:
  PanelTest() {
    engine::audio::AudioClip::Create("open", 0.2f);
    engine::audio::AudioClip::Create("close", 0.2f);
  }
  // Makes a panel whose fade lasts 0.125 s, or four frames of kFrame. The group member then points
  // at the newest panel, so a test that makes two can read only the second one's alpha through it.
  GUIGroup* MakePanel(bool active = true) {
    GameObject* go = Make("Panel");
    group = go->AddComponent<engine::ui::CanvasGroup>();
    GUIGroup* panel = go->AddComponent<GUIGroup>();
    panel->fadeDuration = 0.125f;
    panel->showClip = GUIGroup::Clip("open");
    panel->hideClip = GUIGroup::Clip("close");
    // Set last, so that a later Show finds the fade time and the clips in place.
    go->SetActive(active);
    return panel;
  }
  struct Step {
    Stage stage;
    float alpha;
    bool active;
  };
  // Steps one frame at a time and records the state after each, so entry 0 is the state after the
  // first frame.
  std::vector<Step> Run(GUIGroup& panel, int frames) {
    std::vector<Step> steps;
    for (int i = 0; i < frames; ++i) {
      device().Frame(kFrame);
      steps.push_back({panel.stage, group->alpha(), panel.gameObject().activeSelf()});
    }
    return steps;
  }
  engine::ui::CanvasGroup* group = nullptr;
};

class PanelTimeScaleTest : public PanelTest, public ::testing::WithParamInterface<double> {};

// Panels fade on the real frame time: paused or not, the same frames see the same alphas.
TEST_P(PanelTimeScaleTest, ShowAndHideTakeTheSameFramesAtEveryTimeScale) {
  GUIGroup* panel = MakePanel(false);
  SetTimeScale(GetParam());
  panel->Show();
  EXPECT_EQ(panel->stage, Stage::SHOWING);
  const std::vector<Step> show = Run(*panel, 5);
  // Each frame adds 0.03125 / 0.125 = 0.25. Alpha reaches 1 on the fourth frame, but the stage
  // changes only on the fifth.
  const float shownAlphas[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(show[i].alpha, shownAlphas[i]) << "show frame " << i + 1;
    EXPECT_EQ(show[i].stage, i < 4 ? Stage::SHOWING : Stage::SHOWN) << "show frame " << i + 1;
  }

  panel->Hide();
  const std::vector<Step> hide = Run(*panel, 6);
  // Alpha is 0 after four frames, yet the object stays active through the fifth and is switched
  // off on the sixth.
  const float hiddenAlphas[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(hide[i].alpha, hiddenAlphas[i]) << "hide frame " << i + 1;
    EXPECT_EQ(hide[i].active, i < 5) << "hide frame " << i + 1;
  }
  EXPECT_EQ(panel->stage, Stage::NONE);
}

// A scale of 0 is a paused game and 1 is normal speed. Both must give the same steps.
INSTANTIATE_TEST_SUITE_P(Paused, PanelTimeScaleTest, ::testing::Values(0.0, 1.0));

TEST_F(PanelTest, ShowOnAShownPanelDoesNothingAndPlaysNothing) {
  GUIGroup* panel = MakePanel(false);
  panel->Show();
  Run(*panel, 2);
  // After two of four frames the panel is still fading in. That already counts as shown, so this
  // call neither restarts the fade nor plays the clip.
  panel->Show();
  EXPECT_EQ(Plays("open"), 1);
  EXPECT_TRUE(panel->IsShown());
  panel->Hide();
  EXPECT_FALSE(panel->IsShown());  // hiding counts as not shown
  panel->Show();                    // and starts again from alpha 0
  EXPECT_EQ(panel->stage, Stage::SHOWING);
  EXPECT_EQ(panel->timer, 0.0f);
  EXPECT_EQ(Plays("open"), 2);
}

TEST_F(PanelTest, AnAutomaticPanelStartsShowingOnce) {
  GUIGroup* panel = MakePanel(false);
  panel->autoShow = true;
  // Show activates the object, and enabling an automatic panel shows it as well. The two must add
  // up to one start and one sound.
  panel->Show();
  EXPECT_EQ(Plays("open"), 1);
  EXPECT_EQ(panel->stage, Stage::SHOWING);
  panel->gameObject().SetActive(false);
  panel->gameObject().SetActive(true);  // enabling shows it again
  EXPECT_EQ(Plays("open"), 2);
}

TEST_F(PanelTest, TheSoundSwitchSilencesBothClips) {
  struct Case {
    bool on;
    int sounds;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    GUIGroup* panel = MakePanel(false);
    SetSound(c.on);
    // The counts keep growing across both cases, so each case compares against where it began.
    const int opens = Plays("open"), closes = Plays("close");
    panel->Show();
    // The panel is fully shown after five frames, so six let the fade finish before Hide.
    Run(*panel, 6);
    panel->Hide();
    EXPECT_EQ(Plays("open") - opens, c.sounds) << c.on;
    EXPECT_EQ(Plays("close") - closes, c.sounds) << c.on;
  }
}

TEST_F(PanelTest, WithoutFadeShowAndHideAreImmediate) {
  GUIGroup* panel = MakePanel(false);
  panel->fade = false;
  panel->Show();
  EXPECT_EQ(panel->stage, Stage::SHOWN);
  EXPECT_EQ(group->alpha(), 1.0f);
  panel->Hide();
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_EQ(group->alpha(), 0.0f);
}

TEST_F(PanelTest, AZeroFadeIsOverAtOnceWithoutDividingByZero) {
  GUIGroup* panel = MakePanel(false);
  panel->fadeDuration = 0.0f;
  panel->useScale = true;
  panel->Show();
  // With a duration of 0, timer / duration would be 0 / 0, which is NaN in floating point and
  // would spread to alpha and scale.
  Run(*panel, 1);
  EXPECT_EQ(panel->stage, Stage::SHOWN);
  EXPECT_EQ(group->alpha(), 1.0f);
  EXPECT_EQ(panel->transform().localScale().x, 1.0f);
  panel->Hide();
  Run(*panel, 2);
  EXPECT_FALSE(panel->gameObject().activeSelf());
  EXPECT_EQ(group->alpha(), 0.0f);
  EXPECT_FALSE(std::isnan(panel->transform().localScale().x));
}

TEST_F(PanelTest, ScaleFollowsTheFadeUnlessThePanelSlides) {
  GUIGroup* panel = MakePanel(false);
  panel->useScale = true;
  panel->Show();
  Run(*panel, 2);
  EXPECT_FLOAT_EQ(panel->transform().localScale().x, 0.75f);  // halfway from 0.5 to 1

  GUIGroup* sliding = MakePanel(false);
  GameObject* from = Make("From");
  from->transform().SetLocalScale({2.0f, 2.0f, 1.0f});
  from->transform().SetPosition({100.0f, 50.0f, 0.0f});
  sliding->useScale = true;
  sliding->showFrom = &engine::ui::RectOf(*from);
  // Read before Show, because the slide moves the panel away and has to bring it back here.
  const engine::Vector3 origin = sliding->transform().position();
  sliding->Show();
  device().Frame(kFrame);
  EXPECT_FLOAT_EQ(sliding->transform().position().x, 100.0f);  // starts at the reference
  EXPECT_FLOAT_EQ(sliding->transform().localScale().x, 2.0f);  // the slide's scale, not Refresh's
  Run(*sliding, 5);
  EXPECT_FLOAT_EQ(sliding->transform().position().x, origin.x);
  EXPECT_FLOAT_EQ(sliding->transform().localScale().x, 1.0f);
}

TEST_F(PanelTest, DelayedShowAndSetVisible) {
  GUIGroup* panel = MakePanel(false);
  panel->fade = false;
  panel->Show(0.5f);  // by name, on game time
  // Ten frames of 0.02 s are 0.2 s, short of the 0.5 s delay. Twenty more make 0.6 s. The delay
  // has to run although the panel itself is inactive.
  Frames(10);
  EXPECT_FALSE(panel->gameObject().activeSelf());
  Frames(20);
  EXPECT_TRUE(panel->IsShown());
  // The panel is already shown, so this must not play the clip a second time.
  panel->SetVisible(true);
  EXPECT_EQ(Plays("open"), 1);
  panel->SetVisible(false);
  EXPECT_FALSE(panel->gameObject().activeSelf());
}

// Builds the popup as a holder with the UIPopup and a child window with the TimedPopup. The holder
// stays active while the window comes and goes.
class PopupTest : public PanelTest {
 protected:
  PopupTest() {
    GameObject* holder = Make("Popup");
    popup = holder->AddComponent<UIPopup>();
    GameObject* window = Make("Window", holder);
    window->AddComponent<engine::ui::CanvasGroup>();
    timed = window->AddComponent<TimedPopup>();
    timed->autoShow = true;
    popup->popupTransform = &engine::ui::RectOf(*window);
    popup->title = Make("Title", window)->AddComponent<engine::ui::Text>();
    popup->message = Make("Message", window)->AddComponent<engine::ui::Text>();
    // Enable again now that the children exist.
    holder->SetActive(false);
    holder->SetActive(true);
  }
  UIPopup* popup = nullptr;
  TimedPopup* timed = nullptr;
};

TEST_F(PopupTest, APausedPopupStaysUpUntilItsGameTimeHasPassed) {
  SetTimeScale(0.0);
  UIPopup::ShowPopup("Title", "Message", false, 60.0f, 0.1f);
  EXPECT_EQ(popup->title->text(), "Title");
  Frames(500);  // ten seconds of real time
  // The fade in has finished at time scale 0, but none of the 60 s on screen has been used up.
  EXPECT_EQ(timed->stage, Stage::SHOWN);
  SetTimeScale(1.0);
  // 2990 frames are 59.8 s of game time, just short of 60. The next 30 bring it to 60.4 s, which
  // leaves 0.4 s for the hide to finish.
  Frames(2990);
  EXPECT_EQ(timed->stage, Stage::SHOWN);
  Frames(30);
  EXPECT_FALSE(timed->gameObject().activeSelf());
}

TEST_F(PopupTest, ASecondMessageGetsTheFullNewTime) {
  UIPopup::ShowPopup("First", "one", false, 2.0f, 0.1f);
  Frames(90);
  UIPopup::ShowPopup("Second", "two", false, 2.0f, 0.1f);
  EXPECT_EQ(popup->message->text(), "two");
  // This is 3.6 s after the first message but 1.8 s after the second. If the first message's 2 s
  // were still running, the window would be gone by now.
  Frames(90);
  EXPECT_TRUE(timed->gameObject().activeSelf());
  Frames(30);
  EXPECT_FALSE(timed->gameObject().activeSelf());
}

TEST_F(PopupTest, LocalizedTextsComeOutEmptyAndConfiguredEntriesShowInOrder) {
  UIPopup::ShowPopup("title_id", "message_id", true, 5.0f, 0.1f);
  EXPECT_EQ(popup->title->text(), "");
  EXPECT_EQ(popup->message->text(), "");
  using Type = UIPopup::PopupConfig::Type;
  // Two entries share a type. Both are shown in list order, so the text of the last one remains,
  // where stopping at the first match would leave "full".
  popup->popups = {{Type::TRUNK_FULL, "Trunk", "full", false},
                   {Type::DISCONNECTED, "Lost", "connection", false},
                   {Type::TRUNK_FULL, "Trunk", "still full", false}};
  UIPopup::ShowPopup(Type::TRUNK_FULL, 5.0f, 0.1f);
  EXPECT_EQ(popup->message->text(), "still full");
}

TEST_F(PopupTest, WithoutAnEnabledPopupNothingShows) {
  // Disabling the holder takes away the instance, so ShowPopup has nothing to act on and leaves
  // the texts and the window as they were.
  popup->gameObject().SetActive(false);
  EXPECT_EQ(UIPopup::Instance(), nullptr);
  UIPopup::ShowPopup("Title", "Message", false, 5.0f, 0.1f);
  EXPECT_EQ(popup->title->text(), "");
  EXPECT_FALSE(timed->gameObject().activeSelf());
}

TEST_F(PanelTest, CanvasGroupManagerMakesTheGroupInvisibleAndInert) {
  GameObject* go = Make("Group");
  auto* g = go->AddComponent<engine::ui::CanvasGroup>();
  go->AddComponent<game::CanvasGroupManager>()->Disable();
  EXPECT_EQ(g->alpha(), 0.0f);
  EXPECT_FALSE(g->interactable());
  // Alpha 0 alone would not be enough: a group that cannot be seen but still blocks raycasts would
  // catch input meant for what lies behind it.
  EXPECT_FALSE(g->blocksRaycasts());
}

}  // namespace
}  // namespace foundation_test
