#pragma once
// The device's clocks. The frame loop writes them; everything else reads them.

#include <cstdint>

namespace engine {

struct Time {
  // Scaled game time. During a PhysicsStep `dt` is the fixed step.
  double time = 0.0;
  double dt = 0.0;
  // Game time that ignores the time scale (still stops while the device is paused).
  double unscaledTime = 0.0;
  double unscaledDt = 0.0;
  // The unscaled frame time smoothed exponentially over the recent frames (each frame moves
  // it kSmoothing of the way to this frame's unscaledDt; the first frame sets it), for frame
  // rate displays that should not flicker. It ignores the time scale, so a paused game still
  // shows its frame rate.
  double smoothUnscaledDt = 0.0;
  static constexpr double kSmoothing = 0.2;
  // Wall time of the device since it started; ignores scale and pause.
  double realTime = 0.0;
  // Game time since the last replacing scene activation.
  double sceneTime = 0.0;
  // Game time at the last fixed step.
  double fixedTime = 0.0;
  double fixedStep = 0.02;
  double timeScale = 1.0;      // kept in [0, 100]
  double maximumDt = 1.0 / 3.0; // a long frame counts as at most this much
  std::int64_t frameCount = 0;
  bool inPhysicsStep = false;

  // Feeds this frame's unscaled delta into the smoothed frame time.
  void SmoothFrameTime() {
    smoothUnscaledDt = frameCount == 0 ? unscaledDt : smoothUnscaledDt + kSmoothing * (unscaledDt - smoothUnscaledDt);
  }

  // NaN counts as 0: a NaN scale would make every clock NaN and no wait would come due again.
  void SetTimeScale(double scale) { timeScale = !(scale > 0.0) ? 0.0 : (scale > 100.0 ? 100.0 : scale); }
};

}  // namespace engine
