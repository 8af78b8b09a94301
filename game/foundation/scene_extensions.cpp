/*
 * Maps world points to positions around a canvas centre, and delays a force on a body to the end
 * of the frame. For the force, a helper component is added to the body's object and its routine is
 * started by registered name.
 */
#include "engine/core/log.h"
#include "game/foundation/canvas_extensions.h"
#include "game/foundation/rigidbody_extensions.h"

namespace game {

engine::Vector3 CanvasExtensions::WorldToCanvas(const engine::ui::Canvas& canvas, engine::Vector3 worldPoint,
                                                const engine::render::Camera* camera) {
  if (camera == nullptr) camera = engine::render::Camera::main();
  const engine::ui::RectTransform* rect = canvas.gameObject().GetComponent<engine::ui::RectTransform>();
  if (camera == nullptr || rect == nullptr) {
    engine::Log::Warning("CanvasExtensions.WorldToCanvas: no camera or no canvas rectangle");
    return engine::Vector3::zero;
  }
  const engine::Vector3 v = camera->WorldToViewportPoint(worldPoint);
  const float w = rect->rect().width;
  const float h = rect->rect().height;
  // On an 800 by 600 canvas, viewport point (0.75, 0.5) gives x = 600 - 400 = 200 and y = 300 -
  // 300 = 0.
  return {v.x * w - w / 2.0f, v.y * h - h / 2.0f, v.z};
}

void RigidbodyExtensions::AddForceNextFrame(engine::physics::Rigidbody& body, engine::Vector3 force) {
  RigidbodyCoroutineHelper* helper = body.gameObject().AddComponent<RigidbodyCoroutineHelper>();
  helper->StartRoutine(foundation_calls::kAddForceNextFrame, force);
}

engine::Routine RigidbodyCoroutineHelper::AddForceNextFrame(engine::Vector3 force) {
  co_await engine::EndOfFrame();
  // Looked up after the wait, so a body removed in the meantime is skipped while the helper is
  // still destroyed.
  if (engine::physics::Rigidbody* body = GetComponent<engine::physics::Rigidbody>()) {
    body->AddForce(force, engine::physics::ForceMode::Force);
  }
  engine::Destroy(this);
}

}  // namespace game
