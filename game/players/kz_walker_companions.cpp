/*
 * Small helpers around the first-person walker, each a behaviour of its own. Footsteps and head
 * bob read the walker's and the body animator's motion and turn it into sounds and head offsets,
 * while tilt and mouse look turn input into local rotations. Start steps record the rest pose that
 * later steps add to, so a pose changed before the start becomes the new rest. The camera and
 * left-hand helpers pass on what they hold to the match controller and the animator.
 */
#include "game/players/kz_walker_companions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_pelm_utils.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_movement.h"

namespace game {

namespace {

using engine::Quaternion;
using engine::Vector3;
using engine::input::Input;
using engine::input::VirtualInput;

float FrameTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

// One step of ±360 into -360..360, then the limits.
float ClampAngle(float angle, float min, float max) {
  // A yaw of 365 becomes 5, so with limits of -360 and 360 the view turns on instead of sticking
  // at the limit. One step is enough while a frame turns less than a full circle.
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return std::clamp(angle, min, max);
}

}  // namespace

// --- Footsteps of the body -----------------------------------------------------------------------

void kz_PlayerFootStep::Initialized() {
  if (!movement) movement = transform().root().gameObject().GetComponent<kz_PlayerMovement>();
  // The animator and its source are looked up anew even when they were set before; a movement that
  // was set is kept.
  animator = movement ? movement->gameObject().GetComponentInChildren<kz_PlayerAnimator>(true) : nullptr;
  source = animator ? animator->FootStepSource : engine::Ref<engine::audio::AudioSource>();
}

void kz_PlayerFootStep::StartStep() { StartRoutine(Loop()); }

engine::Routine kz_PlayerFootStep::Loop() {
  while (true) {
    const kz_PlayerAnimator* body = animator.get();
    const kz_PlayerMovement* walker = movement.get();
    // A missing body gives 0, so the test below fails at 0.2 before body->grounded is read, and
    // the interval is not divided by zero.
    const float moving = body != nullptr ? body->velocity.magnitude() : 0.0f;
    const bool driving = body != nullptr && body->PlayerCar && body->PlayerCar->IsDriving();
    if (walker != nullptr && source && moving > 0.2f && body->grounded && !driving) {
      if (!walker->Footsteps.empty()) {
        if (engine::audio::AudioClip* clip = RandomStep(walker->Footsteps.front())) source->PlayOneShot(clip);
      }
      // Faster motion shortens the pause. With minInterval 0.3 and runSpeed 6, a speed of 6 waits
      // 0.3 s, 3 waits 0.6 s, and 1 would wait 1.8 s but is cut to 1 s. std::clamp needs
      // minInterval to be at most 1.
      co_await engine::WaitSeconds(std::clamp(walker->minInterval * walker->runSpeed / moving, walker->minInterval, 1.0f));
    } else {
      co_await engine::NextFrame{};
    }
  }
}

void kz_PlayerFootStep::ClonedStep(const engine::CloneMap& map) {
  movement = map.Map(movement);
  animator = map.Map(animator);
  source = map.Map(source);
}

// --- Head bob -----------------------------------------------------------------------------------

void kz_HeadBob::StartStep() {
  if (!character) character = transform().root().gameObject().GetComponent<kz_PlayerMovement>();
  if (head) originalLocalPos = head->localPosition();
  // Starting from the real position keeps the first physics step from seeing a huge velocity away
  // from the origin.
  prevPosition = transform().position();
  if (GetComponent<engine::audio::AudioSource>() == nullptr) gameObject().AddComponent<engine::audio::AudioSource>();
}

void kz_HeadBob::PhysicsStep() {
  const float dt = static_cast<float>(engine::Device::Current()->time().dt);
  if (dt <= 0.0f) return;
  const Vector3 position = transform().position();
  const Vector3 velocity = (position - prevPosition) / dt;
  // A landing from -5 to 0 is a change of +5. From rest the spring velocity becomes (0 - 5) * 0.8
  // = -4, which pushes the head down before the elastic term pulls it back.
  const float velocityChange = velocity.y - prevVelocity.y;
  prevPosition = position;
  prevVelocity = velocity;

  springVelocity = (springVelocity - velocityChange - springPos * springElastic) * springDampen;
  springPos = std::clamp(springPos + springVelocity * dt, -0.3f, 0.3f);
  // Both limits must hold: at the turning point of a swing the velocity is near zero while the
  // spring is still stretched.
  if (std::fabs(springVelocity) < springVelocityThreshold && std::fabs(springPos) < springPositionThreshold) {
    springVelocity = 0.0f;
    springPos = 0.0f;
  }

  const float stride = Vector3{velocity.x, 0.0f, velocity.z}.magnitude();
  // The divisor keeps the steps from growing in proportion to speed: at 5 m/s it is 5 / 2.5 = 2,
  // and over the frequency of 1.5 about 1.33 cycles per second.
  headBobCycle += stride / (stride * bobStrideSpeedLengthen + 1.0f) * dt / headBobFrequency;
  constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
  // This reduces to a quarter of the squared sine, so the bob stays within 0 to 0.25 and peaks
  // twice per cycle, while the sway swings once to either side.
  const float bob = std::pow(1.0f - (std::sin(kTau * headBobCycle) * 0.5f + 1.0f), 2.0f);
  const float sway = std::sin(kTau * headBobCycle + std::numbers::pi_v<float> * 0.5f);
  // The fade follows the stride over roughly a second, so that the bob does not jump in or out
  // when walking starts or stops.
  headBobFade = engine::Mathf::Lerp(headBobFade, stride < 0.1f ? 0.0f : 1.0f, dt);
  if (head) {
    head->SetLocalPosition(originalLocalPos +
                           Vector3{-sway * headBobSideMovement,
                                   springPos * jumpLandMove +
                                       headBobFade * bob * headBobHeight * (stride * bobHeightSpeedMultiplier + 1.0f),
                                   0.0f});
    head->SetLocalRotation(Quaternion::Euler(-springPos * jumpLandTilt, 0.0f, headBobFade * sway * headBobSwayAngle));
  }

  if (const kz_PlayerMovement* walker = character.get()) {
    // A sound plays when the grounded state changes, not while it lasts.
    if (walker->grounded != prevGrounded) {
      auto* source = GetComponent<engine::audio::AudioSource>();
      engine::audio::AudioClip* clip = walker->grounded ? landSound.get() : jumpSound.get();
      if (source != nullptr && clip != nullptr) source->PlayOneShot(clip);
    }
    prevGrounded = walker->grounded;
  }
}

void kz_HeadBob::ClonedStep(const engine::CloneMap& map) {
  head = map.Map(head);
  character = map.Map(character);
}

// --- Tilt, fall and shake ---------------------------------------------------------------------------

void kz_TilHead::StartStep() {
  if (!m_transform) m_transform = &transform();
  // The rest position that Shake ends on; it has to be taken before any impact moves the head.
  OrigiPosition = m_transform->localPosition();
}

void kz_TilHead::FrameStep() {
  if (!kz_PelmUtils::GetCursorState()) return;
  // With a tiltAngle of 6 an axis of 0.5 rolls by -3 degrees, and an axis beyond 1 is cut to the
  // full 6.
  float roll = std::clamp(-VirtualInput::GetAxis("Mouse X") * tiltAngle, -tiltAngle, tiltAngle);
  if (Input::GetMouseButton(1)) roll *= 0.5f;
  // With the mouse at rest the target is level, so the head rights itself. The target also has no
  // pitch, so when m_transform is this same transform, the pitch left by Fall is eased away here.
  transform().SetLocalRotation(
      Quaternion::Slerp(transform().localRotation(), Quaternion::Euler(0.0f, 0.0f, roll), FrameTime() * smooth));
}

void kz_TilHead::OnSmallImpact() {
  // The two routines can run together because Fall writes the rotation and Shake the position.
  StartRoutine(Fall());
  StartRoutine(Shake(0.25f, 0.15f));
}

engine::Routine kz_TilHead::Fall() {
  if (!m_transform) co_return;
  const Quaternion from = m_transform->localRotation();
  const Quaternion to = from * Quaternion::Euler(DownAmount, 0.0f, 0.0f);
  // An m_time of 0 skips the loop, and with it the division, and goes straight to the end pose.
  for (float t = 0.0f; t < m_time && m_transform; t += FrameTime()) {
    m_transform->SetLocalRotation(Quaternion::Slerp(from, to, t / m_time));
    co_await engine::NextFrame{};
  }
  // The loop ends on a t short of m_time, so the exact end pose is set here.
  if (m_transform) m_transform->SetLocalRotation(to);
}

engine::Routine kz_TilHead::Shake(float duration, float intensity) {
  engine::Random& random = engine::Device::Current()->random();
  for (float elapsed = 0.0f; elapsed < duration && m_transform; elapsed += FrameTime()) {
    // The shake keeps full strength for three quarters of its time and then fades: at 0.875 of the
    // duration, 0.875 * 4 - 3 = 0.5, half strength.
    const float fade = std::clamp(elapsed / duration * 4.0f - 3.0f, 0.0f, 1.0f);
    // Holding the right button cuts the shake to a third: 0.15 instead of 0.45 for a small impact.
    const float scale = intensity * (1.0f - fade) * (Input::GetMouseButton(1) ? 1.0f : 3.0f);
    const float ease = engine::Mathf::Clamp01(FrameTime() * 12.0f);
    Vector3 p = m_transform->localPosition();
    p.x = engine::Mathf::Lerp(p.x, (2.0f * random.value() - 1.0f) * scale, ease);
    p.y = engine::Mathf::Lerp(p.y, (2.0f * random.value() - 1.0f) * scale, ease);
    p.z = engine::Mathf::Lerp(p.z, OrigiPosition.z, ease);
    m_transform->SetLocalPosition(p);
    co_await engine::NextFrame{};
  }
  if (m_transform) m_transform->SetLocalPosition(OrigiPosition);
}

// --- Mouse look -------------------------------------------------------------------------------------

void kz_MouseLook::StartStep() {
  if (auto* body = GetComponent<engine::physics::Rigidbody>()) {
    // The flag is added to the constraints already set, so that physics does not turn the body
    // against the mouse.
    body->SetConstraints(body->constraints() | engine::physics::kFreezeRotation);
  }
  if (engine::render::Camera* main = engine::render::Camera::main()) m_Camera = &main->gameObject();
  // rotationX and rotationY are angles relative to this pose; each frame rebuilds the rotation
  // from it, so no rounding error piles up.
  originalRotation = transform().localRotation();
  const float sensitivity = engine::prefs::Prefs::HasKey(kSensitivityKey) ? engine::prefs::Prefs::GetFloat(kSensitivityKey)
                                                                   : kDefaultSensitivity;
  sensitivityX = sensitivity;
  sensitivityY = sensitivity;
}

engine::GameObject* kz_MouseLook::GetCurrentCamera() {
  if (engine::render::Camera* main = engine::render::Camera::main()) return &main->gameObject();
  if (engine::render::Camera* current = engine::render::Camera::current()) return &current->gameObject();
  return &gameObject();
}

float kz_MouseLook::FieldOfView() const {
  const auto* camera = m_Camera ? m_Camera->GetComponent<engine::render::Camera>() : nullptr;
  // The fallback of 60 makes the field-of-view factor in FrameStep exactly 1.
  return camera != nullptr ? camera->fieldOfView() : 60.0f;
}

void kz_MouseLook::FrameStep() {
  if (isDeath) return;
  if (!m_Camera) {
    m_Camera = GetCurrentCamera();
    return;
  }
  if (!kz_PelmUtils::GetCursorState()) return;
  const float mouseX = VirtualInput::GetAxis("Mouse X");
  const float mouseY = VirtualInput::GetAxis("Mouse Y");
  Quaternion turn = Quaternion::identity;
  switch (axes) {
    case RotationAxes::MouseXAndY: {
      const float fov = FieldOfView();
      // A narrower view turns slower: with sensitivity 6 and an axis of 1, a field of view of 60
      // turns 6 degrees and one of 30 turns 3.
      rotationX = ClampAngle(rotationX + mouseX * sensitivityX / 60.0f * fov, minimumX, maximumX);
      rotationY = ClampAngle(rotationY + mouseY * sensitivityY / 60.0f * fov + offsetY, minimumY, maximumY);
      // Yaw stands outside and pitch inside, so the pitch tips about the already turned side axis
      // and the horizon stays level. About Vector3::left a positive rotationY looks up.
      turn = Quaternion::AngleAxis(rotationX, Vector3::up) * Quaternion::AngleAxis(rotationY, Vector3::left);
      break;
    }
    case RotationAxes::MouseX:
      rotationX = ClampAngle(rotationX + mouseX * sensitivityX, minimumX, maximumX);
      turn = Quaternion::AngleAxis(rotationX, Vector3::up);
      break;
    case RotationAxes::MouseY:
      rotationY = ClampAngle(rotationY + mouseY * sensitivityY + offsetY, minimumY, maximumY);
      turn = Quaternion::AngleAxis(rotationY, Vector3::left);
      break;
  }
  transform().SetLocalRotation(originalRotation * turn);
  // The offset counts for one frame; kept, it would push the pitch further every frame.
  offsetY = 0.0f;
}

// --- Camera identity and the left hand ------------------------------------------------------------

void kz_CameraIdentity::EnableStep() {
  if (!m_Camera) m_Camera = GetComponent<engine::render::Camera>();
  if (!m_Camera) return;
  if (kz_GameController* controller = kz_GameController::Instance()) controller->SetCameraRendered(m_Camera.get());
}

void LeftHandAnim::AnimatorIKStep(int layer) {
  (void)layer;
  if (!animator || !handPosition_) return;
  using engine::anim::AvatarIKGoal;
  // The pose is read from the transform in every pass, so the hand follows a moving hold point;
  // weights of 1 leave nothing of the animated hand pose.
  animator->SetIKPosition(AvatarIKGoal::LeftHand, handPosition_->position());
  animator->SetIKRotation(AvatarIKGoal::LeftHand, handPosition_->rotation());
  animator->SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
  animator->SetIKRotationWeight(AvatarIKGoal::LeftHand, 1.0f);
}

void LeftHandAnim::ClonedStep(const engine::CloneMap& map) {
  animator = map.Map(animator);
  handPosition_ = map.Map(handPosition_);
}

}  // namespace game
