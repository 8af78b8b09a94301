#pragma once
// What a map pick-up can give, and the receiver that a player object or a car carries. A pick-up
// hands itself to the first receiver it touches; the receiver answers through the callback
// whether it took the item.

#include <functional>

namespace game {

enum class PickUpObjectType { Canister = 0, SpeedBooster = 1, RepairKit = 2, Bomb = 3, Ammo = 4 };

class IPickUp {
 public:
  // Takes `amount` of `type`; `callback`, when given, hears whether it was taken.
  virtual void PickUp(PickUpObjectType type, int amount, const std::function<void(bool)>& callback) = 0;

 protected:
  ~IPickUp() = default;
};

}  // namespace game
