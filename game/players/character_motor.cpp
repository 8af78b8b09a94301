/*
 * Turns the wished direction and the jump flag into capsule moves, once per physics or frame step
 * as useFixedUpdate selects. UpdateFunction first bends last step's velocity toward the input,
 * then adds gravity and jumps, then follows the platform, and at last calls Move. Hits reported
 * during Move reach ControllerHitStep, which fills groundNormal, hitPlatform and hitPoint; the
 * code after Move reads them to settle grounded and the platform. The distance really covered
 * becomes movement.velocity, the starting point of the next step, so the order of these stages
 * matters.
 */
#include "game/players/character_motor.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"

namespace game {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {
float Now() { return static_cast<float>(engine::Device::Current()->time().time); }
Vector3 Horizontal(Vector3 v) { return {v.x, 0.0f, v.z}; }
}  // namespace

void CharacterMotor::CreationStep() {
  controller = GetComponent<engine::physics::CharacterController>();
  tr = &transform();
}

// The references go through the clone map so that a copy moves its own transform and controller.
void CharacterMotor::ClonedStep(const engine::CloneMap& map) {
  movingPlatform.hitPlatform = map.Map(movingPlatform.hitPlatform);
  movingPlatform.activePlatform = map.Map(movingPlatform.activePlatform);
  tr = map.Map(tr);
  controller = map.Map(controller);
}

bool CharacterMotor::IsGroundNormal(Vector3 normal) { return static_cast<double>(normal.y) > 0.01; }

bool CharacterMotor::TooSteep() const {
  const float limit = controller ? controller->slopeLimit() : 90.0f;
  // With a 45 degree limit the cosine is 0.707, so a normal with y 0.6 is too steep. A zero
  // normal, meaning no ground, passes as steep too under such a limit, which is why callers test
  // grounded as well.
  return groundNormal.y <= std::cos(limit * Mathf::Deg2Rad);
}

float CharacterMotor::CalculateJumpVerticalSpeed(float targetJumpHeight) const {
  // With the default height 1.6 and gravity 10 this is the root of 32, about 5.66.
  return std::sqrt(2.0f * targetJumpHeight * gravity);
}

float CharacterMotor::MaxSpeedInDirection(Vector3 d) const {
  if (d == Vector3::zero) return 0.0f;
  const float b = boostMults;
  const float s = maxSidewaysSpeed;
  const float f = d.z > 0.0f ? maxForwardSpeed : maxBackwardsSpeed;
  // The ellipse's forward (or backward) half-axis over its side half-axis.
  const float zAxisEllipseMultiplier = (f * b) / (s * b);
  // Squashing z turns the ellipse into a circle, where normalizing is valid; stretching it back
  // lands on the ellipse. With forward 8, sideways 4, boost 1 and d (1, 0, 1), temp is (0.894, 0,
  // 0.447), stretched to (0.894, 0, 0.894), length 1.265, giving a speed of 5.06.
  const Vector3 temp = Vector3(d.x, 0.0f, d.z / zAxisEllipseMultiplier).normalized();
  return Vector3(temp.x, 0.0f, temp.z * zAxisEllipseMultiplier).magnitude() * s * b;
}

void CharacterMotor::SetVelocity(Vector3 velocity) {
  // Clearing grounded keeps the next step from pressing the capsule down, and lets the vertical
  // part survive, since airborne steps take it from movement.velocity.
  grounded = false;
  movement.velocity = velocity;
  movement.frameVelocity = Vector3::zero;
  SendMessage(motor_messages::kOnExternalVelocity, true);
}

bool CharacterMotor::MoveWithPlatform() const {
  return movingPlatform.enabled &&
         (grounded || movingPlatform.movementTransfer == MovementTransferOnJump::PermaLocked) &&
         movingPlatform.activePlatform;
}

void CharacterMotor::PhysicsStep() {
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  if (movingPlatform.enabled) {
    if (movingPlatform.activePlatform) {
      const engine::Matrix4x4 now = movingPlatform.activePlatform->localToWorldMatrix();
      // The same local point is sent through the old and the new matrix, so a turning platform
      // yields speed as well. Moving 0.1 in a step of 0.02 gives 5. The first step after a change
      // of platform just stores the matrix; platformVelocity keeps its former value until the step
      // after.
      if (!movingPlatform.newPlatform && dt > 0.0f) {
        movingPlatform.platformVelocity = (now.MultiplyPoint3x4(movingPlatform.activeLocalPoint) -
                                           movingPlatform.lastMatrix.MultiplyPoint3x4(movingPlatform.activeLocalPoint)) /
                                          dt;
      }
      movingPlatform.lastMatrix = now;
      movingPlatform.newPlatform = false;
    } else {
      movingPlatform.platformVelocity = Vector3::zero;
    }
  }
  if (useFixedUpdate) UpdateFunction(dt);
}

void CharacterMotor::FrameStep() {
  if (!useFixedUpdate) UpdateFunction(static_cast<float>(engine::Device::Current()->time().dt));
}

void CharacterMotor::UpdateFunction(float dt) {
  if (!controller || !tr) {
    if (!loggedController_) {
      engine::Log::Error("CharacterMotor on '" + gameObject().name() + "' has no character controller");
      loggedController_ = true;
    }
    return;
  }
  // Written as a negation so that NaN is refused along with zero; the achieved velocity is divided
  // by dt below.
  if (!(dt > 0.0f)) return;

  Vector3 velocity = movement.velocity;
  // Must run before the gravity call: it clears the vertical speed in the air, which that call
  // restores from movement.velocity, and it has to see grounded before a jump clears it.
  velocity = ApplyInputVelocityChange(velocity, dt);
  velocity = ApplyGravityAndJumping(velocity, dt);

  // Carried by the platform stood on.
  if (MoveWithPlatform()) {
    // Compares where the remembered contact point is now with where it was at the end of the last
    // step. This move comes before lastPosition is taken, so the platform's motion does not count
    // as the character's own velocity.
    const Vector3 newGlobalPoint = movingPlatform.activePlatform->TransformPoint(movingPlatform.activeLocalPoint);
    const Vector3 moveDistance = newGlobalPoint - movingPlatform.activeGlobalPoint;
    if (moveDistance != Vector3::zero) controller->Move(moveDistance);
    const Quaternion newGlobalRotation = movingPlatform.activePlatform->rotation() * movingPlatform.activeLocalRotation;
    const Quaternion rotationDiff = newGlobalRotation * Quaternion::Inverse(movingPlatform.activeGlobalRotation);
    // Just the yaw is taken over, so a tilting platform does not tip the character.
    const float yRotation = rotationDiff.eulerAngles().y;
    if (yRotation != 0.0f) tr->Rotate({0.0f, yRotation, 0.0f});
  }

  // Press onto the ground by at least the step offset.
  const Vector3 lastPosition = tr->position();
  Vector3 currentMovementOffset = velocity * dt;
  // A push at least as long as the horizontal move keeps contact on descents up to 45 degrees. For
  // a move of 0.1 and a step offset of 0.3 it is 0.3. A jump started this step has cleared
  // grounded and skips the push.
  const float pushDownOffset = Mathf::Max(controller->stepOffset(), Horizontal(currentMovementOffset).magnitude());
  if (grounded) {
    currentMovementOffset -= pushDownOffset * Vector3::up;
    m_PlayerState = PlayerState::Stand;
  }

  // Both are cleared before Move because ControllerHitStep keeps the flattest hit by comparing
  // with groundNormal; a leftover normal would pass for contact.
  movingPlatform.hitPlatform = nullptr;
  groundNormal = Vector3::zero;
  movement.collisionFlags = controller->Move(currentMovementOffset);
  // Taken over after Move, since hits during it are still compared with the previous step's point
  // and normal.
  movement.lastHitPoint = movement.hitPoint;
  lastGroundNormal = groundNormal;

  // Replaced when a different platform is hit, not cleared when nothing is, so activePlatform can
  // still name the last ground while airborne.
  if (movingPlatform.enabled && movingPlatform.activePlatform != movingPlatform.hitPlatform &&
      movingPlatform.hitPlatform) {
    movingPlatform.activePlatform = movingPlatform.hitPlatform;
    movingPlatform.lastMatrix = movingPlatform.hitPlatform->localToWorldMatrix();
    movingPlatform.newPlatform = true;
  }

  // Keep of the achieved move only what goes along the intended horizontal velocity.
  const Vector3 oldHVelocity = Horizontal(velocity);
  movement.velocity = (tr->position() - lastPosition) / dt;
  const Vector3 newHVelocity = Horizontal(movement.velocity);
  if (oldHVelocity == Vector3::zero) {
    movement.velocity = {0.0f, movement.velocity.y, 0.0f};
  } else {
    // Intending 5 and achieving 2 along that direction gives 0.4 and keeps 2. Being pushed
    // backward clamps to 0, being pushed faster clamps to 1. The zero case above avoids dividing
    // by zero.
    const float projectedNewVelocity = Vector3::Dot(newHVelocity, oldHVelocity) / oldHVelocity.sqrMagnitude();
    movement.velocity = oldHVelocity * Mathf::Clamp01(projectedNewVelocity) + movement.velocity.y * Vector3::up;
  }

  // The downward press can make the achieved fall larger than intended; restoring velocity.y keeps
  // it from building up as falling speed.
  if (static_cast<double>(movement.velocity.y) < static_cast<double>(velocity.y) - 0.001) {
    if (movement.velocity.y < 0.0f) {
      // Something pushed the character down: ignored.
      movement.velocity.y = velocity.y;
    } else {
      // The way up was blocked, as by a ceiling.
      jumping.holdingJumpButton = false;
    }
  }

  const bool touchesGround = IsGroundNormal(groundNormal);
  // Reached by walking off an edge. A jump has already cleared grounded and does not send OnFall.
  if (grounded && !touchesGround) {
    grounded = false;
    m_PlayerState = PlayerState::Jump;
    // The platform's motion was applied as a separate move, so its speed has to be added here or
    // the character would lose it on leaving.
    if (Transfers()) {
      movement.frameVelocity = movingPlatform.platformVelocity;
      movement.velocity += movingPlatform.platformVelocity;
    }
    SendMessage(motor_messages::kOnFall);
    // Undo the push toward the ground.
    tr->SetPosition(tr->position() + pushDownOffset * Vector3::up);
  } else if (!grounded && touchesGround) {
    grounded = true;
    m_PlayerState = PlayerState::Stand;
    jumping.jumping = false;
    SendMessage(motor_messages::kOnLand);
  }

  if (MoveWithPlatform()) {
    // Recorded after the last position change of the step, for the comparison in the next one. The
    // point is the centre of the capsule's lower cap: centre 0.9, height 1.8 and radius 0.3 put it
    // 0.3 above the position.
    engine::Transform& platform = *movingPlatform.activePlatform;
    movingPlatform.activeGlobalPoint =
        tr->position() +
        Vector3::up * (controller->center().y - controller->height() * 0.5f + controller->radius());
    movingPlatform.activeLocalPoint = platform.InverseTransformPoint(movingPlatform.activeGlobalPoint);
    movingPlatform.activeGlobalRotation = tr->rotation();
    movingPlatform.activeLocalRotation = Quaternion::Inverse(platform.rotation()) * movingPlatform.activeGlobalRotation;
  }
  vel = movement.velocity;
}

Vector3 CharacterMotor::ApplyInputVelocityChange(Vector3 velocity, float dt) {
  // Overwrites the public field, so the direction stays zero until someone sets it again.
  if (!canControl) inputMoveDirection = Vector3::zero;

  Vector3 desiredVelocity;
  if (grounded && TooSteep()) {
    // Slide down the slope, steered a little by the input.
    desiredVelocity = Horizontal(groundNormal).normalized();
    // The input is split along and across the downhill direction. With the defaults, full input
    // downhill gives (1 + 0.4) * 15 = 21, and full input uphill still slides down at 9.
    const Vector3 projectedMoveDir = Vector3::Project(inputMoveDirection, desiredVelocity);
    desiredVelocity = desiredVelocity + projectedMoveDir * sliding.speedControl +
                      (inputMoveDirection - projectedMoveDir) * sliding.sidewaysControl;
    desiredVelocity *= sliding.slidingSpeed;
  } else {
    desiredVelocity = GetDesiredHorizontalVelocity();
  }

  // Without the carried platform velocity in the target, the acceleration below would brake it
  // away in the air.
  if (movingPlatform.enabled && movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer) {
    desiredVelocity += movement.frameVelocity;
    desiredVelocity.y = 0.0f;
  }

  if (grounded) {
    desiredVelocity = AdjustGroundVelocityToNormal(desiredVelocity, groundNormal);
  } else {
    velocity.y = 0.0f;
  }

  // The default 30 over a step of 0.02 allows a change of 0.6, so reaching 5 from rest takes nine
  // steps.
  const float maxVelocityChange = (grounded ? maxGroundAcceleration : maxAirAcceleration) * dt;
  Vector3 velocityChangeVector = desiredVelocity - velocity;
  if (velocityChangeVector.sqrMagnitude() > maxVelocityChange * maxVelocityChange) {
    velocityChangeVector = velocityChangeVector.normalized() * maxVelocityChange;
  }
  if (grounded) {
    velocity += velocityChangeVector;
    // Upward speed is cut because the controller climbs slopes by itself; keeping it could lift
    // the capsule off the ground.
    velocity.y = Mathf::Min(velocity.y, 0.0f);
  } else if (canControl) {
    // Without control an airborne character keeps its horizontal velocity instead of being braked
    // to zero.
    velocity += velocityChangeVector;
  }
  return velocity;
}

Vector3 CharacterMotor::ApplyGravityAndJumping(Vector3 velocity, float dt) {
  const float now = Now();
  if (!inputJump || !canControl) {
    jumping.holdingJumpButton = false;
    jumping.lastButtonDownTime = -100.0f;
  }
  // -100 marks no pending press. A held button is stamped once, so a press shortly before landing
  // still jumps within 0.2 seconds, while one held longer must be released first.
  if (inputJump && jumping.lastButtonDownTime < 0.0f && canControl) jumping.lastButtonDownTime = now;

  if (grounded) {
    velocity.y = Mathf::Min(0.0f, velocity.y) - gravity * dt;
  } else {
    // With the defaults, holding lasts 1.6 / 5.66, about 0.28 seconds, and for an upright jumpDir
    // cancels one of the two shares of gravity.
    velocity.y = movement.velocity.y - gravity * 2.0f * dt;
    // Holding the button carries the jump higher for a while.
    if (jumping.jumping && jumping.holdingJumpButton &&
        now < jumping.lastStartTime + jumping.extraHeight / CalculateJumpVerticalSpeed(jumping.baseHeight)) {
      velocity += jumping.jumpDir * gravity * dt;
    }
    velocity.y = Mathf::Max(velocity.y, -maxFallSpeed);
  }

  if (grounded) {
    if (jumping.enabled && canControl && (now - jumping.lastButtonDownTime < 0.2f)) {
      grounded = false;
      jumping.jumping = true;
      jumping.lastStartTime = now;
      jumping.lastButtonDownTime = -100.0f;
      jumping.holdingJumpButton = true;
      jumping.jumpDir = Vector3::Slerp(Vector3::up, groundNormal, TooSteep() ? jumping.steepPerpAmount : jumping.perpAmount);
      // Dropping the fall speed first gives the jump its full take-off speed.
      velocity.y = 0.0f;
      velocity += jumping.jumpDir * CalculateJumpVerticalSpeed(jumping.baseHeight);
      if (Transfers()) {
        movement.frameVelocity = movingPlatform.platformVelocity;
        velocity += movingPlatform.platformVelocity;
      }
      SendMessage(motor_messages::kOnJump);
    } else {
      jumping.holdingJumpButton = false;
    }
  }
  return velocity;
}

Vector3 CharacterMotor::GetDesiredHorizontalVelocity() const {
  // The speed limits belong to the character's own axes, hence the detour through local space.
  // Input of half length gives half the speed.
  const Vector3 desiredLocalDirection = tr->InverseTransformDirection(inputMoveDirection);
  float maxSpeed = MaxSpeedInDirection(desiredLocalDirection);
  if (grounded) {
    // Positive uphill, negative downhill: a normalized y of 0.5 means 30 degrees. The clamp guards
    // asin against rounding beyond 1.
    const float movementSlopeAngle = std::asin(Mathf::Clamp(movement.velocity.normalized().y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    maxSpeed *= slopeSpeedMultiplier.Evaluate(movementSlopeAngle);
  }
  return tr->TransformDirection(desiredLocalDirection * maxSpeed);
}

Vector3 CharacterMotor::AdjustGroundVelocityToNormal(Vector3 hVelocity, Vector3 normal) const {
  // The two cross products lay the velocity along the ground with heading and speed kept. (0, 0,
  // 5) on a 30 degree rise with normal (0, 0.866, -0.5) becomes (0, 2.5, 4.33).
  const Vector3 sideways = Vector3::Cross(Vector3::up, hVelocity);
  return Vector3::Cross(sideways, normal).normalized() * hVelocity.magnitude();
}

void CharacterMotor::ControllerHitStep(const engine::physics::ControllerColliderHit& hit) {
  // Of several hits the flattest wins. Requiring a downward move keeps a starting jump from
  // landing again at once.
  if (hit.normal.y > 0.0f && hit.normal.y > groundNormal.y && hit.moveDirection.y < 0.0f) {
    const double dx = static_cast<double>(hit.point.x) - static_cast<double>(movement.lastHitPoint.x);
    const double dy = static_cast<double>(hit.point.y) - static_cast<double>(movement.lastHitPoint.y);
    const double dz = static_cast<double>(hit.point.z) - static_cast<double>(movement.lastHitPoint.z);
    // A contact within about 0.03 of the last one reuses the old normal. After a step without
    // ground there is none to reuse, so the hit's own is taken.
    if (dx * dx + dy * dy + dz * dz > 0.001 || lastGroundNormal == Vector3::zero) {
      groundNormal = hit.normal;
    } else {
      groundNormal = lastGroundNormal;
    }
    movingPlatform.hitPlatform = hit.collider ? &hit.collider->transform() : nullptr;
    movement.hitPoint = hit.point;
    movement.frameVelocity = Vector3::zero;
  }
}

}  // namespace game
