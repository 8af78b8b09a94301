#pragma once
// SpawnTrigger: a trigger volume on a spawn point that marks the point as taken while a
// collider enters it and as free again when one leaves.

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class kz_SpawnPoint;

class SpawnTrigger : public engine::Behaviour {
  BC_COMPONENT(SpawnTrigger, engine::Behaviour)

 public:
  // The point it marks; the one on this object or above when unset.
  engine::Ref<kz_SpawnPoint> point;

  void CreationStep() override;
  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
