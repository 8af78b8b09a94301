#pragma once
// LanguageDropDown: the language choice of the settings screen, over the localization
// package's entries.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class LocalizationSettings;

class LanguageDropDown : public engine::Behaviour {
  BC_COMPONENT(LanguageDropDown, engine::Behaviour)

 public:
  // The dropdown on the item's object, taken at enable.
  engine::Ref<engine::ui::Dropdown> dropdown;

  static LocalizationSettings* Settings();
  // Makes entry `index`'s language the user's; nothing for an index outside the entries.
  void OnValueChanged(int index);

  // Fills the options from the entries and selects the user's language (else the default).
  void EnableStep() override;
  // Clears the options and stops listening.
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::EventToken listener_;
};

}  // namespace game
