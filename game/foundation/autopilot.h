#pragma once
// The built-in pilot of a device that plays without a person (the simulator, `--autoplay`):
// it presses the touch controls a player would press, by tapping the middle of the button
// with a finger of its own, one tap at a time. It finds the controls by their object names,
// as a person finds them by sight, and knows the road so far:
// - the privacy notice: it accepts it when it shows;
// - the menu lobby: when the name window shows it confirms the proposed name ("NameOk");
//   when the main window shows, with no search running, it presses "QuickPlay" once
//   `quickPlayDelay` seconds have passed since the window appeared, as long as it has not
//   started `matches` matches yet (a match counts once the menu scene is left after a press).
//   In a level it touches nothing.

#include <string>

#include "engine/core/device.h"
#include "engine/core/object.h"

namespace game {

class Autopilot {
 public:
  explicit Autopilot(engine::Device& device);
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;
  ~Autopilot();

  // Makes the device's pilot (once); it looks at the screen at the end of every frame.
  static Autopilot& Install(engine::Device& device);

  // The menu's quick play: seconds to wait after the main window shows before the press, and
  // the matches to play (0: take the name and stay in the main window). Negative values
  // count as 0.
  void SetQuickPlay(double delaySeconds, int matches);

  // Times the pilot pressed the privacy notice's accept button.
  int noticeAccepts() const { return noticeAccepts_; }
  // Times it confirmed a name, pressed Quick Play, and matches it has started.
  int nameAccepts() const { return nameAccepts_; }
  int quickPlays() const { return quickPlays_; }
  int matchesStarted() const { return matchesStarted_; }

 private:
  void AfterFrame();
  void Tap(engine::GameObject& control);
  // The menu step of this frame; false when it pressed nothing.
  bool MenuStep(double now);

  engine::Device& device_;
  int phase_ = -1;
  bool fingerDown_ = false;
  engine::Vector2 fingerAt_;
  int noticeAccepts_ = 0;
  int nameAccepts_ = 0;
  int quickPlays_ = 0;
  int matchesStarted_ = 0;

  double quickPlayDelay_ = 0.0;
  int matches_ = 1;
  double mainSince_ = -1.0;       // real time at which the idle main window was first seen
  double lastPress_ = -1.0e9;     // real time of the last press in the menu
  std::string pressedInScene_;    // the scene in which Quick Play was pressed, until it is left
};

}  // namespace game
