#pragma once

#include "engine/core/object.h"

namespace game {

// A marker with no behaviour.
class Selector : public engine::Behaviour {
  BC_COMPONENT(Selector, engine::Behaviour)
};

}  // namespace game
