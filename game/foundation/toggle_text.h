/*
 * Declares a component that links a toggle and a text with a colour gradient and a fade speed,
 * overriding the creation, frame and clone steps.
 */
#pragma once

#include "engine/core/curve.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace game {

class ToggleText : public engine::Behaviour {
  BC_COMPONENT(ToggleText, engine::Behaviour)

 public:
  float fadeSpeed = 10.0f;
  engine::Gradient gradient;
  engine::Ref<engine::ui::Text> text;
  engine::Ref<engine::ui::Toggle> toggle;
  float dot = 0.0f;

  void CreationStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
