#pragma once
// Destroyer: a kill volume placed in the world (under the map, in deep water). A player who
// falls into it is busted by his own device; a copy of him on another device passes through
// without effect, so the death, its line and its point come once. A car is wrecked alike by
// the device that runs its view, which also busts a human driver inside.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"

namespace game::Brisk::Korvane {

class Destroyer : public engine::Behaviour {
  BC_COMPONENT(Destroyer, engine::Behaviour)

 public:
  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
};

}  // namespace game::Brisk::Korvane
