/*
 * Answers camera questions from one cached camera per device. Every public method goes through
 * Refresh, which returns the cached camera while it is still usable and otherwise searches all
 * cameras for a new one. The check happens on each question, so no setup call or update order is
 * needed. Without a camera, each method returns its own neutral value or null.
 */
#include "game/foundation/static_camera.h"

#include <limits>

#include "engine/core/device.h"

namespace game {

using engine::render::Camera;

namespace {

struct CameraCache {
  engine::Ref<Camera> cam;
};

bool Usable(const Camera* camera) {
  if (camera == nullptr || camera->pendingDestroy()) return false;
  const engine::GameObject& object = camera->gameObject();
  return !object.pendingDestroy() && object.activeSelf() && object.activeInHierarchy();
}

Camera* Refresh() {
  CameraCache& cache = engine::DeviceLocal<CameraCache>::Current();
  // Only existence and object activity are tested here, so disabling just the cached component, or
  // adding a deeper camera, does not replace it.
  if (Usable(cache.cam.get())) return cache.cam.get();
  Camera* best = nullptr;
  for (Camera* camera : engine::FindAll<Camera>()) {
    if (!camera->isActiveAndEnabled() || !Usable(camera)) continue;
    // For (depth, sequence) pairs (0, 5), (1, 7) and (1, 6), the last wins: depth 1 beats 0, then
    // sequence 6 beats 7.
    if (best == nullptr || camera->depth() > best->depth() ||
        (camera->depth() == best->depth() && camera->sequence() < best->sequence())) {
      best = camera;
    }
  }
  // When nothing qualifies this stores null, so the next question searches again.
  cache.cam = best;
  return best;
}

}  // namespace

Camera* StaticCamera::Camera() { return Refresh(); }

engine::GameObject* StaticCamera::Object() {
  engine::render::Camera* camera = Refresh();
  return camera == nullptr ? nullptr : &camera->gameObject();
}

engine::Transform* StaticCamera::Transform() {
  engine::render::Camera* camera = Refresh();
  return camera == nullptr ? nullptr : &camera->transform();
}

engine::Vector3 StaticCamera::Position() {
  engine::render::Camera* camera = Refresh();
  return camera == nullptr ? engine::Vector3::zero : camera->transform().position();
}

engine::Quaternion StaticCamera::Rotation() {
  engine::render::Camera* camera = Refresh();
  return camera == nullptr ? engine::Quaternion::identity : camera->transform().rotation();
}

float StaticCamera::DistanceFromCamera(engine::Vector3 point) {
  engine::render::Camera* camera = Refresh();
  if (camera == nullptr) return std::numeric_limits<float>::max();
  return engine::Vector3::Distance(camera->transform().position(), point);
}

}  // namespace game
