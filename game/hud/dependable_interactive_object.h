#pragma once
// DependableInteractiveObject: an interactive object that also keeps the thumbs whose
// visibility depends on it (a car part hides its thumbs while it moves).

#include <vector>

#include "game/hud/interactive_object.h"

namespace game {

class DependedInteractiveThumb;

class DependableInteractiveObject : public InteractiveObject {
  BC_COMPONENT(DependableInteractiveObject, InteractiveObject)

 public:
  std::vector<engine::Ref<DependedInteractiveThumb>> dependedObjects;

  // Called by the thumb at its creation. Adds it unless listed: true when added, false when
  // it was already listed (or is none), as AttachThumb answers.
  virtual bool AttachDependedThumb(DependedInteractiveThumb* thumb);
  // Removes the thumb; true when it was listed.
  virtual bool DetachDependedThumb(DependedInteractiveThumb* thumb);

  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
