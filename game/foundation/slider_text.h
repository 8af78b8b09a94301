/*
 * Ties a slider to a text through a display type, a format string and a gradient.
 */
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/curve.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace game {

class SliderText : public engine::Behaviour {
  BC_COMPONENT(SliderText, engine::Behaviour)

 public:
  // The values are written out, so reordering the names does not change their numbers.
  enum class SliderTextType : std::int32_t { NONE = 0, PERCENT = 1, SHOW_WITH_MAX = 2, SHOW_VALUE_ONLY = 3 };
  SliderTextType type = SliderTextType::PERCENT;
  bool integerOnly = false;
  // A lone placeholder, which adds no text around the value.
  std::string format = "{0}";
  engine::Gradient gradient;
  engine::Ref<engine::ui::Slider> slider;
  engine::Ref<engine::ui::Text> text;

  void EnableStep() override;
  void GuiStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
