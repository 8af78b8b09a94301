/*
 * Puts a new plate text on screen, looking the text element up anew on each call.
 */
#include "game/cars/car_number.h"

#include "engine/ui/graphic.h"

namespace game {

void CarNumberText::UpdateNumber(const std::string& number) {
  if (auto* text = GetComponent<engine::ui::Text>()) text->SetText(number);
}

}  // namespace game
