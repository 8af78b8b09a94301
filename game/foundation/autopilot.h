#pragma once
// The built-in pilot of a device that plays without a person (the simulator, `--autoplay`):
// it presses the touch controls a player would press, by tapping the middle of the button
// with a finger of its own. For now it knows the start-up road: it accepts the privacy
// notice when the notice shows.

#include "engine/core/device.h"

namespace game {

class Autopilot {
 public:
  explicit Autopilot(engine::Device& device);
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;
  ~Autopilot();

  // Makes the device's pilot (once); it looks at the screen at the end of every frame.
  static Autopilot& Install(engine::Device& device);

  // Times the pilot pressed the privacy notice's accept button.
  int noticeAccepts() const { return noticeAccepts_; }

 private:
  void AfterFrame();

  engine::Device& device_;
  int phase_ = -1;
  bool fingerDown_ = false;
  engine::Vector2 fingerAt_;
  int noticeAccepts_ = 0;
};

}  // namespace game
