/*
 * Drives the small timed UI components frame by frame: countdown, slider and fill timers, timed
 * events, help hints, a rating bar and a pedometer. Each test sets a component up, runs a number
 * of 0.02 s frames and compares the shown text, the fill or the events raised. Several objects are
 * switched off while they are built, so that listeners and fields are in place before the
 * component starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/gui_group.h"
#include "game/foundation/help_indicator.h"
#include "game/foundation/image_fill_timer.h"
#include "game/foundation/pedometer.h"
#include "game/foundation/rating_bar.h"
#include "game/foundation/slider_timer.h"
#include "game/foundation/timed_events.h"
#include "game/foundation/timer.h"
#include "ui_fixture.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using game::Timer;

// The text sits on a child and is assigned by hand. The end counter is shared by all countdowns in
// a test, so a test that runs several resets it in between.
class TimerTest : public UiTest {
 protected:
  TimerTest() {
    GameObject* go = Make("Timer");
    text = Make("Text", go)->AddComponent<engine::ui::Text>();
    timer = go->AddComponent<Timer>();
    timer->timeText = text;
  }
  // Runs `seconds` of game time and gives the texts shown, each once, in order.
  std::vector<std::string> Watch(double seconds) {
    // A text already showing counts as the first entry, so the list can begin with a time set
    // before the call. Only changes are added, which makes a skipped or repeated step visible.
    std::vector<std::string> shown;
    if (!text->text().empty()) shown.push_back(text->text());
    // Rounded, not cut off: a quotient that falls just below a whole number would otherwise lose a
    // frame.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.02)); ++i) {
      Frames(1);
      if (shown.empty() || shown.back() != text->text()) shown.push_back(text->text());
    }
    return shown;
  }
  Timer::EndAction CountEnds() {
    return [this] { ++ends; };
  }
  engine::ui::Text* text = nullptr;
  Timer* timer = nullptr;
  int ends = 0;
};

// The count shows the time left after each step and ends on the step that would take it below
// zero, so reaching 0:00 is not yet the end.
TEST_F(TimerTest, CountsDownStepByStepAndEndsOneStepAfterZero) {
  struct Case {
    float time, step;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {3.0f, 1.0f, {"0:03", "0:02", "0:01", "0:00"}},
      {75.0f, 75.0f, {"1:15", "0:00"}},
      {1.0f, 5.0f, {"0:01"}},  // a step longer than the time: the start, then the end
  };
  for (const Case& c : cases) {
    ends = 0;
    timer->StartTimer(c.time, c.step, CountEnds(), true);
    EXPECT_TRUE(timer->IsCountDown);
    // The end comes one step after the last time that was not below zero.
    const float end = (std::floor(c.time / c.step) + 1.0f) * c.step;
    // Stops 0.1 s before the end. For 3 s in steps of 1 the end is at (3 + 1) * 1 = 4 s, for 75 in
    // steps of 75 at 150 s, and for 1 in steps of 5 at (0 + 1) * 5 = 5 s.
    EXPECT_EQ(Watch(end - 0.1), c.texts) << c.time;
    EXPECT_EQ(ends, 0) << c.time;
    // Crosses the end by 0.1 s, so the callback must have run exactly once.
    Watch(0.2);
    EXPECT_EQ(ends, 1) << c.time;
    EXPECT_EQ(text->text(), "0:00") << c.time;  // never a negative time
  }
}

TEST_F(TimerTest, AHiddenTimeShowsNoTextAndNoHeader) {
  auto* header = Make("Header")->AddComponent<engine::ui::Text>();
  timer->header = header;
  // An empty end action is accepted here, and the last argument hides the time.
  timer->StartTimer(5.0f, 1.0f, {}, false);
  EXPECT_EQ(text->text(), "");
  EXPECT_FALSE(header->enabled());
}

TEST_F(TimerTest, StopAndResumeGoOnFromTheTimeLeft) {
  timer->StartTimer(4.0f, 1.0f, CountEnds(), true);
  Watch(2.1);
  timer->Stop();
  EXPECT_FALSE(timer->IsCountDown);
  Watch(5.0);
  EXPECT_EQ(text->text(), "0:02");
  EXPECT_EQ(ends, 0);
  timer->Resume();
  // Starts with 0:02 because the stopped text is still showing. The time left is counted from
  // there in whole steps, so the end falls about 3 s after the resume and is checked only after
  // one more second.
  EXPECT_EQ(Watch(3.0), (std::vector<std::string>{"0:02", "0:01", "0:00"}));
  Watch(1.0);
  EXPECT_EQ(ends, 1);
}

TEST_F(TimerTest, ResumingARunningCountdownNeverDoublesIt) {
  timer->StartTimer(3.0f, 1.0f, CountEnds(), true);
  Watch(0.5);
  // The count is already running, and the next line starts it over. Two counts side by side would
  // skip texts or end twice; a single one begins at 0:03 again and ends after 4 s.
  timer->Resume();
  timer->StartTimer(3.0f, 1.0f, CountEnds(), true);
  EXPECT_EQ(Watch(3.9), (std::vector<std::string>{"0:03", "0:02", "0:01", "0:00"}));
  Watch(2.0);
  EXPECT_EQ(ends, 1);
}

TEST_F(TimerTest, DisablingStopsTheCountButKeepsTheFlag) {
  timer->StartTimer(2.0f, 1.0f, CountEnds(), true);
  timer->SetEnabled(false);
  Watch(5.0);
  // The flag alone does not prove that time is passing: Stop clears it, disabling the component
  // does not.
  EXPECT_TRUE(timer->IsCountDown);
  EXPECT_EQ(text->text(), "0:02");
  EXPECT_EQ(ends, 0);
}

TEST_F(UiTest, SliderTimerCountsUpToItsSecondsThenFinishes) {
  GameObject* go = Make("SliderTimer");
  auto* slider = Make("Slider", go)->AddComponent<engine::ui::Slider>();
  auto* label = Make("Label", go)->AddComponent<engine::ui::Text>();
  // Switched off before the timer is added; StartTimer switches the object on again, and finishing
  // switches it off.
  go->SetActive(false);
  auto* t = go->AddComponent<game::SliderTimer>();
  t->timerText = label;
  int finished = 0;
  t->onFinished.AddListener([&] { ++finished; });
  t->StartTimer(75.0f);
  Frames(1875);  // 37.5 s
  EXPECT_NEAR(slider->value(), 0.5f, 0.01f);
  // 3745 frames in all, or 74.9 s, so the timer must still be running.
  Frames(1870);
  EXPECT_TRUE(go->activeSelf());
  // The end is due at frame 3750, but added-up frame times can drift, so a few frames more are
  // allowed.
  for (int i = 0; i < 10 && go->activeSelf(); ++i) Frames(1);
  EXPECT_EQ(label->text(), "01:15");
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(go->activeSelf());

  // No seconds at all: full at once and finished, never a division by zero.
  t->inverse = true;
  // With inverse set the slider runs the other way, so its finished value is 0 and not 1.
  t->StartTimer(0.0f);
  Frames(1);
  EXPECT_EQ(slider->value(), 0.0f);
  EXPECT_EQ(finished, 2);
}

TEST_F(UiTest, ImageFillTimerEmptiesOverItsCoolDown) {
  GameObject* go = Make("Fill");
  auto* image = go->AddComponent<engine::ui::Image>();
  go->SetActive(false);
  auto* fill = go->AddComponent<game::ImageFillTimer>();
  fill->image = image;
  fill->BlockSeconds = 0.01f;
  fill->StartTimer();
  EXPECT_FALSE(go->activeSelf());  // too short a cool-down: nothing

  fill->BlockSeconds = 2.0f;
  fill->StartTimer();
  EXPECT_TRUE(go->activeSelf());
  EXPECT_EQ(image->fillAmount(), 1.0f);
  // One second of two, so half the fill is left; the 52 frames after it bring the total to 2.04 s.
  Frames(50);
  EXPECT_NEAR(image->fillAmount(), 0.5f, 0.02f);
  Frames(52);
  EXPECT_FALSE(go->activeSelf());

  // The argument takes the place of BlockSeconds, which is still 2, and a zero duration must be
  // over after a single frame.
  fill->StartTimer(0.0f);
  Frames(1);
  EXPECT_EQ(image->fillAmount(), 0.0f);
  EXPECT_FALSE(go->activeSelf());
}

TEST_F(UiTest, TimedEventsFinishAfterTheirDurationUnlessDisabled) {
  // The duration stays at its default. The start comes with activation, the interruption after 0.5
  // s and the check after 1.1 s, so the finish has to fall between those two.
  for (const bool interrupted : {false, true}) {
    GameObject* go = Make("Timed");
    go->SetActive(false);
    auto* timed = go->AddComponent<game::TimedEvents>();
    int starts = 0, finishes = 0;
    timed->onStart.AddListener([&] { ++starts; });
    timed->onFinish.AddListener([&] { ++finishes; });
    go->SetActive(true);
    Frames(25);
    if (interrupted) timed->SetEnabled(false);
    Frames(30);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, interrupted ? 0 : 1) << interrupted;
  }
}

TEST_F(UiTest, HelpIndicatorShowsUntilViewed) {
  // Both hints get the same id, and it is set before activation because the hint looks up its
  // viewed mark when it starts.
  auto makeHint = [this] {
    GameObject* go = Make("Hint");
    go->SetActive(false);
    go->AddComponent<engine::ui::CanvasGroup>();
    go->AddComponent<game::GUIGroup>()->autoShow = true;
    auto* hint = go->AddComponent<game::HelpIndicator>();
    hint->id = "map";
    go->SetActive(true);
    return hint;
  };
  game::HelpIndicator* hint = makeHint();
  EXPECT_TRUE(hint->gameObject().activeSelf());
  EXPECT_FALSE(hint->IsViewed());
  hint->MarkViewed();
  // The stored key is the id followed by "_viewed", which is how the second hint below learns of
  // it.
  EXPECT_EQ(game::GameData::GetInt("map_viewed", 0), 1);
  EXPECT_EQ(hint->group->stage, game::GUIGroup::Stage::HIDING);

  game::HelpIndicator* again = makeHint();  // viewed: hidden at once, without a fade
  EXPECT_FALSE(again->gameObject().activeSelf());
}

class RatingTest : public UiTest {
 protected:
  // The stars are added before the bar and the listener before activation, so the rating raised at
  // start-up is recorded too.
  RatingTest() {
    GameObject* go = Make("Rating");
    go->SetActive(false);
    for (int i = 0; i < 5; ++i) stars.push_back(Make("Star", go)->AddComponent<engine::ui::Toggle>());
    bar = go->AddComponent<game::RatingBar>();
    bar->onRatingChanged.AddListener([this](std::int32_t r) { raised.push_back(r); });
    go->SetActive(true);
  }
  std::vector<bool> Lit() {
    std::vector<bool> lit;
    for (auto* star : stars) lit.push_back(star->isOn());
    return lit;
  }
  std::vector<engine::ui::Toggle*> stars;
  game::RatingBar* bar = nullptr;
  std::vector<std::int32_t> raised;
};

TEST_F(RatingTest, ATapRatesItsStarOnceAndCleaningSwitchesAllOff) {
  // The event carries one more than Rating: a Rating of 2 raises 3 and one of 4 raises 5, while a
  // cleaned bar raises 0.
  EXPECT_EQ(raised, (std::vector<std::int32_t>{6}));  // the default rating lights every star
  EXPECT_EQ(Lit(), (std::vector<bool>{true, true, true, true, true}));

  raised.clear();
  // The toggle goes off, yet the bar lights it again because the star is now the rating. A single
  // raised value shows that the bar's own changes to the toggles do not count as taps.
  stars[2]->SetIsOn(false);  // what a tap on the lit third star does to its toggle
  EXPECT_EQ(bar->Rating, 2);
  EXPECT_EQ(raised, (std::vector<std::int32_t>{3}));
  EXPECT_EQ(Lit(), (std::vector<bool>{true, true, true, false, false}));

  raised.clear();
  stars[4]->SetIsOn(true);
  EXPECT_EQ(bar->Rating, 4);
  EXPECT_EQ(raised, (std::vector<std::int32_t>{5}));

  raised.clear();
  bar->CleanRating();
  EXPECT_EQ(raised, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(Lit(), (std::vector<bool>{false, false, false, false, false}));
}

TEST_F(UiTest, PedometerCountsWholeKilometres) {
  GameObject* go = GameObject::Create("Walker");
  auto* pedometer = go->AddComponent<game::Pedometer>();
  for (int i = 0; i < 30; ++i) {
    // Thirty steps of 50 m from the origin make 1500 m; leaving out the first step would give 1450
    // and fail the tolerance.
    go->transform().SetPosition({50.0f * static_cast<float>(i + 1), 0.0f, 0.0f});
    Frames(1);
  }
  go->SetActive(false);
  EXPECT_NEAR(pedometer->PassedDistance(), 1500.0f, 1.0f);
  EXPECT_EQ(pedometer->passedKilometers, 1);
  // Replaces the distance and does not add to it: 2500 m is two whole kilometres, while a sum of
  // 4000 would give four.
  pedometer->SetPassedDistance(2500.0f);
  EXPECT_EQ(pedometer->passedKilometers, 2);
}

}  // namespace
}  // namespace foundation_test
