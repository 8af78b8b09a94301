#pragma once
// CharacterMotor: the physical walker on a player object's capsule controller. Each step it
// turns the wished move direction into a velocity within acceleration limits (sliding down
// ground that is too steep), applies gravity (twice as strong in the air) and jumps, presses
// the capsule onto the ground by at least the step offset, carries it with the platform it
// stands on, and reports the motion state, the grounded flag and the velocity.
//
// It sends "OnFall", "OnLand" and "OnJump" to the components of its object (no receiver
// required) and "OnExternalVelocity" from SetVelocity (receiver required).

#include <cstdint>

#include "engine/core/call_name.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "game/players/player_state.h"

namespace game {

namespace motor_messages {
inline constexpr engine::CallName<> kOnFall{"OnFall"};
inline constexpr engine::CallName<> kOnLand{"OnLand"};
inline constexpr engine::CallName<> kOnJump{"OnJump"};
inline constexpr engine::CallName<> kOnExternalVelocity{"OnExternalVelocity"};
}  // namespace motor_messages

class CharacterMotor : public engine::Behaviour {
  BC_COMPONENT(CharacterMotor, engine::Behaviour)

 public:
  enum class MovementTransferOnJump : std::int32_t { None = 0, InitTransfer = 1, PermaTransfer = 2, PermaLocked = 3 };

  struct CharacterMotorMovement {
    engine::physics::CollisionFlags collisionFlags = engine::physics::CollisionFlags::None;
    // The actual velocity after the last move.
    engine::Vector3 velocity = engine::Vector3::zero;
    // Platform velocity carried over into the air.
    engine::Vector3 frameVelocity = engine::Vector3::zero;
    engine::Vector3 hitPoint = engine::Vector3::zero;
    engine::Vector3 lastHitPoint{engine::Mathf::Infinity, 0.0f, 0.0f};
  };

  struct CharacterMotorJumping {
    bool enabled = true;
    float baseHeight = 1.6f;
    float extraHeight = 1.6f;
    float perpAmount = 2.0f;
    float steepPerpAmount = 1.5f;
    bool jumping = false;
    bool holdingJumpButton = false;
    float lastStartTime = 0.0f;
    float lastButtonDownTime = -100.0f;
    engine::Vector3 jumpDir = engine::Vector3::up;
  };

  struct CharacterMotorMovingPlatform {
    bool enabled = true;
    MovementTransferOnJump movementTransfer = MovementTransferOnJump::PermaTransfer;
    engine::Ref<engine::Transform> hitPlatform;
    engine::Ref<engine::Transform> activePlatform;
    engine::Vector3 activeLocalPoint = engine::Vector3::zero;
    engine::Vector3 activeGlobalPoint = engine::Vector3::zero;
    engine::Quaternion activeLocalRotation = engine::Quaternion::identity;
    engine::Quaternion activeGlobalRotation = engine::Quaternion::identity;
    // The platform's local-to-world transform at the last physics step.
    engine::Matrix4x4 lastMatrix = engine::Matrix4x4::identity;
    engine::Vector3 platformVelocity = engine::Vector3::zero;
    bool newPlatform = false;
  };

  struct CharacterMotorSliding {
    bool enabled = true;
    float slidingSpeed = 15.0f;
    float sidewaysControl = 1.0f;
    float speedControl = 0.4f;
  };

  PlayerState m_PlayerState = PlayerState::Stand;
  bool canControl = true;
  float boostMults = 1.0f;
  float maxForwardSpeed = 5.0f;
  float maxSidewaysSpeed = 5.0f;
  float maxBackwardsSpeed = 5.0f;
  // Move in the physics step (true) or in the frame step.
  bool useFixedUpdate = true;
  // Speed factor over the slope angle in degrees.
  engine::Curve slopeSpeedMultiplier{{-90.0f, 1.0f}, {0.0f, 1.0f}, {90.0f, 0.0f}};
  float maxGroundAcceleration = 30.0f;
  float maxAirAcceleration = 20.0f;
  float gravity = 10.0f;
  float maxFallSpeed = 20.0f;
  // World space, length up to 1.
  engine::Vector3 inputMoveDirection = engine::Vector3::zero;
  bool inputJump = false;
  // The movement velocity at the end of the last step.
  engine::Vector3 vel = engine::Vector3::zero;
  CharacterMotorMovement movement;
  CharacterMotorJumping jumping;
  CharacterMotorMovingPlatform movingPlatform;
  CharacterMotorSliding sliding;
  bool grounded = true;
  // The ground touched in this step (zero when none) and in the previous one.
  engine::Vector3 groundNormal = engine::Vector3::zero;
  engine::Vector3 lastGroundNormal = engine::Vector3::zero;
  engine::Ref<engine::Transform> tr;
  engine::Ref<engine::physics::CharacterController> controller;

  // Queries.
  bool IsJumping() const { return jumping.jumping; }
  bool IsSliding() const { return grounded && sliding.enabled && TooSteep(); }
  bool IsTouchingCeiling() const {
    return engine::physics::HasFlag(movement.collisionFlags, engine::physics::CollisionFlags::Above);
  }
  bool IsGrounded() const { return grounded; }
  engine::Vector3 GetDirection() const { return inputMoveDirection; }
  bool TooSteep() const;
  void SetControllable(bool controllable) { canControl = controllable; }
  // Leaves the ground with `velocity`.
  void SetVelocity(engine::Vector3 velocity);
  // The speed limit along a direction in the character's axes: on the ellipse with half-axes
  // maxForwardSpeed (ahead), maxBackwardsSpeed (behind) and maxSidewaysSpeed, times
  // boostMults; 0 for no direction.
  float MaxSpeedInDirection(engine::Vector3 desiredMovementDirection) const;
  // A ground normal counts as ground when its height is above 0.01.
  static bool IsGroundNormal(engine::Vector3 normal);
  // The vertical speed a jump of `targetJumpHeight` needs under the motor's gravity.
  float CalculateJumpVerticalSpeed(float targetJumpHeight) const;

  void CreationStep() override;
  void PhysicsStep() override;
  void FrameStep() override;
  void ControllerHitStep(const engine::physics::ControllerColliderHit& hit) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // One movement step of length dt.
  void UpdateFunction(float dt);
  engine::Vector3 ApplyInputVelocityChange(engine::Vector3 velocity, float dt);
  engine::Vector3 ApplyGravityAndJumping(engine::Vector3 velocity, float dt);
  engine::Vector3 GetDesiredHorizontalVelocity() const;
  engine::Vector3 AdjustGroundVelocityToNormal(engine::Vector3 hVelocity, engine::Vector3 normal) const;
  // Enabled platforms carry the character while grounded (always when PermaLocked).
  bool MoveWithPlatform() const;
  bool Transfers() const {
    return movingPlatform.enabled && (movingPlatform.movementTransfer == MovementTransferOnJump::InitTransfer ||
                                      movingPlatform.movementTransfer == MovementTransferOnJump::PermaTransfer);
  }
  bool loggedController_ = false;
};

}  // namespace game
