/*
 * Keeps a player's character bodies in step with one chosen index: Activate goes through SetModel,
 * which switches the objects on and off. CurrentTransform asks the scene which body is active and
 * does not read currentIndex, so it returns null while the whole player is inactive.
 */
#include "game/players/ragdoll_controller.h"

#include <string>

#include "engine/core/log.h"

namespace game {

engine::GameObject* RagdollController::GetModel(int index) const {
  if (index < 0 || index >= static_cast<int>(ragdollModels.size())) {
    engine::Log::Error("RagdollController: no body " + std::to_string(index) + " among " +
                       std::to_string(ragdollModels.size()));
    return nullptr;
  }
  return ragdollModels[static_cast<std::size_t>(index)].get();
}

void RagdollController::SetModel(int index) {
  // Stored without a range check: -1 or an index past the end matches no body, so the loop hides
  // them all.
  currentIndex = index;
  for (std::size_t i = 0; i < ragdollModels.size(); ++i) {
    if (engine::GameObject* body = ragdollModels[i].get()) body->SetActive(static_cast<int>(i) == index);
  }
}

void RagdollController::Activate(bool active, int index) {
  IsActive = active;
  SetModel(index);
}

engine::Transform* RagdollController::CurrentTransform() const {
  for (const auto& t : actualTransforms) {
    if (t && t->gameObject().activeInHierarchy()) return t.get();
  }
  return nullptr;
}

void RagdollController::ClonedStep(const engine::CloneMap& map) {
  for (auto& body : ragdollModels) body = map.Map(body);
  for (auto& t : actualTransforms) t = map.Map(t);
}

}  // namespace game
