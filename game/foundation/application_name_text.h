/*
 * Declares a component whose only step of its own runs at creation.
 */
#pragma once

#include "engine/core/object.h"

namespace game {

class ApplicationNameText : public engine::Behaviour {
  BC_COMPONENT(ApplicationNameText, engine::Behaviour)

 public:
  void CreationStep() override;
};

}  // namespace game
