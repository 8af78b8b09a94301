/*
 * Drives small UI and scene components from the engine's steps. Creation and enable steps look up
 * components or reset state; frame, late and GUI steps then read a toggle, slider, press flag or
 * clock and write a colour, scale, text or sprite. Fades and movements multiply their speed by the
 * game's frame time, taken from the current device. Cloned steps pass stored references through
 * the clone map. Optional references are tested before use, so a component with a missing one
 * skips that part of its work.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/text.h"
#include "engine/render/renderer.h"
#include "game/foundation/animated_button.h"
#include "game/foundation/application_name_text.h"
#include "game/foundation/button_click_propection.h"
#include "game/foundation/button_press_animation.h"
#include "game/foundation/coroutine_utility.h"
#include "game/foundation/debug_behaviour.h"
#include "game/foundation/debug_screen.h"
#include "game/foundation/google_button.h"
#include "game/foundation/image_fill_gradient.h"
#include "game/foundation/material_render_queue.h"
#include "game/foundation/random_seed_state_machine.h"
#include "game/foundation/rect_transform_copy.h"
#include "game/foundation/rotator.h"
#include "game/foundation/slider_fill_gradient.h"
#include "game/foundation/slider_text.h"
#include "game/foundation/foundation_calls.h"
#include "game/foundation/social_instance.h"
#include "game/foundation/text_color_switcher.h"
#include "game/foundation/timer_resizer.h"
#include "game/foundation/toggle_name.h"
#include "game/foundation/toggle_scaler.h"
#include "game/foundation/toggle_text.h"
#include "game/foundation/ui_blincker.h"
#include "game/foundation/ui_resizer.h"
#include "game/foundation/ui_shaker.h"
#include "game/foundation/url_linker.h"

using namespace game::foundation_calls;

namespace game {

namespace {

engine::Device& CurrentDevice() { return *engine::Device::Current(); }
float GameFrameTime() { return static_cast<float>(CurrentDevice().time().dt); }

// value / maximum; a zero maximum reads as empty.
float Share(float value, float maximum) { return maximum != 0.0f ? value / maximum : 0.0f; }

}  // namespace

// --- ImageFillGradient ---------------------------------------------------------------------------

void ImageFillGradient::CacheImage() { image = GetComponent<engine::ui::Image>(); }

void ImageFillGradient::Recolor() {
  // The fill amount is used directly as the gradient position, so a quarter-filled image takes the
  // colour at 0.25.
  if (image) image->SetColor(gradient.Evaluate(image->fillAmount()));
}

// --- AnimatedButton ------------------------------------------------------------------------------

void AnimatedButton::ShowSprite() {
  // The index is a public field and the list may be empty, so an index out of range leaves the
  // present sprite in place.
  if (image && index >= 0 && index < static_cast<int>(sprites.size())) image->SetSprite(sprites[index]);
}

void AnimatedButton::StartStep() { ShowSprite(); }
// The index is not reset here, so after a disable the cycle carries on from the sprite it had
// reached, following a full wait.
void AnimatedButton::EnableStep() { StartRoutine(Cycle()); }
void AnimatedButton::DisableStep() { StopAllRoutines(); }

engine::Routine AnimatedButton::Cycle() {
  while (true) {
    // Waiting comes before the step, which gives the sprite from StartStep its own full period.
    // The loop has no exit, so DisableStep has to stop it.
    co_await engine::WaitSeconds(timePeriod);
    ++index;
    // Three sprites run 0, 1, 2, 0. With none, the index falls back to 0 and ShowSprite's range
    // check does the rest.
    if (index >= static_cast<int>(sprites.size())) index = 0;
    ShowSprite();
  }
}

// --- ApplicationNameText -------------------------------------------------------------------------

void ApplicationNameText::CreationStep() {
  if (auto* text = GetComponent<engine::ui::Text>()) text->SetText(CurrentDevice().app().productName);
}

// --- ButtonClickPropection -----------------------------------------------------------------------

void ButtonClickPropection::CreationStep() {
  button = GetComponent<engine::ui::Button>();
  // Added at creation rather than on enable, so that turning the object off and on does not add
  // the listener again.
  if (button) button->onClick.AddListener(this, &ButtonClickPropection::OnClick);
}

// Locks the button at once and leaves the unlocking to a routine one second later. The handle is
// kept so that DisableStep can cancel that routine.
void ButtonClickPropection::OnClick() {
  if (!button) return;
  button->SetInteractable(false);
  hasRunningCoroutine = true;
  pending_ = CoroutineUtility::Do(*this, [this] { EndProtection(); }, 1.0f);
}

void ButtonClickPropection::EndProtection() {
  if (button) button->SetInteractable(true);
  hasRunningCoroutine = false;
}

// Stops the timer but leaves hasRunningCoroutine set on purpose: it is how EnableStep learns that
// the button is still locked and must be released.
void ButtonClickPropection::DisableStep() {
  StopRoutine(pending_);
  pending_ = {};
}

void ButtonClickPropection::EnableStep() {
  // A protection cut short by a disable ends here.
  if (hasRunningCoroutine) EndProtection();
}

// --- ButtonPressAnimation ------------------------------------------------------------------------

void ButtonPressAnimation::CreationStep() {
  // The look at creation becomes the resting look. LateStep pulls towards it on every frame
  // without a press, so a scale or alpha set elsewhere later will not last.
  if (button) originScale_ = button->transform().localScale();
  if (group) originAlpha_ = group->alpha();
}

void ButtonPressAnimation::OnPointerDown(engine::ui::PointerEventData& data) {
  (void)data;
  isPressed = true;
}

void ButtonPressAnimation::OnPointerUp(engine::ui::PointerEventData& data) {
  (void)data;
  isPressed = false;
}

void ButtonPressAnimation::LateStep() {
  // This is the share of the remaining distance covered in one frame. With a frame time of 0.02 it
  // is 0.2, so a scale going from 1 to 0.9 passes 0.98 and then 0.964. Clamping makes a frame of
  // 0.1 or longer land exactly on the goal instead of overshooting.
  const float t = engine::Mathf::Clamp01(FADE_SPEED * GameFrameTime());
  if (button) {
    engine::Transform& target = button->transform();
    target.SetLocalScale(engine::Vector3::Lerp(target.localScale(), isPressed ? pressedScale : originScale_, t));
  }
  if (group) group->SetAlpha(engine::Mathf::Lerp(group->alpha(), isPressed ? pressedAlpha : originAlpha_, t));
}

void ButtonPressAnimation::ClonedStep(const engine::CloneMap& map) {
  button = map.Map(button);
  group = map.Map(group);
}

// --- GoogleButton --------------------------------------------------------------------------------

void GoogleButton::OnAchivement() { SocialInstance::ShowAchievements(); }
void GoogleButton::OnLeaderboard() { SocialInstance::ShowLeaderboards(); }

void GoogleButton::RegisterMethods(engine::MethodBuilder<GoogleButton>& m) {
  m.Method(kOnAchivement, &GoogleButton::OnAchivement);
  m.Method(kOnLeaderboard, &GoogleButton::OnLeaderboard);
}

// --- MaterialRenderQueue -------------------------------------------------------------------------

void MaterialRenderQueue::EnableStep() {
  auto* renderer = GetComponent<engine::render::Renderer>();
  if (renderer == nullptr) return;
  if (std::shared_ptr<engine::render::Material> material = renderer->sharedMaterial()) {
    material->SetRenderQueue(renderQueue);
  }
}

// --- RandomSeedStateMachine ----------------------------------------------------------------------

void RandomSeedStateMachine::OnStateEnter(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo& state,
                                          int layer) {
  (void)state, (void)layer;
  // The upper bound is excluded, so the default maxSeed of 2 yields 0 or 1.
  animator.SetInteger(seedParameterName, CurrentDevice().random().Range(0, maxSeed));
}

// --- RectTransformCopy ---------------------------------------------------------------------------

void RectTransformCopy::FrameStep() {
  if (!fromTransform || !self) return;
  // Position and size delta are all that is copied; rotation, scale and anchors stay as they are
  // on the receiving side.
  self->transform().SetPosition(fromTransform->transform().position());
  self->SetSizeDelta(fromTransform->sizeDelta());
}

void RectTransformCopy::ClonedStep(const engine::CloneMap& map) {
  fromTransform = map.Map(fromTransform);
  self = map.Map(self);
}

// --- Rotator -------------------------------------------------------------------------------------

void Rotator::FrameStep() { transform().Rotate(cashedSpeed * GameFrameTime(), engine::Space::Self); }

// --- SliderFillGradient --------------------------------------------------------------------------

void SliderFillGradient::EnableStep() {
  // Both lookups run on every enable and replace whatever the fields held, so a slider assigned by
  // hand does not survive.
  slider = GetComponentInParent<engine::ui::Slider>();
  image = GetComponent<engine::ui::Image>();
}

void SliderFillGradient::GuiStep() {
  if (!slider || !image) return;
  // The share is measured from zero: a value of 30 with a maximum of 120 samples the gradient at
  // 0.25.
  image->SetColor(gradient.Evaluate(Share(slider->value(), slider->maxValue())));
}

void SliderFillGradient::ClonedStep(const engine::CloneMap& map) {
  image = map.Map(image);
  slider = map.Map(slider);
}

// --- SliderText ----------------------------------------------------------------------------------

void SliderText::EnableStep() {
  slider = GetComponentInParent<engine::ui::Slider>();
  text = GetComponent<engine::ui::Text>();
}

void SliderText::GuiStep() {
  if (!slider || !text) return;
  const float value = slider->value();
  const float maximum = slider->maxValue();
  const float t = Share(value, maximum);
  // Truncation drops the fraction towards zero and does not round: a share of 0.256 becomes 25.6
  // percent and is shown as 25.
  auto number = [this](float v) { return integerOnly ? std::trunc(v) : v; };
  switch (type) {
    case SliderTextType::PERCENT:
      text->SetText(engine::Format(format, number(t * 100.0f)));
      break;
    case SliderTextType::SHOW_WITH_MAX:
      // The maximum travels as a second argument, so the format string needs a second placeholder
      // to show it.
      text->SetText(engine::Format(format, number(value), number(maximum)));
      break;
    case SliderTextType::SHOW_VALUE_ONLY:
      text->SetText(engine::Format(format, number(value)));
      break;
    case SliderTextType::NONE:
      // The text is left alone in this case, but the colour below is still updated.
      break;
  }
  text->SetColor(gradient.Evaluate(t));
}

void SliderText::ClonedStep(const engine::CloneMap& map) {
  slider = map.Map(slider);
  text = map.Map(text);
}

// --- TextColorSwitcher ---------------------------------------------------------------------------

void TextColorSwitcher::Change(bool activate) {
  if (text) text->SetColor(activate ? active : inactive);
}

void TextColorSwitcher::RegisterMethods(engine::MethodBuilder<TextColorSwitcher>& m) {
  m.Method(kChange, &TextColorSwitcher::Change);
}

// --- ToggleName ----------------------------------------------------------------------------------

void ToggleName::SetFirstFour(bool active) {
  // Guards against lists with fewer than four entries; objects after the fourth are never touched.
  const std::size_t n = std::min<std::size_t>(4, nameEffectText.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (engine::GameObject* go = nameEffectText[i].get()) go->SetActive(active);
  }
}

void ToggleName::StartStep() { SetFirstFour(true); }
void ToggleName::ToggleChanged(bool on) { SetFirstFour(!on); }

void ToggleName::RegisterMethods(engine::MethodBuilder<ToggleName>& m) {
  m.Method(kToggleChanged, &ToggleName::ToggleChanged);
}

void ToggleName::ClonedStep(const engine::CloneMap& map) {
  for (auto& go : nameEffectText) go = map.Map(go);
}

// --- ToggleScaler / ToggleText -------------------------------------------------------------------

namespace {
// Moves a fade position in a straight line towards 1 when on and towards 0 when off, clamped at
// both ends. With speed 10 and a frame time of 0.02 each call moves it by 0.2, so a complete fade
// takes five frames. The caller must store the result, because the function keeps nothing.
float Approach(float dot, bool on, float speed) {
  return engine::Mathf::Clamp01(dot + (on ? 1.0f : -1.0f) * speed * GameFrameTime());
}
}  // namespace

void ToggleScaler::CreationStep() {
  toggle = GetComponent<engine::ui::Toggle>();
  rect = GetComponent<engine::ui::RectTransform>();
}

void ToggleScaler::LateStep() {
  if (!toggle) return;
  dot = Approach(dot, toggle->isOn(), fadeSpeed);
  // The scale is uniform over all three axes: halfway between 1.0 and 1.1 gives 1.05.
  transform().SetLocalScale(engine::Vector3::one * engine::Mathf::Lerp(defaultScale, selectedScale, dot));
}

void ToggleScaler::ClonedStep(const engine::CloneMap& map) {
  toggle = map.Map(toggle);
  rect = map.Map(rect);
}

void ToggleText::CreationStep() {
  toggle = GetComponentInParent<engine::ui::Toggle>(true);
  text = GetComponent<engine::ui::Text>();
}

void ToggleText::FrameStep() {
  if (!toggle || !text) return;
  dot = Approach(dot, toggle->isOn(), fadeSpeed);
  text->SetColor(gradient.Evaluate(dot));
}

void ToggleText::ClonedStep(const engine::CloneMap& map) {
  toggle = map.Map(toggle);
  text = map.Map(text);
}

// --- UIBlincker ----------------------------------------------------------------------------------

void UIBlincker::EnableStep() {
  currentGragientTime = MinGradientTime;
  targetTime = MaxGradientTime;
}

void UIBlincker::FrameStep() {
  // The direction turns once the position is within Eps of an end. In between, targetTime stays as
  // it was, which is what keeps the sweep going one way. With steps of 0.02, a rise through 0.94
  // to 0.96 passes the 0.95 limit, and the next frame goes back to 0.94.
  if (currentGragientTime > MaxGradientTime - Eps) {
    targetTime = MinGradientTime;
  } else if (currentGragientTime < MinGradientTime + Eps) {
    targetTime = MaxGradientTime;
  }
  currentGragientTime = engine::Mathf::MoveTowards(currentGragientTime, targetTime, speed * GameFrameTime());
  if (target) target->SetColor(gradient.Evaluate(currentGragientTime));
}

// --- UIResizer -----------------------------------------------------------------------------------

void UIResizer::StartStep() {
  // The public scale values are read here and not in FrameStep, so changing them after the start
  // has no effect. The z component stays 1 at both ends.
  maxScale_ = {maxScaleValue, maxScaleValue, 1.0f};
  minScale_ = {minScaleValue, minScaleValue, 1.0f};
  targetScale_ = maxScale_;
  // The thresholds lie Eps inside the range: scales of 1.2 and 0.8 give 1.15 and 0.85.
  upper_ = maxScaleValue - Eps;
  lower_ = minScaleValue + Eps;
}

void UIResizer::FrameStep() {
  if (engine::Transform* t = target.get()) {
    PulseScale(*t, targetScale_, minScale_, maxScale_, upper_, lower_, speed * GameFrameTime());
  }
}

// --- UIShaker ------------------------------------------------------------------------------------

void UIShaker::EnableStep() {
  // Puts back the closed picture and the cleared flag, so that enabling the component again after
  // a finished run replays the whole sequence.
  if (lootboxImage) lootboxImage->SetSprite(lootboxSprite);
  End = false;
  endTime_ = CurrentDevice().time().time + waitTime;
}

void UIShaker::FrameStep() {
  const double now = CurrentDevice().time().time;
  if (now < endTime_) {
    const engine::Vector3 euler = transform().localEulerAngles();
    // PingPong runs between 0 and twice the angle, and subtracting the angle centres the swing on
    // zero. With angle 10 and a product of 25, it returns 15 and z becomes 5. The phase follows
    // the game clock, not the moment of enabling, so the swing may begin anywhere in its range.
    const float z = engine::Mathf::PingPong(speed * static_cast<float>(now), 2.0f * angle) - angle;
    transform().SetLocalEulerAngles({euler.x, euler.y, z});
    return;
  }
  // Clears the entire rotation, including the x and y angles that the shaking had preserved.
  transform().SetLocalRotation(engine::Quaternion::identity);
  if (lootboxImage) lootboxImage->SetSprite(lootboxOpenSprite);
  End = true;
  // Keeps the closing block from running again on the next frame; EnableStep starts the next run.
  SetEnabled(false);
}

// --- URLLinker -----------------------------------------------------------------------------------

void URLLinker::OpenLink(const std::string& url) { CurrentDevice().OpenURL(url); }

void URLLinker::RegisterMethods(engine::MethodBuilder<URLLinker>& m) { m.Method(kOpenLink, &URLLinker::OpenLink); }

// --- Debug ---------------------------------------------------------------------------------------

void DebugBehaviour::EnableStep() {
  if (CurrentDevice().app().developmentBuild) gameObject().SetActive(false);
}

void DebugScreen::CreationStep() {
  if (ui) ui->SetActive(CurrentDevice().app().developmentBuild);
  // The two sub-panels begin hidden in every kind of build, while the main panel depends on the
  // build.
  if (renderOptions) renderOptions->SetActive(false);
  if (utils) utils->SetActive(false);
}

void DebugScreen::ClonedStep(const engine::CloneMap& map) {
  ui = map.Map(ui);
  renderOptions = map.Map(renderOptions);
  utils = map.Map(utils);
}

}  // namespace game
