/*
 * Takes in stick and drag events and holds them for the rest of the player. A drag goes two ways
 * from OnDrag: to the companion's aim accumulator and, when the hub runs a ZelInputManager, to the
 * input record. Stick values are only stored, to be polled later. Both classes look up their
 * sibling components in the creation step.
 */
#include "game/players/fps_input_controller.h"

#include "engine/core/device.h"
#include "engine/physics/physics.h"
#include "game/players/character_motor.h"
#include "game/players/human_player.h"
#include "game/players/input_managers.h"
#include "game/players/qek_player_behaviour.h"

namespace game {

namespace {
// Look units per pixel of drag.
constexpr float kLookPerPixel = 0.1f;

struct AimSettings {
  float sensitivity = 1.0f;
};
}  // namespace

// --- FPSController ---------------------------------------------------------------------------

float& FPSController::AimSenstivity() { return engine::DeviceLocal<AimSettings>::Current().sensitivity; }

void FPSController::CreationStep() {
  // A camera already set is kept; only an empty reference is filled by a search below this object.
  if (!FPSCamera) FPSCamera = GetComponentInChildren<engine::render::Camera>(true);
  motor = GetComponent<CharacterMotor>();
  // With rotation frozen, collisions cannot tip the body over.
  if (auto* body = GetComponent<engine::physics::Rigidbody>()) body->SetFreezeRotation(true);
  originalRotation = engine::Quaternion::identity;
  direction = engine::Vector3::zero;
  rotationX = rotationY = 0.0f;
  // The motor's controller is the object's; the motor may not have taken it yet.
  const auto* controller = GetComponent<engine::physics::CharacterController>();
  // The point is lowered by the full controller height, so 1.8 puts it at local y -1.8; without a
  // controller it stays at the origin.
  const float height = controller != nullptr ? controller->height() : 0.0f;
  engine::GameObject* point = engine::GameObject::Create("Step point");
  point->transform().SetParent(&transform(), false);
  point->transform().SetLocalPosition({0.0f, -height, 0.0f});
  stepPoint = &point->transform();
}

void FPSController::EnableStep() {
  direction = engine::Vector3::zero;
  rotationX = rotationY = 0.0f;
  mouseDirection = engine::Vector2::zero;
}

void FPSController::Aim(engine::Vector2 d) { mouseDirection += d * AimSenstivity(); }

void FPSController::Jump(bool jump) {
  if (motor) motor->inputJump = jump;
}

void FPSController::Boost(float mult) {
  if (motor) motor->boostMults = mult;
}

void FPSController::Reset() {
  rotationX = rotationY = 0.0f;
  mouseDirection = engine::Vector2::zero;
  if (FPSmain) FPSmain->SetLocalRotation(engine::Quaternion::identity);
}

// Folds by one turn at most, then clamps: with limits -60 and 60, -370 becomes -10, while exactly
// 360 is not folded and gives 60.
float FPSController::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return engine::Mathf::Clamp(angle, min, max);
}

void FPSController::ClonedStep(const engine::CloneMap& map) {
  motor = map.Map(motor);
  FPSCamera = map.Map(FPSCamera);
  FPSmain = map.Map(FPSmain);
  stepPoint = map.Map(stepPoint);
}

// --- FPSInputController ----------------------------------------------------------------------

void FPSInputController::RegisterMethods(engine::MethodBuilder<FPSInputController>& m) {
  m.Method("OnMove", &FPSInputController::OnMove);
}

void FPSInputController::CreationStep() { FPSmotor = GetComponent<FPSController>(); }

void FPSInputController::SetIsJupming(bool jumping) {
  isJumping = jumping;
  if (FPSmotor) FPSmotor->Jump(jumping);
}

void FPSInputController::OnMove(float x, float y, float z) { moveDirection = {x, y, z}; }

// A 20 pixel drag to the right gives look.x 2.0. The sensitivity factor is applied inside Aim
// alone, so the input record gets the plain 2.0.
void FPSInputController::OnDrag(engine::ui::PointerEventData& data) {
  const engine::Vector2 look = data.delta * kLookPerPixel;
  if (FPSmotor) FPSmotor->Aim(look);
  if (!pb) return;
  if (auto* zel = dynamic_cast<ZelInputManager*>(pb->inputManager.get())) zel->SetRotation(*pb, look.x, look.y);
}

void FPSInputController::DisableStep() {
  // The stored value is polled, so a stick held at this moment would keep moving the player if it
  // were not zeroed.
  moveDirection = engine::Vector3::zero;
  if (FPSmotor) {
    FPSmotor->Move(engine::Vector3::zero);
    FPSmotor->Boost(1.0f);
  }
}

void FPSInputController::ClonedStep(const engine::CloneMap& map) {
  FPSmotor = map.Map(FPSmotor);
  pb = map.Map(pb);
}

}  // namespace game
