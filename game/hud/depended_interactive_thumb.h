#pragma once
// DependedInteractiveThumb: a thumb whose visibility depends on one object, with which it
// registers (DependableInteractiveObject::AttachDependedThumb).

#include "game/hud/interactive_thumb.h"

namespace game {

class DependedInteractiveThumb : public InteractiveThumb {
  BC_COMPONENT(DependedInteractiveThumb, InteractiveThumb)
};

}  // namespace game
