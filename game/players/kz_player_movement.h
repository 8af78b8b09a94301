#pragma once
// kz_PlayerMovement: the keyboard-and-mouse first-person walker, on a capsule character
// controller whose transform sits at the capsule's centre. It walks, runs (left Shift + W),
// crouches (C), jumps (Space) and jumps a second time in the air, slides on steep ground, hangs
// on ladders, takes the push of force areas, hurts the player after long falls and plays
// footsteps by floor tag. A copy that its device does not run switches itself off at its start;
// switched off, it still answers IsLocalPlayer and keeps what force areas set.
//
// kz_FootstepInfo is one floor tag's footstep clips. kz_CurveControllerBob is the walker's head
// bob: a curve followed along two cycles.

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"
#include "game/match/kz_net_helper.h"
#include "game/players/player_state.h"

namespace game {

struct kz_FootstepInfo {
  std::string Tag = "Untagged";
  std::vector<engine::AssetRef<engine::audio::AudioClip>> StepsSound;
};

// A random clip of `info`, or null when it has none.
engine::audio::AudioClip* RandomStep(const kz_FootstepInfo& info);

struct kz_CurveControllerBob {
  float HorizontalBobRange = 0.33f;
  float VerticalBobRange = 0.33f;
  float VerticaltoHorizontalRatio = 1.0f;
  engine::Curve Bobcurve{{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}, {1.5f, -1.0f}, {2.0f, 0.0f}};
  float m_CyclePositionX = 0.0f;
  float m_CyclePositionY = 0.0f;
  float m_BobBaseInterval = 0.0f;
  engine::Vector3 m_OriginalCameraPosition = engine::Vector3::zero;
  float m_Time = 0.0f;

  // Keeps the interval and the object's local position; the cycle is the curve's length.
  void Setup(const engine::Transform* bobObject, float bobBaseInterval);
  // The bobbed position at the present cycle, then the cycle advances by speed.
  engine::Vector3 DoHeadBob(float speed);
};

class kz_PlayerMovement : public kz_NetHelper {
  BC_COMPONENT(kz_PlayerMovement, kz_NetHelper)

 public:
  float crouchSpeed = 2.0f;
  float walkSpeed = 6.0f;
  float runSpeed = 11.0f;
  float m_crounchDelay = 8.0f;
  float jumpSpeed = 8.0f;
  float gravity = 20.0f;
  float ladderJumpSpeed = 5.0f;
  float m_IntervalStep = 5.0f;
  float m_BobLerp = 7.0f;
  float minInterval = 0.1f;
  bool CanSuperJump = true;
  float SecondJumpDelay = 0.2f;
  bool BoostMovement = true;
  engine::Vector2 AirControlFactor{0.75f, 1.23f};
  float SuperJumpSpeed = 14.0f;
  bool slideWhenOverSlopeLimit = false;
  bool slideOnTaggedObjects = false;
  float slideSpeed = 12.0f;
  bool airControl = false;
  float antiBumpFactor = 0.75f;
  int antiBunnyHopFactor = 1;
  float PushPower = 1.2f;
  // Metres of fall before it hurts, and damage per metre.
  float fallingDamageThreshold = 10.0f;
  float FallDamageMultipler = 2.3f;
  // Local heights of the camera holder standing and crouching.
  float normalHeight = 0.7f;
  float crouchHeight = 0.3f;
  bool canRun = true;

  kz_CurveControllerBob m_HeadBob;
  engine::Ref<engine::Transform> BobObject;
  std::vector<kz_FootstepInfo> Footsteps;
  engine::Ref<engine::audio::AudioSource> StepSource;
  engine::Ref<engine::audio::AudioSource> BoostSource;
  engine::AssetRef<engine::audio::AudioClip> SuperJumpSound;
  engine::Ref<engine::Transform> cameraHolder;

  PlayerState m_PlayerState = PlayerState::Stand;
  float speed = 0.0f;
  engine::Vector3 moveDirection = engine::Vector3::zero;
  engine::Vector3 lastPosition = engine::Vector3::zero;
  bool grounded = false;
  bool m_OnLadder = false;
  bool falling = false;
  // Height where the present fall started.
  float m_HPoint = 0.0f;
  float fallDistance = 0.0f;
  float slideLimit = 0.0f;
  float rayDistance = 0.0f;
  bool playerControl = false;
  int jumpTimer = 0;
  bool canSecond = false;
  bool isSuperJump = false;
  bool run = false;
  float distanceToObstacle = 0.0f;
  std::string lastFloorTag = "Untagged";
  bool OnVehicle = false;
  bool isDeath = false;
  // A force area's push.
  bool isFactorOn = false;
  engine::Vector3 FactorDirection = engine::Vector3::zero;
  float FactorForce = 1.0f;
  float FactorGravity = 1.0f;

  // The owner test: this device runs the walker's object.
  bool IsLocalPlayer() const { return isMine(); }
  void SetFactor(bool enable, engine::Vector3 direction, float Force, float Gravity);
  void OnLadder();
  // Lets go of the ladder; walking on ("Vertical" up) carries it forward.
  void OffLadder(engine::Behaviour* ladderMovement);
  void JumpOffLadder();
  void OnLocalVehicleEvent(bool enter) { OnVehicle = enter; }
  void OnLocalDeath();
  void OnRoundEnd() { SetEnabled(false); }
  // A random clip of the first footstep entry of the last floor's tag, null when none.
  engine::audio::AudioClip* GetFloorStepAudio() const;
  // Free height above the capsule's bottom: a sphere cast up, at most 10 m; 3 m when nothing.
  float CheckDistance() const;

  void StartStep() override;
  void FrameStep() override;
  void LateStep() override;
  void ControllerHitStep(const engine::physics::ControllerColliderHit& hit) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine SecondJump();
  engine::Routine FootStepLoop();
  void Grounded(float h, float v, float diag, float dt);
  void InAir(float h, float v, float diag);
  void ApplyShape(float dt);
  void Boost(float h, float v, float dt);
  // Layers the walker's own rays and sweeps test: all but its own.
  int WorldMask() const;

  engine::Ref<engine::physics::CharacterController> controller_;
};

}  // namespace game
