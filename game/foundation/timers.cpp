/*
 * Implements small components that advance by game time, by physics steps or by user input. Timer
 * and TimedEvents wait inside routines, which their disable steps stop, while the slider, fill and
 * pulse components add up or apply frame time on each frame. The slider and fill timers use their
 * object's active state as the running state: starting activates it and stopping deactivates it.
 * HelpIndicator keeps its state in GameData, and RatingBar guards against its own toggle callbacks
 * while it changes the stars.
 */
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/text.h"
#include "game/foundation/foundation_calls.h"
#include "game/foundation/game_data.h"
#include "game/foundation/help_indicator.h"
#include "game/foundation/image_fill_timer.h"
#include "game/foundation/pedometer.h"
#include "game/foundation/rating_bar.h"
#include "game/foundation/slider_timer.h"
#include "game/foundation/timed_events.h"
#include "game/foundation/timer.h"
#include "game/foundation/timer_resizer.h"

using namespace game::foundation_calls;

namespace game {

namespace {

float GameFrameTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

// `part` of `whole`; a zero whole counts as done.
float Share(float part, float whole) { return whole > 0.0f ? part / whole : 1.0f; }

}  // namespace

// --- Timer ---------------------------------------------------------------------------------------

void Timer::StartTimer(float t, float s, EndAction endAction, bool show) {
  time = t;
  step = s;
  timerEndAction = std::move(endAction);
  IsCountDown = true;
  isTextShown = show;
  // Must come last, because Resume draws the text and starts the routine from the fields set
  // above.
  Resume();
}

void Timer::Resume() {
  UpdateText();
  // A countdown that runs is replaced, never doubled: the end action runs once.
  StopRoutine(stepping_);
  stepping_ = StartRoutine(TimerStep());
}

// Leaves `time` as it is, so a later Resume continues from the remaining value.
void Timer::Stop() {
  StopAllRoutines();
  stepping_ = {};
  IsCountDown = false;
}

// Unlike Stop, this keeps IsCountDown. Enabling the component again does not restart the routine;
// that takes Resume or StartTimer.
void Timer::DisableStep() {
  StopAllRoutines();
  stepping_ = {};
}

engine::Routine Timer::TimerStep() {
  // Zero still passes the test, so time 3 with step 1 waits at 3, 2, 1 and 0 and ends at -1 after
  // four waits. The step must be positive for the loop to end.
  while (time >= 0.0f) {
    co_await engine::WaitSeconds(step);
    time -= step;
    UpdateText();
  }
  if (timerEndAction) timerEndAction();
}

void Timer::UpdateText() {
  if (header) header->SetEnabled(isTextShown);
  if (!timeText) return;
  if (!isTextShown) {
    timeText->SetText(std::string());
    return;
  }
  // The last step before the end shows 0:00, never a negative time.
  const float shown = time > 0.0f ? time : 0.0f;
  // For 125.7 seconds this gives 2 minutes and 5 seconds, shown as 2:05 by the default format.
  const int minutes = static_cast<int>(shown / 60.0f);
  const int secs = static_cast<int>(std::fmod(shown, 60.0f));
  timeText->SetText(engine::Format(timeFormat, minutes, secs));
}

void Timer::ClonedStep(const engine::CloneMap& map) {
  timeText = map.Map(timeText);
  header = map.Map(header);
}

// --- TimerResizer --------------------------------------------------------------------------------

void TimerResizer::StartStep() {
  targetValue = maxScale;
  // The thresholds lie Eps inside the limits because PulseScale compares strictly and the scale
  // stops exactly at its goal. With a maximum of 1.2 it turns above 1.15; a threshold of 1.2 would
  // never be passed.
  exprctedMax = maxScale.x - Eps;
  exprctedMin = minScale.x + Eps;
}

void PulseScale(engine::Transform& target, engine::Vector3& goal, engine::Vector3 low, engine::Vector3 high,
                float upper, float lower, float maxStep) {
  const engine::Vector3 scale = target.localScale();
  // Only x decides the direction. Between the two thresholds the goal is kept, so the pulse
  // carries on the way it was going.
  if (scale.x > upper) {
    goal = low;
  } else if (scale.x < lower) {
    goal = high;
  }
  target.SetLocalScale(engine::Vector3::MoveTowards(scale, goal, maxStep));
}

void TimerResizer::FrameStep() {
  if (engine::Transform* t = target.get()) {
    PulseScale(*t, targetValue, minScale, maxScale, exprctedMax, exprctedMin, speed * GameFrameTime());
  }
}

// --- SliderTimer ---------------------------------------------------------------------------------

void SliderTimer::RegisterMethods(engine::MethodBuilder<SliderTimer>& m) {
  // The casts select one overload each, since the bare name StartTimer is ambiguous.
  m.Method(kStartTimerFor, static_cast<void (SliderTimer::*)(float)>(&SliderTimer::StartTimer));
  m.Method(kStartTimer, static_cast<void (SliderTimer::*)()>(&SliderTimer::StartTimer));
  m.Method(kStopTimer, &SliderTimer::StopTimer);
}

// Sets the length but does not clear the elapsed time; EnableStep and StopTimer do that.
void SliderTimer::StartTimer(float s) {
  seconds = s;
  gameObject().SetActive(true);
}

void SliderTimer::StopTimer() {
  timer = 0.0f;
  gameObject().SetActive(false);
}

void SliderTimer::EnableStep() {
  timer = 0.0f;
  // Looked up on every enable, replacing any slider assigned before.
  slider = GetComponentInChildren<engine::ui::Slider>();
  if (startOnEnable) StartTimer(seconds);
}

void SliderTimer::FrameStep() {
  timer += GameFrameTime();
  // After 3 of 10 seconds the share is 0.3, and an inverse slider shows 0.7.
  const float share = Share(timer, seconds);
  if (slider) slider->SetValue(inverse ? 1.0f - share : share);
  if (timerText) {
    const float t = inverseTimer ? seconds - timer : timer;
    timerText->SetText(engine::Format("{0:00}:{1:00}", static_cast<int>(t / 60.0f),
                                      static_cast<int>(std::fmod(t, 60.0f))));
  }
  if (timer > seconds) {
    // Listeners run before StopTimer, while the object is still active and `timer` still holds the
    // full elapsed time.
    onFinished.Raise();
    StopTimer();
  }
}

void SliderTimer::ClonedStep(const engine::CloneMap& map) {
  timerText = map.Map(timerText);
  slider = map.Map(slider);
  onStarted.Remap(map);
  onFinished.Remap(map);
}

// --- ImageFillTimer ------------------------------------------------------------------------------

void ImageFillTimer::StartTimer(float s) {
  BlockSeconds = s;
  gameObject().SetActive(true);
  if (image) image->SetFillAmount(1.0f);
}

void ImageFillTimer::StartTimer() {
  if (BlockSeconds > Eps) StartTimer(BlockSeconds);
}

void ImageFillTimer::StopTimer() {
  timer = 0.0f;
  gameObject().SetActive(false);
}

void ImageFillTimer::EnableStep() { timer = 0.0f; }

void ImageFillTimer::FrameStep() {
  // After 2 of 5 seconds the image is filled to 0.6.
  timer += GameFrameTime();
  // A zero cool-down is empty at once.
  if (image) image->SetFillAmount(1.0f - Share(timer, BlockSeconds));
  if (timer > BlockSeconds) StopTimer();
}

// --- TimedEvents ---------------------------------------------------------------------------------

void TimedEvents::EnableStep() { StartRoutine(Run()); }
// Drops a pending wait, so onFinish is not raised for an interrupted run.
void TimedEvents::DisableStep() { StopAllRoutines(); }

engine::Routine TimedEvents::Run() {
  onStart.Raise();
  co_await engine::WaitSeconds(duration);
  onFinish.Raise();
}

void TimedEvents::ClonedStep(const engine::CloneMap& map) {
  onStart.Remap(map);
  onFinish.Remap(map);
}

// --- HelpIndicator -------------------------------------------------------------------------------

void HelpIndicator::RegisterMethods(engine::MethodBuilder<HelpIndicator>& m) {
  m.Method(kMarkViewed, &HelpIndicator::MarkViewed);
}

// A hint with no saved value reads as 0, which means not viewed.
bool HelpIndicator::IsViewed() const { return GameData::GetInt(id + "_viewed", 0) == 1; }
void HelpIndicator::SetIsViewed(bool viewed) { GameData::SetInt(id + "_viewed", viewed ? 1 : 0); }

void HelpIndicator::CreationStep() { group = GetComponent<GUIGroup>(); }

void HelpIndicator::EnableStep() {
  GUIGroup* panel = group.get();
  if (panel == nullptr) return;
  if (IsViewed()) {
    // A hint already viewed is switched off directly, without going through Hide.
    panel->gameObject().SetActive(false);
  } else {
    panel->Show();
  }
}

void HelpIndicator::MarkViewed() {
  if (IsViewed()) return;
  SetIsViewed(true);
  if (group) group->Hide();
}

// --- RatingBar -----------------------------------------------------------------------------------

void RatingBar::RegisterMethods(engine::MethodBuilder<RatingBar>& m) {
  m.Method(kChangeRating, &RatingBar::ChangeRating);
  m.Method(kCleanRating, &RatingBar::CleanRating);
}

void RatingBar::EnableStep() {
  toggles.clear();
  for (engine::ui::Toggle* toggle : GetComponentsInChildren<engine::ui::Toggle>()) toggles.emplace_back(toggle);
  Rating = defaultRating;
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    engine::ui::Toggle& toggle = *toggles[i];
    // Enabling can happen repeatedly; without this, each tap would be handled once per earlier
    // enable.
    toggle.onValueChanged.RemoveAllListeners();
    const auto star = static_cast<std::int32_t>(i);
    // The listener holds a Ref and checks it, so a toggle that outlives the bar does nothing.
    toggle.onValueChanged.AddListener([self = engine::Ref<RatingBar>(this), star](bool on) {
      if (RatingBar* bar = self.get()) bar->StarChanged(star, on);
    });
  }
  ChangeRating(Rating);
}

// Receives toggle changes from taps and from ChangeRating itself. Tapping star 2 while it is the
// top star switches it off, yet still rates 2 and lights it again. When code lowers the rating
// from 4 to 2, star 3 going off is ignored; otherwise it would set the rating to 3.
void RatingBar::StarChanged(std::int32_t star, bool on) {
  if (changinRating) return;
  // Inside a change started from code only the stars that switch on follow; a tap on a star
  // always rates it.
  if (changing_ > 0 && !on) return;
  // Makes the toggle callbacks raised by the next call return at once; ChangeRating clears it at
  // its end.
  changinRating = true;
  ChangeRating(star);
}

void RatingBar::ChangeRating(std::int32_t rating) {
  ++changing_;
  Rating = rating;
  // Listeners get a 1-based count, so -1 arrives as 0. They run before the toggles are updated.
  onRatingChanged.Raise(rating + 1);
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    // Rating 2 lights indexes 0, 1 and 2; rating -1 lights none.
    if (engine::ui::Toggle* toggle = toggles[i].get()) toggle->SetIsOn(rating >= static_cast<std::int32_t>(i));
  }
  changinRating = false;
  --changing_;
}

void RatingBar::ClonedStep(const engine::CloneMap& map) {
  for (auto& toggle : toggles) toggle = map.Map(toggle);
  onRatingChanged.Remap(map);
}

// --- Pedometer -----------------------------------------------------------------------------------

void Pedometer::SetPassedDistance(float metres) {
  mDistancePassed = metres;
  // Whole kilometres, rounded down: 2500 metres give 2.
  passedKilometers = static_cast<std::int32_t>(std::floor(metres / 1000.0f));
}

void Pedometer::EnableStep() {
  SetPassedDistance(mDistancePassed);
  // Starts measuring from the current position, so movement while disabled is not counted.
  prevPos_ = transform().position();
}

void Pedometer::PhysicsStep() {
  const engine::Vector3 position = transform().position();
  // Adds the straight line between two physics steps, height included. passedKilometers stays
  // unchanged until SetPassedDistance runs.
  mDistancePassed += engine::Vector3::Distance(prevPos_, position);
  prevPos_ = position;
}

// Brings passedKilometers up to date with the metres gathered while enabled.
void Pedometer::DisableStep() { SetPassedDistance(mDistancePassed); }

}  // namespace game
