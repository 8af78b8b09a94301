#pragma once
// ControlsTypeSettings: the player's car control type, kept in the settings store under
// "car_control_type" (0 tilt, 1 on-screen arrows, 2 steering wheel; default 1), and the touch
// control kind of the vehicle layer that each type stands for. On the screen, toggle i of
// the item stands for type i.

#include <optional>
#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "game/hud/settings_behaviour.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

class ControlsTypeSettings : public SettingsBehaviour {
  BC_COMPONENT(ControlsTypeSettings, SettingsBehaviour)

 public:
  static constexpr int ACCELEROMETER = 0;
  static constexpr int ARROWS = 1;
  static constexpr int STEERING_WHEEL = 2;
  static constexpr const char* kPrefsKey = "car_control_type";

  // Every toggle among the children, inactive ones included, taken at creation.
  std::vector<engine::Ref<engine::ui::Toggle>> toggles;

  // The saved control type (ARROWS when none is saved).
  static int CurrentControlType();
  static void SetCurrentControlType(int type);
  // The touch control kind of a control type: tilt steers by gyro, arrows are the touch
  // screen buttons, the wheel is the steering wheel. Any other type changes nothing (none).
  static std::optional<Tyx_Settings::MobileController> MobileControllerFor(int type);
  // Saves the type and gives the vehicle layer its touch control kind (an unknown type is
  // only saved).
  static void SetControlType(int type);

  void ApplySettings() override;

  void CreationStep() override;
  // Shows the saved type, applies it, then listens to the toggles.
  void EnableStep() override;
  // Drops the run-time listeners of the toggles; the scene's bindings stay.
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
