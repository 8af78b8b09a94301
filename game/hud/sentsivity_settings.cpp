/*
 * Turns one stored number into the sensitivities for walking and driving, and lets a slider edit
 * it. A slider move saves the normalized position and then calls ApplySettings, which reads the
 * store again, so the store links the two and settings can be applied without a slider.
 */
#include "game/hud/sentsivity_settings.h"

#include "engine/core/math.h"
#include "engine/prefs/prefs.h"
#include "game/players/fps_input_controller.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

namespace {
constexpr float kSliderMin = 1.0f;
constexpr float kSliderMax = 100.0f;
}  // namespace

float SentsivitySettings::Sensivity() { return engine::prefs::Prefs::GetFloat(kPrefsKey, SENS_DEF); }

void SentsivitySettings::SetSensivity(float s) { engine::prefs::Prefs::SetFloat(kPrefsKey, s); }

// The default 0.5 gives 0.8 here and 1.0 in CarSensivity.
float SentsivitySettings::FPSSensivity() { return engine::Mathf::Lerp(FPS_SENS_MIN, FPS_SENS_MAX, Sensivity()); }

float SentsivitySettings::CarSensivity() { return engine::Mathf::Lerp(CAR_SENS_MIN, CAR_SENS_MAX, Sensivity()); }

void SentsivitySettings::ApplySettings() {
  FPSController::AimSenstivity() = FPSSensivity();
  // The device's cached asset: the touch controls read it in the same frame.
  Tyx_Settings* settings = Tyx_Settings::Instance();
  const float car = CarSensivity();
  settings->gyroSensitivity = car;
  settings->UIButtonSensitivity = car;
}

void SentsivitySettings::CreationStep() {
  if (!slider) slider = GetComponentInChildren<engine::ui::Slider>(true);
  engine::ui::Slider* bar = slider.get();
  if (bar == nullptr) return;
  bar->SetMinValue(kSliderMin);
  bar->SetMaxValue(kSliderMax);
  bar->SetWholeNumbers(true);
  // The slider snaps the saved value to a whole number; nothing is applied yet.
  bar->SetValueWithoutNotify(kSliderMin + Sensivity() * (kSliderMax - kSliderMin));
  bar->onValueChanged.AddListener(this, &SentsivitySettings::OnSliderChanged);
}

void SentsivitySettings::OnSliderChanged(float value) {
  (void)value;
  if (engine::ui::Slider* bar = slider.get()) SetSensivity(bar->normalizedValue());
  ApplySettings();
}

void SentsivitySettings::ClonedStep(const engine::CloneMap& map) { slider = map.Map(slider); }

}  // namespace game
