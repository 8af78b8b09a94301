#pragma once
// kz_VehicleEnterTrigger: a car's enter zone. It tells the car when the local player's own
// copy (tagged "Player") comes in or goes out; everything else is ignored.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"

namespace game {

class VehicleManager;

class kz_VehicleEnterTrigger : public engine::Behaviour {
  BC_COMPONENT(kz_VehicleEnterTrigger, engine::Behaviour)

 public:
  engine::Ref<VehicleManager> Vehicle;

  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
