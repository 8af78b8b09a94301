#pragma once

#include "engine/core/object.h"

namespace game {

// Deactivates its object in development builds.
class DebugBehaviour : public engine::Behaviour {
  BC_COMPONENT(DebugBehaviour, engine::Behaviour)

 public:
  void EnableStep() override;
};

}  // namespace game
