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
//   In a level its own steps touch nothing.
// Steps of other folders (the on-foot pilot, the car pilot) join with AddStep and run after
// its own at the end of every frame; they touch the screen only through the pilot's fingers
// (FingerDown, FingerMove, FingerUp: touches applied at the next frame's input step) and draw
// every choice from its generator (random()), seeded from the device's seed, so that a seed
// gives one match and the game's own draws are left alone.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/random.h"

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

  // The pilot's own tap finger; other steps use fingers of their own beside it.
  static constexpr int kTapFinger = 9;

  using Step = std::function<void(Autopilot&)>;
  // Runs `step` at the end of every frame, after the pilot's own steps, in the order added.
  void AddStep(Step step);
  // Touches of finger `finger` (a screen point in pixels), applied at the next frame's input
  // step. A move or lift of a finger that is not down does nothing; a down of a finger that
  // is down moves it.
  void FingerDown(int finger, engine::Vector2 point);
  void FingerMove(int finger, engine::Vector2 point);
  void FingerUp(int finger);
  bool IsFingerDown(int finger) const { return fingers_.contains(finger); }
  // The middle of a control on the screen, where a finger touches it.
  static engine::Vector2 ScreenCentre(engine::GameObject& control);
  // Where a finger that is down touches.
  engine::Vector2 FingerAt(int finger) const;
  // The generator of the steps' choices.
  engine::Random& random() { return random_; }
  engine::Device& device() { return device_; }

  // Times the pilot pressed the privacy notice's accept button.
  int noticeAccepts() const { return noticeAccepts_; }
  // Times it confirmed a name, pressed Quick Play, and matches it has started.
  int nameAccepts() const { return nameAccepts_; }
  int quickPlays() const { return quickPlays_; }
  int matchesStarted() const { return matchesStarted_; }

 private:
  void AfterFrame();
  void OwnSteps();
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

  std::vector<Step> steps_;
  std::map<int, engine::Vector2> fingers_;  // fingers of the steps that are down, and where
  engine::Random random_;
};

}  // namespace game
