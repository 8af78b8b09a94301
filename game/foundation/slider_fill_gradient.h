/*
 * Ties a slider and an image to a gradient, with hooks for being enabled, for the GUI step and for
 * being cloned.
 */
#pragma once

#include "engine/core/curve.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace game {

class SliderFillGradient : public engine::Behaviour {
  BC_COMPONENT(SliderFillGradient, engine::Behaviour)

 public:
  engine::Gradient gradient;
  engine::Ref<engine::ui::Image> image;
  engine::Ref<engine::ui::Slider> slider;

  void EnableStep() override;
  void GuiStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
