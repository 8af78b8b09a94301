#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace game {

// Shakes a loot box picture for a while, then shows it opened and stops.
class UIShaker : public engine::Behaviour {
  BC_COMPONENT(UIShaker, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Image> lootboxImage;
  std::shared_ptr<engine::render::Sprite> lootboxSprite;
  std::shared_ptr<engine::render::Sprite> lootboxOpenSprite;
  float angle = 0.0f;
  float speed = 1.0f;
  float waitTime = 0.0f;
  bool End = false;

  void EnableStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { lootboxImage = map.Map(lootboxImage); }

 private:
  double endTime_ = 0.0;
};

}  // namespace game
