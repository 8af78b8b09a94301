#pragma once
// The number plate: CarNumber announces a new plate text, CarNumberText shows it in the text
// element on its own object.

#include <string>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace game {

class CarNumber : public engine::Behaviour {
  BC_COMPONENT(CarNumber, engine::Behaviour)

 public:
  engine::Event<std::string> onNumberUpdate;

  void UpdateNumber(const std::string& number) { onNumberUpdate.Raise(number); }
};

class CarNumberText : public engine::Behaviour {
  BC_COMPONENT(CarNumberText, engine::Behaviour)

 public:
  // Sets the text of the ui::Text on this object (none: nothing).
  void UpdateNumber(const std::string& number);
};

}  // namespace game
