#pragma once
// BotCar: what the bot needs of the AI car it drives. The match's car manager derives from it
// and answers for the car: who sits at the wheel, the seating and unseating of a driver that
// is no human, the refill, and whether the car's last announcement said that its driver left
// (kept for late joiners).

#include "engine/core/object.h"

namespace game {

class Player;

class BotCar : public engine::Behaviour {
  BC_COMPONENT(BotCar, engine::Behaviour)

 public:
  virtual void SetPlayerToSeat(Player* driver) { (void)driver; }
  // Seats the driver named by SetPlayerToSeat.
  virtual void OnEnter() {}
  // The driver leaves (byDeath: he died in the seat); the car announces it.
  virtual void OnExit(bool byDeath) { (void)byDeath; }
  // Refills the tank to `amount` (0..1), with or without the refuel sound.
  virtual void Refuel(float amount, bool withSound) {
    (void)amount;
    (void)withSound;
  }
  // The car's last announcement said that its driver left.
  virtual bool DriverLeftAnnounced() const { return false; }
};

}  // namespace game
