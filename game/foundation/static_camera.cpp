#include "game/foundation/static_camera.h"

#include <limits>

#include "game/foundation/scene_service.h"

namespace game {

using engine::render::Camera;

namespace {

// The cache serves while its camera's object stays active; the refill takes the enabled
// camera drawn last (highest depth, of equal depths the one created first).
struct ActiveCamera {
  static bool Usable(const Camera& camera) {
    const engine::GameObject& object = camera.gameObject();
    return !object.pendingDestroy() && object.activeSelf() && object.activeInHierarchy();
  }
  static Camera* Find() {
    Camera* best = nullptr;
    for (Camera* camera : engine::FindAll<Camera>()) {
      if (!camera->isActiveAndEnabled() || camera->pendingDestroy() || !Usable(*camera)) continue;
      if (best == nullptr || camera->depth() > best->depth() ||
          (camera->depth() == best->depth() && camera->sequence() < best->sequence())) {
        best = camera;
      }
    }
    return best;
  }
};

using CameraService = SceneService<Camera, ServicePolicy::FoundOnly, ActiveCamera>;

}  // namespace

Camera* StaticCamera::Camera() { return CameraService::Instance(); }

engine::GameObject* StaticCamera::Object() {
  engine::render::Camera* camera = CameraService::Instance();
  return camera == nullptr ? nullptr : &camera->gameObject();
}

engine::Transform* StaticCamera::Transform() {
  engine::render::Camera* camera = CameraService::Instance();
  return camera == nullptr ? nullptr : &camera->transform();
}

engine::Vector3 StaticCamera::Position() {
  engine::render::Camera* camera = CameraService::Instance();
  return camera == nullptr ? engine::Vector3::zero : camera->transform().position();
}

engine::Quaternion StaticCamera::Rotation() {
  engine::render::Camera* camera = CameraService::Instance();
  return camera == nullptr ? engine::Quaternion::identity : camera->transform().rotation();
}

float StaticCamera::DistanceFromCamera(engine::Vector3 point) {
  engine::render::Camera* camera = CameraService::Instance();
  if (camera == nullptr) return std::numeric_limits<float>::max();
  return engine::Vector3::Distance(camera->transform().position(), point);
}

}  // namespace game
