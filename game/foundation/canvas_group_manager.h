#pragma once
// Makes a canvas group invisible and inert in one call.

#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace game {

class CanvasGroupManager : public engine::Behaviour {
  BC_COMPONENT(CanvasGroupManager, engine::Behaviour)

 public:
  engine::Ref<engine::ui::CanvasGroup> canvasGroup;

  // Not interactable, not blocking pointers, alpha 0.
  void Disable();

  static void RegisterMethods(engine::MethodBuilder<CanvasGroupManager>& m);
  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override { canvasGroup = map.Map(canvasGroup); }
};

}  // namespace game
