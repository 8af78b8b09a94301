#pragma once
// The item contracts the menu widgets work through: how an item is unlocked, what a picker
// shows of it, and its price. Cars, their chassis materials, character models and weapons
// implement them.

#include <cstdint>
#include <string>

#include "game/foundation/team.h"

namespace engine::render {
class Sprite;
}

namespace game {

// How an item is unlocked; the numbers are stored in editor data.
enum class LockType : std::int32_t { NONE = 0, MONEY = 1, AD = 3, MISSION = 4, SOCIAL = 5 };

// An item a picker shows. T is the value the picker stores when the item is chosen.
template <class T>
class ISelectableItem {
 public:
  virtual ~ISelectableItem() = default;
  virtual T ID() const = 0;
  virtual std::string Name() const = 0;
  virtual const engine::render::Sprite* Sprite() const = 0;
  virtual game::Team Team() const = 0;
  virtual game::LockType LockType() const = 0;
  // Whether the player still has to unlock it; a picker reads LockType only then.
  virtual bool Locked() const = 0;
  // Records that the player has unlocked it.
  virtual void Unlock() = 0;
};

// An item bought once for the soft currency.
class IBuyableItem {
 public:
  virtual ~IBuyableItem() = default;
  virtual int Cost() const = 0;
};

}  // namespace game
