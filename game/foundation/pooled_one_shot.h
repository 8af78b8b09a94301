#pragma once

#include "engine/core/object.h"

namespace game {

// Carried by pooled sources: once armed by a one-shot play, it gives its object back to the
// pool on the first frame its source has stopped playing.
class PooledOneShot : public engine::Behaviour {
  BC_COMPONENT(PooledOneShot, engine::Behaviour)

 public:
  bool armed = false;
  void FrameStep() override;
};

}  // namespace game
