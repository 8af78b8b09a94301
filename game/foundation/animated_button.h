/*
 * Declares a component that pairs a list of sprites with one image and an index, with a routine
 * for cycling.
 */
#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace game {

class AnimatedButton : public engine::Behaviour {
  BC_COMPONENT(AnimatedButton, engine::Behaviour)

 public:
  float timePeriod = 1.0f;
  std::vector<std::shared_ptr<engine::render::Sprite>> sprites;
  engine::Ref<engine::ui::Image> image;
  int index = 0;

  void StartStep() override;
  void EnableStep() override;
  void DisableStep() override;
  // Points the copy at its own image; the sprites stay shared through their pointers.
  void ClonedStep(const engine::CloneMap& map) override { image = map.Map(image); }

 private:
  engine::Routine Cycle();
  void ShowSprite();
};

}  // namespace game
