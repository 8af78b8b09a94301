#pragma once
// Tyx_WheelCollider: one per wheel of a car, on the object of the engine's wheel collider. It
// carries the wheel's working state (spin, camber, slips, friction curves, compression) and
// its link to the visible wheel model, which the car's controller assigns on creation. The
// controller owns its wheels through its four wheel fields and `allWheelColliders`.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"

namespace game {

class Tyx_CarControllerV3;
class Tyx_GroundMaterials;
class Tyx_Settings;

class Tyx_WheelCollider : public engine::Behaviour {
  BC_COMPONENT(Tyx_WheelCollider, engine::Behaviour)

 public:
  using FrictionCurve = engine::physics::WheelFrictionCurve;

  // The engine wheel collider on the same object, found on first use and cached.
  engine::physics::WheelCollider* wheelCollider();
  // The device's assets, cached on first use.
  Tyx_Settings& TyxSettings();
  Tyx_GroundMaterials& TyxGroundMaterials();

  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<engine::physics::Rigidbody> rigid;
  std::vector<engine::Ref<Tyx_WheelCollider>> allWheelColliders;

  // The visible wheel, assigned by the controller on creation; a caliper or hub that steers
  // but does not spin.
  engine::Ref<engine::Transform> wheelModel;
  engine::Ref<engine::Transform> supportModel;

  float wheelRotation = 0.0f;  // degrees of spin
  float camber = 0.0f;         // degrees
  float wheelRPMToSpeed = 0.0f;  // km/h

  float startSlipValue = 0.25f;  // slip above which the wheel skids
  int lastSkidmark = -1;         // previous mark section, -1 none

  float wheelSlipAmountForward = 0.0f;
  float wheelSlipAmountSideways = 0.0f;
  float totalSlip = 0.0f;

  FrictionCurve forwardFrictionCurve;
  FrictionCurve sidewaysFrictionCurve;

  float tractionHelpedSidewaysStiffness = 1.0f;
  float minForwardStiffness = 0.75f;
  float maxForwardStiffness = 1.0f;
  float minSidewaysStiffness = 0.75f;
  float maxSidewaysStiffness = 1.0f;

  float compression = 0.0f;  // smoothed, places the wheel model

  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Ref<engine::physics::WheelCollider> wheelCollider_;
  Tyx_Settings* settings_ = nullptr;
  Tyx_GroundMaterials* groundMaterials_ = nullptr;
};

}  // namespace game
