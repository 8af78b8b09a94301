#include "game/vehicles/tyx_settings.h"

#include <cmath>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "game/hud/controls_type_settings.h"
#include "game/hud/sentsivity_settings.h"
#include "game/vehicles/device_asset.h"

namespace game {

namespace {

// The player's saved control kind and steering sensitivity, as the settings screen would apply
// them when opened; a restarted app drives as the player left it.
void ApplySavedOptions(Tyx_Settings& settings) {
  if (auto kind = ControlsTypeSettings::MobileControllerFor(ControlsTypeSettings::CurrentControlType())) {
    settings.mobileController = *kind;
  }
  const float sensitivity = SentsivitySettings::CarSensivity();
  settings.gyroSensitivity = sensitivity;
  settings.UIButtonSensitivity = sensitivity;
}

}  // namespace

Tyx_Settings* Tyx_Settings::Instance() { return vehicle_assets::Load<Tyx_Settings>(kResourcePath, ApplySavedOptions); }

void Tyx_Settings::ApplyFixedTimeStep() {
  if (!overrideFixedTimeStep) return;
  engine::Device* device = engine::Device::Current();
  if (device == nullptr) return;
  if (!std::isfinite(fixedTimeStep) || !(fixedTimeStep > 0.0f)) {
    if (!loggedBadTimeStep_) {
      loggedBadTimeStep_ = true;
      std::string text = "Tyx_Settings: fixedTimeStep ";
      text += std::to_string(fixedTimeStep);
      text += " is not a step above 0; the physics step stays ";
      text += std::to_string(device->time().fixedStep);
      engine::Log::Warning(text);
    }
    return;
  }
  // The same step read back as a float keeps the device's exact value.
  if (static_cast<float>(device->time().fixedStep) != fixedTimeStep) device->time().fixedStep = fixedTimeStep;
}

}  // namespace game
