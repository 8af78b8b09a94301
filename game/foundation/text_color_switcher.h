/*
 * Declares a component that pairs a text with two colours and a boolean switch, Change. Both
 * colours are white until configured, and the text reference goes through the clone map on
 * cloning.
 */
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace game {

class TextColorSwitcher : public engine::Behaviour {
  BC_COMPONENT(TextColorSwitcher, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Text> text;
  engine::Color active = engine::Color::white;
  engine::Color inactive = engine::Color::white;

  void Change(bool activate);
  static void RegisterMethods(engine::MethodBuilder<TextColorSwitcher>& m);
  void ClonedStep(const engine::CloneMap& map) override { text = map.Map(text); }
};

}  // namespace game
