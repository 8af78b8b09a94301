/*
 * Builds the options panel row by row from small helpers and connects its widgets to the game's
 * setting components. One helper makes a titled row, others put toggles or a dropdown in it, and a
 * component on the row or on the widget takes over from there. AddSettingsScreen runs them from
 * top to bottom, wires the buttons to the panel and the settings object, then hides the finished
 * tree. The toggle states given here are starting values; no saved option is read while building.
 */
#include "content/settings_screen.h"

#include <string>

#include "content/audio_content.h"
#include "content/ui_parts.h"
#include "engine/core/text.h"
#include "engine/render/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/back_button.h"
#include "game/foundation/foundation_calls.h"
#include "game/foundation/gui_group.h"
#include "game/hud/controls_type_settings.h"
#include "game/hud/graphic_settings.h"
#include "game/hud/hud_calls.h"
#include "game/hud/language_drop_down.h"
#include "game/hud/screen_resolution_settings.h"
#include "game/hud/sentsivity_settings.h"
#include "game/hud/settings_toggle.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;

constexpr float kFade = 0.2f;
const Vector2 kCentre{0.5f, 0.5f};
const Vector2 kRowSize{900.0f, 80.0f};
const Vector2 kCellSize{140.0f, 70.0f};

// A row of the screen at height `y` from the centre, with its title on the left.
GameObject* Row(const std::string& name, GameObject& screen, float y, const std::string& title) {
  GameObject* row = Child(name, &screen);
  Place(*row, kCentre, {0.0f, y}, kRowSize);
  GameObject* label = Child("Title", row);
  // The title is 260 wide and the widgets are placed from offset 280, so a wider title means
  // moving them too.
  Place(*label, {0.0f, 0.5f}, {0.0f, 0.0f}, {260.0f, kRowSize.y});
  ui::Text* text = label->AddComponent<ui::Text>();
  text->SetText(title);
  text->SetRaycastTarget(false);
  return row;
}

// A toggle with its check mark, the `index`th cell of a row; off, in `group` when given.
ui::Toggle* Toggle(const std::string& name, GameObject& row, int index, const std::string& text,
                   ui::ToggleGroup* group = nullptr) {
  GameObject* go = Child(name, &row);
  // Cells step by their width plus a gap of 10, 150 in all: index 0 sits at 280, index 1 at 430
  // and index 2 at 580.
  Place(*go, {0.0f, 0.5f}, {280.0f + static_cast<float>(index) * (kCellSize.x + 10.0f), 0.0f}, kCellSize);
  go->AddComponent<ui::Image>();
  ui::Toggle* toggle = go->AddComponent<ui::Toggle>();
  GameObject* check = Child("Checkmark", go);
  Stretch(*check);
  ui::Image* mark = check->AddComponent<ui::Image>();
  // The mark covers the whole cell; with it out of raycasts, pointers land on the cell's own
  // image.
  mark->SetRaycastTarget(false);
  toggle->graphic = mark;
  Caption(*go, text);
  // Set without notifying, so no change handler runs while the screen is being built.
  toggle->SetIsOnWithoutNotify(false);
  if (group != nullptr) toggle->SetGroup(group);
  return toggle;
}

// Makes a dropdown with a blank caption and no options; filling it is left to the setting
// component that the caller adds.
ui::Dropdown* Dropdown(GameObject& row) {
  GameObject* go = Child("Dropdown", &row);
  Place(*go, {0.0f, 0.5f}, {280.0f, 0.0f}, {600.0f, kCellSize.y});
  go->AddComponent<ui::Image>();
  ui::Dropdown* dropdown = go->AddComponent<ui::Dropdown>();
  dropdown->captionText = Caption(*go, "");
  return dropdown;
}

// Makes one toggle per quality level, in level order: three levels give Quality0, Quality1 and
// Quality2. They share a group, so turning one on turns the others off, and none is on to begin
// with. GraphicSettings is handed no pointers to them, so check how it finds them before changing
// names or order.
void Quality(GameObject& screen, float y) {
  GameObject* row = Row("Quality", screen, y, "Quality");
  row->AddComponent<game::GraphicSettings>();
  ui::ToggleGroup* group = row->AddComponent<ui::ToggleGroup>();
  const std::vector<engine::render::QualityLevel>& levels = engine::render::QualitySettings::Current().levels();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    Toggle(engine::Format("Quality{0}", i), *row, static_cast<int>(i), levels[i].name, group);
  }
}

// The ControlsTypeSettings constants double as cell indexes, so they fix where a toggle sits,
// whatever the order of these calls. Two equal values would put two toggles on the same spot.
void ControlsType(GameObject& screen, float y) {
  GameObject* row = Row("ControlsType", screen, y, "Car controls");
  row->AddComponent<game::ControlsTypeSettings>();
  ui::ToggleGroup* group = row->AddComponent<ui::ToggleGroup>();
  Toggle("Tilt", *row, game::ControlsTypeSettings::ACCELEROMETER, "Tilt", group);
  Toggle("Arrows", *row, game::ControlsTypeSettings::ARROWS, "Arrows", group);
  Toggle("SteeringWheel", *row, game::ControlsTypeSettings::STEERING_WHEEL, "Wheel", group);
}

void Sensitivity(GameObject& screen, float y) {
  GameObject* row = Row("Sensitivity", screen, y, "Sensitivity");
  GameObject* go = Child("Slider", row);
  Place(*go, {0.0f, 0.5f}, {280.0f, 0.0f}, {600.0f, 40.0f});
  go->AddComponent<ui::Image>();
  GameObject* fill = Child("Fill", go);
  Stretch(*fill);
  fill->AddComponent<ui::Image>()->SetRaycastTarget(false);
  ui::Slider* slider = go->AddComponent<ui::Slider>();
  // The slider resizes this rect as its value changes, so the fill has to be a child of the
  // slider's object and exist before this line.
  slider->fillRect = &ui::RectOf(*fill);
  row->AddComponent<game::SentsivitySettings>()->slider = slider;
}

}  // namespace

game::GameSettings* AddSettingsScreen(GameObject& parent, ui::Button& opener) {
  GameObject* screen = Child("SettingsPanel", &parent);
  Stretch(*screen);
  screen->AddComponent<ui::CanvasGroup>();
  // Black at 0.8 leaves a fifth of the view behind showing through. The image stays a raycast
  // target, so presses between the widgets stop here instead of reaching what lies behind.
  screen->AddComponent<ui::Image>()->SetColor({0.0f, 0.0f, 0.0f, 0.8f});
  game::GUIGroup* panel = screen->AddComponent<game::GUIGroup>();
  panel->fadeDuration = kFade;
  game::GameSettings* settings = screen->AddComponent<game::GameSettings>();
  settings->ui = panel;

  Quality(*screen, 400.0f);
  ControlsType(*screen, 300.0f);
  Sensitivity(*screen, 200.0f);
  ui::Dropdown* resolutions = Dropdown(*Row("Resolution", *screen, 100.0f, "Resolution"));
  // This component goes on the row, the dropdown's parent, while the language one below goes on
  // the dropdown's own object.
  resolutions->transform().parent()->gameObject().AddComponent<game::ScreenResolutionSettings>();

  GameObject* options = Row("Options", *screen, 0.0f, "Options");
  ui::Toggle* shadows = Toggle("Shadows", *options, 0, "Shadows");
  auto* shadowItem = shadows->gameObject().AddComponent<game::ShadowSettings>();
  shadowItem->prefsTag = "shadows";
  shadowItem->enabledByDefault = true;
  ui::Toggle* sound = Toggle("Sound", *options, 1, "Sound");
  sound->gameObject().AddComponent<game::AudioSettings>()->toggle = sound;

  Dropdown(*Row("Language", *screen, -100.0f, "Language"))->gameObject().AddComponent<game::LanguageDropDown>();

  Button("Apply", screen, kCentre, {-200.0f, -300.0f}, "Apply")->onClick.AddPersistentListener(*settings, game::hud_calls::kApply);
  ui::Button* back = Button("Back", screen, kCentre, {200.0f, -300.0f}, "Back");
  back->gameObject().AddComponent<game::BackButton>();
  // Back calls the panel directly, so this listener closes the screen without calling Apply. The
  // opener goes through the settings object instead.
  back->onClick.AddPersistentListener(*panel, game::foundation_calls::kHide);

  opener.onClick.AddPersistentListener(*settings, game::foundation_calls::kShow);
  // Comes after the last widget is in place, since it is given the whole tree.
  AddInterfaceSounds(*screen, true);
  // Hidden once everything is built and wired. The separate call below asks for the saved options
  // to be applied even though the panel stays closed.
  screen->SetActive(false);
  settings->ApplyWhenSceneLoads();
  return settings;
}

}  // namespace content
