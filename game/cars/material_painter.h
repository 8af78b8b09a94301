#pragma once
// MaterialPainter: tints car materials by the parameters their shader paints with, and puts a
// material into one slot of a renderer. Shared by the car tuning and the traffic cars.

#include <memory>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace game {

class MaterialPainter {
 public:
  // Sets the colour the shader paints with ("_MaskColor", the four channel masks, or the main
  // colour for any other shader); with makeCopy on a new copy, which is returned.
  static std::shared_ptr<engine::render::Material> ApplyTint(const std::shared_ptr<engine::render::Material>& material,
                                                             engine::Color color, bool makeCopy);
  // Replaces the slot in the renderer's shared materials (shared) or its own, writing the whole
  // array back the same way; a slot past the end is logged and left alone.
  static void ApplyMaterial(const std::shared_ptr<engine::render::Material>& material, int slot,
                            engine::render::Renderer& renderer, bool shared);
};

}  // namespace game
