#pragma once
// Helpers on canvases and rigid bodies.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "game/foundation/foundation_calls.h"

namespace game {

struct CanvasExtensions {
  // The world point as a position relative to the canvas centre: projected to viewport
  // coordinates v through `camera` (none: the main camera), then (v.x * w - w / 2,
  // v.y * h - h / 2, v.z) with the canvas rectangle's size (w, h). Without a camera, or a
  // canvas without a rectangle, the origin (logged).
  static engine::Vector3 WorldToCanvas(const engine::ui::Canvas& canvas, engine::Vector3 worldPoint,
                                       const engine::render::Camera* camera = nullptr);
};

struct RigidbodyExtensions {
  // Adds the force to the body as a continuous force at the end of this frame, through a
  // throw-away helper on the body's object.
  static void AddForceNextFrame(engine::physics::Rigidbody& body, engine::Vector3 force);
};

class RigidbodyCoroutineHelper : public engine::Behaviour {
  BC_COMPONENT(RigidbodyCoroutineHelper, engine::Behaviour)

 public:
  static void RegisterMethods(engine::MethodBuilder<RigidbodyCoroutineHelper>& m) {
    m.Method(foundation_calls::kAddForceNextFrame, &RigidbodyCoroutineHelper::AddForceNextFrame);
  }
  // Waits for the end of the frame, adds the force, and destroys this helper.
  engine::Routine AddForceNextFrame(engine::Vector3 force);
};

}  // namespace game
