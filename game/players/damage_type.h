#pragma once
// What caused a player's or a car's damage; the kill feed prints the name.

#include <cstdint>

namespace game {

enum class DamageType : std::uint8_t {
  NoType = 0,
  CarCollision = 1,
  Car = 2,
  Bomb = 3,
  Pistol = 4,
  Rifle = 5,
  Grenade = 6,
  Bat = 7,
};

}  // namespace game
