/*
 * Keeps a timer beside an image, started with a caller's own seconds or with the preset
 * BlockSeconds.
 */
#pragma once

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace game {

class ImageFillTimer : public engine::Behaviour {
  BC_COMPONENT(ImageFillTimer, engine::Behaviour)

 public:
  // BlockSeconds must exceed this for the StartTimer without arguments to act, so its default of 0
  // starts nothing.
  static constexpr float Eps = 0.01f;
  engine::Ref<engine::ui::Image> image;
  float timer = 0.0f;
  float BlockSeconds = 0.0f;

  void StartTimer(float seconds);
  // Restarts with BlockSeconds, only when that is above Eps.
  void StartTimer();
  void StopTimer();

  void EnableStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { image = map.Map(image); }
};

}  // namespace game
