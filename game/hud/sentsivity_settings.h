#pragma once
// SentsivitySettings: the player's one sensitivity s in [0, 1], kept in the settings store
// under "global_sensivity" (default 0.5), and the on-foot look and car steering sensitivities
// it gives. On the screen it is a slider from 1 to 100 in whole numbers.

#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "game/hud/settings_behaviour.h"

namespace game {

class SentsivitySettings : public SettingsBehaviour {
  BC_COMPONENT(SentsivitySettings, SettingsBehaviour)

 public:
  static constexpr float FPS_SENS_MIN = 0.3f;
  static constexpr float FPS_SENS_MAX = 1.3f;
  static constexpr float CAR_SENS_MIN = 0.4f;
  static constexpr float CAR_SENS_MAX = 1.6f;
  static constexpr float SENS_DEF = 0.5f;
  static constexpr const char* kPrefsKey = "global_sensivity";

  // The item's slider; the first slider among the children when the scene names none.
  engine::Ref<engine::ui::Slider> slider;

  // The saved sensitivity (SENS_DEF when none is saved).
  static float Sensivity();
  static void SetSensivity(float s);
  // The look sensitivity for the saved sensitivity: Lerp(FPS_SENS_MIN, FPS_SENS_MAX, s).
  static float FPSSensivity();
  // The touch buttons' ramp-up rate and the tilt steering gain for the saved sensitivity:
  // Lerp(CAR_SENS_MIN, CAR_SENS_MAX, s).
  static float CarSensivity();

  // Gives the look and the vehicle layer's steering the saved sensitivity.
  void ApplySettings() override;

  // Sets up the slider and shows the saved value; applies nothing.
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnSliderChanged(float value);
};

}  // namespace game
