#pragma once
// SettingsBehaviour: one item of the settings screen. Each item keeps its option in the
// settings store and puts it into effect on demand; the screen asks all of its items at once.

#include "engine/core/object.h"

namespace game {

class SettingsBehaviour : public engine::Behaviour {
  BC_COMPONENT(SettingsBehaviour, engine::Behaviour)

 public:
  // Puts the saved option into effect. Reads only the store and the item's own fields, so it
  // also works on an item that was never active.
  virtual void ApplySettings() = 0;
};

}  // namespace game
