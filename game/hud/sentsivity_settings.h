#pragma once
// SentsivitySettings: the player's one sensitivity s in [0, 1], kept in the settings store
// under "global_sensivity" (default 0.5), and the car steering sensitivity it gives.

namespace game {

class SentsivitySettings {
 public:
  static constexpr float FPS_SENS_MIN = 0.3f;
  static constexpr float FPS_SENS_MAX = 1.3f;
  static constexpr float CAR_SENS_MIN = 0.4f;
  static constexpr float CAR_SENS_MAX = 1.6f;
  static constexpr float SENS_DEF = 0.5f;
  static constexpr const char* kPrefsKey = "global_sensivity";

  // The saved sensitivity (SENS_DEF when none is saved).
  static float Sensivity();
  // The touch buttons' ramp-up rate and the tilt steering gain for the saved sensitivity:
  // Lerp(CAR_SENS_MIN, CAR_SENS_MAX, s).
  static float CarSensivity();
};

}  // namespace game
