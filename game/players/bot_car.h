#pragma once
// BotCar: what the bot needs of the AI car it drives. The match's car manager derives from it
// and answers for the car: who sits at the wheel, the seating and unseating of a driver that
// is no human, the refill, and whether the car's last announcement said that its driver left
// (kept for late joiners). It stands on the car's networked root, so it is a network helper.

#include "engine/core/object.h"
#include "game/match/kz_net_helper.h"

namespace game {

class Player;

class BotCar : public kz_NetHelper {
  BC_COMPONENT(BotCar, kz_NetHelper)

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
