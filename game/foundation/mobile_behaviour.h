#pragma once

#include "engine/core/object.h"

namespace game {

class MobileBehaviour : public engine::Behaviour {
  BC_COMPONENT(MobileBehaviour, engine::Behaviour)

 public:
  virtual void ApplicationPauseChanged(bool paused) { (void)paused; }
  virtual void ApplicationFocusChanged(bool focused) { (void)focused; }
  virtual void OnBackPressed() {}
  // Calls OnBackPressed when the back key was released this frame.
  void FrameStep() override;

  void ApplicationPauseStep(bool paused) override { ApplicationPauseChanged(paused); }
  void ApplicationFocusStep(bool focused) override { ApplicationFocusChanged(focused); }
};

}  // namespace game
