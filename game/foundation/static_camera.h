#pragma once
// StaticCamera: the cached active camera of the device, for the many per-frame questions
// about the camera's position. The cache stays while its camera exists and the camera's object
// is active (by itself and in its hierarchy); otherwise the next question refills it with the
// enabled camera of an active object that is drawn last (the highest depth; of equal depths
// the one created first), or empties it when there is none.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"

namespace game {

struct StaticCamera {
  static engine::render::Camera* Camera();
  static engine::GameObject* Object();
  static engine::Transform* Transform();
  // (0, 0, 0) without a camera.
  static engine::Vector3 Position();
  // No rotation without a camera.
  static engine::Quaternion Rotation();
  // The largest finite float without a camera.
  static float DistanceFromCamera(engine::Vector3 point);
};

}  // namespace game
