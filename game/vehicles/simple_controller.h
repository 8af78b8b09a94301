#pragma once
// SimpleController: a one-car scene starter. At start the scene's first car becomes the
// player vehicle, the scene's driving camera follows it with the car's camera framing, and
// its engine is started. A scene without a car or a driving camera logs one error.

#include "engine/core/object.h"

namespace game {

class SimpleController : public engine::Behaviour {
  BC_COMPONENT(SimpleController, engine::Behaviour)

 public:
  void StartStep() override;
};

}  // namespace game
