#pragma once
// InteractiveTransformOpener: scene data naming a set of interactive parts and the layers
// they concern, for the builders that place it. It has no behaviour.

#include <vector>

#include "engine/core/object.h"
#include "game/hud/interactive_transform.h"

namespace game {

class InteractiveTransformOpener : public engine::Behaviour {
  BC_COMPONENT(InteractiveTransformOpener, engine::Behaviour)

 public:
  std::vector<engine::Ref<InteractiveTransform>> transforms;
  int mask = 0;  // layer mask; no layer

  void ClonedStep(const engine::CloneMap& map) override {
    for (auto& t : transforms) t = map.Map(t);
  }
};

}  // namespace game
