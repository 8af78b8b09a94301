#pragma once
// InteractiveThumb: the invisible anchor of a touch control that floats over an interactive
// object on the screen. Interactive objects list the thumbs that registered with them; what a
// thumb shows and how a tap reaches its objects comes with the interactive canvas.

#include "engine/core/object.h"

namespace game {

class InteractiveThumb : public engine::Behaviour {
  BC_COMPONENT(InteractiveThumb, engine::Behaviour)
};

}  // namespace game
