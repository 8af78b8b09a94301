/*
 * Declares a component that holds a gradient, a target graphic and a position in gradient time,
 * with enable and frame steps.
 */
#pragma once

#include "engine/core/curve.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace game {

class UIBlincker : public engine::Behaviour {
  BC_COMPONENT(UIBlincker, engine::Behaviour)

 public:
  static constexpr float MaxGradientTime = 1.0f;
  static constexpr float MinGradientTime = 0.0f;
  static constexpr float Eps = 0.05f;
  engine::Gradient gradient;
  float speed = 1.0f;
  engine::Ref<engine::ui::Graphic> target;
  // Initially at the lower bound, while targetTime begins at the upper one.
  float currentGragientTime = 0.0f;
  float targetTime = 1.0f;

  void EnableStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { target = map.Map(target); }
};

}  // namespace game
