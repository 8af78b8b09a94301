// The match HUD on one device: fades, the start message, the weapon upgrade panel and the
// ammunition counts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_data.h"
#include "game/foundation/gui_group.h"
#include "game/match/kz_ui_manager.h"
#include "tests/game/foundation/ui_fixture.h"
#include "tests/support/device_fixture.h"

namespace match_test {
namespace {

using engine::GameObject;
using game::kz_UIManager;

// A device with a bare HUD: the manager sits on the canvas and its fields start unassigned. Each
// test builds and assigns only the parts it needs, so the others also show that missing parts are
// tolerated.
class MatchHud : public test_support::DeviceFixture {
 protected:
  MatchHud() {
    Start({}, foundation_test::UiContent());
    game::GameData::Init();
    canvas = GameObject::Create("HUD");
    engine::ui::RectOf(*canvas);
    canvas->AddComponent<engine::ui::Canvas>();
    hud = canvas->AddComponent<kz_UIManager>();
  }
  GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    // Without a parent given, the object goes directly under the canvas.
    go->transform().SetParent(&(parent != nullptr ? parent : canvas)->transform(), false);
    engine::ui::RectOf(*go);
    return go;
  }
  engine::ui::Image& Black() {
    GameObject* go = Make("BlackBackground");
    hud->BlackBackground = go->AddComponent<engine::ui::Image>();
    hud->BlackBackground->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
    return *hud->BlackBackground;
  }
  // Frames of 0.02 s until `seconds` have passed.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / 0.02 + 0.5)); }

  GameObject* canvas = nullptr;
  kz_UIManager* hud = nullptr;
};

TEST_F(MatchHud, FadeInHoldsBlackThenClearsLinearlyAndHides) {
  engine::ui::Image& black = Black();
  hud->FadeIn(1.5f);
  Seconds(0.5);
  EXPECT_FLOAT_EQ(black.drawnColor().a, 1.0f);
  EXPECT_NEAR(black.color().a, 1.0f, 0.03f);
  Seconds(0.5);
  EXPECT_NEAR(black.drawnColor().a, 0.5f, 0.03f);
  EXPECT_TRUE(black.gameObject().activeSelf());
  // One frame more than the 0.5 s left, so that the end of the fade and the hiding have both run.
  Seconds(0.52);
  EXPECT_FALSE(black.gameObject().activeSelf());
  EXPECT_FLOAT_EQ(black.color().a, 0.0f);
}

TEST_F(MatchHud, FadeOutRisesToItsTargetAndStaysShown) {
  engine::ui::Image& black = Black();
  black.SetColor({0.0f, 0.0f, 0.0f, 0.0f});
  black.gameObject().SetActive(false);
  hud->FadeOut(2.0f);
  // Checked before any frame has run: the call itself must show the hidden image.
  EXPECT_TRUE(black.gameObject().activeSelf());
  Seconds(1.0);
  EXPECT_NEAR(black.color().a, 1.0f, 0.03f);
  Seconds(1.1);
  EXPECT_FLOAT_EQ(black.color().a, 2.0f);
  EXPECT_FLOAT_EQ(black.drawnColor().a, 1.0f);
  EXPECT_TRUE(black.gameObject().activeSelf());
}

// Black() is not called here, so BlackBackground is still null. The frames matter as well, since a
// fade started without an image could fail later than the call.
TEST_F(MatchHud, FadesWithoutABlackImageDoNothing) {
  hud->FadeIn(1.5f);
  hud->FadeOut(2.0f);
  Seconds(0.1);
  EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(MatchHud, StartMessageShowsTheTeamsLineThenHides) {
  GameObject* panel = Make("StartMessage");
  panel->AddComponent<engine::ui::CanvasGroup>();
  hud->StartMessage = panel->AddComponent<game::GUIGroup>();
  hud->StartMessage->fadeDuration = 0.3f;
  GameObject* police = Make("PoliceMessage", panel);
  // Only the police line has a tag. The message picks lines by it, so for the gang the untagged
  // line is the one shown.
  police->SetTag("Police");
  GameObject* gang = Make("GangMessage", panel);
  panel->SetActive(false);

  hud->Message(game::Team::Police);
  Frames(1);
  EXPECT_TRUE(hud->StartMessage->IsShown());
  EXPECT_TRUE(police->activeSelf());
  EXPECT_FALSE(gang->activeSelf());
  // With the single frame above this makes 2.92 s, and the message is still up. Another 0.5 s
  // brings 3.42 s, which covers the 0.3 s fade as well.
  Seconds(2.9);
  EXPECT_TRUE(hud->StartMessage->IsShown());
  Seconds(0.5);
  EXPECT_FALSE(hud->StartMessage->IsShown());

  // The same panel is used again, so the line left on by the first message must be switched off,
  // not just the other one switched on.
  hud->Message(game::Team::Gang);
  Frames(1);
  EXPECT_FALSE(police->activeSelf());
  EXPECT_TRUE(gang->activeSelf());
}

TEST_F(MatchHud, WeaponUpgradeShowsOnlyWhileDriving) {
  hud->WeaponUpgrade = Make("WeaponUpgrade");
  hud->WeaponUpgrade->SetActive(false);
  // The null argument shows that the HUD reacts to the event alone. No frame runs before the
  // check, so the panel must change inside the call.
  game::EventManager::OnLocalEnterCar(nullptr);
  EXPECT_TRUE(hud->WeaponUpgrade->activeSelf());
  game::EventManager::OnLocalExitCar(nullptr);
  EXPECT_FALSE(hud->WeaponUpgrade->activeSelf());
  // A disabled HUD hears nothing.
  hud->SetEnabled(false);
  game::EventManager::OnLocalEnterCar(nullptr);
  EXPECT_FALSE(hud->WeaponUpgrade->activeSelf());
}

TEST_F(MatchHud, AmmunitionCountsAreWrittenAsNumbers) {
  hud->currentBullets = Make("CurrentBullets")->AddComponent<engine::ui::Text>();
  hud->reloadBullets = Make("ReloadBullets")->AddComponent<engine::ui::Text>();
  hud->DisplayAmmo(12, 90);
  EXPECT_EQ(hud->currentBullets->text(), "12");
  EXPECT_EQ(hud->reloadBullets->text(), "90");
  // Grenade updates must leave the bullet counts as they were.
  hud->UpdateGrenade("Flashbang", 4);
  EXPECT_EQ(hud->currentBullets->text(), "12");
}

}  // namespace
}  // namespace match_test
