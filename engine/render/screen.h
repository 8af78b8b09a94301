#pragma once
// The device's screen: its size in pixels, its density and the resolutions it offers. One per
// device, sized from DeviceSettings at creation (1920 x 1080 by default). Screen coordinates
// are pixels from the bottom-left corner.

#include <vector>

#include "engine/core/device.h"

namespace engine::render {

struct Resolution {
  int width = 0;
  int height = 0;
  int refreshRate = 60;
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

class Screen {
 public:
  explicit Screen(Device& device);

  // The current device's screen (aborts without a current device).
  static Screen& Current();
  static Screen& Of(Device& device) { return device.Local<Screen>(); }

  int width() const { return current_.width; }
  int height() const { return current_.height; }
  float dpi() const { return dpi_; }
  bool fullScreen() const { return fullScreen_; }
  Resolution currentResolution() const { return current_; }
  // The sizes the device offers, smallest first; the start-up size is always among them.
  const std::vector<Resolution>& resolutions() const { return resolutions_; }

  // Takes effect at once. Sizes below 1 pixel are refused with an error.
  void SetResolution(int width, int height, bool fullScreen, int refreshRate = 60);
  void SetDpi(float dpi) { dpi_ = dpi; }
  void SetResolutions(std::vector<Resolution> resolutions);

 private:
  Resolution current_;
  std::vector<Resolution> resolutions_;
  float dpi_ = 400.0f;
  bool fullScreen_ = true;
};

}  // namespace engine::render
