#pragma once
// InteractionTrigger: a marker that scenes may carry, with no fields and no behaviour.

#include "engine/core/object.h"

namespace game {

class InteractionTrigger : public engine::Behaviour {
  BC_COMPONENT(InteractionTrigger, engine::Behaviour)
};

}  // namespace game
