#pragma once
// Components that count time or things on screen: a stepped countdown text, a pulsing
// scale, a slider countdown, a cool-down fill, a pair of events around a delay, a one-time
// hint, a star rating and a travelled-distance counter. All run on game time.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/bound_event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/gui_group.h"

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

// One frame of a pulse: `goal` turns to `low` once the x scale is above `upper` and to
// `high` once it is below `lower`; the scale moves toward `goal` by at most `maxStep`.
void PulseScale(engine::Transform& target, engine::Vector3& goal, engine::Vector3 low, engine::Vector3 high,
                float upper, float lower, float maxStep);

class TimerResizer : public engine::Behaviour {
  BC_COMPONENT(TimerResizer, engine::Behaviour)

 public:
  static constexpr float Eps = 0.05f;
  engine::Ref<engine::Transform> target;
  engine::Vector3 maxScale = engine::Vector3::one;
  engine::Vector3 minScale = engine::Vector3::one;
  float speed = 1.0f;
  engine::Vector3 targetValue;
  float exprctedMax = 0.0f;
  float exprctedMin = 0.0f;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { target = map.Map(target); }
};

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
  void StartTimer() { StartTimer(seconds); }
  void StopTimer();

  static void RegisterMethods(engine::MethodBuilder<SliderTimer>& m);
  void EnableStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class ImageFillTimer : public engine::Behaviour {
  BC_COMPONENT(ImageFillTimer, engine::Behaviour)

 public:
  static constexpr float Eps = 0.01f;
  engine::Ref<engine::ui::Image> image;
  float timer = 0.0f;
  float BlockSeconds = 0.0f;

  void StartTimer(float seconds);
  // Restarts with BlockSeconds, only when that is above Eps.
  void StartTimer();
  void StopTimer();

  void EnableStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { image = map.Map(image); }
};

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

// A hint shown until the player has viewed it once (saved as "{id}_viewed").
class HelpIndicator : public engine::Behaviour {
  BC_COMPONENT(HelpIndicator, engine::Behaviour)

 public:
  std::string id;
  engine::Ref<GUIGroup> group;

  bool IsViewed() const;
  // In memory; the next save of the progress record writes it.
  void SetIsViewed(bool viewed);
  void MarkViewed();

  static void RegisterMethods(engine::MethodBuilder<HelpIndicator>& m);
  void CreationStep() override;
  void EnableStep() override;
  void ClonedStep(const engine::CloneMap& map) override { group = map.Map(group); }
};

class RatingBar : public engine::Behaviour {
  BC_COMPONENT(RatingBar, engine::Behaviour)

 public:
  using IntegerEvent = engine::BoundEvent<std::int32_t>;

  std::int32_t defaultRating = 5;
  // The highest lit star, 0-based; -1 with none.
  std::int32_t Rating = 0;
  IntegerEvent onRatingChanged;
  std::vector<engine::Ref<engine::ui::Toggle>> toggles;
  bool changinRating = false;

  void ChangeRating(std::int32_t rating);
  void CleanRating() { ChangeRating(-1); }

  static void RegisterMethods(engine::MethodBuilder<RatingBar>& m);
  void EnableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void StarChanged(std::int32_t star, bool on);
  // ChangeRating calls under way.
  int changing_ = 0;
};

class Pedometer : public engine::Behaviour {
  BC_COMPONENT(Pedometer, engine::Behaviour)

 public:
  std::string id = "pedometer";  // not read
  bool logs = false;              // not read
  std::int32_t passedKilometers = 0;
  float mDistancePassed = 0.0f;

  float PassedDistance() const { return mDistancePassed; }
  void SetPassedDistance(float metres);

  void EnableStep() override;
  void PhysicsStep() override;
  void DisableStep() override;

 private:
  engine::Vector3 prevPos_;
};

}  // namespace game
