#pragma once
// IDamageable: what world hazards damage, a player or a car. The damager is an actor number
// (-1: nobody).

#include "game/players/damage_type.h"

namespace game {

class IDamageable {
 public:
  virtual ~IDamageable() = default;
  virtual void Damage(int damage) = 0;
  virtual void Damage(int damage, int damagerID) = 0;
  virtual void Damage(int damage, int damagerID, DamageType type) = 0;
};

}  // namespace game
