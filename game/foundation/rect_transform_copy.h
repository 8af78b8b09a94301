/*
 * Pairs a source rectangle with the one on the component's own object, which CreationStep looks
 * up.
 */
#pragma once

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace game {

class RectTransformCopy : public engine::Behaviour {
  BC_COMPONENT(RectTransformCopy, engine::Behaviour)

 public:
  engine::Ref<engine::ui::RectTransform> fromTransform;
  engine::Ref<engine::ui::RectTransform> self;

  // Any value put in self beforehand is overwritten here.
  void CreationStep() override { self = GetComponent<engine::ui::RectTransform>(); }
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
