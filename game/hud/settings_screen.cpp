// The settings screen and its items that keep their options in the settings store: the
// screen itself, on/off options and shadows, quality level, screen resolution, and the older
// options screen.

#include <algorithm>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/prefs/prefs.h"
#include "engine/render/screen.h"
#include "engine/render/settings.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/foundation_calls.h"
#include "game/foundation/gui_group.h"
#include "game/hud/analytics.h"
#include "game/hud/game_settings.h"
#include "game/hud/graphic_settings.h"
#include "game/hud/hud_calls.h"
#include "game/hud/options.h"
#include "game/hud/screen_resolution_settings.h"
#include "game/hud/settings_toggle.h"
#include "game/hud/toggle_list.h"

namespace game {

using engine::prefs::Prefs;
namespace render = engine::render;

// --- GameSettings ------------------------------------------------------------------------------

namespace {
// Kept per device, so a listener can subscribe through the static accessor without having a screen
// at hand.
struct SettingsEvents {
  engine::Event<> closed;
};
}  // namespace

engine::Event<>& GameSettings::onSettingsClosed() { return engine::DeviceLocal<SettingsEvents>::Current().closed; }

void GameSettings::RegisterMethods(engine::MethodBuilder<GameSettings>& m) {
  m.Method(foundation_calls::kShow, &GameSettings::Show);
  m.Method(hud_calls::kApply, &GameSettings::Apply);
}

void GameSettings::Show() {
  if (GUIGroup* panel = ui.get()) panel->Show();
}

void GameSettings::Apply() {
  // The argument true takes in inactive children, so items on a hidden part of the screen are
  // applied too.
  for (SettingsBehaviour* item : GetComponentsInChildren<SettingsBehaviour>(true)) item->ApplySettings();
}

void GameSettings::ApplyWhenSceneLoads() {
  // Dropping an earlier subscription first means that repeated calls still leave just one.
  SceneEventUnsubscribe();
  loadToken_ = engine::SceneManager::sceneLoaded().Subscribe(this, &GameSettings::OnSceneLoaded);
}

void GameSettings::SceneEventUnsubscribe() {
  engine::SceneManager::sceneLoaded().Unsubscribe(loadToken_);
  loadToken_ = {};
}

void GameSettings::OnSceneLoaded(engine::Scene& scene, engine::LoadSceneMode mode) {
  (void)mode;
  // The event also reports other scenes; those are ignored and the subscription goes on waiting
  // for the screen's own.
  if (&scene != gameObject().scene()) return;
  // Works once per request: the subscription ends before the options are applied.
  SceneEventUnsubscribe();
  Apply();
  // The saved sound switch reaches the listener from the start of every scene with a screen.
  engine::audio::AudioListener::SetVolume(AudioSettings::ListenerVolume());
}

void GameSettings::DisableStep() {
  // Closing is tied to being disabled, so any deactivation of the screen counts as a close. Its
  // own listeners run first, then those of the device-wide event.
  onClose.Invoke();
  onSettingsClosed().Raise();
}

void GameSettings::ClonedStep(const engine::CloneMap& map) {
  ui = map.Map(ui);
  onClose.Remap(map);
  // The token stands for the source's subscription; keeping it would let the copy cancel that one.
  loadToken_ = {};
}

// --- SettingsToggle and ShadowSettings ---------------------------------------------------------

bool SettingsToggle::Enabled() const { return Prefs::GetInt(prefsTag, enabledByDefault ? 1 : 0) == 1; }

// Stored as 1 or 0. Enabled tests for exactly 1, so any other stored number reads as off.
void SettingsToggle::SetEnabled(bool on) { Prefs::SetInt(prefsTag, on ? 1 : 0); }

void SettingsToggle::OnValueChanged(bool value) { SetEnabled(value); }

void SettingsToggle::CreationStep() {
  toggle = GetComponent<engine::ui::Toggle>();
  if (engine::ui::Toggle* t = toggle.get()) t->onValueChanged.AddListener(this, &SettingsToggle::OnToggleChanged);
}

void SettingsToggle::EnableStep() {
  engine::ui::Toggle* t = toggle.get();
  if (t == nullptr) return;
  // The state is set silently and the listeners are then invoked by hand, so they run even when
  // the shown state does not change.
  t->SetIsOnWithoutNotify(Enabled());
  t->onValueChanged.Invoke(t->isOn());
}

void SettingsToggle::StartStep() {
  // Raised again at start, so listeners added after EnableStep receive the state as well.
  if (engine::ui::Toggle* t = toggle.get()) t->onValueChanged.Invoke(t->isOn());
}

void SettingsToggle::DisableStep() {
  // Writes the state even if the player never touched it, so a default becomes a stored value once
  // the item has been disabled.
  if (engine::ui::Toggle* t = toggle.get()) SetEnabled(t->isOn());
}

void SettingsToggle::ClonedStep(const engine::CloneMap& map) { toggle = map.Map(toggle); }

void ShadowSettings::ApplySettings() {
  render::QualitySettings& quality = render::QualitySettings::Current();
  if (!Enabled()) {
    quality.SetShadows(render::ShadowQuality::Disable);
  } else if (quality.count() == quality.GetQualityLevel() + 1) {
    quality.SetShadows(render::ShadowQuality::All);
  } else {
    quality.SetShadows(render::ShadowQuality::HardOnly);
  }
}

void ShadowSettings::OnValueChanged(bool value) {
  // Saving comes first because ApplySettings reads the choice back through Enabled.
  SettingsToggle::OnValueChanged(value);
  ApplySettings();
}

void ShadowSettings::EnableStep() {
  SettingsToggle::EnableStep();
  // The shadow mode depends on the quality level, so it is worked out again whenever that level
  // changes while this item is enabled.
  EventManager::onQualityLevelChanged().Subscribe(this, &ShadowSettings::OnQualityLevelChanged);
}

void ShadowSettings::DisableStep() {
  SettingsToggle::DisableStep();
  EventManager::onQualityLevelChanged().Unsubscribe(this, &ShadowSettings::OnQualityLevelChanged);
}

void ShadowSettings::OnQualityLevelChanged(int level) {
  (void)level;
  ApplySettings();
}

// --- GraphicSettings ---------------------------------------------------------------------------

void GraphicSettings::SetQualitySettings(int quality) {
  // The level has to be set before the event goes out, because ShadowSettings reads the current
  // level in its handler.
  render::QualitySettings::Current().SetQualityLevel(quality);
  EventManager::OnQualityLevelChanged(quality);
}

void GraphicSettings::CreationStep() { toggles = toggle_list::Collect(*this); }

void GraphicSettings::EnableStep() {
  // The current level is shown before listening begins, so showing it does not count as a choice.
  // When ShowOnly returns null, no toggle is listened to.
  if (toggle_list::ShowOnly(toggles, render::QualitySettings::Current().GetQualityLevel()) == nullptr) return;
  toggle_list::ListenWhenOn(toggles, &GraphicSettings::SetQualitySettings);
}

void GraphicSettings::DisableStep() { toggle_list::StopListening(toggles); }

void GraphicSettings::ClonedStep(const engine::CloneMap& map) { toggle_list::Remap(toggles, map); }

// --- ScreenResolutionSettings ------------------------------------------------------------------

int ScreenResolutionSettings::Resolution() {
  const int count = static_cast<int>(render::Screen::Current().resolutions().size());
  // With five resolutions the default is 4. An empty list makes it -1, which ApplySettings does
  // not use.
  return Prefs::GetInt(PREFS_TAG, count - 1);
}

void ScreenResolutionSettings::SetResolutionIndex(int index) { Prefs::SetInt(PREFS_TAG, index); }

void ScreenResolutionSettings::SetResolution(int index) {
  // Saved first, since ApplySettings takes the index from the store and not from this argument.
  SetResolutionIndex(index);
  ApplySettings();
}

void ScreenResolutionSettings::ApplySettings() {
  render::Screen& screen = render::Screen::Current();
  const std::vector<render::Resolution>& list = screen.resolutions();
  if (!list.empty()) {
    // A saved 7 with five entries becomes 4, and a negative index becomes 0. The test for an empty
    // list is needed because clamp requires an upper bound not below the lower one.
    const int index = std::clamp(Resolution(), 0, static_cast<int>(list.size()) - 1);
    // Copied by value, so the choice does not depend on the screen's list while SetResolution
    // runs.
    const render::Resolution chosen = list[static_cast<std::size_t>(index)];
    screen.SetResolution(chosen.width, chosen.height, screen.fullScreen(), chosen.refreshRate);
  }
  engine::Log::Info(engine::Format("Screen resolution changed w:{0} h:{1}", screen.width(), screen.height()));
}

void ScreenResolutionSettings::CreationStep() {
  dropdown = GetComponentInChildren<engine::ui::Dropdown>(true);
  engine::ui::Dropdown* list = dropdown.get();
  if (list == nullptr) return;
  list->ClearOptions();
  std::vector<std::string> texts;
  // The texts follow the order of the device's list, so the dropdown's value is the very index
  // that SetResolution expects.
  for (const render::Resolution& r : render::Screen::Current().resolutions()) {
    texts.push_back(engine::Format("{0} x {1} @{2}Hz", r.width, r.height, r.refreshRate));
  }
  list->AddOptions(texts);
  list->onValueChanged.AddListener(this, &ScreenResolutionSettings::SetResolution);
}

void ScreenResolutionSettings::EnableStep() {
  engine::ui::Dropdown* list = dropdown.get();
  if (list == nullptr) return;
  // Set without notifying, so opening the screen does not switch the resolution.
  list->SetValueWithoutNotify(Resolution());
  list->RefreshShownValue();
}

void ScreenResolutionSettings::ClonedStep(const engine::CloneMap& map) { dropdown = map.Map(dropdown); }

// --- Options -----------------------------------------------------------------------------------

void Options::RegisterMethods(engine::MethodBuilder<Options>& m) {
  m.Method(hud_calls::kLoadConfig, &Options::LoadConfig);
  m.Method(hud_calls::kSaveConfig, &Options::SaveConfig);
  m.Method(hud_calls::kSetFPSInput, &Options::SetFPSInput);
  m.Method(hud_calls::kValueChangeCheck, &Options::ValueChangeCheck);
}

void Options::StartStep() {
  if (engine::ui::Slider* slider = sensitivitySlider.get()) {
    // LoadConfig sets the slider without notifying, so this listener reacts to later moves and not
    // to the loading.
    slider->onValueChanged.AddListener(this, &Options::OnSliderChanged);
  }
  LoadConfig();
}

void Options::LoadConfig() {
  fpsInput = Prefs::GetInt(kInputKey, 0);
  // The fallback 0.7 replaces the field's initial 1.0 when nothing is saved.
  speedLook = Prefs::GetFloat(kSensitivityKey, 0.7f);
  if (engine::ui::Slider* slider = sensitivitySlider.get()) slider->SetValueWithoutNotify(speedLook);
}

void Options::SaveConfig() {
  engine::ui::Slider* slider = sensitivitySlider.get();
  Prefs::SetInt(kInputKey, fpsInput);
  // The slider's value wins over speedLook, which is used only when there is no slider.
  Prefs::SetFloat(kSensitivityKey, slider != nullptr ? slider->value() : speedLook);
  Prefs::Save();
  std::string name = "FPSInput select ";
  name += std::to_string(fpsInput);
  Analytics::CustomEvent(name);
}

void Options::ValueChangeCheck() {
  // Pulls the value from the slider, where OnSliderChanged is handed it; both end up in speedLook.
  if (engine::ui::Slider* slider = sensitivitySlider.get()) speedLook = slider->value();
}

void Options::ClonedStep(const engine::CloneMap& map) { sensitivitySlider = map.Map(sensitivitySlider); }

}  // namespace game
