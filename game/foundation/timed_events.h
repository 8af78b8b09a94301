/*
 * Raises one event on enabling and another `duration` seconds later; disabling in between cancels
 * the second, and enabling again restarts the sequence.
 */
#pragma once

#include "engine/core/bound_event.h"
#include "engine/core/object.h"

namespace game {

class TimedEvents : public engine::Behaviour {
  BC_COMPONENT(TimedEvents, engine::Behaviour)

 public:
  float duration = 1.0f;
  engine::BoundEvent<> onStart;
  engine::BoundEvent<> onFinish;

  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine Run();
};

}  // namespace game
