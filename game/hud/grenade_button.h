#pragma once
// GrenadeButton: a grenade button of the on-foot layer with its count. The match HUD sets the
// count; the button shows only while there is a grenade to throw.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace game {

class GrenadeButton : public engine::Behaviour {
  BC_COMPONENT(GrenadeButton, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Text> amountText;

  // Shows the amount in decimal; the button's object is active exactly when it is above 0.
  void SetAmount(int amount);

  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
