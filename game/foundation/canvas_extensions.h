#pragma once
// Placing interface elements over points of the world.

#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"

namespace game {

struct CanvasExtensions {
  // The world point as a position relative to the canvas centre: projected to viewport
  // coordinates v through `camera` (none: the main camera), then (v.x * w - w / 2,
  // v.y * h - h / 2, v.z) with the canvas rectangle's size (w, h). Without a camera, or a
  // canvas without a rectangle, the origin (logged).
  static engine::Vector3 WorldToCanvas(const engine::ui::Canvas& canvas, engine::Vector3 worldPoint,
                                       const engine::render::Camera* camera = nullptr);
};

}  // namespace game
