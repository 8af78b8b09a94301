/*
 * Works out how far back and how high a chase camera sits for one car, and hands the two numbers
 * to the active player camera. Enabling measures them from the car's renderers when the automatic
 * mode is on. The hand-over is a separate call that copies whatever the fields hold at that
 * moment.
 */
#include "game/vehicles/tyx_camera_config.h"

#include <algorithm>

#include "engine/render/effects.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_scene_manager.h"

namespace game {

void Tyx_CameraConfig::SetCameraSettings() {
  Tyx_Camera* rig = Tyx_SceneManager::Instance()->activePlayerCamera.get();
  if (rig == nullptr) return;
  rig->TPSDistance = distance;
  rig->TPSHeight = height;
}

float Tyx_CameraConfig::MaxBoundsExtent(engine::Transform& root) {
  bool any = false;
  engine::Bounds box;
  for (engine::render::Renderer* renderer : root.gameObject().GetComponentsInChildren<engine::render::Renderer>(true)) {
    // Trails and particles change size while the car drives; they do not frame it.
    if (renderer->GetType().IsA(engine::render::TrailRenderer::StaticType()) ||
        renderer->GetType().IsA(engine::render::ParticleSystemRenderer::StaticType())) {
      continue;
    }
    // The first renderer's box is taken as it is; growing the default box would mix in one that
    // belongs to no renderer.
    if (!any) {
      box = renderer->bounds();
      any = true;
    } else {
      box.Encapsulate(renderer->bounds());
    }
  }
  combinedBounds = box;
  return any ? std::max({box.extents.x, box.extents.y, box.extents.z}) : 0.0f;
}

void Tyx_CameraConfig::EnableStep() {
  if (!automatic) return;
  engine::Transform& root = transform();
  const engine::Quaternion kept = root.rotation();
  root.SetRotation(engine::Quaternion::identity);
  const float extent = MaxBoundsExtent(root);
  // An extent of 2 gives distance 5.5 and height 1.2; an extent of 1 would give height 0.6, which
  // is raised to 1.
  distance = extent * kDistancePerExtent;
  height = std::max(extent * kHeightPerExtent, kMinimumHeight);
  root.SetRotation(kept);
}

}  // namespace game
