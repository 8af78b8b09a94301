/*
 * Creation runs CacheImage and each GUI step runs Recolor, so the colour keeps up with the fill
 * without a call from elsewhere; cloning passes `image` through the clone map.
 */
#pragma once

#include "engine/core/curve.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace game {

// Colours an image by its fill amount.
class ImageFillGradient : public engine::Behaviour {
  BC_COMPONENT(ImageFillGradient, engine::Behaviour)

 public:
  engine::Gradient gradient;
  engine::Ref<engine::ui::Image> image;

  virtual void CacheImage();
  virtual void Recolor();
  void CreationStep() override { CacheImage(); }
  void GuiStep() override { Recolor(); }
  void ClonedStep(const engine::CloneMap& map) override { image = map.Map(image); }
};

}  // namespace game
