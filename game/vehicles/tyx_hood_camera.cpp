/*
 * Toggles a body's interpolation across two physics steps, checking the body again after each wait
 * because it may be gone by then; it ends on Interpolate whatever was set before.
 */
#include "game/vehicles/tyx_hood_camera.h"

#include "engine/physics/physics.h"

namespace game::camera_anchor {

engine::Routine FixShake(engine::GameObject& anchor) {
  engine::Ref<engine::physics::Rigidbody> body = anchor.GetComponent<engine::physics::Rigidbody>();
  if (!body) co_return;
  co_await engine::NextPhysicsStep{};
  if (!body) co_return;
  body->SetInterpolation(engine::physics::RigidbodyInterpolation::None);
  co_await engine::NextPhysicsStep{};
  if (!body) co_return;
  body->SetInterpolation(engine::physics::RigidbodyInterpolation::Interpolate);
}

}  // namespace game::camera_anchor
