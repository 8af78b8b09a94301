// The settings screen: saved options, what each item puts into effect, closing, the older
// options screen and the language choice.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "content/settings_screen.h"
#include "content/ui_parts.h"
#include "engine/core/scene.h"
#include "engine/core/text.h"
#include "engine/prefs/prefs.h"
#include "engine/render/screen.h"
#include "engine/render/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/gui_group.h"
#include "game/hud/analytics.h"
#include "game/hud/controls_type_settings.h"
#include "game/hud/game_settings.h"
#include "game/hud/graphic_settings.h"
#include "game/hud/language_drop_down.h"
#include "game/hud/localization_settings.h"
#include "game/hud/localized_format_text.h"
#include "game/hud/options.h"
#include "game/hud/screen_resolution_settings.h"
#include "game/hud/sentsivity_settings.h"
#include "game/hud/settings_toggle.h"
#include "game/players/fps_input_controller.h"
#include "game/vehicles/tyx_settings.h"
#include "tests/game/foundation/foundation_fixture.h"
#include "tests/support/offline_room.h"

namespace hud_settings_test {
namespace {

using engine::GameObject;
using engine::SceneManager;
using engine::prefs::Prefs;
using engine::render::QualitySettings;
using engine::render::Resolution;
using engine::render::Screen;
using engine::render::ShadowQuality;
using game::ControlsTypeSettings;
using game::GameSettings;
using game::Tyx_Settings;
using MobileController = Tyx_Settings::MobileController;
namespace ui = engine::ui;

// Drives the settings screen through its real widgets and reads the results back from the saved
// preferences, the quality and screen state and the vehicle settings. Load finds the one screen in
// the active scene, Open shows it and lets frames pass, and the helpers then look up items below
// it. Load must come first, because Open and the lookups go through the pointer it stores. Several
// tests prepare saved values before Load, since loading a scene already applies options, while
// opening the screen must only display them.
constexpr const char* kScene = "SettingsScene";

// The game's content plus a scene that holds only a settings screen, its opener and, beside
// it, a quality item with four toggles.
std::shared_ptr<engine::AppContent> SettingsContent() {
  // The game's content is copied into a new object, so the extra scene is added to the copy and
  // not to what MakeAppContent returned.
  auto app = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  app->AddScene(kScene, [] {
    GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
    GameObject* canvas = GameObject::Create("Canvas");
    ui::RectOf(*canvas);
    canvas->AddComponent<ui::Canvas>();
    canvas->AddComponent<ui::GraphicRaycaster>();
    GameObject* opener = content::Child("Open", canvas);
    opener->AddComponent<ui::Image>();
    content::AddSettingsScreen(*canvas, *opener->AddComponent<ui::Button>());

    GameObject* four = content::Child("FourLevels", canvas);
    // The object is off before GraphicSettings is added, because its toggles are created only
    // afterwards. The test that needs it switches it on once all four exist.
    four->SetActive(false);
    four->AddComponent<game::GraphicSettings>();
    // Four toggles stand against six quality levels, so levels 4 and 5 have no toggle of their own
    // here.
    for (int i = 0; i < 4; ++i) content::Child(engine::Format("Level{0}", i), four)->AddComponent<ui::Toggle>();
  });
  return app;
}

class SettingsTest : public foundation_test::DeviceTest {
 protected:
  SettingsTest() : DeviceTest(SettingsContent()) {}

  // Loads a scene with a screen, which stays hidden.
  void Load(const char* scene = kScene) {
    ASSERT_TRUE(SceneManager::LoadScene(scene));
    Frames(2);
    ASSERT_EQ(SceneManager::ActiveScene().name(), scene);
    const std::vector<GameSettings*> screens = Screens();
    // With exactly one screen, taking the first is unambiguous. Each Load replaces the pointer, so
    // after a scene change or Restart the items must be looked up again.
    ASSERT_EQ(screens.size(), 1u);
    screen = screens[0];
  }
  // The settings screens of the active scene, hidden ones included.
  static std::vector<GameSettings*> Screens() {
    std::vector<GameSettings*> screens;
    for (GameObject* root : SceneManager::ActiveScene().roots()) {
      for (GameSettings* s : root->GetComponentsInChildren<GameSettings>(true)) screens.push_back(s);
    }
    return screens;
  }
  // Needs a successful Load. The frames after Show give the screen time to open before a test
  // reads its items.
  void Open() {
    screen->Show();
    Frames(15);
  }
  template <class T>
  T* Item() {
    // Inactive objects are searched too, so items can be found while the screen is hidden. A
    // single match is returned: the tests take Item<ui::Dropdown>() to be the resolution list,
    // which matters when another dropdown is added to the screen.
    return screen->GetComponentInChildren<T>(true);
  }
  ui::Toggle* ToggleAt(const std::string& path) {
    // The path is relative to the screen, one name per level. A missing object or one without a
    // Toggle gives null, and the tests use the result directly, so their paths must match the
    // object names in the screen.
    engine::Transform* t = screen->transform().Find(path);
    return t != nullptr ? t->gameObject().GetComponent<ui::Toggle>() : nullptr;
  }

  // Levels count from 0: level 3 is looked up as "Quality/Quality3".
  ui::Toggle* QualityToggle(int level) { return ToggleAt(engine::Format("Quality/Quality{0}", level)); }

  GameSettings* screen = nullptr;
};

TEST_F(SettingsTest, FirstStartHasTheDefaultOptions) {
  Tyx_Settings* vehicle = Tyx_Settings::Instance();
  Load();
  EXPECT_EQ(ControlsTypeSettings::CurrentControlType(), ControlsTypeSettings::ARROWS);
  EXPECT_EQ(vehicle->mobileController, MobileController::TouchScreen);
  // The scene's load applied every item.
  EXPECT_FLOAT_EQ(game::FPSController::AimSenstivity(), 0.8f);
  EXPECT_FLOAT_EQ(vehicle->gyroSensitivity, 1.0f);
  EXPECT_FLOAT_EQ(vehicle->UIButtonSensitivity, 1.0f);
  const std::vector<Resolution>& list = Screen::Current().resolutions();
  // At least two entries are required so that the last one, the expected default, cannot also be
  // the first.
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(game::ScreenResolutionSettings::Resolution(), static_cast<int>(list.size()) - 1);
  EXPECT_EQ(Screen::Current().currentResolution(), list.back());
  EXPECT_EQ(QualitySettings::Current().shadows(), ShadowQuality::HardOnly) << "shadows on below the top level";

  // Opening the screen creates the sensitivity item, which applies nothing.
  game::FPSController::AimSenstivity() = 5.0f;
  // 5 serves as a marker: if opening applied the saved sensitivity, the two values would return to
  // 0.8 and 1.0 and the checks after Open would fail.
  vehicle->gyroSensitivity = 5.0f;
  Open();
  ASSERT_NE(Item<game::SentsivitySettings>()->slider.get(), nullptr);
  EXPECT_EQ(Item<game::SentsivitySettings>()->slider->value(), 50.0f);  // 50.5 rounds to even
  EXPECT_EQ(game::FPSController::AimSenstivity(), 5.0f);
  EXPECT_EQ(vehicle->gyroSensitivity, 5.0f);
  EXPECT_TRUE(ToggleAt("ControlsType/Arrows")->isOn());
  EXPECT_EQ(Item<ui::Dropdown>()->value(), static_cast<int>(list.size()) - 1);
  ASSERT_NE(Item<game::ShadowSettings>(), nullptr);
  EXPECT_TRUE(Item<game::ShadowSettings>()->toggle->isOn());
  EXPECT_TRUE(Item<game::ShadowSettings>()->Enabled());
  // The fallback -1 means neither on nor off, so reading 1 proves that the key was really stored.
  EXPECT_EQ(Prefs::GetInt("shadows", -1), 1);
}

TEST_F(SettingsTest, ControlTypesGiveTheVehicleItsTouchControls) {
  Tyx_Settings* vehicle = Tyx_Settings::Instance();
  struct Case {
    int type;
    // Empty for a type that has no touch control; choosing it must leave the vehicle's controller
    // as it was.
    std::optional<MobileController> kind;
  };
  const Case cases[] = {{0, MobileController::Gyro},
                        {1, MobileController::TouchScreen},
                        {2, MobileController::SteeringWheel},
                        {3, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(ControlsTypeSettings::MobileControllerFor(c.type), c.kind);
    // No row maps to Joystick. Starting from it shows that types 0 to 2 write their own controller
    // and that type 3 writes nothing.
    vehicle->mobileController = MobileController::Joystick;
    ControlsTypeSettings::SetControlType(c.type);
    EXPECT_EQ(ControlsTypeSettings::CurrentControlType(), c.type) << "saved";
    EXPECT_EQ(vehicle->mobileController, c.kind.value_or(MobileController::Joystick));
  }

  // The loop leaves type 3 saved. Going back to arrows makes the steering wheel toggle a real
  // change and gives the arrows toggle something to lose.
  ControlsTypeSettings::SetControlType(ControlsTypeSettings::ARROWS);
  Load();
  Open();
  // No frame runs after this, so the checks see only what the toggle's handlers did at once,
  // including switching the arrows toggle off.
  ToggleAt("ControlsType/SteeringWheel")->SetIsOn(true);
  EXPECT_EQ(vehicle->mobileController, MobileController::SteeringWheel) << "in the same frame";
  EXPECT_EQ(ControlsTypeSettings::CurrentControlType(), ControlsTypeSettings::STEERING_WHEEL);
  EXPECT_FALSE(ToggleAt("ControlsType/Arrows")->isOn());
}

TEST_F(SettingsTest, QualityChoiceRaisesOnceAndShadowsFollowIt) {
  QualitySettings& quality = QualitySettings::Current();
  // Six levels means indices 0 to 5, which makes the 5 in the cases below the top level.
  ASSERT_EQ(quality.count(), 6);
  std::vector<int> raised;
  // Subscribed before Load, so that a raise during loading or opening would be recorded as well.
  game::EventManager::onQualityLevelChanged().Subscribe([&](int level) { raised.push_back(level); });
  Load();
  Open();
  EXPECT_TRUE(raised.empty()) << "opening sets nothing";
  EXPECT_TRUE(QualityToggle(quality.GetQualityLevel())->isOn());

  struct Case {
    bool shadowsOn;
    int level;
    ShadowQuality expected;
  };
  // The first and last rows share level 5, so only the shadows toggle can account for All in one
  // and Disable in the other.
  const Case cases[] = {{true, 5, ShadowQuality::All}, {true, 2, ShadowQuality::HardOnly}, {false, 5, ShadowQuality::Disable}};
  ui::Toggle* shadows = ToggleAt("Options/Shadows");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    shadows->SetIsOn(c.shadowsOn);
    // Moving to level 0 first makes the next choice a change in every row; what this step raises
    // is cleared before the choice that counts.
    ToggleAt("Quality/Quality0")->SetIsOn(true);
    raised.clear();
    QualityToggle(c.level)->SetIsOn(true);
    EXPECT_EQ(raised, std::vector<int>{c.level});
    EXPECT_EQ(quality.GetQualityLevel(), c.level);
    EXPECT_EQ(quality.shadows(), c.expected);
  }

  // Reopened after the level changed elsewhere, the screen shows that level alone.
  screen->ui->Hide();
  // Hiding takes some frames. Waiting until the object is inactive makes the next Open a true
  // reopening.
  ASSERT_TRUE(FramesUntil([&] { return !screen->gameObject().activeSelf(); }, 60));
  quality.SetQualityLevel(1);
  // Drops whatever the direct level change may have raised, so the check after Open concerns
  // opening alone.
  raised.clear();
  Open();
  EXPECT_TRUE(raised.empty());
  for (int level = 0; level < quality.count(); ++level) {
    EXPECT_EQ(QualityToggle(level)->isOn(), level == 1) << level;
  }
}

TEST_F(SettingsTest, SavedChoicesBeyondTheListsShowTheLastEntry) {
  Tyx_Settings* vehicle = Tyx_Settings::Instance();
  // Gyro differs from the steering wheel that the screen will show for the saved type 5, so
  // applying the shown entry instead of ignoring the unknown type would be noticed.
  vehicle->mobileController = MobileController::Gyro;
  Prefs::SetInt(ControlsTypeSettings::kPrefsKey, 5);
  QualitySettings::Current().SetQualityLevel(5);
  Screen::Current().SetResolutions({{640, 360, 60}, {1280, 720, 60}, {1920, 1080, 60}});
  // Starts at the smallest size, so that 1920x1080 after Load can only come from applying the
  // saved choice: index 7 of three entries ends at index 2.
  Screen::Current().SetResolution(640, 360, true);
  Prefs::SetInt(game::ScreenResolutionSettings::PREFS_TAG, 7);
  Load();
  EXPECT_EQ(Screen::Current().currentResolution(), (Resolution{1920, 1080, 60}));
  Open();
  EXPECT_TRUE(ToggleAt("ControlsType/SteeringWheel")->isOn());
  EXPECT_EQ(ControlsTypeSettings::CurrentControlType(), 5) << "kept";
  EXPECT_EQ(vehicle->mobileController, MobileController::Gyro) << "unchanged";
  EXPECT_EQ(Item<ui::Dropdown>()->value(), 2);

  GameObject* fourLevels = &screen->transform().parent()->Find("FourLevels")->gameObject();
  ASSERT_NE(fourLevels, nullptr);
  // Switching the item on makes it show level 5 on its four toggles: the last one, index 3, is on,
  // while the level itself must stay 5.
  fourLevels->SetActive(true);
  const auto& toggles = fourLevels->GetComponent<game::GraphicSettings>()->toggles;
  ASSERT_EQ(toggles.size(), 4u);
  EXPECT_TRUE(toggles.back()->isOn());
  EXPECT_EQ(QualitySettings::Current().GetQualityLevel(), 5) << "opening sets nothing";
}

TEST_F(SettingsTest, AnEmptyResolutionListOnlyLogs) {
  Screen::Current().SetResolutions({});
  Load();
  Open();
  EXPECT_TRUE(Item<ui::Dropdown>()->options().empty());
  // Earlier messages are cleared so that the line found below comes from this ApplySettings call.
  log().ClearRecent();
  Item<game::ScreenResolutionSettings>()->ApplySettings();
  EXPECT_EQ(Screen::Current().width(), 1920);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Info, "Screen resolution changed w:1920 h:1080"));
}

TEST_F(SettingsTest, ClosingRaisesCloseThenSettingsClosedOnce) {
  Load();
  std::vector<std::string> calls;
  screen->onClose.AddListener([&] { calls.push_back("onClose"); });
  GameSettings::onSettingsClosed().Subscribe([&] { calls.push_back("onSettingsClosed"); });
  Open();
  EXPECT_TRUE(calls.empty());
  screen->ui->Hide();
  ASSERT_TRUE(FramesUntil([&] { return !screen->gameObject().activeSelf(); }, 60));
  // Two more frames give a repeated event the chance to appear; the comparison of the whole list
  // then checks both order and count.
  Frames(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"onClose", "onSettingsClosed"}));
}

// What the player chose in the menu is in effect when the app starts again, before the
// settings screen is opened.
TEST_F(SettingsTest, SavedOptionsHoldFromTheStartOfTheNextSession) {
  Load("MainMenu");
  Open();
  ToggleAt("Options/Shadows")->SetIsOn(false);
  // 100 gives 1.3 for aiming and 1.6 for the gyro, against 0.8 and 1.0 on a first start, so
  // defaults cannot pass for saved values after the restart.
  Item<game::SentsivitySettings>()->slider->SetValue(100.0f);
  screen->ui->Hide();
  Frames(20);

  Restart();
  Load("MainMenu");
  // The screen is still hidden here, so the values checked next were applied by loading the scene.
  EXPECT_FALSE(screen->gameObject().activeSelf());
  EXPECT_EQ(QualitySettings::Current().shadows(), ShadowQuality::Disable);
  EXPECT_FLOAT_EQ(game::FPSController::AimSenstivity(), 1.3f);
  EXPECT_FLOAT_EQ(Tyx_Settings::Instance()->gyroSensitivity, 1.6f);
}

// Every screen the game places keeps each on/off option under a key of its own. The level
// first: the menu leaves the room.
TEST_F(SettingsTest, EachPlacedScreenKeepsItsOptionsApart) {
  ASSERT_TRUE(test_support::JoinOfflineRoom(device(), "Offline"));
  Frames(1);
  const std::pair<const char*, const char*> placed[] = {{"City1", "PauseMenuUI"}, {"MainMenu", "MenuCanvas"}};
  for (const auto& [scene, parent] : placed) {
    SCOPED_TRACE(scene);
    Load(scene);
    EXPECT_EQ(screen->transform().parent()->gameObject().name(), parent);
    // A new set for each scene: keys must differ within one screen, but two screens may share
    // them.
    std::set<std::string> tags;
    for (game::SettingsToggle* item : screen->GetComponentsInChildren<game::SettingsToggle>(true)) {
      EXPECT_TRUE(tags.insert(item->prefsTag).second) << item->prefsTag;
    }
    // Without this check a screen that had no toggles would pass unnoticed.
    EXPECT_FALSE(tags.empty());
  }
}

// The older screen, placed in no scene, on an object of its own.
TEST_F(SettingsTest, OptionsLoadDefaultsAndSaveWithTheAnalyticsEvent) {
  GameObject* go = GameObject::Create("Options");
  auto* options = go->AddComponent<game::Options>();
  options->LoadConfig();
  EXPECT_EQ(options->fpsInput, 0);
  EXPECT_FLOAT_EQ(options->speedLook, 0.7f);
  options->SetFPSInput(2);
  options->SaveConfig();
  EXPECT_EQ(game::Analytics::events(), std::vector<std::string>{"FPSInput select 2"});
  Restart();  // no frame ran: only the commit of the save kept the keys
  EXPECT_EQ(Prefs::GetInt("FPSInput", -1), 2);
  // The look speed was never changed after LoadConfig, yet it is stored: saving writes the loaded
  // default too.
  EXPECT_FLOAT_EQ(Prefs::GetFloat("Sensitivity", -1.0f), 0.7f);
}

TEST_F(SettingsTest, LanguageFollowsTheUserThenTheDefault) {
  struct Case {
    const char* user;  // null: none chosen
    int selected;
  };
  // German comes first so that the two later rows, which expect entry 0, must really move the
  // selection. "fr" is not among the three entries and falls back like having no choice.
  const Case cases[] = {{"de", 1}, {nullptr, 0}, {"fr", 0}};
  Load();
  Open();
  auto* language = Item<game::LanguageDropDown>();
  ASSERT_NE(language, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user != nullptr ? c.user : "none");
    // The item picks up the language when it is switched on, so the preference is changed while it
    // is off. Each pass rebuilds the list, which must stay at three entries.
    language->gameObject().SetActive(false);
    if (c.user != nullptr) {
      game::LocalizationSettings::SetUserLanguage(c.user);
    } else {
      Prefs::DeleteKey(game::LocalizationSettings::kUserLanguageKey);
    }
    language->gameObject().SetActive(true);
    ASSERT_EQ(language->dropdown->options().size(), 3u) << "rebuilt without duplicates";
    EXPECT_EQ(language->dropdown->options()[1].text, "Deutsch");
    EXPECT_EQ(language->dropdown->value(), c.selected);
  }

  language->dropdown->SetValue(2);
  EXPECT_EQ(game::LocalizationSettings::UserLanguage(), "es");
  // One index just past the last entry and one just below the first, passed straight to the
  // handler; both must leave the saved "es" alone.
  for (int outside : {3, -1}) {
    language->OnValueChanged(outside);
    EXPECT_EQ(game::LocalizationSettings::UserLanguage(), "es") << outside;
  }

  // A default missing from the supported list too shows the first entry, warning once.
  game::LocalizationSettings::Instance()->defaultLanguage = "fr";
  // With no user choice left, the lookup has to reach the unsupported default.
  Prefs::DeleteKey(game::LocalizationSettings::kUserLanguageKey);
  const std::size_t warnings = log().Count(engine::LogLevel::Warning);
  // The second pass repeats the same fallback, so a total of one new warning shows that it is not
  // logged on each activation.
  for (int i = 0; i < 2; ++i) {
    language->gameObject().SetActive(false);
    language->gameObject().SetActive(true);
    EXPECT_EQ(language->dropdown->value(), 0);
  }
  EXPECT_EQ(log().Count(engine::LogLevel::Warning), warnings + 1);

  GameObject* label = GameObject::Create("Label");
  // Kept off until the format id and argument are set, so the component has both when it is
  // switched on.
  label->SetActive(false);
  // The starting text makes the final empty string meaningful: the component must have replaced
  // it.
  label->AddComponent<ui::Text>()->SetText("before");
  auto* format = label->AddComponent<game::LocalizedFormatText>();
  format->formatId = "reward_format";
  format->arg = "500";
  label->SetActive(true);
  EXPECT_EQ(label->GetComponent<ui::Text>()->text(), "");
}

}  // namespace
}  // namespace hud_settings_test
