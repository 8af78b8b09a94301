#pragma once
// PlayerSeatState: the seat state a player object's root carries once its player can ride
// cars: whether this copy is the owner's and whether the player drives or sits as a passenger.
// The car seat's component derives from it. A root without one is a player on foot whose head
// and hands no body drives.

#include "engine/core/object.h"

namespace game {

class PlayerSeatState : public engine::Behaviour {
  BC_COMPONENT(PlayerSeatState, engine::Behaviour)

 public:
  // This copy is the owner's.
  bool isLocal = false;

  virtual bool IsDriving() const { return false; }
  virtual bool IsPassenger() const { return false; }
  bool InCar() const { return IsDriving() || IsPassenger(); }
};

}  // namespace game
