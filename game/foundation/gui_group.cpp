/*
 * Animates panels with one clock, `timer`, that LateStep moves up while SHOWING and down while
 * HIDING; Fraction turns it into the alpha, scale or slide position. CreationStep has to record
 * the panel's layout first, since showing and sliding return to it. TimedPopup adds a stay: once
 * shown, it reuses the same clock as a countdown and then hides itself. UIPopup fills in texts and
 * times before starting its TimedPopup, and the static ShowPopup calls reach the UIPopup enabled
 * last, if it is still enabled. CanvasGroupManager stands apart and blanks a canvas group on
 * request.
 */
#include "game/foundation/gui_group.h"

#include "engine/core/device.h"
#include "game/foundation/global_audio_system.h"
#include "game/hud/audio_settings.h"
#include "game/hud/text_localization.h"

namespace game {

namespace {

using engine::Vector2;
using engine::Vector3;

double RealFrameTime() { return engine::Device::Current()->time().unscaledDt; }
double GameFrameTime() { return engine::Device::Current()->time().dt; }

struct PopupState {
  engine::Ref<UIPopup> instance;
};

}  // namespace

// --- GUIGroup ------------------------------------------------------------------------------------

void GUIGroup::RegisterMethods(engine::MethodBuilder<GUIGroup>& m) {
  // The delayed Show and Hide reach the parameterless versions through Invoke by these names, so
  // the strings here and there must match.
  m.Method("Show", static_cast<void (GUIGroup::*)()>(&GUIGroup::Show));
  m.Method("Hide", static_cast<void (GUIGroup::*)()>(&GUIGroup::Hide));
  m.Method("Show", static_cast<void (GUIGroup::*)(float)>(&GUIGroup::Show));
  m.Method("Hide", static_cast<void (GUIGroup::*)(float)>(&GUIGroup::Hide));
  m.Method("SetVisible", &GUIGroup::SetVisible);
}

void GUIGroup::CreationStep() {
  engine::ui::RectTransform* rect = GetComponent<engine::ui::RectTransform>();
  self_ = rect;
  const Vector3 position = transform().position();
  originPos_ = {position.x, position.y};
  originRot_ = transform().eulerAngles();
  const Vector3 scale = transform().localScale();
  originScale_ = {scale.x, scale.y};
  if (rect != nullptr) {
    originSize_ = rect->sizeDelta();
    originAnchorMax_ = rect->anchorMax();
    originAnchorMin_ = rect->anchorMin();
  }
}

void GUIGroup::EnableStep() {
  // A panel switched off in mid-animation starts idle again. Show also relies on this: any other
  // stage after activation means autoShow has already started the panel.
  stage = Stage::NONE;
  if (autoShow) OnShowInvoked();
}

void GUIGroup::ClonedStep(const engine::CloneMap& map) {
  showFrom = map.Map(showFrom);
  hideTo = map.Map(hideTo);
  group_ = map.Map(group_);
  self_ = map.Map(self_);
}

engine::ui::CanvasGroup* GUIGroup::Group() {
  if (!group_) group_ = GetComponent<engine::ui::CanvasGroup>();
  return group_.get();
}

bool GUIGroup::IsShown() const { return gameObject().activeSelf() && stage != Stage::HIDING; }

void GUIGroup::Show() {
  // An active panel in stage NONE counts as shown, so this returns for it as well.
  if (IsShown()) return;
  const bool activating = !gameObject().activeSelf();
  gameObject().SetActive(true);
  // An automatic panel has just started showing in its enable step: once is enough.
  if (activating && autoShow && stage != Stage::NONE) return;
  OnShowInvoked();
}

void GUIGroup::Show(float delay) { Invoke("Show", delay); }
void GUIGroup::Hide(float delay) { Invoke("Hide", delay); }

void GUIGroup::SetVisible(bool visible) {
  if (visible == IsShown()) return;
  if (visible) {
    Show();
  } else {
    Hide();
  }
}

void GUIGroup::OnShowInvoked() {
  if (showClip && AudioSettings::IsOn()) GlobalAudioSystem::PlayGuiSound(showClip.get(), volume);
  if (fade) {
    timer = 0.0f;
    stage = Stage::SHOWING;
    OnShowing();
  } else {
    timer = fadeDuration;
    stage = Stage::SHOWN;
    OnShown();
  }
}

void GUIGroup::Hide() {
  // The sound switch holds for both sounds: one who switched sound off hears neither.
  if (hideClip && AudioSettings::IsOn()) GlobalAudioSystem::PlayGuiSound(hideClip.get(), volume);
  if (fade) {
    timer = fadeDuration;
    stage = Stage::HIDING;
    OnHiding();
  } else {
    timer = 0.0f;
    stage = Stage::NONE;
    OnHidden();
  }
}

void GUIGroup::OnHidden() {
  Refresh();
  gameObject().SetActive(false);
}

void GUIGroup::OnShowing() {
  if (!showFrom && !hideTo) return;
  transform().SetPosition({originPos_.x, originPos_.y, 0.0f});
  transform().SetEulerAngles(originRot_);
  transform().SetLocalScale({originScale_.x, originScale_.y, 0.0f});
  if (engine::ui::RectTransform* rect = self_.get()) {
    rect->SetSizeDelta(originSize_);
    rect->SetAnchorMax(originAnchorMax_);
    rect->SetAnchorMin(originAnchorMin_);
  }
}

void GUIGroup::OnShown() { Refresh(); }

float GUIGroup::Fraction() const {
  // With fadeDuration 0.1 a timer of 0.05 gives 0.5, and 0.16 is held at 1. With zero duration, a
  // timer of 0 gives 1 and a negative one gives 0.
  if (fadeDuration > 0.0f) return engine::Mathf::Clamp01(timer / fadeDuration);
  return timer >= 0.0f ? 1.0f : 0.0f;
}

void GUIGroup::Refresh() {
  const float t = Fraction();
  if (engine::ui::CanvasGroup* group = Group()) group->SetAlpha(t);
  // Slide sets the scale itself, so panels with a reference rectangle skip this. With the default
  // 0.5 and 1.0, t = 0.5 gives a scale of 0.75.
  if (useScale && !showFrom && !hideTo) {
    transform().SetLocalScale(Vector3::one * engine::Mathf::Lerp(minScale, maxScale, t));
  }
}

void GUIGroup::Slide(const engine::ui::RectTransform& from, float t) {
  const engine::Transform& source = from.transform();
  const Vector3 position = source.position();
  transform().SetPosition(Vector3::Lerp(position, {originPos_.x, originPos_.y, 0.0f}, t));
  if (engine::ui::RectTransform* rect = self_.get()) {
    rect->SetSizeDelta(Vector2::Lerp(from.sizeDelta(), originSize_, t));
  }
  transform().SetEulerAngles(Vector3::Lerp(source.eulerAngles(), originRot_, t));
  transform().SetLocalScale(Vector3::Lerp(source.localScale(), {originScale_.x, originScale_.y, 0.0f}, t));
  if (engine::ui::RectTransform* rect = self_.get()) {
    rect->SetAnchorMax(Vector2::Lerp(from.anchorMax(), originAnchorMax_, t));
    rect->SetAnchorMin(Vector2::Lerp(from.anchorMin(), originAnchorMin_, t));
  }
}

void GUIGroup::LateStep() {
  const float dt = static_cast<float>(RealFrameTime());
  if (stage == Stage::SHOWING) {
    if (showFrom && fade) Slide(*showFrom, Fraction());
    // The test comes before the clock moves. With fadeDuration 0.1 and frames of 0.04 s, the steps
    // see 0, 0.04, 0.08 and 0.12, so the fourth one ends the showing; a zero duration ends it at
    // the first.
    if (timer >= fadeDuration) {
      stage = Stage::SHOWN;
      OnShown();
    }
    timer += dt;
  } else if (stage == Stage::HIDING) {
    if (hideTo && fade) Slide(*hideTo, Fraction());
    // Strictly below zero: from 0.1 with 0.04 s frames the steps see 0.1, 0.06, 0.02 and -0.02,
    // and the fourth hides the panel. A step that sees exactly 0 waits one more frame.
    if (timer < 0.0f) {
      stage = Stage::NONE;
      OnHidden();
    }
    timer -= dt;
  } else {
    return;
  }
  Refresh();
}

// --- TimedPopup ----------------------------------------------------------------------------------

void TimedPopup::OnShown() {
  // The base call refreshes from the fade clock, so it must run before the timer gets its second
  // use as the remaining display time.
  GUIGroup::OnShown();
  timer = durationSeconds;
}

void TimedPopup::LateStep() {
  GUIGroup::LateStep();
  if (stage != Stage::SHOWN) return;
  if (timer < 0.0f) {
    Hide();
  } else {
    // Game time, unlike the fades: while game time stands still the popup stays up.
    timer -= static_cast<float>(GameFrameTime());
  }
}

// A popup that is still SHOWING needs nothing here, because OnShown reads the new durationSeconds
// when the fade ends.
void TimedPopup::Restart() {
  if (!gameObject().activeSelf()) {
    gameObject().SetActive(true);  // an automatic popup starts showing here
    if (stage == Stage::NONE) OnShowInvoked();
  } else if (stage == Stage::SHOWN) {
    timer = durationSeconds;
  } else if (stage != Stage::SHOWING) {
    OnShowInvoked();  // hiding or idle: from the start again
  }
}

// --- UIPopup ---------------------------------------------------------------------------------------

UIPopup* UIPopup::Instance() { return engine::DeviceLocal<PopupState>::Current().instance.get(); }

void UIPopup::ShowPopup(const std::string& title, const std::string& message, bool localized, float time,
                        float fadeTime) {
  if (UIPopup* popup = Instance()) popup->Show(title, message, localized, time, fadeTime);
}

void UIPopup::ShowPopup(PopupConfig::Type type, float time, float fadeTime) {
  UIPopup* popup = Instance();
  if (popup == nullptr) return;
  // A copy, so the loop holds even if `popups` changes during a ShowPopup call. Matching entries
  // are shown in turn, and the last one's texts remain.
  const std::vector<PopupConfig> entries = popup->popups;
  for (const PopupConfig& entry : entries) {
    if (entry.type == type) ShowPopup(entry.title, entry.message, entry.localized, time, fadeTime);
  }
}

void UIPopup::Show(const std::string& titleText, const std::string& messageText, bool localized, float time,
                   float fadeTime) {
  if (title) title->SetText(localized ? TextLocalization::Localize(titleText) : titleText);
  if (message) message->SetText(localized ? TextLocalization::Localize(messageText) : messageText);
  TimedPopup* popup = timedPopup.get();
  if (popup != nullptr) {
    // Set before the object is activated or restarted, since the fade and the countdown read them.
    popup->durationSeconds = time;
    popup->fadeDuration = fadeTime;
  }
  engine::GameObject* object = popupTransform ? &popupTransform->gameObject() : nullptr;
  if (object == nullptr) return;
  if (popup != nullptr && &popup->gameObject() == object) {
    // A popup that is already up shows the new texts for the full new time.
    popup->Restart();
  } else {
    object->SetActive(true);
  }
}

void UIPopup::EnableStep() {
  engine::DeviceLocal<PopupState>::Current().instance = this;
  timedPopup = GetComponentInChildren<TimedPopup>(true);
  if (popupTransform) popupTransform->gameObject().SetActive(false);
}

void UIPopup::DisableStep() {
  PopupState& state = engine::DeviceLocal<PopupState>::Current();
  // Another UIPopup enabled later may already hold the slot, and this one must not clear it.
  if (state.instance.get() == this) state.instance = {};
}

void UIPopup::ClonedStep(const engine::CloneMap& map) {
  popupTransform = map.Map(popupTransform);
  title = map.Map(title);
  message = map.Map(message);
  timedPopup = map.Map(timedPopup);
}

// --- CanvasGroupManager ----------------------------------------------------------------------------

void CanvasGroupManager::RegisterMethods(engine::MethodBuilder<CanvasGroupManager>& m) {
  m.Method("Disable", &CanvasGroupManager::Disable);
}

void CanvasGroupManager::CreationStep() { canvasGroup = GetComponent<engine::ui::CanvasGroup>(); }

// The object stays active and its components keep running; only the group's visibility and input
// are switched off.
void CanvasGroupManager::Disable() {
  engine::ui::CanvasGroup* group = canvasGroup.get();
  if (group == nullptr) return;
  group->SetInteractable(false);
  group->SetBlocksRaycasts(false);
  group->SetAlpha(0.0f);
}

}  // namespace game
