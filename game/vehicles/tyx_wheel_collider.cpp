#include "game/vehicles/tyx_wheel_collider.h"

#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_ground_materials.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

engine::physics::WheelCollider* Tyx_WheelCollider::wheelCollider() {
  if (wheelCollider_.get() == nullptr) wheelCollider_ = GetComponent<engine::physics::WheelCollider>();
  return wheelCollider_.get();
}

Tyx_Settings& Tyx_WheelCollider::TyxSettings() {
  if (settings_ == nullptr) settings_ = Tyx_Settings::Instance();
  return *settings_;
}

Tyx_GroundMaterials& Tyx_WheelCollider::TyxGroundMaterials() {
  if (groundMaterials_ == nullptr) groundMaterials_ = Tyx_GroundMaterials::Instance();
  return *groundMaterials_;
}

void Tyx_WheelCollider::ClonedStep(const engine::CloneMap& map) {
  carController = map.Map(carController);
  rigid = map.Map(rigid);
  for (auto& wheel : allWheelColliders) wheel = map.Map(wheel);
  wheelModel = map.Map(wheelModel);
  supportModel = map.Map(supportModel);
  // The copy finds its own engine wheel on first use.
  wheelCollider_ = {};
}

}  // namespace game
