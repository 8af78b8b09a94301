/*
 * Keeps the chosen control type in the preferences and mirrors it into Tyx_Settings. Toggles are
 * collected at creation, matched to the stored type on enable and listened to until disable, with
 * SetControlType doing both writes.
 */
#include "game/hud/controls_type_settings.h"

#include "engine/prefs/prefs.h"
#include "game/hud/toggle_list.h"

namespace game {

using MobileController = Tyx_Settings::MobileController;

// With nothing stored this gives ARROWS, which maps to TouchScreen.
int ControlsTypeSettings::CurrentControlType() { return engine::prefs::Prefs::GetInt(kPrefsKey, ARROWS); }

void ControlsTypeSettings::SetCurrentControlType(int type) { engine::prefs::Prefs::SetInt(kPrefsKey, type); }

std::optional<MobileController> ControlsTypeSettings::MobileControllerFor(int type) {
  switch (type) {
    case ACCELEROMETER:
      return MobileController::Gyro;
    case ARROWS:
      return MobileController::TouchScreen;
    case STEERING_WHEEL:
      return MobileController::SteeringWheel;
    default:
      return std::nullopt;
  }
}

void ControlsTypeSettings::SetControlType(int type) {
  // A type without a mapping is still stored, but the settings asset keeps its previous
  // controller.
  SetCurrentControlType(type);
  // The device's cached asset: the touch controls read it in the same frame.
  if (auto kind = MobileControllerFor(type)) Tyx_Settings::Instance()->mobileController = *kind;
}

void ControlsTypeSettings::ApplySettings() { SetControlType(CurrentControlType()); }

void ControlsTypeSettings::CreationStep() { toggles = toggle_list::Collect(*this); }

void ControlsTypeSettings::EnableStep() {
  const int type = CurrentControlType();
  engine::ui::Toggle* shown = toggle_list::ShowOnly(toggles, type);
  SetControlType(type);
  // Listening starts after the stored toggle is shown, so showing it is not taken for a new
  // choice.
  if (shown != nullptr) toggle_list::ListenWhenOn(toggles, &ControlsTypeSettings::SetControlType);
}

void ControlsTypeSettings::DisableStep() { toggle_list::StopListening(toggles); }

void ControlsTypeSettings::ClonedStep(const engine::CloneMap& map) { toggle_list::Remap(toggles, map); }

}  // namespace game
