#pragma once
// Small parts a car template may carry, each working on its own from the controller's public
// state:
//   Tyx_Caliper            a brake caliper that follows its wheel's travel and steering, not its spin
//   Tyx_SuspensionArm      an arm that moves or turns with its wheel's height
//   Tyx_Mirror             a mirror camera: a mirrored view while the car is driven
//   Tyx_ShadowRotConst     a flat shadow that keeps level and turns with the car
//   Tyx_CharacterController  the driver figure's animator: steering, reversing, gear changes, hits
// A part missing a reference it needs logs one error naming it and switches itself off.

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace game {

class Tyx_CarControllerV3;
class Tyx_WheelCollider;

// Logs one error naming the component, its object and the missing `reference`, and switches
// the component off.
void DisableForMissingReference(engine::Behaviour& component, const char* componentName, const char* reference);

class Tyx_Caliper : public engine::Behaviour {
  BC_COMPONENT(Tyx_Caliper, engine::Behaviour)

 public:
  static constexpr const char* kMissingWheel = "WheelCollider is not selected for this caliper named ";

  engine::Ref<Tyx_WheelCollider> wheelCollider;
  // "Pivot_" + the caliper's name, under the wheel's collider object; the caliper rides on it.
  engine::Ref<engine::GameObject> newPivot;
  engine::Quaternion defLocalRotation = engine::Quaternion::identity;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_SuspensionArm : public engine::Behaviour {
  BC_COMPONENT(Tyx_SuspensionArm, engine::Behaviour)

 public:
  enum class SuspensionType : int { Position = 0, Rotation = 1 };
  enum class Axis : int { X = 0, Y = 1, Z = 2 };

  engine::Ref<Tyx_WheelCollider> wheelcollider;
  SuspensionType suspensionType = SuspensionType::Position;
  Axis axis = Axis::X;
  engine::Vector3 orgPos;
  engine::Vector3 orgRot;
  float totalSuspensionDistance = 0.0f;  // the wheel's height at start
  float offsetAngle = 30.0f;             // degrees
  float angleFactor = 150.0f;            // degrees per metre of travel

  // The physics wheel's centre in the wheel object's space: its y.
  float GetWheelHeight() const;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_Mirror : public engine::Behaviour {
  BC_COMPONENT(Tyx_Mirror, engine::Behaviour)

 public:
  engine::Ref<engine::render::Camera> cam;
  engine::Ref<Tyx_CarControllerV3> carController;

  void FrameStep() override;
  // The mirrored projection turns the triangles' winding: culling is flipped around this
  // camera's render and put back after it.
  void PreRenderStep() override;
  void PostRenderStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool cullingBefore_ = false;
};

class Tyx_ShadowRotConst : public engine::Behaviour {
  BC_COMPONENT(Tyx_ShadowRotConst, engine::Behaviour)

 public:
  engine::Ref<engine::Transform> root;  // the controller's transform

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_CharacterController : public engine::Behaviour {
  BC_COMPONENT(Tyx_CharacterController, engine::Behaviour)

 public:
  static constexpr float kImpactSpeed = 2.5f;     // m/s of a collision that startles the driver
  static constexpr float kReverseOn = -2.0f;      // m/s
  static constexpr float kReverseOff = -1.0f;     // m/s

  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<engine::physics::Rigidbody> carRigid;
  engine::Ref<engine::anim::Animator> animator;
  std::string driverSteeringParameter;
  std::string driverShiftingGearParameter;
  std::string driverDangerParameter;
  std::string driverReversingParameter;
  float steerInput = 0.0f;
  float directionInput = 0.0f;  // m/s along the car's forward
  bool reversing = false;
  float impactInput = 0.0f;
  float gearInput = 0.0f;

  void StartStep() override;
  void FrameStep() override;
  void CollisionEnterStep(const engine::physics::Collision& collision) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
