/*
 * Declares a component that links a toggle and a rectangle with two scales and a fade speed,
 * overriding the creation, late and clone steps.
 */
#pragma once

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"

namespace game {

class ToggleScaler : public engine::Behaviour {
  BC_COMPONENT(ToggleScaler, engine::Behaviour)

 public:
  float defaultScale = 1.0f;
  // By default a tenth larger than defaultScale.
  float selectedScale = 1.1f;
  float fadeSpeed = 1.0f;
  engine::Ref<engine::ui::Toggle> toggle;
  engine::Ref<engine::ui::RectTransform> rect;
  float dot = 0.0f;

  void CreationStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
