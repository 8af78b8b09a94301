#include "game/hud/sentsivity_settings.h"

#include "engine/core/math.h"
#include "engine/prefs/prefs.h"

namespace game {

float SentsivitySettings::Sensivity() { return engine::prefs::Prefs::GetFloat(kPrefsKey, SENS_DEF); }

float SentsivitySettings::CarSensivity() { return engine::Mathf::Lerp(CAR_SENS_MIN, CAR_SENS_MAX, Sensivity()); }

}  // namespace game
