#include "game/hud/controls_type_settings.h"

#include "engine/prefs/prefs.h"

namespace game {

using MobileController = Tyx_Settings::MobileController;

int ControlsTypeSettings::CurrentControlType() { return engine::prefs::Prefs::GetInt(kPrefsKey, ARROWS); }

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

}  // namespace game
