#pragma once
// SettingsToggle: an on/off option kept in the settings store under `prefsTag` (1 on, 0 off;
// unsaved reads `enabledByDefault`). ShadowSettings is the one that switches the shadows.

#include <string>

#include "engine/core/ref.h"
#include "engine/ui/widgets.h"
#include "game/hud/settings_behaviour.h"

namespace game {

class SettingsToggle : public SettingsBehaviour {
  BC_COMPONENT(SettingsToggle, SettingsBehaviour)

 public:
  // Two toggles of one screen with the same tag would be one option.
  std::string prefsTag = "toggle";
  bool enabledByDefault = false;
  // The toggle on the item's object, taken at creation.
  engine::Ref<engine::ui::Toggle> toggle;

  // The saved option: get reads it (1 is on), set saves it.
  bool Enabled() const;
  void SetEnabled(bool on);

  void ApplySettings() override {}
  // Saves the value under `prefsTag`.
  virtual void OnValueChanged(bool value);

  void CreationStep() override;
  void EnableStep() override;
  void StartStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // The toggle's listener, calling the virtual handler.
  void OnToggleChanged(bool value) { OnValueChanged(value); }
};

// Shadows on the highest quality level are all shadows, at lower levels hard ones only; off
// is none. It re-applies whenever the quality level changes while it is enabled.
class ShadowSettings : public SettingsToggle {
  BC_COMPONENT(ShadowSettings, SettingsToggle)

 public:
  void ApplySettings() override;
  void OnValueChanged(bool value) override;
  void EnableStep() override;
  void DisableStep() override;

 private:
  void OnQualityLevelChanged(int level);
};

}  // namespace game
