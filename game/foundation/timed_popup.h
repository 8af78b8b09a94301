#pragma once

#include "engine/core/object.h"
#include "game/foundation/gui_group.h"

namespace game {

// A panel that hides itself `durationSeconds` of game time after it is fully shown.
class TimedPopup : public GUIGroup {
  BC_COMPONENT(TimedPopup, GUIGroup)

 public:
  float durationSeconds = 60.0f;

  // Shows the popup again for a full `durationSeconds`, whatever stage it is in.
  void Restart();
  void LateStep() override;

 protected:
  void OnShown() override;
};

}  // namespace game
