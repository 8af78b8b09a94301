/*
 * Carries a title string and has no behaviour of its own.
 */
#pragma once

#include <string>

namespace game {

struct SeparatorAttribute {
  std::string title;
};

}  // namespace game
