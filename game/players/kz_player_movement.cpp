/*
 * Drives the local player's capsule from keyboard and mouse. In a frame, FrameStep lets Grounded
 * or InAir build moveDirection, fits the capsule to the stance, adds gravity or an area's push,
 * and makes one Move. That Move's result sets grounded, which picks the branch of the next frame.
 * moveDirection outlives the frame and so carries speed through the air. Two routines run beside
 * this: one opens the second jump after a delay, the other plays footsteps by the tag that
 * ControllerHitStep last stored. StartStep has to come first, since it finds the controller.
 */
#include "game/players/kz_player_movement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/input/input.h"
#include "game/match/kz_pelm_utils.h"
#include "game/players/kz_player_damage.h"

namespace game {

namespace {

using engine::Vector3;
using engine::input::Input;
using engine::input::KeyCode;
using engine::input::VirtualInput;

float FrameTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

// Left Shift and W held, the right mouse button not.
bool RunKeys() {
  return Input::GetKey(KeyCode::LeftShift) && Input::GetKey(KeyCode::W) && !Input::GetMouseButton(1);
}

// Keeps diagonal walking as fast as straight walking: input (1, 1) becomes (0.7071, 0.7071), whose
// length is 1.
constexpr float kDiagonal = 0.7071f;

}  // namespace

engine::audio::AudioClip* RandomStep(const kz_FootstepInfo& info) {
  if (info.StepsSound.empty()) return nullptr;
  const int n = static_cast<int>(info.StepsSound.size());
  return info.StepsSound[static_cast<std::size_t>(engine::Device::Current()->random().Range(0, n))].get();
}

// --- Head bob ----------------------------------------------------------------------------

void kz_CurveControllerBob::Setup(const engine::Transform* bobObject, float bobBaseInterval) {
  m_BobBaseInterval = bobBaseInterval;
  m_OriginalCameraPosition = bobObject != nullptr ? bobObject->localPosition() : Vector3::zero;
  // The cycle ends at the time of the last key, 2.0 for the default curve.
  m_Time = Bobcurve.length() > 0 ? Bobcurve[Bobcurve.length() - 1].time : 0.0f;
}

Vector3 kz_CurveControllerBob::DoHeadBob(float speed) {
  const Vector3 out{m_OriginalCameraPosition.x + Bobcurve.Evaluate(m_CyclePositionX) * HorizontalBobRange,
                    m_OriginalCameraPosition.y + Bobcurve.Evaluate(m_CyclePositionY) * VerticalBobRange, 0.0f};
  // At walking speed 6 with speed 6, DoHeadBob gets about 12; over an interval of 5 that is 2.4
  // curve units a second, so the default cycle of 2 lasts about 0.83 s. A zero interval freezes
  // the bob instead of dividing by zero.
  const float step = m_BobBaseInterval != 0.0f ? FrameTime() * speed / m_BobBaseInterval : 0.0f;
  m_CyclePositionX += step;
  m_CyclePositionY += step * VerticaltoHorizontalRatio;
  // Subtracting the length instead of resetting to 0 keeps the overshoot, so the bob does not jerk
  // at the wrap. One subtraction is enough while a step is shorter than the cycle.
  if (m_CyclePositionX > m_Time) m_CyclePositionX -= m_Time;
  if (m_CyclePositionY > m_Time) m_CyclePositionY -= m_Time;
  return out;
}

// --- Walker --------------------------------------------------------------------------------

void kz_PlayerMovement::StartStep() {
  kz_NetHelper::StartStep();
  // A remote copy leaves before controller_ is set, so on it CheckDistance gives its 3 m default.
  if (!isMine()) {
    SetEnabled(false);
    return;
  }
  controller_ = GetComponent<engine::physics::CharacterController>();
  speed = walkSpeed;
  if (controller_) {
    // From the capsule's centre the ground ray reaches one radius past the feet, which still finds
    // the ground on a slope.
    rayDistance = controller_->height() * 0.5f + controller_->radius();
    slideLimit = controller_->slopeLimit() - 0.1f;
  }
  // Starting at the full count allows a jump on the first grounded frame.
  jumpTimer = antiBunnyHopFactor;
  m_HeadBob.Setup(BobObject.get(), m_IntervalStep);
  if (StepSource) StartRoutine(FootStepLoop());
}

// The rays start inside the walker's own capsule, so its layer has to be left out; other objects
// on that layer are missed too.
int kz_PlayerMovement::WorldMask() const { return ~(1 << gameObject().layer()); }

void kz_PlayerMovement::FrameStep() {
  if (isDeath || !controller_) return;
  engine::physics::CharacterController& cc = *controller_;
  const float dt = FrameTime();
  if (m_OnLadder) {
    // Resetting the height each frame on the ladder makes a later fall count from where the player
    // let go. The early return also skips gravity and Move, so this step does not move a climber.
    m_HPoint = transform().position().y;
    fallDistance = 0.0f;
    grounded = false;
    run = false;
    return;
  }
  const float h = VirtualInput::GetAxis("Horizontal");
  const float v = VirtualInput::GetAxis("Vertical");
  const float diag = h != 0.0f && v != 0.0f ? kDiagonal : 1.0f;

  if (grounded) {
    Grounded(h, v, diag, dt);
  } else {
    InAir(h, v, diag);
  }

  if (Input::GetKeyDown(KeyCode::C)) {
    if (m_PlayerState == PlayerState::Crouch) {
      // Standing up needs more than 1.6 m of free height, measured while the capsule still has its
      // crouched shape.
      if (CheckDistance() > 1.6f) m_PlayerState = PlayerState::Stand;
    } else if (m_PlayerState == PlayerState::Stand) {
      m_PlayerState = PlayerState::Crouch;
    }
  }
  ApplyShape(dt);

  if (isFactorOn) {
    // The push replaces the vertical speed instead of adding to it. Gravity therefore wears down
    // FactorDirection.y, which counts from the next frame, until SetFactor gives a new direction.
    moveDirection = Vector3{moveDirection.x, 0.0f, moveDirection.z} + FactorDirection * FactorForce;
    FactorDirection.y -= gravity * dt * FactorGravity;
  } else {
    moveDirection.y -= gravity * dt;
  }

  const engine::physics::CollisionFlags flags = cc.Move(moveDirection * dt);
  // Touching something below during this move is what counts as standing; the rest of the frame
  // and the next one rely on it.
  grounded = engine::physics::HasFlag(flags, engine::physics::CollisionFlags::Below);
  Boost(h, v, dt);
}

void kz_PlayerMovement::Grounded(float h, float v, float diag, float dt) {
  engine::physics::CharacterController& cc = *controller_;
  // Clearing this on every grounded frame cancels a second jump that SecondJump opened after an
  // early landing.
  canSecond = false;
  isSuperJump = false;
  if (m_PlayerState == PlayerState::Jump || m_PlayerState == PlayerState::SuperJump) m_PlayerState = PlayerState::Stand;

  Vector3 normal = Vector3::up;
  engine::physics::RaycastHit hit;
  if (engine::physics::Physics::Raycast(transform().position(), Vector3::down, hit, rayDistance, WorldMask(),
                                        engine::physics::QueryTriggerInteraction::Ignore)) {
    normal = hit.normal;
  }
  const float slope = Vector3::Angle(normal, Vector3::up);

  // The falling flag makes a landing count once. Past the threshold the whole fall hurts, not just
  // the excess: 12 m * 2.3 = 27.6, cut to 27 damage. The damager -1 stands for no player.
  if (falling) {
    falling = false;
    fallDistance = m_HPoint - transform().position().y;
    if (fallDistance > fallingDamageThreshold) {
      if (auto* damage = GetComponent<kz_PlayerDamage>()) {
        damage->DoDamage(static_cast<int>(fallDistance * FallDamageMultipler), -1, DamageType::NoType);
      }
    }
  }

  // Running waits until the camera has risen to within 0.1 of standing height, above 0.6 by
  // default; until then run keeps its value.
  const bool standingHeight = !cameraHolder || cameraHolder->localPosition().y > normalHeight - 0.1f;
  if (canRun && standingHeight) run = RunKeys();

  if (slope > slideLimit && slideWhenOverSlopeLimit) {
    Vector3 down{normal.x, -normal.y, normal.z};
    // Removing the part along the normal leaves the direction straight down the slope: normal
    // (0.6, 0.8, 0) gives (0.6, -0.8, 0), then (0.768, -0.576, 0), and (0.8, -0.6, 0) at length 1.
    // playerControl is off during the slide, which also bars air steering if the player slides off
    // an edge.
    down = (down - normal * Vector3::Dot(down, normal)).normalized();
    moveDirection = down * slideSpeed;
    playerControl = false;
  } else {
    playerControl = true;
    if (m_PlayerState == PlayerState::Crouch) {
      speed = crouchSpeed;
      run = false;
      if (RunKeys()) m_PlayerState = PlayerState::Stand;
    } else if (m_PlayerState == PlayerState::Stand) {
      speed = run ? runSpeed : (VirtualInput::GetButton("Fire2") ? crouchSpeed : walkSpeed);
    }
    const bool locked = kz_PelmUtils::GetCursorState();
    const float x = locked ? h * diag : 0.0f;
    const float z = locked ? v * diag : 0.0f;
    // The small downward part holds the capsule to the ground, so Move keeps reporting contact on
    // steps and downhill. It is scaled by speed as well: 0.75 * 6 = 4.5 m/s down when walking. It
    // stays even when the cursor state zeroes the input.
    moveDirection = transform().TransformDirection(Vector3{x, -antiBumpFactor, z}) * speed;

    if (BobObject) {
      const float factor = engine::Mathf::Clamp01(dt * m_BobLerp);
      const float moving = cc.velocity().magnitude();
      const Vector3 goal =
          moving > 0.0f
              ? m_HeadBob.DoHeadBob(moving + speed * (m_PlayerState != PlayerState::Stand ? 0.7f : 1.0f))
              : Vector3::zero;
      BobObject->SetLocalPosition(Vector3::Lerp(BobObject->localPosition(), goal, factor));
    }

    // jumpTimer counts grounded frames since the last jump. With a factor of 1, Space on the
    // landing frame is refused and the next frame allows it, so a jump cannot be chained without
    // touching down for a frame.
    if (Input::GetKeyDown(KeyCode::Space) && jumpTimer >= antiBunnyHopFactor && !canSecond) {
      jumpTimer = 0;
      moveDirection.y = jumpSpeed;
      if (CanSuperJump) StartRoutine(SecondJump());
      m_PlayerState = PlayerState::Jump;
    } else {
      ++jumpTimer;
    }
  }
}

void kz_PlayerMovement::InAir(float h, float v, float diag) {
  run = false;
  const float y = transform().position().y;
  if (!falling) {
    falling = true;
    // The height is raised to the top of the arc below, so a fall is measured from its highest
    // point and not from the takeoff.
    m_HPoint = y;
  }
  if (y > m_HPoint) m_HPoint = y;
  if (airControl && playerControl) {
    const Vector3 steer = transform().TransformDirection(Vector3{h * speed * diag, 0.0f, v * speed * diag});
    moveDirection.x = steer.x;
    moveDirection.z = steer.z;
  }
  if (Input::GetKeyDown(KeyCode::Space) && canSecond && CanSuperJump) {
    canSecond = false;
    isSuperJump = true;
    // Setting the speed instead of adding to it gives the same rise however fast the player was
    // falling: about 14² / (2 * 20) = 4.9 m, against 1.6 m for the first jump.
    moveDirection.y = SuperJumpSpeed;
    if (engine::audio::AudioSource* source = Source()) {
      if (engine::audio::AudioClip* clip = SuperJumpSound.get()) source->PlayOneShot(clip);
    }
    m_PlayerState = PlayerState::SuperJump;
  }
}

// The jump states match neither branch, so the capsule and camera keep the shape they had at
// takeoff.
void kz_PlayerMovement::ApplyShape(float dt) {
  engine::physics::CharacterController& cc = *controller_;
  const float ease = dt * m_crounchDelay;
  if (m_PlayerState == PlayerState::Crouch) {
    cc.SetHeight(1.4f);
    // The lowered centre keeps the feet in place: -0.3 - 0.7 = -1.0 crouched, 0 - 1.0 = -1.0
    // standing.
    cc.SetCenter({0.0f, -0.3f, 0.0f});
    if (cameraHolder) {
      Vector3 p = cameraHolder->localPosition();
      p.y = engine::Mathf::SmoothStep(p.y, crouchHeight, ease);
      cameraHolder->SetLocalPosition(p);
    }
  } else if (m_PlayerState == PlayerState::Stand) {
    cc.SetHeight(2.0f);
    cc.SetCenter(Vector3::zero);
    if (cameraHolder) {
      Vector3 p = cameraHolder->localPosition();
      p.y = p.y > normalHeight ? normalHeight : engine::Mathf::SmoothStep(p.y, normalHeight, ease);
      cameraHolder->SetLocalPosition(p);
    }
  }
}

// Runs after Move, so the steering acts from the next frame, while a landing silences the boost at
// once. It overwrites the horizontal speed, so releasing the keys stops the drift. At speed 6 one
// full axis gives 6 * 0.75 = 4.5 m/s.
void kz_PlayerMovement::Boost(float h, float v, float dt) {
  if (BoostMovement && CanSuperJump && isSuperJump && !grounded) {
    const float factor = h == 0.0f || v == 0.0f ? AirControlFactor.x : AirControlFactor.y;
    const Vector3 steer = transform().TransformDirection(Vector3{h, 0.0f, v}) * (speed * factor);
    moveDirection.x = steer.x;
    moveDirection.z = steer.z;
    if (BoostSource) {
      if (BoostSource->clip() == nullptr) BoostSource->SetClip(SuperJumpSound.get());
      BoostSource->SetVolume(engine::Mathf::Lerp(BoostSource->volume(), std::fabs((h + v) * 0.5f), dt * 3.0f));
      if (!BoostSource->isPlaying()) BoostSource->Play();
    }
  } else if (BoostSource && BoostSource->isPlaying()) {
    BoostSource->Stop();
  }
}

float kz_PlayerMovement::CheckDistance() const {
  if (!controller_) return 3.0f;
  const engine::physics::CharacterController& cc = *controller_;
  const float r = cc.radius();
  // The sweep starts at the centre of the capsule's bottom sphere.
  const Vector3 start = transform().position() + cc.center() + Vector3::down * (cc.height() * 0.5f - r);
  engine::physics::RaycastHit hit;
  if (!engine::physics::Physics::SphereCast(start, r, Vector3::up, hit, 10.0f, WorldMask(),
                                            engine::physics::QueryTriggerInteraction::Ignore)) {
    return 3.0f;
  }
  // The sphere's top starts 2r above the capsule's bottom and rises by the hit distance, so the
  // sum is the height from feet to obstacle.
  return hit.distance + 2.0f * r;
}

void kz_PlayerMovement::LateStep() { lastPosition = transform().position(); }

void kz_PlayerMovement::ControllerHitStep(const engine::physics::ControllerColliderHit& hit) {
  if (!hit.gameObject) return;
  // Walls and props count as well as floors: the last thing touched decides the footstep sound.
  lastFloorTag = hit.gameObject->tag();
  if (lastFloorTag == "Vehicle") return;
  engine::physics::Rigidbody* body = hit.rigidbody.get();
  // A mostly downward contact is ignored, so standing on a loose body does not press it away.
  if (body == nullptr || body->isKinematic() || hit.moveDirection.y < -0.3f) return;
  body->AddForce(hit.moveDirection * PushPower, engine::physics::ForceMode::Impulse);
}

void kz_PlayerMovement::SetFactor(bool enable, Vector3 direction, float Force, float Gravity) {
  isFactorOn = enable;
  FactorDirection = direction;
  FactorForce = Force;
  FactorGravity = Gravity;
}

void kz_PlayerMovement::OnLadder() {
  m_OnLadder = true;
  moveDirection = Vector3::zero;
  grounded = false;
}

void kz_PlayerMovement::OffLadder(engine::Behaviour* ladderMovement) {
  (void)ladderMovement;
  m_OnLadder = false;
  // Without forward input the speed stays at the zero OnLadder set, and the player drops straight
  // down.
  if (VirtualInput::GetAxis("Vertical") > 0.0f) moveDirection = transform().forward() * 5.0f;
}

void kz_PlayerMovement::JumpOffLadder() {
  m_OnLadder = false;
  const Vector3 forward = cameraHolder ? cameraHolder->forward() : transform().forward();
  // With a level view along z this gives (0, 0.2, 1) * 5, that is 5 m/s forward and 1 m/s up.
  moveDirection = (forward + Vector3{0.0f, 0.2f, 0.0f}) * ladderJumpSpeed;
}

void kz_PlayerMovement::OnLocalDeath() {
  isDeath = true;
  // Ends the footstep loop and a second jump still waiting; isDeath then keeps FrameStep from
  // moving the body.
  StopAllRoutines();
}

engine::audio::AudioClip* kz_PlayerMovement::GetFloorStepAudio() const {
  for (const kz_FootstepInfo& info : Footsteps) {
    if (info.Tag == lastFloorTag) return RandomStep(info);
  }
  return nullptr;
}

engine::Routine kz_PlayerMovement::SecondJump() {
  co_await engine::WaitSeconds(SecondJumpDelay);
  canSecond = true;
}

engine::Routine kz_PlayerMovement::FootStepLoop() {
  while (true) {
    const float moving = controller_ ? controller_->velocity().magnitude() : 0.0f;
    if (moving > 0.2f && grounded && !OnVehicle && StepSource) {
      if (engine::audio::AudioClip* clip = GetFloorStepAudio()) StepSource->PlayOneShot(clip);
      // Faster movement shortens the gap: 0.1 * 11 / 6 = 0.18 s walking, 0.1 s at full run, and at
      // most 1 s when creeping.
      co_await engine::WaitSeconds(std::clamp(minInterval * runSpeed / moving, minInterval, 1.0f));
    } else {
      // Both branches have to wait, or the loop would never give the frame back.
      co_await engine::NextFrame{};
    }
  }
}

void kz_PlayerMovement::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  BobObject = map.Map(BobObject);
  StepSource = map.Map(StepSource);
  BoostSource = map.Map(BoostSource);
  cameraHolder = map.Map(cameraHolder);
  controller_ = map.Map(controller_);
}

}  // namespace game
