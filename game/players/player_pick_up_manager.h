#pragma once
// PlayerPickUpManager: the player object's pick-up receiver. It takes ammunition on the
// owner's copy while a gun is chosen; every other item is for the car's receiver.

#include <functional>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/foundation/pick_up.h"

namespace game {

class HumanPlayer;

class PlayerPickUpManager : public engine::Behaviour, public IPickUp {
  BC_COMPONENT(PlayerPickUpManager, engine::Behaviour)

 public:
  engine::Ref<HumanPlayer> player;

  // Ammunition on the owner's copy with a saved gun id above 0 is taken (true); anything
  // else is refused (false). The callback, when given, hears the answer.
  void PickUp(PickUpObjectType type, int amount, const std::function<void(bool)>& callback) override;

  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
