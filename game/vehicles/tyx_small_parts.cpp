/*
 * Poses or drives small car details each frame from the state of a wheel or of the car. The
 * caliper and the suspension arm read a wheel collider; the mirror, the shadow and the driver
 * figure look up the car controller or its transform. Most find their references and record rest
 * values in StartStep, while the mirror sets itself up in its first FrameStep. The parts share no
 * state with each other, and poses are worked out from rest values or the car's current state, so
 * errors do not build up.
 */
#include "game/vehicles/tyx_small_parts.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/render/render_system.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

float FrameDelta() { return static_cast<float>(engine::Device::Current()->time().dt); }

Vector3 AxisVector(Tyx_SuspensionArm::Axis axis) {
  switch (axis) {
    case Tyx_SuspensionArm::Axis::X: return Vector3::right;
    case Tyx_SuspensionArm::Axis::Y: return Vector3::up;
    case Tyx_SuspensionArm::Axis::Z: return Vector3::forward;
  }
  return Vector3::right;
}

}  // namespace

void DisableForMissingReference(engine::Behaviour& component, const char* componentName, const char* reference) {
  engine::Log::Error(std::string(componentName) + " on \"" + component.gameObject().name() + "\" has no " + reference +
                     "; it is switched off");
  // Switching off does not end the caller's running step, so a caller with work left must return
  // by itself.
  component.SetEnabled(false);
}

// --- Caliper ---------------------------------------------------------------------------------------

void Tyx_Caliper::StartStep() {
  Tyx_WheelCollider* wheel = wheelCollider.get();
  if (wheel == nullptr) {
    std::string message = kMissingWheel;
    message += gameObject().name();
    engine::Log::Error(message);
    SetEnabled(false);
    return;
  }
  std::string name = "Pivot_";
  name += gameObject().name();
  engine::GameObject* pivot = engine::GameObject::Create(name);
  pivot->transform().SetParent(&wheel->transform(), false);
  transform().SetParent(&pivot->transform(), true);
  newPivot = pivot;
  // Read after the pivot is under the wheel, because a local rotation only has meaning relative to
  // the parent.
  defLocalRotation = pivot->transform().localRotation();
}

void Tyx_Caliper::FrameStep() {
  Tyx_WheelCollider* wheel = wheelCollider.get();
  engine::GameObject* pivot = newPivot.get();
  if (wheel == nullptr || pivot == nullptr) return;
  const engine::Transform* model = wheel->wheelModel.get();
  const engine::physics::WheelCollider* collider = wheel->wheelCollider();
  if (model == nullptr || collider == nullptr) return;
  pivot->transform().SetPosition(model->position());
  // Steering comes from the collider's angle, not the model's rotation, which would bring in the
  // spin. Each frame starts from the rest rotation: at 20 degrees of steer the pivot stands 20
  // degrees from rest, however many frames pass.
  pivot->transform().SetLocalRotation(defLocalRotation * Quaternion::AngleAxis(collider->steerAngle(), Vector3::up));
}

void Tyx_Caliper::ClonedStep(const engine::CloneMap& map) {
  wheelCollider = map.Map(wheelCollider);
  newPivot = map.Map(newPivot);
}

// --- Suspension arm ----------------------------------------------------------------------------------

float Tyx_SuspensionArm::GetWheelHeight() const {
  Tyx_WheelCollider* wheel = wheelcollider.get();
  const engine::physics::WheelCollider* collider = wheel != nullptr ? wheel->wheelCollider() : nullptr;
  if (collider == nullptr) return 0.0f;
  Vector3 position;
  Quaternion rotation;
  collider->GetWorldPose(position, rotation);
  // In the wheel object's own space the car's position and tilt drop out, leaving only suspension
  // travel.
  return wheel->transform().InverseTransformPoint(position).y;
}

void Tyx_SuspensionArm::StartStep() {
  if (wheelcollider.get() == nullptr) {
    DisableForMissingReference(*this, "Tyx_SuspensionArm", "wheelcollider");
    return;
  }
  orgPos = transform().localPosition();
  orgRot = transform().localEulerAngles();
  totalSuspensionDistance = GetWheelHeight();
}

void Tyx_SuspensionArm::FrameStep() {
  if (wheelcollider.get() == nullptr) return;
  const float diff = GetWheelHeight() - totalSuspensionDistance;
  engine::Transform& t = transform();
  // Back to the rest pose first: Translate and Rotate add to the current pose, so the arm would
  // drift further every frame without this.
  t.SetLocalPosition(orgPos);
  t.SetLocalEulerAngles(orgRot);
  if (suspensionType == SuspensionType::Position) {
    const Vector3 along = axis == Axis::X ? t.right() : axis == Axis::Y ? t.up() : t.forward();
    t.Translate(along * diff, engine::Space::World);
  } else {
    // With the defaults, a wheel that has risen from -0.30 to -0.22 gives 0.08 * 150 - 30 = -18
    // degrees; at the starting height the arm is turned by -30.
    t.Rotate(AxisVector(axis), diff * angleFactor - offsetAngle, engine::Space::Self);
  }
}

void Tyx_SuspensionArm::ClonedStep(const engine::CloneMap& map) { wheelcollider = map.Map(wheelcollider); }

// --- Mirror -------------------------------------------------------------------------------------------

void Tyx_Mirror::FrameStep() {
  if (!cam) {
    engine::render::Camera* camera = GetComponent<engine::render::Camera>();
    if (camera == nullptr) {
      DisableForMissingReference(*this, "Tyx_Mirror", "camera");
      return;
    }
    cam = camera;
    camera->ResetWorldToCameraMatrix();
    camera->ResetProjectionMatrix();
    // Negates x, which swaps the picture left and right. The reset above matters: flipping an
    // already mirrored projection would undo the mirroring.
    camera->SetProjectionMatrix(camera->projectionMatrix() * engine::Matrix4x4::Scale({-1.0f, 1.0f, 1.0f}));
    carController = GetComponentInParent<Tyx_CarControllerV3>();
  }
  const Tyx_CarControllerV3* car = carController.get();
  // Only the camera is switched, not this component, so FrameStep keeps running and can turn the
  // view on again.
  cam->SetEnabled(car != nullptr && car->canControl);
}

void Tyx_Mirror::PreRenderStep() {
  // The old value is kept instead of assuming false, because the culling state is global and may
  // already be inverted.
  cullingBefore_ = engine::render::GL::invertCulling();
  engine::render::GL::SetInvertCulling(true);
}

void Tyx_Mirror::PostRenderStep() { engine::render::GL::SetInvertCulling(cullingBefore_); }

void Tyx_Mirror::ClonedStep(const engine::CloneMap& map) {
  cam = map.Map(cam);
  carController = map.Map(carController);
}

// --- Shadow -------------------------------------------------------------------------------------------

void Tyx_ShadowRotConst::StartStep() {
  if (root) return;
  if (Tyx_CarControllerV3* car = GetComponentInParent<Tyx_CarControllerV3>()) root = &car->transform();
  if (!root) DisableForMissingReference(*this, "Tyx_ShadowRotConst", "car controller among its parents");
}

void Tyx_ShadowRotConst::FrameStep() {
  // A world rotation, so the car's pitch and roll do not reach the shadow: a car at (10, 45, 5)
  // gives (90, 45, 0).
  if (const engine::Transform* car = root.get()) transform().SetRotation(Quaternion::Euler(90.0f, car->eulerAngles().y, 0.0f));
}

void Tyx_ShadowRotConst::ClonedStep(const engine::CloneMap& map) { root = map.Map(root); }

// --- Driver figure --------------------------------------------------------------------------------------

void Tyx_CharacterController::StartStep() {
  carController = GetComponent<Tyx_CarControllerV3>();
  carRigid = GetComponent<engine::physics::Rigidbody>();
  if (!animator) animator = GetComponentInChildren<engine::anim::Animator>(true);
  // A missing animator is no error: FrameStep still updates its values and stops before it would
  // use the figure.
  if (!carController || !carRigid) DisableForMissingReference(*this, "Tyx_CharacterController", "car controller or body");
}

void Tyx_CharacterController::FrameStep() {
  Tyx_CarControllerV3* car = carController.get();
  const engine::physics::Rigidbody* body = carRigid.get();
  if (car == nullptr || body == nullptr) return;
  const float dt = FrameDelta();
  // Closes a share of the remaining gap: at dt 0.02 that is a tenth, so 0 goes towards 1 as 0.1,
  // then 0.19.
  steerInput = Mathf::Lerp(steerInput, car->steerInput, dt * 5.0f);
  directionInput = transform().InverseTransformDirection(body->velocity()).z;
  // A full hit fades from 1 to 0 in 0.2 s, so the danger flag, which needs more than 0.5, lasts
  // about 0.1 s.
  impactInput = std::clamp(impactInput - dt * 5.0f, 0.0f, 1.0f);
  // Two thresholds, so speeds between them keep the flag as it was.
  if (directionInput <= kReverseOn) reversing = true;
  // At -1.5 a car that was at -3 still counts as reversing, while one that was at 0 does not.
  // Exactly -2 sets the flag; exactly -1 does not clear it.
  if (directionInput > kReverseOff) reversing = false;
  gearInput = car->changingGear ? 1.0f : std::clamp(gearInput - dt * 5.0f, 0.0f, 1.0f);
  engine::anim::Animator* figure = animator.get();
  if (figure == nullptr) return;
  figure->SetBool(driverReversingParameter, reversing);
  figure->SetBool(driverDangerParameter, impactInput > 0.5f);
  figure->SetBool(driverShiftingGearParameter, gearInput > 0.5f);
  figure->SetFloat(driverSteeringParameter, steerInput);
}

void Tyx_CharacterController::CollisionEnterStep(const engine::physics::Collision& collision) {
  // Hits do not add up: a new one during the fade sets the value back to 1.
  if (collision.relativeVelocity.magnitude() >= kImpactSpeed) impactInput = 1.0f;
}

void Tyx_CharacterController::ClonedStep(const engine::CloneMap& map) {
  carController = map.Map(carController);
  carRigid = map.Map(carRigid);
  animator = map.Map(animator);
}

}  // namespace game
