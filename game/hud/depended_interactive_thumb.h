#pragma once
// DependedInteractiveThumb: a thumb whose visibility depends on one object, with which it
// registers at creation (DependableInteractiveObject::AttachDependedThumb).

#include "game/hud/interactive_thumb.h"

namespace game {

class DependableInteractiveObject;

class DependedInteractiveThumb : public InteractiveThumb {
  BC_COMPONENT(DependedInteractiveThumb, InteractiveThumb)

 public:
  engine::Ref<DependableInteractiveObject> dependedObject;

  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
