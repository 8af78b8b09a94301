/*
 * Declares a timer with a slider, a text and a finish event, which can be started with a given
 * length or with the one stored in the component.
 */
#pragma once

#include "engine/core/bound_event.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace game {

class SliderTimer : public engine::Behaviour {
  BC_COMPONENT(SliderTimer, engine::Behaviour)

 public:
  float seconds = 10.0f;
  bool inverse = false;
  bool inverseTimer = false;
  bool startOnEnable = false;
  engine::Ref<engine::ui::Text> timerText;
  engine::BoundEvent<> onStarted;  // nothing raises it
  engine::BoundEvent<> onFinished;
  engine::Ref<engine::ui::Slider> slider;
  float timer = 0.0f;

  void StartTimer(float seconds);
  // Passes the member seconds; in the overload above, the parameter of that name hides it.
  void StartTimer() { StartTimer(seconds); }
  void StopTimer();

  static void RegisterMethods(engine::MethodBuilder<SliderTimer>& m);
  void EnableStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
