#pragma once

#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

namespace game {

class Timer : public engine::Behaviour {
  BC_COMPONENT(Timer, engine::Behaviour)

 public:
  using EndAction = std::function<void()>;

  engine::Ref<engine::ui::Text> timeText;
  // Shown only together with the time.
  engine::Ref<engine::ui::Text> header;
  bool IsCountDown = false;
  std::string timeFormat = "{0}:{1:00}";
  float time = 0.0f;
  float step = 0.0f;
  EndAction timerEndAction;
  bool isTextShown = false;

  // Counts `time` down by `step` every `step` seconds; the end action runs one step after
  // the time has reached 0.
  void StartTimer(float time, float step, EndAction endAction, bool show);
  // Shows the time and goes on counting from it (in place of a countdown that runs).
  void Resume();
  void Stop();

  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine TimerStep();
  void UpdateText();
  engine::RoutineHandle stepping_;
};

}  // namespace game
