#pragma once
// WeaponThumb: a button thumb whose use does nothing (no attached object interacts, no click
// is raised).

#include "game/hud/thumbs.h"

namespace game {

class WeaponThumb : public ButtonThumb {
  BC_COMPONENT(WeaponThumb, ButtonThumb)

 public:
  void OnInteract() override {}
};

}  // namespace game
