/*
 * Holds the current screen size and the list of sizes on offer, both started from the device
 * settings. SetResolution changes only the current values and doesn't consult the list.
 */
#include "engine/render/screen.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine::render {

namespace {
// Width decides, then height, then refresh rate.
bool Smaller(const Resolution& a, const Resolution& b) {
  if (a.width != b.width) return a.width < b.width;
  if (a.height != b.height) return a.height < b.height;
  return a.refreshRate < b.refreshRate;
}
}  // namespace

Screen::Screen(Device& device) {
  // At least 1, so that no later size is zero or negative.
  current_.width = std::max(1, device.settings().screenWidth);
  current_.height = std::max(1, device.settings().screenHeight);
  // A phone offers its native size and the usual smaller steps of the same shape.
  for (int divisor : {4, 2}) {
    // A 1080x1920 screen yields 270x480 and 540x960 here, then 810x1440 and its own size below.
    resolutions_.push_back({std::max(1, current_.width / divisor), std::max(1, current_.height / divisor), 60});
  }
  resolutions_.push_back({std::max(1, current_.width * 3 / 4), std::max(1, current_.height * 3 / 4), 60});
  resolutions_.push_back(current_);
  std::sort(resolutions_.begin(), resolutions_.end(), Smaller);
  // std::unique drops only neighbouring duplicates, so the sort must come first. Tiny screens
  // produce them: at 1x1 every step is 1x1.
  resolutions_.erase(std::unique(resolutions_.begin(), resolutions_.end()), resolutions_.end());
}

Screen& Screen::Current() { return DeviceLocal<Screen>::Current(); }

void Screen::SetResolution(int width, int height, bool fullScreen, int refreshRate) {
  // A bad size is logged and leaves the current resolution and full-screen flag as they were.
  if (width < 1 || height < 1) {
    Log::Error("Screen.SetResolution: invalid size " + std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  current_ = {width, height, refreshRate};
  fullScreen_ = fullScreen;
}

void Screen::SetResolutions(std::vector<Resolution> resolutions) {
  std::sort(resolutions.begin(), resolutions.end(), Smaller);
  resolutions_ = std::move(resolutions);
}

}  // namespace engine::render
