#pragma once
// ControlsTypeSettings: the player's car control type, kept in the settings store under
// "car_control_type" (0 tilt, 1 on-screen arrows, 2 steering wheel; default 1), and the touch
// control kind of the vehicle layer that each type stands for.

#include <optional>

#include "game/vehicles/tyx_settings.h"

namespace game {

class ControlsTypeSettings {
 public:
  static constexpr int ACCELEROMETER = 0;
  static constexpr int ARROWS = 1;
  static constexpr int STEERING_WHEEL = 2;
  static constexpr const char* kPrefsKey = "car_control_type";

  // The saved control type (ARROWS when none is saved).
  static int CurrentControlType();
  // The touch control kind of a control type: tilt steers by gyro, arrows are the touch
  // screen buttons, the wheel is the steering wheel. Any other type changes nothing (none).
  static std::optional<Tyx_Settings::MobileController> MobileControllerFor(int type);
};

}  // namespace game
