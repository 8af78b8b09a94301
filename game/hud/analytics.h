#pragma once
// Analytics: the analytics service's custom event. Nothing leaves the device: each event's
// name is recorded on the device and logged at info level.

#include <string>
#include <string_view>
#include <vector>

namespace game {

class Analytics {
 public:
  static void CustomEvent(std::string_view name);
  // The names sent on the current device, oldest first.
  static const std::vector<std::string>& events();
};

}  // namespace game
