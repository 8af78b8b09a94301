#pragma once
// RagdollController: one ragdoll-capable third-person body per character model, in model
// order (the index of a body is the index of its model in kz_PlayerAnimator::PlayerModels).
// At most one body is shown; every body starts hidden.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class RagdollController : public engine::Behaviour {
  BC_COMPONENT(RagdollController, engine::Behaviour)

 public:
  std::vector<engine::Ref<engine::GameObject>> ragdollModels;
  // Per body, the transform the death camera follows.
  std::vector<engine::Ref<engine::Transform>> actualTransforms;
  bool IsActive = false;
  int currentIndex = -1;

  // The body at `index`, or null (with an error) out of range.
  engine::GameObject* GetModel(int index) const;
  // Shows the body at `index` and hides every other one (-1 hides all).
  void SetModel(int index);
  void Activate(bool active, int index);
  // The first of actualTransforms whose object is active in the scene, or null.
  engine::Transform* CurrentTransform() const;

  void CreationStep() override { SetModel(-1); }
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
