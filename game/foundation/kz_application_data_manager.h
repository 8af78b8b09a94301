#pragma once

#include <string>

namespace game {

// Three queries about the running app.
struct kz_ApplicationDataManager {
  // "{0} ({1}ms)" with the frames per second and the frame time in whole milliseconds.
  static std::string FrameRate();
  static bool IsDesktop();
  static bool IsMobile();
};

}  // namespace game
