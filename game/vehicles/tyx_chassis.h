#pragma once
// Bodies of a car beyond its own:
//   Tyx_Chassis       the sprung body rig: with the settings' chassis joint in use, the body
//                     mesh rides on a jointed body of its own, its colliders copied onto the car
//   Tyx_TruckTrailer  a trailer with its own body, anti-roll bars and wheels driven by the gas
// The controller adds a Tyx_Chassis to its `chassis` object at creation when it has none.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"

namespace game {

class Tyx_CarControllerV3;
class Tyx_Settings;

class Tyx_Chassis : public engine::Behaviour {
  BC_COMPONENT(Tyx_Chassis, engine::Behaviour)

 public:
  static constexpr const char* kCollidersName = "Colliders";
  static constexpr float kJointMassLift = 1.0f;  // m above the car's centre of mass

  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<engine::physics::Rigidbody> rigid;  // the car's body

  Tyx_Settings& TyxSettings();

  void StartStep() override;
  // Each enable (with the joint in use) switches the jointed body's interpolation off for one
  // physics step, so it does not jump after the car was off.
  void EnableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void BuildRig();
  engine::Routine ReEnable();
  Tyx_Settings* settings_ = nullptr;
};

class Tyx_TruckTrailer : public engine::Behaviour {
  BC_COMPONENT(Tyx_TruckTrailer, engine::Behaviour)

 public:
  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<engine::physics::Rigidbody> rigid;  // the trailer's body
  engine::Ref<engine::Transform> COM;
  std::vector<engine::Ref<engine::physics::WheelCollider>> wheelColliders;
  // Built at start by the side of each wheel's local x; left i pairs with right i up to the
  // shorter list, and extra wheels of the longer side get torque but no bar.
  std::vector<engine::Ref<engine::physics::WheelCollider>> leftWheelColliders;
  std::vector<engine::Ref<engine::physics::WheelCollider>> rightWheelColliders;
  float antiRoll = 50000.0f;  // the controller's front bar stiffness from start
  // The last physics step's bar force of each pair, N.
  std::vector<float> antiRollForces;

  // Extension of a wheel's suspension from its contact: 0 compressed, 1 extended or airborne.
  static float WheelTravel(const engine::physics::WheelCollider& wheel, bool& grounded);

  void StartStep() override;
  void PhysicsStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void AntiRollBars();
};

}  // namespace game
