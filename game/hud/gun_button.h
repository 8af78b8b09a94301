#pragma once
// GunButton: on the weapon button of the chosen gun. A player who has chosen no gun (saved
// id -1 or 0) never sees it: it decides once, before its first frame.

#include "engine/core/object.h"

namespace game {

class GunButton : public engine::Behaviour {
  BC_COMPONENT(GunButton, engine::Behaviour)

 public:
  void StartStep() override;
};

}  // namespace game
