#pragma once
// ScreenResolutionSettings: the choice among the device's screen resolutions, kept in the
// settings store as an index into the device's list under "screen_resolution" (default: the
// last, largest entry).

#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "game/hud/settings_behaviour.h"

namespace game {

class ScreenResolutionSettings : public SettingsBehaviour {
  BC_COMPONENT(ScreenResolutionSettings, SettingsBehaviour)

 public:
  static constexpr const char* PREFS_TAG = "screen_resolution";

  // The first dropdown among the children, inactive ones included, taken at creation.
  engine::Ref<engine::ui::Dropdown> dropdown;

  // The saved index, as stored (it may lie outside the list of another display).
  static int Resolution();
  static void SetResolutionIndex(int index);
  // Saves the index and applies it.
  void SetResolution(int index);

  // Sets the screen to the saved entry (clamped to the list; none with an empty list) and
  // logs the screen's size.
  void ApplySettings() override;

  void CreationStep() override;
  void EnableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
