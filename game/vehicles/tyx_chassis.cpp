/*
 * Hangs a car's chassis from a jointed body so it can move apart from the car's main body, and
 * runs the physics of a truck trailer. At start the chassis copies its colliders to an object
 * under the car, moves itself beneath the joint and drops its own colliders, so collision stays
 * with the car. Each later enable briefly turns the joint body's interpolation off and on. The
 * trailer pairs its wheels at start, then sets its centre of mass, anti-roll forces and motor
 * torque in each physics step. Both remap their references when cloned.
 */
#include "game/vehicles/tyx_chassis.h"

#include <algorithm>

#include "engine/core/template.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_small_parts.h"

namespace game {

namespace {

using engine::Vector3;
namespace physics = engine::physics;

// Colliders already marked for destruction do not count, since they remain listed until the
// destruction pass.
bool HasCollider(const engine::GameObject& object) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    const engine::Component& c = object.componentAt(i);
    if (!c.pendingDestroy() && c.GetType().IsA(physics::Collider::StaticType())) return true;
  }
  return false;
}

}  // namespace

Tyx_Settings& Tyx_Chassis::TyxSettings() {
  if (settings_ == nullptr) settings_ = Tyx_Settings::Instance();
  return *settings_;
}

// The references are filled even when the joint is switched off in the settings; only the rig is
// skipped.
void Tyx_Chassis::StartStep() {
  carController = GetComponentInParent<Tyx_CarControllerV3>();
  if (carController) rigid = carController->rigid;
  if (TyxSettings().dontUseChassisJoint) return;
  if (!carController || !rigid) {
    DisableForMissingReference(*this, "Tyx_Chassis", "car controller with its body among its parents");
    return;
  }
  BuildRig();
}

// The order matters: colliders are copied before the originals are destroyed, and the chassis must
// hang under the joint before the nearest parent body is looked up.
void Tyx_Chassis::BuildRig() {
  Tyx_CarControllerV3& car = *carController;
  engine::Transform& self = transform();

  engine::GameObject* colliders = engine::GameObject::Create(kCollidersName);
  colliders->transform().SetParent(&car.transform(), false);

  // The collider objects, in tree order, each copied alone onto the car's body.
  std::vector<engine::Transform*> sources;
  // The list is gathered before anything moves, because the copying loop changes the tree being
  // walked.
  for (engine::Transform* t : GetComponentsInChildren<engine::Transform>(false)) {
    if (t->gameObject().activeSelf() && HasCollider(t->gameObject())) sources.push_back(t);
  }
  for (engine::Transform* source : sources) {
    while (source->childCount() > 0) source->GetChild(0)->SetParent(&self, true);
    engine::GameObject* copy = engine::Instantiate(source->gameObject(), source->position(), source->rotation());
    if (copy == nullptr) continue;
    copy->transform().SetParent(&colliders->transform(), true);
    // The copy loses the scales of its former parents, so their combined scale is written into its
    // own. The size matches as long as the car itself is at scale one.
    copy->transform().SetLocalScale(source->lossyScale());
    for (std::size_t i = 0; i < copy->componentCount(); ++i) {
      engine::Component& c = copy->componentAt(i);
      // Only the transform and colliders are kept; anything else would duplicate the chassis's
      // behaviour on the car.
      if (c.GetType().IsA(engine::Transform::StaticType()) || c.GetType().IsA(physics::Collider::StaticType())) continue;
      // Off at once, so no copied behaviour runs before the destruction pass takes it.
      if (auto* behaviour = dynamic_cast<engine::Behaviour*>(&c)) behaviour->SetEnabled(false);
      engine::Destroy(&c);
    }
  }

  engine::GameObject* joint =
      engine::Instantiate(TyxSettings().chassisJoint, Vector3::zero, engine::Quaternion::identity);
  if (joint == nullptr) return;
  joint->transform().SetParent(&rigid->transform(), false);
  if (auto* configurable = joint->GetComponent<physics::ConfigurableJoint>()) {
    configurable->SetConnectedBody(rigid);
    // With automatic configuration off, the joint keeps the connected anchor it was set up with
    // instead of deriving one from its current pose.
    configurable->SetAutoConfigureConnectedAnchor(false);
  }
  // Keeping the local pose carries the chassis's offset over to the joint, which itself sits at
  // the car body's origin.
  self.SetParent(&joint->transform(), false);

  // The search starts at the chassis, so the copies, which live under the car, are not touched.
  for (physics::Collider* collider : GetComponentsInChildren<physics::Collider>(false)) engine::Destroy(collider);

  // Searching upwards now meets the joint's body before the car's. Its centre of mass is the
  // car's, raised by kJointMassLift.
  if (physics::Rigidbody* body = GetComponentInParent<physics::Rigidbody>()) {
    body->SetCenterOfMass(rigid->centerOfMass() + Vector3{0.0f, kJointMassLift, 0.0f});
  }
}

void Tyx_Chassis::EnableStep() {
  if (TyxSettings().dontUseChassisJoint) return;
  StartRoutine(ReEnable());
}

engine::Routine Tyx_Chassis::ReEnable() {
  const engine::Transform* parent = transform().parent();
  // Ends quietly when the chassis does not hang directly from a joint, as on an enable that comes
  // before the rig is built.
  if (parent == nullptr || parent->gameObject().GetComponent<physics::ConfigurableJoint>() == nullptr) co_return;
  physics::ConfigurableJoint* joint = GetComponentInParent<physics::ConfigurableJoint>();
  if (joint == nullptr) co_return;
  // A Ref rather than a raw pointer, because the body may be destroyed during the wait; it is
  // tested again afterwards.
  engine::Ref<physics::Rigidbody> body = joint->gameObject().GetComponent<physics::Rigidbody>();
  if (!body) co_return;
  body->SetInterpolation(physics::RigidbodyInterpolation::None);
  co_await engine::NextPhysicsStep{};
  if (body) body->SetInterpolation(physics::RigidbodyInterpolation::Interpolate);
}

// Without remapping, a cloned chassis would go on pointing at the original car and its body.
void Tyx_Chassis::ClonedStep(const engine::CloneMap& map) {
  carController = map.Map(carController);
  rigid = map.Map(rigid);
}

// --- Trailer -----------------------------------------------------------------------------------------

float Tyx_TruckTrailer::WheelTravel(const physics::WheelCollider& wheel, bool& grounded) {
  physics::WheelHit hit;
  grounded = wheel.GetGroundHit(hit);
  if (!grounded || !(wheel.suspensionDistance() > 0.0f)) return 1.0f;
  // Travel is 0 when fully compressed and 1 when fully extended. Ground 0.55 below the wheel's
  // origin, a radius of 0.4 and a suspension of 0.3 give 0.5. A wheel off the ground, or one
  // without suspension length, counts as fully extended.
  return (-wheel.transform().InverseTransformPoint(hit.point).y - wheel.radius()) / wheel.suspensionDistance();
}

void Tyx_TruckTrailer::StartStep() {
  rigid = GetComponent<physics::Rigidbody>();
  carController = GetComponentInParent<Tyx_CarControllerV3>();
  const bool wheels = !wheelColliders.empty() &&
                      std::all_of(wheelColliders.begin(), wheelColliders.end(), [](const auto& w) { return w.get() != nullptr; });
  if (!rigid || !carController || !COM || !wheels) {
    DisableForMissingReference(*this, "Tyx_TruckTrailer",
                               !rigid ? "Rigidbody" : !carController ? "car controller among its parents"
                                                    : !COM ? "COM" : "wheelColliders");
    return;
  }
  rigid->SetInterpolation(physics::RigidbodyInterpolation::None);
  rigid->SetInterpolation(physics::RigidbodyInterpolation::Interpolate);
  // Copied once, so later changes to the car's value do not reach the trailer.
  antiRoll = carController->antiRollFrontHorizontal;
  leftWheelColliders.clear();
  rightWheelColliders.clear();
  for (const auto& wheel : wheelColliders) {
    (wheel->transform().localPosition().x < 0.0f ? leftWheelColliders : rightWheelColliders).push_back(wheel);
  }
  // Wheels pair up by their order within each side's list, and the shorter side sets the count; a
  // wheel without a partner gets no anti-roll force.
  antiRollForces.assign(std::min(leftWheelColliders.size(), rightWheelColliders.size()), 0.0f);
}

void Tyx_TruckTrailer::PhysicsStep() {
  if (!rigid || !carController || !COM) return;
  // Read afresh each step, so moving the COM marker takes effect at once.
  rigid->SetCenterOfMass(transform().InverseTransformPoint(COM->position()));
  AntiRollBars();
  const float gas = carController->_gasInput();
  for (const auto& wheel : wheelColliders) {
    if (physics::WheelCollider* w = wheel.get()) w->SetMotorTorque(gas);
  }
}

void Tyx_TruckTrailer::AntiRollBars() {
  for (std::size_t i = 0; i < antiRollForces.size(); ++i) {
    physics::WheelCollider* left = leftWheelColliders[i].get();
    physics::WheelCollider* right = rightWheelColliders[i].get();
    if (left == nullptr || right == nullptr) continue;
    bool leftGrounded = false, rightGrounded = false;
    // The more compressed side is lifted and the other pressed down. Travel of 0.8 left and 0.4
    // right with antiRoll 500 gives 200: down on the left, up on the right.
    const float force = (WheelTravel(*left, leftGrounded) - WheelTravel(*right, rightGrounded)) * antiRoll;
    antiRollForces[i] = force;
    // A wheel in the air gets no force, though its full travel still adds to its partner's.
    if (leftGrounded) rigid->AddForceAtPosition(left->transform().up() * -force, left->transform().position());
    if (rightGrounded) rigid->AddForceAtPosition(right->transform().up() * force, right->transform().position());
  }
}

void Tyx_TruckTrailer::ClonedStep(const engine::CloneMap& map) {
  carController = map.Map(carController);
  rigid = map.Map(rigid);
  COM = map.Map(COM);
  // The side lists hold their own references to the same wheels, so each must be remapped as well.
  for (auto* list : {&wheelColliders, &leftWheelColliders, &rightWheelColliders}) {
    for (auto& wheel : *list) wheel = map.Map(wheel);
  }
}

}  // namespace game
