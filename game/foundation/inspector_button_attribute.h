/*
 * Pairs a method's name with a button width, 150 unless set.
 */
#pragma once

#include <string>

namespace game {

struct InspectorButtonAttribute {
  static constexpr float kDefaultButtonWidth = 150.0f;
  std::string MethodName;
  float ButtonWidth = kDefaultButtonWidth;
};

}  // namespace game
