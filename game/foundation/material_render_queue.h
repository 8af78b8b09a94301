/*
 * Carries a render queue number, 3000 unless set, and acts on enable.
 */
#pragma once

#include "engine/core/object.h"

namespace game {

class MaterialRenderQueue : public engine::Behaviour {
  BC_COMPONENT(MaterialRenderQueue, engine::Behaviour)

 public:
  int renderQueue = 3000;
  void EnableStep() override;
};

}  // namespace game
