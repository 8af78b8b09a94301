// The controller's car-level driving aids: anti-roll bars, the drift measurement with its
// counter-steering, the steer helper, the traction helper, the stability check and the drift
// preset's yaw torque. The wheels brake, cut torque and loosen their grip on what these leave
// in the controller's fields.

#include <cmath>

#include "engine/core/object.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using engine::physics::WheelHit;

constexpr const char* kSteeringDirectionName = "Steering Direction";
constexpr const char* kVelocityDirectionName = "Velocity Direction";
constexpr float kDriftSlip = 0.25f;        // rear sideways slip above which the car drifts
constexpr float kDriftAngleShare = 0.75f;  // of the rear slip
constexpr float kDriftMinSpeed = 10.0f;    // km/h
constexpr float kYawJump = 10.0f;          // degrees between steps: a reset, not a turn
constexpr float kRadToDeg = 57.2958f;

// Folds the missing wheel into one null result, so callers test a single pointer before they touch
// the engine's collider.
engine::physics::WheelCollider* EngineWheel(const engine::Ref<Tyx_WheelCollider>& wheel) {
  Tyx_WheelCollider* w = wheel.get();
  return w != nullptr ? w->wheelCollider() : nullptr;
}

// The wheel's contact; the engine's zeroed hit in the air or without a wheel.
WheelHit Contact(const engine::Ref<Tyx_WheelCollider>& wheel, bool* grounded = nullptr) {
  WheelHit hit;
  const engine::physics::WheelCollider* collider = EngineWheel(wheel);
  const bool touching = collider != nullptr && collider->GetGroundHit(hit);
  // A failed query must not leave stale values in the hit: SteerHelper reads a zero normal as "no
  // contact", and the slip sums in ESPCheck count such a wheel as 0.
  if (!touching) hit = WheelHit{};
  if (grounded != nullptr) *grounded = touching;
  return hit;
}

}  // namespace

// --- Pure rules ------------------------------------------------------------------------------------

Tyx_CarControllerV3::AntiRollForces Tyx_CarControllerV3::AntiRoll(const WheelTravel& travel, float front, float rear,
                                                                 float vertical) {
  AntiRollForces f;
  // A wheel in the air takes no force, yet its travel still enters the differences below, so the
  // grounded wheel across from it is still pushed.
  const auto add = [](float& force, bool grounded, float amount) {
    if (grounded) force += amount;
  };
  // Travel is 0 at full compression and 1 at full extension. With left 0.3, right 0.7 and front
  // 5000 the roll is -2000: the compressed left side gets +2000 and the right -2000, which levels
  // the axle without adding net lift while both wheels touch.
  const float frontRoll = (travel.frontLeft - travel.frontRight) * front;
  add(f.frontLeft, travel.frontLeftGrounded, -frontRoll);
  add(f.frontRight, travel.frontRightGrounded, frontRoll);
  const float rearRoll = (travel.rearLeft - travel.rearRight) * rear;
  add(f.rearLeft, travel.rearLeftGrounded, -rearRoll);
  add(f.rearRight, travel.rearRightGrounded, rearRoll);
  // The same rule along each side, front against rear, resists pitch. These amounts add to the
  // roll forces already in f, so one wheel can carry both.
  const float leftPitch = (travel.frontLeft - travel.rearLeft) * vertical;
  add(f.frontLeft, travel.frontLeftGrounded, -leftPitch);
  add(f.rearLeft, travel.rearLeftGrounded, leftPitch);
  const float rightPitch = (travel.frontRight - travel.rearRight) * vertical;
  add(f.frontRight, travel.frontRightGrounded, -rightPitch);
  add(f.rearRight, travel.rearRightGrounded, rightPitch);
  return f;
}

// The slip's sign survives, so the result also tells the side. A slip of 0.4 gives 0.3 at 50 km/h,
// and 0 at exactly 10 km/h or below.
float Tyx_CarControllerV3::DriftAngleFor(float rearSidewaysSlip, float speedKmh) {
  return speedKmh > kDriftMinSpeed ? rearSidewaysSlip * kDriftAngleShare : 0.0f;
}

// Only the signs of the two angles are compared, so it does not matter that one is in radians and
// the other in degrees. With opposite signs, strength 0.1 and a yaw rate of 2 give 0.8; equal
// signs or a zero angle leave full stiffness. The clamp keeps the result within 0 to 1.
float Tyx_CarControllerV3::TractionHelpedStiffness(float slideAngle, float wheelSteerAngle, float strength,
                                                   float yawRate) {
  if (slideAngle * wheelSteerAngle < 0.0f) return 1.0f - Mathf::Clamp01(strength * std::abs(yawRate));
  return 1.0f;
}

Tyx_CarControllerV3::Stability Tyx_CarControllerV3::ESPFor(float frontSlip, float rearSlip, float threshold) {
  Stability state;
  // Both tests include the threshold itself and ignore the slip's side. They are independent, so
  // under and over can be set together.
  state.under = std::abs(frontSlip) >= threshold;
  state.over = std::abs(rearSlip) >= threshold;
  state.act = state.under || state.over;
  return state;
}

// --- Suspension travel and anti-roll bars ----------------------------------------------------------------

float Tyx_CarControllerV3::SuspensionTravel(const engine::Ref<Tyx_WheelCollider>& wheel, bool* grounded) const {
  bool touching = false;
  const WheelHit hit = Contact(wheel, &touching);
  if (grounded != nullptr) *grounded = touching;
  const engine::physics::WheelCollider* collider = EngineWheel(wheel);
  // A wheel in the air counts as fully extended. A suspension distance of zero also ends here,
  // before the division, though grounded has already been reported as true in that case.
  if (!touching || collider == nullptr || collider->suspensionDistance() <= 0.0f) return 1.0f;
  // The wheel object is the wheel centre at full compression: the contact point below it, less
  // the radius, over the suspension distance. The contact is the last step's and the pose is
  // today's; a car set on its side between two steps would read that contact far off, so the
  // travel is held to the suspension's own range.
  const float below = -wheel->transform().InverseTransformPoint(hit.point).y;
  // With the contact 0.5 below the wheel object, a radius of 0.35 and a distance of 0.2, the
  // travel is 0.15 / 0.2 = 0.75.
  return Mathf::Clamp01((below - collider->radius()) / collider->suspensionDistance());
}

void Tyx_CarControllerV3::AntiRollBars() {
  engine::physics::Rigidbody* body = rigid.get();
  if (body == nullptr) return;
  WheelTravel travel;
  // All four travels are read before any force is applied, because AntiRoll needs both ends of
  // each pair.
  travel.frontLeft = SuspensionTravel(FrontLeftWheelCollider, &travel.frontLeftGrounded);
  travel.frontRight = SuspensionTravel(FrontRightWheelCollider, &travel.frontRightGrounded);
  travel.rearLeft = SuspensionTravel(RearLeftWheelCollider, &travel.rearLeftGrounded);
  travel.rearRight = SuspensionTravel(RearRightWheelCollider, &travel.rearRightGrounded);
  const AntiRollForces f = AntiRoll(travel, antiRollFrontHorizontal, antiRollRearHorizontal, antiRollVertical);
  const auto push = [body](const engine::Ref<Tyx_WheelCollider>& wheel, float force) {
    if (force == 0.0f || wheel.get() == nullptr) return;
    const engine::Transform& at = wheel->transform();
    // The force acts at the wheel, not at the centre of mass, so unequal forces turn the body
    // against its roll or pitch.
    body->AddForceAtPosition(at.up() * force, at.position());
  };
  push(FrontLeftWheelCollider, f.frontLeft);
  push(FrontRightWheelCollider, f.frontRight);
  push(RearLeftWheelCollider, f.rearLeft);
  push(RearRightWheelCollider, f.rearRight);
}

// --- Drift -------------------------------------------------------------------------------------------

void Tyx_CarControllerV3::DriftVariables() {
  // The rear right wheel alone stands for the axle. In the air its slip is 0, which ends the
  // drift.
  const float slip = Contact(RearRightWheelCollider).sidewaysSlip;
  // This test has no speed condition, unlike the angle: a slip of -0.4 at 5 km/h sets driftingNow
  // but leaves driftAngle at 0.
  driftingNow = std::abs(slip) > kDriftSlip;
  driftAngle = DriftAngleFor(slip, speed);
}

void Tyx_CarControllerV3::DriftTorque() {
  engine::physics::Rigidbody* body = rigid.get();
  if (body == nullptr) return;
  bool grounded = false;
  Contact(RearLeftWheelCollider, &grounded);
  if (!grounded) return;
  // Steering 0.5, gas 0.8 and direction 1 give 0.4 about the car's up axis. Acceleration mode
  // leaves out the body's inertia, so heavy and light cars turn alike. Without steering or gas
  // there is no torque.
  body->AddTorque(transform().up() * (steerInput * _gasInput() * static_cast<float>(direction)),
                  engine::physics::ForceMode::Acceleration);
}

// --- Steer helper ------------------------------------------------------------------------------------

void Tyx_CarControllerV3::SteerHelper() {
  engine::physics::Rigidbody* body = rigid.get();
  if (body == nullptr) return;
  // The first call only creates whichever helper is absent and returns; the steering help itself
  // begins with the next call.
  if (steeringDirection.get() == nullptr || velocityDirection.get() == nullptr) {
    const auto make = [this](engine::Ref<engine::Transform>& slot, const char* name, Vector3 at) {
      if (slot.get() != nullptr) return;
      engine::GameObject* helper = engine::GameObject::Create(name);
      helper->transform().SetParent(&transform(), false);
      helper->transform().SetLocalPosition(at);
      helper->transform().SetLocalScale({0.1f, 0.1f, 3.0f});
      slot = &helper->transform();
    };
    make(steeringDirection, kSteeringDirectionName, {1.0f, 2.0f, 0.0f});
    make(velocityDirection, kVelocityDirectionName, {-1.0f, 2.0f, 0.0f});
    return;
  }
  for (const auto& wheel : allWheelColliders) {
    // One wheel without contact stops the whole helper. oldRotation then keeps the yaw of the last
    // completed step.
    if (Contact(wheel).normal == Vector3::zero) return;
  }

  const float dt = StepTime();
  const float forward = ForwardVelocity();
  // The clamped forward speed fades the angle out below 1 and flips its sign in reverse. A yaw
  // rate of 0.5 rad/s at speed 20 gives about 28.6, which becomes a helper angle of about 9.5
  // degrees below.
  velocityAngle = body->angularVelocity().y * Mathf::Clamp(forward, -1.0f, 1.0f) * kRadToDeg;
  engine::Transform& velocityHelper = *velocityDirection.get();
  engine::Transform& steeringHelper = *steeringDirection.get();
  // The helper's own rotation holds the smoothed value between steps. A step of 0.02 s moves it
  // 0.4 of the way to the target.
  velocityHelper.SetLocalRotation(Quaternion::Slerp(
      velocityHelper.localRotation(), Quaternion::Euler(0.0f, Mathf::Clamp(velocityAngle / 3.0f, -45.0f, 45.0f), 0.0f),
      dt * 20.0f));
  const engine::physics::WheelCollider* frontLeft = EngineWheel(FrontLeftWheelCollider);
  steeringHelper.SetLocalRotation(Quaternion::Euler(0.0f, frontLeft != nullptr ? frontLeft->steerAngle() : 0.0f, 0.0f));

  const Quaternion steering = steeringHelper.localRotation();
  const Quaternion velocity = velocityHelper.localRotation();
  // Angle returns no sign, so the side comes from the y components. Both rotations are pure yaw,
  // where y is the sine of half the angle and grows with it across the steering range.
  const float sign = steering.y > velocity.y ? 1.0f : -1.0f;
  const float gap = Quaternion::Angle(velocity, steering);
  // A gap of 15 degrees at speed 20, clamped to 10, gives 15 * 10 / 600 = 0.25 times the strength.
  // VelocityChange applies this at once without the time step, so the strength counts per step. In
  // reverse the negative speed turns the torque round.
  body->AddTorque(transform().up() * (sign * gap * (Mathf::Clamp(forward, -10.0f, 10.0f) / 600.0f) *
                                      steerHelperAngularVelStrength),
                  engine::physics::ForceMode::VelocityChange);

  const float yaw = transform().eulerAngles().y;
  if (std::abs(oldRotation - yaw) < kYawJump) {
    // The velocity follows part of the body's turn: 2 degrees of yaw at strength 0.4 rotate it by
    // 0.4 degrees. Its length stays the same, so this changes the course without adding speed.
    const float turn = (yaw - oldRotation) * steerHelperLinearVelStrength * 0.5f;
    body->SetVelocity(Quaternion::AngleAxis(turn, Vector3::up) * body->velocity());
  }
  // Stored even when the turn was skipped; otherwise one jump would keep later steps comparing
  // against the old yaw.
  oldRotation = yaw;
}

// --- Traction helper and stability check -----------------------------------------------------------------

void Tyx_CarControllerV3::TractionHelper() {
  const engine::physics::Rigidbody* body = rigid.get();
  if (body == nullptr) return;
  const engine::Transform& car = transform();
  const Vector3 up = car.up();
  Vector3 flat = body->velocity();
  // Removes the part along the car's up axis, so bouncing or falling does not count as sliding.
  flat = flat - up * Vector3::Dot(flat, up);
  // This local hides the controller's field of the same name, which DriftTorque uses as a factor.
  const Vector3 direction = flat.normalized();
  // With forward (0,0,1), up (0,1,0) and travel along (0.5,0,0.866) the dot product is 0.5 and the
  // angle about -0.52 rad. The clamp keeps rounding from pushing asin outside its domain and
  // yielding NaN.
  angle = -std::asin(Mathf::Clamp(Vector3::Dot(Vector3::Cross(car.forward(), direction), up), -1.0f, 1.0f));
  angularVelo = body->angularVelocity().y;
  for (const auto* wheel : {&FrontLeftWheelCollider, &FrontRightWheelCollider}) {
    Tyx_WheelCollider* w = wheel->get();
    const engine::physics::WheelCollider* collider = EngineWheel(*wheel);
    if (w == nullptr || collider == nullptr) continue;
    // Written anew for both front wheels on each call, so the stiffness returns to 1 as soon as
    // the signs agree.
    w->tractionHelpedSidewaysStiffness =
        TractionHelpedStiffness(angle, collider->steerAngle(), tractionHelperStrength, angularVelo);
  }
}

void Tyx_CarControllerV3::ESPCheck(float /*frontSteerAngle*/) {
  // The threshold applies to the axle's sum, not to one wheel: slips of 0.3 and 0.25 make 0.55 and
  // pass a threshold of 0.5, while opposite slips cancel out.
  frontSlip = Contact(FrontLeftWheelCollider).sidewaysSlip + Contact(FrontRightWheelCollider).sidewaysSlip;
  rearSlip = Contact(RearLeftWheelCollider).sidewaysSlip + Contact(RearRightWheelCollider).sidewaysSlip;
  const Stability state = ESPFor(frontSlip, rearSlip, ESPThreshold);
  underSteering = state.under;
  overSteering = state.over;
  ESPAct = state.act;
}

}  // namespace game
