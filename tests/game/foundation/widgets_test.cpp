/*
 * Checks the small interface widgets one at a time by building an object, adding the component
 * under test, running frames and reading the result from the object or the device. The fixture
 * supplies a canvas, and Make hangs test objects under it unless another parent is given. Where a
 * component needs its fields at activation, its object is switched off, filled in and switched on
 * again. A default frame lasts 0.02 s, so the frame counts stand for time: 50 frames are one
 * second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/application_name_text.h"
#include "game/foundation/button_click_propection.h"
#include "game/foundation/button_press_animation.h"
#include "game/foundation/debug_behaviour.h"
#include "game/foundation/debug_screen.h"
#include "game/foundation/google_button.h"
#include "game/foundation/kz_application_data_manager.h"
#include "game/foundation/random_seed_state_machine.h"
#include "game/foundation/rotator.h"
#include "game/foundation/slider_text.h"
#include "game/foundation/text_color_switcher.h"
#include "game/foundation/timer_resizer.h"
#include "game/foundation/toggle_name.h"
#include "game/foundation/ui_resizer.h"
#include "game/foundation/ui_shaker.h"
#include "game/foundation/url_linker.h"
#include "ui_fixture.h"

namespace foundation_test {
namespace {

using engine::GameObject;

// Invoking onClick stands in for a tap. The guard makes the button non-interactable within that
// call and gives it back from a coroutine; 52 frames are 1.04 s, just past the one-second hold.
TEST_F(UiTest, ClickProtectionHoldsTheButtonForASecondAndEndsWhenInterrupted) {
  GameObject* go = Make("Buy");
  auto* button = go->AddComponent<engine::ui::Button>();
  auto* guard = go->AddComponent<game::ButtonClickPropection>();
  button->onClick.Invoke();
  EXPECT_FALSE(button->interactable());
  EXPECT_TRUE(guard->hasRunningCoroutine);
  Frames(52);
  EXPECT_TRUE(button->interactable());

  button->onClick.Invoke();
  // The 60 frames that follow last 1.2 s, longer than the hold, so a coroutine that was still
  // alive would have released the button. It stays held until the guard is enabled again, which
  // must release it or the button would be stuck.
  guard->SetEnabled(false);  // the pending end is dropped
  Frames(60);
  EXPECT_FALSE(button->interactable());
  guard->SetEnabled(true);
  EXPECT_TRUE(button->interactable());
  EXPECT_FALSE(guard->hasRunningCoroutine);
}

TEST_F(UiTest, ToggleNameSwitchesExactlyTheFirstFourObjects) {
  GameObject* go = Make("Toggle");
  go->SetActive(false);
  auto* name = go->AddComponent<game::ToggleName>();
  std::vector<GameObject*> effects;
  // Six entries are two more than the widget handles. The last two start off and must stay off,
  // which shows that the limit is four and not the length of the list.
  for (int i = 0; i < 6; ++i) {
    effects.push_back(Make("Effect"));
    effects.back()->SetActive(false);
    name->nameEffectText.emplace_back(effects.back());
  }
  go->SetActive(true);
  Frames(1);
  // The argument works in reverse: false switches the first four effects on, true switches them
  // off.
  name->ToggleChanged(false);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(effects[i]->activeSelf(), i < 4) << i;
  name->ToggleChanged(true);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(effects[i]->activeSelf()) << i;
}

TEST_F(UiTest, ShakerWithoutWaitOpensOnItsFirstFrame) {
  GameObject* go = Make("Lootbox");
  auto* image = go->AddComponent<engine::ui::Image>();
  go->SetActive(false);
  auto* shaker = go->AddComponent<game::UIShaker>();
  shaker->lootboxImage = image;
  shaker->lootboxSprite = std::make_shared<engine::render::Sprite>();
  shaker->lootboxOpenSprite = std::make_shared<engine::render::Sprite>();
  shaker->angle = 10.0f;
  go->SetActive(true);
  // No frame has run yet, so activation itself must put the closed sprite on the image. That is
  // why the image, sprites and angle are set while the object is inactive.
  EXPECT_EQ(image->sprite(), shaker->lootboxSprite);
  Frames(1);
  EXPECT_EQ(image->sprite(), shaker->lootboxOpenSprite);
  EXPECT_TRUE(shaker->End);
  // Having opened, the shaker switches itself off, so it does no further work on later frames.
  EXPECT_FALSE(shaker->enabled());
}

TEST_F(UiTest, RandomSeedDrawsBelowItsMaximum) {
  engine::anim::AnimatorController controller;
  controller.AddLayer("Base");
  controller.AddState(0, "Idle");
  controller.AddParameter("seed", engine::anim::AnimatorControllerParameterType::Int);
  auto* animator = GameObject::Create("Character")->AddComponent<engine::anim::Animator>();
  animator->SetController(&controller);
  game::RandomSeedStateMachine seed;
  std::set<int> drawn;
  // Comparing the whole set checks two things at once: no draw falls outside 0 and 1, and both
  // values turn up in the 64 draws. The maximum itself, 2, is excluded.
  for (int i = 0; i < 64; ++i) {
    seed.OnStateEnter(*animator, engine::anim::AnimatorStateInfo{}, 0);
    drawn.insert(animator->GetInteger("seed"));
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1}));
}

TEST_F(UiTest, SliderTextShowsTheSliderInItsFormat) {
  using Type = game::SliderText::SliderTextType;
  struct Case {
    Type type;
    const char* format;
    bool integerOnly;
    float value, maximum;
    const char* shown;
  };
  // PERCENT shows value / maximum * 100: 3 of 4 is 75 and 1 of 8 is 12.5. With integerOnly a value
  // of 2.5 shows as 2. The zero maximum must give 0 and not the result of a division by zero.
  const Case cases[] = {
      {Type::PERCENT, "{0}", true, 3.0f, 4.0f, "75"},
      {Type::PERCENT, "{0}%", false, 1.0f, 8.0f, "12.5%"},
      {Type::SHOW_WITH_MAX, "{0}/{1}", true, 2.5f, 4.0f, "2/4"},
      {Type::SHOW_VALUE_ONLY, "{0}", false, 2.5f, 4.0f, "2.5"},
      {Type::PERCENT, "{0}", true, 0.0f, 0.0f, "0"},  // a zero maximum reads as empty
      {Type::NONE, "{0}", true, 3.0f, 4.0f, "as set"},
  };
  for (const Case& c : cases) {
    GameObject* go = Make("Slider");
    auto* slider = go->AddComponent<engine::ui::Slider>();
    slider->SetMinValue(0.0f);
    // The range is set before the value, so each value already lies inside it when it is assigned.
    slider->SetMaxValue(c.maximum);
    slider->SetValue(c.value);
    GameObject* label = Make("Label", go);
    auto* text = label->AddComponent<engine::ui::Text>();
    // This marker text shows whether the widget wrote anything: for NONE it must still be there
    // after the frame.
    text->SetText("as set");
    label->SetActive(false);
    auto* sliderText = label->AddComponent<game::SliderText>();
    sliderText->type = c.type;
    sliderText->format = c.format;
    sliderText->integerOnly = c.integerOnly;
    label->SetActive(true);
    Frames(1);
    EXPECT_EQ(text->text(), c.shown) << c.format << " " << c.value;
  }
}

TEST_F(UiTest, DebugPiecesFollowTheBuildKind) {
  for (const bool development : {false, true}) {
    // The build kind is set before the objects of this pass are made, so the components meet it
    // from the start.
    device().app().developmentBuild = development;
    GameObject* go = Make("Debug");
    go->AddComponent<game::DebugBehaviour>();
    EXPECT_EQ(go->activeSelf(), !development) << development;

    GameObject* screen = Make("DebugScreen");
    screen->SetActive(false);
    auto* debug = screen->AddComponent<game::DebugScreen>();
    // All three parts start active, so the checks see what the screen itself did: renderOptions
    // and utils are closed for both build kinds, and ui is left open only in a development build.
    debug->ui = Make("UI", screen);
    debug->renderOptions = Make("RenderOptions", screen);
    debug->utils = Make("Utils", screen);
    screen->SetActive(true);
    EXPECT_EQ(debug->ui->activeSelf(), development);
    EXPECT_FALSE(debug->renderOptions->activeSelf());
    EXPECT_FALSE(debug->utils->activeSelf());
  }
}

TEST_F(UiTest, SmallWidgetsActOnTheirOwnObject) {
  GameObject* name = Make("Name");
  auto* text = name->AddComponent<engine::ui::Text>();
  name->AddComponent<game::ApplicationNameText>();
  EXPECT_EQ(text->text(), device().app().productName);

  GameObject* google = Make("Google");
  google->AddComponent<game::GoogleButton>();
  EXPECT_FALSE(google->activeSelf());

  Make("Link")->AddComponent<game::URLLinker>()->OpenLink("https://example.org/privacy");
  EXPECT_EQ(device().openedUrls().back(), "https://example.org/privacy");

  auto* switcher = name->AddComponent<game::TextColorSwitcher>();
  switcher->text = text;
  switcher->active = engine::Color::red;
  switcher->Change(true);
  EXPECT_EQ(text->color(), engine::Color::red);

  GameObject* spinner = GameObject::Create("Spinner");
  auto* rotator = spinner->AddComponent<game::Rotator>();
  rotator->axis = engine::Vector3::up;
  // The speed is in degrees per second: 90 * 50 * 0.02 gives 90 degrees about the vertical axis.
  rotator->speed = 90.0f;
  Frames(50);  // one second
  EXPECT_NEAR(spinner->transform().eulerAngles().y, 90.0f, 0.5f);
}

TEST_F(UiTest, PressAnimationEasesTowardThePressedLook) {
  GameObject* go = Make("Button");
  auto* group = go->AddComponent<engine::ui::CanvasGroup>();
  go->SetActive(false);
  auto* press = go->AddComponent<game::ButtonPressAnimation>();
  press->button = &engine::ui::RectOf(*go);
  press->group = group;
  press->pressedScale = {0.5f, 0.5f, 0.5f};
  press->pressedAlpha = 0.5f;
  go->SetActive(true);
  engine::ui::PointerEventData data;
  // The handler is called directly, without the event system, so the test covers only the easing.
  press->OnPointerDown(data);
  Frames(1);
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 0.9f);  // a fifth of the way at 10 x 0.02 s
  // Each frame leaves four fifths of the remaining distance. The scale goes 1, 0.9, 0.82 and so on
  // toward 0.5, and after 60 more frames the gap is far below the 0.001 tolerance.
  Frames(60);
  EXPECT_NEAR(group->alpha(), 0.5f, 1e-3f);
  press->OnPointerUp(data);
  Frames(60);
  EXPECT_NEAR(go->transform().localScale().x, 1.0f, 1e-3f);
}

// Countdown texts and interface elements pulse between two scales.
TEST_F(UiTest, ResizersPulseBetweenTheirScales) {
  // Both widgets get the same limits and speed, though one takes vectors and the other single
  // numbers, so one set of checks serves both.
  for (const bool countdown : {true, false}) {
    GameObject* go = Make("Pulse");
    if (countdown) {
      auto* resizer = go->AddComponent<game::TimerResizer>();
      resizer->target = &go->transform();
      resizer->minScale = {1.0f, 1.0f, 1.0f};
      resizer->maxScale = {2.0f, 2.0f, 2.0f};
      resizer->speed = 2.0f;
    } else {
      auto* resizer = go->AddComponent<game::UIResizer>();
      resizer->target = &go->transform();
      resizer->minScaleValue = 1.0f;
      resizer->maxScaleValue = 2.0f;
      resizer->speed = 2.0f;
    }
    // The starting values lie outside the range of 1 to 2, so the first frame replaces both.
    float highest = 0.0f, lowest = 10.0f;
    bool fellAfterPeak = false;
    for (int i = 0; i < 100; ++i) {
      Frames(1);
      const float x = go->transform().localScale().x;
      // A scale that climbs to the maximum and stays there would pass the range checks; this flag
      // also demands a drop after the pulse has passed 1.9.
      fellAfterPeak = fellAfterPeak || (highest > 1.9f && x < highest);
      highest = std::max(highest, x);
      lowest = std::min(lowest, x);
    }
    EXPECT_LE(highest, 2.0f) << countdown;
    EXPECT_GE(lowest, 1.0f) << countdown;
    EXPECT_GT(highest, 1.95f) << countdown;
    EXPECT_TRUE(fellAfterPeak) << countdown;
  }
}

TEST_F(UiTest, FrameRateTextRoundsTheSmoothedFrameTime) {
  Frames(1, 0.02);
  EXPECT_EQ(game::kz_ApplicationDataManager::FrameRate(), "50 (20ms)");
  // The smoothed time becomes 0.8 * 0.02 + 0.2 * 0.0001 = 0.01602 s, which reads as 16 ms and 62
  // frames per second.
  Frames(1, 0.0001);  // one short frame moves the smoothed time a fifth of the way
  EXPECT_EQ(game::kz_ApplicationDataManager::FrameRate(), "62 (16ms)");
  // By now the smoothed time is close to 0.1 ms, but the text stops at 1 ms and 1000 frames per
  // second instead of showing zero milliseconds.
  Frames(40, 0.0001);
  EXPECT_EQ(game::kz_ApplicationDataManager::FrameRate(), "1000 (1ms)");
  EXPECT_TRUE(game::kz_ApplicationDataManager::IsMobile());
  EXPECT_FALSE(game::kz_ApplicationDataManager::IsDesktop());
}

}  // namespace
}  // namespace foundation_test
