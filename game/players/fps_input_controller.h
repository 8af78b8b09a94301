#pragma once
// The touch-input holder of a player object and its older first-person companion.
//
// FPSInputController keeps the latest stick value (moveDirection), which the player's
// ZelInputManager copies into the input record every frame, and turns look drags into look
// input at 0.1 per pixel. FPSController is the aim, jump and step-sound front of the character
// motor; of it only the look accumulator and the reset on enable are reached.

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/render/camera.h"
#include "engine/ui/event_system.h"

namespace game {

class CharacterMotor;
class Qek_PlayerBehaviour;

class FPSController : public engine::Behaviour {
  BC_COMPONENT(FPSController, engine::Behaviour)

 public:
  static constexpr float STEP_TIME = 0.45f;
  // Factor of look input; per device.
  static float& AimSenstivity();

  engine::Ref<CharacterMotor> motor;
  engine::Ref<engine::render::Camera> FPSCamera;
  // The look pivot.
  engine::Ref<engine::Transform> FPSmain;
  float rotationX = 0.0f;
  float rotationY = 0.0f;
  engine::Quaternion originalRotation = engine::Quaternion::identity;
  engine::Vector3 direction = engine::Vector3::zero;
  // Accumulated look input; nothing reads it.
  engine::Vector2 mouseDirection = engine::Vector2::zero;
  std::vector<engine::AssetRef<engine::audio::AudioClip>> stepAudio;
  float stepVolume = 1.0f;
  float stepTimer = 0.0f;
  // The child "Step point", at the feet.
  engine::Ref<engine::Transform> stepPoint;

  void Aim(engine::Vector2 d);
  // Stores the direction; the motor's input is not written.
  void Move(engine::Vector3 v) { direction = v; }
  void Jump(bool jump);
  void Boost(float mult);
  void Reset();
  static float ClampAngle(float angle, float min, float max);

  void CreationStep() override;
  void EnableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class FPSInputController : public engine::Behaviour {
  BC_COMPONENT(FPSInputController, engine::Behaviour)

 public:
  engine::Ref<FPSController> FPSmotor;
  // The player hub of the same player object.
  engine::Ref<Qek_PlayerBehaviour> pb;
  // The latest stick value: x horizontal, y vertical, z 0.
  engine::Vector3 moveDirection = engine::Vector3::zero;
  bool isJumping = false;
  // Kept for the scene data; nothing reads them.
  bool IsChangingView = false;
  bool IsAiming = false;
  float zoomFactorSensMult = 1.0f;
  bool headTracking = false;
  float timeToAutosprint = 1.0f;
  float timer = 0.0f;

  engine::Vector3 MoveDirection() const { return moveDirection; }
  bool IsJupming() const { return isJumping; }
  // Also the motor's jump input.
  void SetIsJupming(bool jumping);

  // The stick's output.
  void OnMove(float x, float y, float z);
  // A look drag: 0.1 look units per pixel.
  void OnDrag(engine::ui::PointerEventData& data);

  static void RegisterMethods(engine::MethodBuilder<FPSInputController>& m);
  void CreationStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
