/*
 * Declares a behaviour that drives the scale of a chosen transform between two limits; the start
 * step derives the vectors and thresholds which the frame step then uses on every frame.
 */
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class UIResizer : public engine::Behaviour {
  BC_COMPONENT(UIResizer, engine::Behaviour)

 public:
  static constexpr float Eps = 0.05f;
  engine::Ref<engine::Transform> target;
  float maxScaleValue = 1.0f;
  float minScaleValue = 1.0f;
  float speed = 1.0f;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { target = map.Map(target); }

 private:
  engine::Vector3 maxScale_;
  engine::Vector3 minScale_;
  engine::Vector3 targetScale_;
  float upper_ = 0.0f;
  float lower_ = 0.0f;
};

}  // namespace game
