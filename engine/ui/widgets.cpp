/*
 * Implements interactive UI controls that turn pointer, selection and keyboard events into stored
 * values, visuals and change events. Selectable tracks the pointer and selection flags and derives
 * a tint from them; the other controls built on it test IsInteractable before acting on a press or
 * click. Toggle, Slider, Scrollbar, Dropdown and InputField each funnel changes through a Set
 * method that leaves early on an unchanged value, stores the new one, refreshes the visuals and
 * notifies last, so listeners see finished state. ScrollRect converts between content position and
 * a 0 to 1 scroll position, and writes to its scrollbars without notification so that the two do
 * not drive each other in a loop. Cloning passes references and listeners through a CloneMap, and
 * the closing functions expose keyboard and cursor state held per device.
 */
#include "engine/ui/widgets.h"

#include <cfenv>
#include <cmath>

#include "engine/core/inline_list.h"
#include "engine/core/text.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

bool Horizontal(SliderDirection d) { return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft; }
// True when the value grows against the rect's axis. Anchors run left to right and bottom to top,
// so right-to-left and top-to-bottom bars have to mirror their fraction as 1 - f.
bool Reversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

// Where the pointer lies along the rect's axis, 0 at the start and 1 at the end, clamped.
bool PointerFraction(const RectTransform& rect, const PointerEventData& data, int axis, float& out) {
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, data.position, data.pressEventCamera(), local)) {
    return false;
  }
  const Rect r = rect.rect();
  const float size = r.size()[axis];
  // A collapsed rect has no meaningful fraction, and the division below would give infinity or
  // NaN.
  if (size == 0.0f) return false;
  out = Mathf::Clamp01((local[axis] - r.position()[axis]) / size);
  return true;
}

// Rounds halves to even.
float RoundEven(float v) { return std::nearbyint(v); }

}  // namespace

// --- Selectable --------------------------------------------------------------------------------

void Selectable::SetInteractable(bool value) {
  interactable_ = value;
  if (!value) {
    // A press in progress is dropped here, otherwise the control would come back as Pressed when
    // it is made interactable again.
    pointerDown_ = false;
    if (EventSystem* system = EventSystem::current(); system != nullptr && system->currentSelectedGameObject() == &gameObject()) {
      system->SetSelectedGameObject(nullptr);
    }
  }
  UpdateTint();
}

// Three conditions must hold together: the control's own flag, its active and enabled state, and
// the CanvasGroup result for its object. The result is computed on each call, so a change in the
// group affects input at once, while the tint waits for the next UpdateTint.
bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::Of(gameObject()).interactable;
}

Graphic* Selectable::targetGraphic() const { return targetGraphic_.get(); }

void Selectable::SetTargetGraphic(Graphic* graphic) {
  // The old graphic gets a neutral white tint back, since no later UpdateTint will reach it and it
  // would keep the last state colour.
  if (Graphic* old = targetGraphic_.get()) old->SetTint(Color::white);
  targetGraphic_ = Ref<Graphic>(graphic);
  UpdateTint();
}

// The flags can be set at the same time, so the order of the tests is the priority: Disabled,
// Pressed, Selected, Highlighted, Normal. A selected control under the pointer therefore shows the
// Selected colour, not the Highlighted one.
Selectable::State Selectable::currentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (pointerDown_) return State::Pressed;
  if (selected_) return State::Selected;
  if (pointerInside_) return State::Highlighted;
  return State::Normal;
}

// Recomputes the colour from the current flags instead of tracking transitions, so it can be
// called at any time and repeatedly. Code that changes a flag read by currentState must call it
// afterwards.
void Selectable::UpdateTint() {
  Graphic* g = targetGraphic_.get();
  if (g == nullptr) return;
  Color c = colors.normalColor;
  switch (currentState()) {
    case State::Normal: c = colors.normalColor; break;
    case State::Highlighted: c = colors.highlightedColor; break;
    case State::Pressed: c = colors.pressedColor; break;
    case State::Selected: c = colors.selectedColor; break;
    case State::Disabled: c = colors.disabledColor; break;
  }
  g->SetTint(c * colors.colorMultiplier);
}

void Selectable::Select() {
  EventSystem* system = EventSystem::current();
  // Selecting from inside a selection change is refused, so a handler reacting to that change
  // cannot start a nested one.
  if (system == nullptr || system->alreadySelecting()) return;
  system->SetSelectedGameObject(&gameObject());
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  Select();
  pointerDown_ = true;
  UpdateTint();
}

// Interactability is deliberately not tested: a control disabled in mid-press still has to clear
// its pressed flag.
void Selectable::OnPointerUp(PointerEventData& data) {
  if (data.button != InputButton::Left) return;
  pointerDown_ = false;
  UpdateTint();
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  UpdateTint();
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
  UpdateTint();
}

void Selectable::OnSelect() {
  selected_ = true;
  UpdateTint();
}

void Selectable::OnDeselect() {
  selected_ = false;
  UpdateTint();
}

// currentState depends on whether the component is enabled, so the tint is recomputed here even
// though no flag has changed.
void Selectable::EnableStep() { UpdateTint(); }

void Selectable::ClonedStep(const CloneMap& map) { targetGraphic_ = map.Map(targetGraphic_); }

void Selectable::DisableStep() {
  // The matching exit, up and deselect events may not arrive while the control is disabled, so the
  // flags are cleared to keep it from returning highlighted or pressed.
  pointerInside_ = pointerDown_ = selected_ = false;
  UpdateTint();
}

// --- Button --------------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::ClonedStep(const CloneMap& map) {
  Selectable::ClonedStep(map);
  onClick.Remap(map);
}

// --- Toggle ----------------------------------------------------------------------------------------

ToggleGroup* Toggle::group() const { return group_.get(); }

// Moves the toggle between groups. An inactive toggle just stores the reference; EnableStep
// registers it later, so a group's list holds toggles that are taking part.
void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.get()) old->UnregisterToggle(*this);
  group_ = Ref<ToggleGroup>(group);
  if (group != nullptr && isActiveAndEnabled()) {
    group->RegisterToggle(*this);
    if (isOn_) group->NotifyToggleOn(*this);
  }
}

// Inside a group, switching on turns the others off, and switching off the last one is undone
// unless allowSwitchOff is set. With A the sole toggle on, A.Set(false) stores false, finds none
// on, and restores true; since that equals the old value, no event fires.
void Toggle::Set(bool value, bool notify) {
  if (isOn_ == value) return;
  const bool was = isOn_;
  // Stored before the group is asked, because AnyTogglesOn also looks at this toggle and would
  // otherwise count its old state.
  isOn_ = value;
  ToggleGroup* g = group_.get();
  if (g != nullptr && isActiveAndEnabled()) {
    if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      isOn_ = true;
      g->NotifyToggleOn(*this, notify);
    }
  }
  ShowCheck();
  // Compared with the earlier value because the group may have restored it. Toggles switched off
  // by the group have already sent their events by now, so the newly chosen one reports last.
  if (notify && isOn_ != was) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowCheck() {
  if (Graphic* check = graphic.get()) check->SetFadeAlpha(isOn_ ? 1.0f : 0.0f);
}

void Toggle::OnPointerClick(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

void Toggle::EnableStep() {
  Selectable::EnableStep();
  if (ToggleGroup* g = group_.get()) {
    // Registration ignores duplicates, so it does no harm if SetGroup has already added this
    // toggle. If it comes back on, the group then switches off whichever other toggle was chosen
    // meanwhile.
    g->RegisterToggle(*this);
    if (isOn_) g->NotifyToggleOn(*this);
  }
  ShowCheck();
}

void Toggle::DisableStep() {
  // Leaving the group means a disabled toggle no longer counts in AnyTogglesOn and is not switched
  // off by its former peers.
  if (ToggleGroup* g = group_.get()) g->UnregisterToggle(*this);
  Selectable::DisableStep();
}

void Toggle::ClonedStep(const CloneMap& map) {
  Selectable::ClonedStep(map);
  onValueChanged.Remap(map);
  graphic = map.Map(graphic);
  group_ = map.Map(group_);
}

void ToggleGroup::RegisterToggle(Toggle& toggle) {
  const Ref<Toggle> ref(&toggle);
  if (std::find(toggles_.begin(), toggles_.end(), ref) == toggles_.end()) toggles_.push_back(ref);
}

void ToggleGroup::UnregisterToggle(Toggle& toggle) { std::erase(toggles_, Ref<Toggle>(&toggle)); }

// Switches off the other registered toggles, with the given one left as it is. References are
// resolved again at each step because a listener called earlier in the loop may have destroyed a
// toggle.
void ToggleGroup::NotifyToggleOn(Toggle& toggle, bool notify) {
  // Over a snapshot: a listener may register or drop toggles.
  InlineList<Ref<Toggle>, 16> toggles;
  for (const Ref<Toggle>& ref : toggles_) toggles.push_back(ref);
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    Toggle* t = toggles[i].get();
    if (t == nullptr || t == &toggle || !t->isOn_) continue;
    // Written directly instead of through Set, which would apply the group's rule again and call
    // back into this method.
    t->isOn_ = false;
    t->ShowCheck();
    if (notify) t->onValueChanged.Invoke(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (const Ref<Toggle>& ref : toggles_) {
    if (Toggle* t = ref.get(); t != nullptr && t->isOn_) return true;
  }
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const Ref<Toggle>& ref : toggles_) {
    if (Toggle* t = ref.get(); t != nullptr && t->isOn_) out.push_back(t);
  }
  return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool allowed = allowSwitchOff;
  // Lifted for the duration of the loop, since Set would otherwise turn the last toggle back on.
  // The former setting is put back at the end.
  allowSwitchOff = true;
  // Listeners run by Set may register or remove toggles, so the loop walks a copy of the list.
  const std::vector<Ref<Toggle>> toggles = toggles_;
  for (const Ref<Toggle>& ref : toggles) {
    if (Toggle* t = ref.get()) t->Set(false, notify);
  }
  allowSwitchOff = allowed;
}

// Establishes the rule that one toggle is on when switching off is not allowed, by turning on the
// first registered toggle that still exists.
void ToggleGroup::StartStep() {
  if (!allowSwitchOff && !AnyTogglesOn()) {
    for (const Ref<Toggle>& ref : toggles_) {
      if (Toggle* t = ref.get()) {
        t->SetIsOn(true);
        break;
      }
    }
  }
}

// --- Slider and scrollbar ----------------------------------------------------------------------------

void ValueBar::Changed(bool notify) {
  if (notify) onValueChanged.Invoke(value_);
}

// Pointer positions are measured against the handle's parent because the handle itself moves with
// the value. Without a handle or a parent the bar's own rect is used.
const RectTransform* ValueBar::DragArea() const {
  if (RectTransform* handle = handleRect.get()) {
    if (const RectTransform* area = handle->parentRect()) return area;
  }
  return GetComponent<RectTransform>();
}

void ValueBar::OnPointerDown(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  Selectable::OnPointerDown(data);
  // A press counts as a drag to that point, so clicking the track moves the value without any
  // pointer movement.
  OnDrag(data);
}

void ValueBar::OnDrag(PointerEventData& data) {
  const RectTransform* area = DragArea();
  float f = 0.0f;
  if (data.button != InputButton::Left || !IsInteractable() || area == nullptr) return;
  if (!PointerFraction(*area, data, Horizontal(direction) ? 0 : 1, f)) return;
  // Both axes measure from left or bottom; a reversed bar pressed at 0.2 therefore passes 0.8 to
  // DragTo.
  DragTo(Reversed(direction) ? 1.0f - f : f);
}

void ValueBar::ClonedStep(const CloneMap& map) {
  Selectable::ClonedStep(map);
  onValueChanged.Remap(map);
  handleRect = map.Map(handleRect);
}

void Slider::SetMinValue(float value) {
  min_ = value;
  Set(value_, true);
  // Needed even when Set changes nothing: the same value lies at a different fraction once the
  // range moves. A value of 5 is at 0.5 in 0..10 but at 0 in 5..10.
  UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
  max_ = value;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value) {
  wholeNumbers_ = value;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::Set(float value, bool notify) {
  // The bounds may be given in descending order, so they are sorted for the clamp. normalizedValue
  // keeps the original order, which makes a slider from 10 to 0 run the other way.
  const float lo = Mathf::Min(min_, max_);
  const float hi = Mathf::Max(min_, max_);
  float v = Mathf::Clamp(value, lo, hi);
  if (wholeNumbers_) v = RoundEven(v);
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  Changed(notify);
}

float Slider::normalizedValue() const {
  // An empty range has no position to compute, so the slider rests at its start.
  if (Mathf::Approximately(min_, max_)) return 0.0f;
  return Mathf::InverseLerp(min_, max_, value_);
}

void Slider::SetNormalizedValue(float value) { SetValue(Mathf::Lerp(min_, max_, value)); }

// Places fill and handle purely through anchors, so they follow when the parent is resized. At a
// normalized value of 0.25 the fill spans 0 to 0.25 and the handle sits at 0.25; reversed, the
// fill spans 0.75 to 1 and the handle sits at 0.75.
void Slider::UpdateVisuals() {
  const float n = normalizedValue();
  const int axis = Horizontal(direction) ? 0 : 1;
  const bool reversed = Reversed(direction);
  if (RectTransform* fill = fillRect.get()) {
    Vector2 lo = Vector2::zero;
    Vector2 hi = Vector2::one;
    if (reversed) {
      lo[axis] = 1.0f - n;
    } else {
      hi[axis] = n;
    }
    fill->SetAnchorMin(lo);
    fill->SetAnchorMax(hi);
  }
  if (RectTransform* handle = handleRect.get()) {
    Vector2 lo = Vector2::zero;
    Vector2 hi = Vector2::one;
    lo[axis] = hi[axis] = reversed ? 1.0f - n : n;
    handle->SetAnchorMin(lo);
    handle->SetAnchorMax(hi);
  }
}

// A slider with a fill but no handle measures against the fill's parent, because the fill's own
// rect changes length with the value.
const RectTransform* Slider::DragArea() const {
  if (!handleRect) {
    if (RectTransform* fill = fillRect.get()) {
      if (const RectTransform* area = fill->parentRect()) return area;
    }
  }
  return ValueBar::DragArea();
}

void Slider::OnPointerDown(PointerEventData& data) {
  data.useDragThreshold = false;  // the value follows the finger at once
  ValueBar::OnPointerDown(data);
}

void Slider::ClonedStep(const CloneMap& map) {
  ValueBar::ClonedStep(map);
  fillRect = map.Map(fillRect);
}

void Scrollbar::SetSize(float size) {
  size_ = Mathf::Clamp01(size);
  UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int steps) {
  // Negative counts become 0. Both 0 and 1 leave the bar continuous, as Set snaps from two steps
  // upward.
  steps_ = steps < 0 ? 0 : steps;
  Set(value_, true);
}

void Scrollbar::Set(float value, bool notify) {
  float v = Mathf::Clamp01(value);
  // N steps give N positions with both ends included, hence N - 1 intervals. With 5 steps, 0.3
  // becomes round(1.2) / 4 = 0.25.
  if (steps_ > 1) v = std::round(v * static_cast<float>(steps_ - 1)) / static_cast<float>(steps_ - 1);
  if (v == value_) return;
  value_ = v;
  UpdateVisuals();
  Changed(notify);
}

void Scrollbar::UpdateVisuals() {
  RectTransform* handle = handleRect.get();
  if (handle == nullptr) return;
  const int axis = Horizontal(direction) ? 0 : 1;
  const float v = Reversed(direction) ? 1.0f - value_ : value_;
  // The handle can travel only the length it does not cover itself. With size 0.2 and value 0.5 it
  // starts at 0.4 and ends at 0.6; at value 1 it ends exactly at 1.
  const float start = v * (1.0f - size_);
  Vector2 lo = Vector2::zero;
  Vector2 hi = Vector2::one;
  lo[axis] = start;
  hi[axis] = start + size_;
  handle->SetAnchorMin(lo);
  handle->SetAnchorMax(hi);
}

void Scrollbar::DragTo(float fraction) {
  // The handle's centre follows the pointer within the free length.
  const float free = 1.0f - size_;
  // Inverse of the placement in UpdateVisuals: with size 0.2, a pointer at 0.5 gives (0.5 - 0.1) /
  // 0.8 = 0.5. A handle that fills the track has no free length, so the value is 0 and the
  // division is avoided.
  SetValue(free <= 0.0f ? 0.0f : Mathf::Clamp01((fraction - size_ * 0.5f) / free));
}

// --- Dropdown -------------------------------------------------------------------------------------------

namespace {

// One item of an opened dropdown list: a tap chooses its option. It takes the press itself,
// so the dropdown under it does not.
class DropdownItem : public Behaviour, public IPointerDownHandler, public IPointerClickHandler {
  BC_COMPONENT(DropdownItem, Behaviour)

 public:
  Ref<Dropdown> owner;
  int index = 0;
  void OnPointerDown(PointerEventData&) override {}
  void OnPointerClick(PointerEventData& data) override {
    Dropdown* dropdown = owner.get();
    if (dropdown == nullptr || data.button != InputButton::Left || !dropdown->IsInteractable()) return;
    dropdown->SetValue(index);
    // Hide comes last because it destroys the list that contains this item; no member may be read
    // after it.
    dropdown->Hide();
  }
};

}  // namespace

// Resets the index along with the options, because RefreshShownValue uses it to index the list. No
// change event is sent.
void Dropdown::ClearOptions() {
  options_.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& t : texts) options_.push_back(OptionData{t, nullptr});
  // The caption must be refreshed even though value_ stays the same: when the list was empty,
  // index 0 now refers to a real option.
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
  options_.insert(options_.end(), options.begin(), options.end());
  RefreshShownValue();
}

void Dropdown::Set(int value, bool notify) {
  const int count = static_cast<int>(options_.size());
  const int v = count == 0 ? 0 : Mathf::Clamp(value, 0, count - 1);
  if (v == value_) return;
  value_ = v;
  RefreshShownValue();
  if (notify) onValueChanged.Invoke(value_);
}

// Requires value_ to be a valid index whenever options exist, which Set ensures by clamping. With
// no options the caption is emptied and the image disabled.
void Dropdown::RefreshShownValue() {
  const OptionData* shown = options_.empty() ? nullptr : &options_[static_cast<std::size_t>(value_)];
  if (Text* caption = captionText.get()) caption->SetText(shown == nullptr ? std::string() : shown->text);
  if (Image* image = captionImage.get()) {
    image->SetSprite(shown == nullptr ? nullptr : shown->image);
    image->SetEnabled(shown != nullptr && shown->image != nullptr);
  }
}

// Builds the list from scratch at each opening, so it reflects the options at that moment; options
// added while it is open appear the next time.
void Dropdown::Show() {
  if (isExpanded() || !IsInteractable()) return;
  GameObject* list = GameObject::Create("Dropdown List");
  list->transform().SetParent(&transform(), false);
  RectTransform& listRect = RectOf(*list);
  const float height = itemHeight * static_cast<float>(options_.size());
  // Anchored to the dropdown's bottom edge with its pivot at the top, the list hangs below and
  // matches the dropdown's width. Three options with an itemHeight of 20 give a height of 60.
  listRect.SetAnchorMin({0.0f, 0.0f});
  listRect.SetAnchorMax({1.0f, 0.0f});
  listRect.SetPivot({0.5f, 1.0f});
  listRect.SetSizeDelta({0.0f, height});
  listRect.SetAnchoredPosition(Vector2::zero);
  // Drawn and hit above everything else.
  Canvas* canvas = list->AddComponent<Canvas>();
  canvas->SetOverrideSorting(true);
  canvas->SetSortingOrder(30000);
  list->AddComponent<GraphicRaycaster>();
  for (std::size_t i = 0; i < options_.size(); ++i) {
    GameObject* item = GameObject::Create(Format("Item {0}: {1}", static_cast<int>(i), options_[i].text));
    item->transform().SetParent(&list->transform(), false);
    RectTransform& r = RectOf(*item);
    r.SetAnchorMin({0.0f, 1.0f});
    r.SetAnchorMax({1.0f, 1.0f});
    r.SetPivot({0.5f, 1.0f});
    r.SetSizeDelta({0.0f, itemHeight});
    // Items are stacked downward from the list's top edge: with an itemHeight of 20 their offsets
    // are 0, -20 and -40.
    r.SetAnchoredPosition({0.0f, -itemHeight * static_cast<float>(i)});
    item->AddComponent<Image>();
    auto* handler = item->AddComponent<DropdownItem>();
    handler->owner = Ref<Dropdown>(this);
    handler->index = static_cast<int>(i);
    GameObject* label = GameObject::Create("Item Label");
    label->transform().SetParent(&item->transform(), false);
    RectTransform& lr = RectOf(*label);
    lr.SetAnchorMin(Vector2::zero);
    lr.SetAnchorMax(Vector2::one);
    lr.SetSizeDelta(Vector2::zero);
    Text* text = label->AddComponent<Text>();
    text->SetText(options_[i].text);
    // The label covers the whole item, so it must not be a raycast target; the item behind it has
    // to receive the press.
    text->SetRaycastTarget(false);
  }
  list_ = Ref<GameObject>(list);
}

void Dropdown::Hide() {
  if (GameObject* list = list_.get()) {
    // Deactivated first so that the list disappears now, whatever the moment at which Destroy
    // takes effect.
    list->SetActive(false);
    Destroy(list);
  }
  list_ = nullptr;
}

std::vector<GameObject*> Dropdown::items() const {
  std::vector<GameObject*> out;
  GameObject* list = list_.get();
  if (list == nullptr) return out;
  for (int i = 0; i < list->transform().childCount(); ++i) out.push_back(&list->transform().GetChild(i)->gameObject());
  return out;
}

void Dropdown::OnPointerClick(PointerEventData& data) {
  if (data.button != InputButton::Left || !IsInteractable()) return;
  if (isExpanded()) {
    Hide();
  } else {
    Show();
  }
}

void Dropdown::DisableStep() {
  // The list is closed together with the dropdown, so it does not reappear open when the dropdown
  // is enabled again.
  Hide();
  Selectable::DisableStep();
}

void Dropdown::ClonedStep(const CloneMap& map) {
  Selectable::ClonedStep(map);
  onValueChanged.Remap(map);
  captionText = map.Map(captionText);
  captionImage = map.Map(captionImage);
  // The copy starts closed; keeping the reference could let its Hide destroy the list opened by
  // the original.
  list_ = nullptr;
}

// --- InputField -------------------------------------------------------------------------------------------

namespace {

// Converts to one element per code point, so that limits, masking and backspace act on whole code
// points instead of UTF-8 bytes or surrogate halves. The pair D83D DE00 becomes 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600.
std::u32string Decode(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  std::u32string out;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const char16_t c = wide[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Encode(const std::u32string& text) {
  std::u16string wide;
  for (char32_t c : text) {
    if (c >= 0x10000) {
      // Splits a code point above 0xFFFF into a surrogate pair, the reverse of Decode: 0x1F600
      // less 0x10000 is 0xF600, giving D83D and DE00.
      wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      wide.push_back(static_cast<char16_t>(c));
    }
  }
  return Utf16ToUtf8(wide);
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0xC0; }

}  // namespace

void InputField::SetCharacterLimit(int limit) {
  limit_ = limit < 0 ? 0 : limit;
  // Applies the new limit to the existing text, cutting it and notifying if it is too long. A
  // limit of 0 means unlimited.
  Set(text_, true);
}

// Filters typed characters for FrameStep, given the text accumulated so far; Set itself applies
// just the length limit. The context matters for numbers: a minus is accepted only as the first
// character, and a second decimal point is refused.
bool InputField::Accepts(char32_t c, const std::u32string& current) const {
  if (c < 0x20 && !(c == '\n' && lineType == LineType::MultiLineNewline)) return false;
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Autocorrected:
    case ContentType::Password:
      return true;
    case ContentType::IntegerNumber:
      return IsDigit(c) || (c == '-' && current.empty());
    case ContentType::DecimalNumber:
      return IsDigit(c) || (c == '-' && current.empty()) || (c == '.' && current.find(U'.') == std::u32string::npos);
    case ContentType::Pin:
      return IsDigit(c);
    case ContentType::Alphanumeric:
      return IsDigit(c) || IsLetter(c);
    case ContentType::Name:
      return IsLetter(c) || c == ' ' || c == '\'';
    case ContentType::EmailAddress:
      return IsDigit(c) || IsLetter(c) || std::u32string_view(U"!#$%&'*+-/=?^_`{|}~@.").find(c) != std::u32string_view::npos;
  }
  return true;
}

void InputField::Set(std::string text, bool notify) {
  std::u32string chars = Decode(text);
  if (limit_ > 0 && chars.size() > static_cast<std::size_t>(limit_)) {
    chars.resize(static_cast<std::size_t>(limit_));
    text = Encode(chars);
  }
  if (text == text_) return;
  text_ = std::move(text);
  UpdateLabel();
  if (notify) onValueChanged.Invoke(text_);
}

void InputField::UpdateLabel() {
  if (Text* label = textComponent.get()) {
    // One asterisk per code point, so an accented letter of two UTF-8 bytes still shows as a
    // single mark.
    label->SetText(contentType == ContentType::Password || contentType == ContentType::Pin
                       ? std::string(Decode(text_).size(), '*')
                       : text_);
  }
  if (Graphic* hint = placeholder.get()) hint->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
  // A click can reach this method twice, through selection and through OnPointerClick; the
  // focused_ test makes the second call harmless.
  if (readOnly || !IsInteractable() || focused_) return;
  UiSystem& ui = UiSystem::Current();
  // The previous field finishes its edit, and sends its end event, before this one takes the
  // focus.
  if (InputField* other = ui.focusedField(); other != nullptr && other != this) other->DeactivateInputField();
  focused_ = true;
  const Device& device = ui.device();
  // Remembers the frame in which FrameStep must ignore input, so the keys that led to the focus
  // are not typed into the field. At frameCount 10, activation inside a frame stores 10 and skips
  // that frame; outside a frame it stores 9, so nothing is skipped.
  focusFrame_ = device.inFrame() ? device.time().frameCount : device.time().frameCount - 1;
  ui.SetFocusedField(this);
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event, so a listener that deactivates the field again returns at once and
  // the edit ends just once.
  focused_ = false;
  onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData& data) {
  if (data.button != InputButton::Left) return;
  ActivateInputField();
}

void InputField::OnSelect() {
  Selectable::OnSelect();
  ActivateInputField();
}

void InputField::OnDeselect() {
  DeactivateInputField();
  Selectable::OnDeselect();
}

// Collects the frame's edits in a local copy and commits them with a single SetText, so several
// characters typed in one frame cause one change instead of one each.
void InputField::FrameStep() {
  if (!focused_ || UiSystem::Current().device().time().frameCount == focusFrame_) return;
  input::InputState& input = input::DeviceInput::Of(UiSystem::Current().device());
  std::u32string chars = Decode(text_);
  const std::u32string typed = Decode(UiSystem::Current().typedText());
  bool submit = input.GetKeyDown(input::KeyCode::Return) || input.GetKeyDown(input::KeyCode::KeypadEnter);
  bool changed = false;
  if (input.GetKeyDown(input::KeyCode::Backspace) && !chars.empty()) {
    chars.pop_back();
    changed = true;
  }
  for (char32_t c : typed) {
    if (c == '\b') {
      if (!chars.empty()) chars.pop_back(), changed = true;
      continue;
    }
    if ((c == '\n' || c == '\r') && lineType != LineType::MultiLineNewline) {
      // In a field that does not take newlines, a line break ends the edit and the rest of this
      // frame's typed text is dropped.
      submit = true;
      break;
    }
    // Skips instead of leaving the loop, because a later backspace or line break in the same input
    // still has to be handled.
    if (limit_ > 0 && chars.size() >= static_cast<std::size_t>(limit_)) continue;
    if (!Accepts(c, chars)) continue;
    chars.push_back(c);
    changed = true;
  }
  // The text is stored before the field is deactivated, so onEndEdit reports the final content.
  if (changed) SetText(Encode(chars));
  if (submit && lineType != LineType::MultiLineNewline) DeactivateInputField();
}

void InputField::DisableStep() {
  DeactivateInputField();
  Selectable::DisableStep();
}

void InputField::ClonedStep(const CloneMap& map) {
  Selectable::ClonedStep(map);
  onValueChanged.Remap(map);
  onEndEdit.Remap(map);
  textComponent = map.Map(textComponent);
  placeholder = map.Map(placeholder);
}

// --- ScrollRect -------------------------------------------------------------------------------------------

RectTransform* ScrollRect::View() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

// Measures content and view along one axis in the view's local space, which makes them comparable.
// Taking the minimum and maximum over all corners also covers content that is scaled or rotated
// relative to the view. Returns false without a view or content.
bool ScrollRect::Extents(int axis, float& contentMin, float& contentSize, float& viewMin, float& viewSize) const {
  RectTransform* view = View();
  RectTransform* c = content.get();
  if (view == nullptr || c == nullptr) return false;
  const Rect viewRect = view->rect();
  viewMin = viewRect.position()[axis];
  viewSize = viewRect.size()[axis];
  float lo = Mathf::Infinity;
  float hi = Mathf::NegativeInfinity;
  for (const Vector3& corner : c->GetWorldCorners()) {
    const float v = view->transform().InverseTransformPoint(corner)[axis];
    lo = Mathf::Min(lo, v);
    hi = Mathf::Max(hi, v);
  }
  contentMin = lo;
  contentSize = hi - lo;
  return true;
}

float ScrollRect::Normalized(int axis) const {
  float contentMin = 0, contentSize = 0, viewMin = 0, viewSize = 0;
  if (!Extents(axis, contentMin, contentSize, viewMin, viewSize)) return 0.0f;
  const float hidden = contentSize - viewSize;
  // Content that fits has nothing to scroll, and dividing by hidden would fail or flip the sign,
  // so the result is one of the two ends.
  if (hidden <= 0.0f) return viewMin > contentMin ? 1.0f : 0.0f;
  return (viewMin - contentMin) / hidden;
}

// Inverse of Normalized. With content 300 long, a view of 100 starting at 0 and value 0.25, 200 is
// hidden and the content's start must lie at 0 - 0.25 * 200 = -50. The value is not clamped here;
// OnDrag clamps before calling.
void ScrollRect::SetNormalized(float value, int axis) {
  float contentMin = 0, contentSize = 0, viewMin = 0, viewSize = 0;
  RectTransform* c = content.get();
  if (c == nullptr || !Extents(axis, contentMin, contentSize, viewMin, viewSize)) return;
  const float hidden = contentSize - viewSize;
  const float wanted = viewMin - value * hidden;
  const float offset = wanted - contentMin;
  // Ignores differences at the level of rounding error, which would otherwise send change events
  // without visible movement.
  if (std::fabs(offset) < 1e-5f) return;
  Vector2 position = c->anchoredPosition();
  position[axis] += offset;
  c->SetAnchoredPosition(position);
  UpdateScrollbars();
  onValueChanged.Invoke(normalizedPosition());
}

// Detaches the old bar before attaching the new one, so linking the same bar again does not leave
// two listeners. The axis selects the same setter for removal and addition, which must match for
// the removal to work.
void ScrollRect::Link(Ref<Scrollbar>& slot, Scrollbar* bar, int axis) {
  if (Scrollbar* old = slot.get()) {
    old->onValueChanged.RemoveListener(this, axis == 0 ? &ScrollRect::SetHorizontalNormalizedPosition
                                                       : &ScrollRect::SetVerticalNormalizedPosition);
  }
  slot = Ref<Scrollbar>(bar);
  if (bar == nullptr) return;
  bar->onValueChanged.AddListener(this, axis == 0 ? &ScrollRect::SetHorizontalNormalizedPosition
                                                  : &ScrollRect::SetVerticalNormalizedPosition);
  UpdateScrollbars();
}

// Uses the variant without notification: the bars listen back to this object through Link, and a
// normal SetValue would call SetNormalized again.
void ScrollRect::UpdateScrollbars() {
  if (Scrollbar* bar = horizontalBar_.get()) bar->SetValueWithoutNotify(Normalized(0));
  if (Scrollbar* bar = verticalBar_.get()) bar->SetValueWithoutNotify(Normalized(1));
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
  SetNormalized(value.x, 0);
  SetNormalized(value.y, 1);
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
  RectTransform* view = View();
  RectTransform* c = content.get();
  if (data.button != InputButton::Left || view == nullptr || c == nullptr || !isActiveAndEnabled()) return;
  // The start point is kept in the view's space, and dragging_ is set only once both start values
  // are known, as OnDrag relies on them.
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, data.position, data.pressEventCamera(), pointerStart_)) {
    return;
  }
  contentStart_ = c->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
  RectTransform* view = View();
  RectTransform* c = content.get();
  if (!dragging_ || view == nullptr || c == nullptr) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, data.position, data.pressEventCamera(), local)) return;
  const Vector2 delta = local - pointerStart_;
  // Computed from the drag's start plus the total movement, not from the previous event, so errors
  // do not add up and content held at an edge rejoins the pointer when it returns.
  Vector2 position = contentStart_;
  if (horizontal) position.x += delta.x;
  if (vertical) position.y += delta.y;
  const Vector2 before = normalizedPosition();
  c->SetAnchoredPosition(position);
  if (movementType != MovementType::Unrestricted) {
    // Keep the content covering the view (the elastic pull-back is not animated).
    for (int axis = 0; axis < 2; ++axis) {
      float contentMin = 0, contentSize = 0, viewMin = 0, viewSize = 0;
      if (!Extents(axis, contentMin, contentSize, viewMin, viewSize)) continue;
      const float n = Normalized(axis);
      // Content smaller than the view is not pulled back, since it cannot cover the view in either
      // position.
      if (contentSize > viewSize && (n < 0.0f || n > 1.0f)) SetNormalized(Mathf::Clamp01(n), axis);
    }
  }
  if (normalizedPosition() != before) {
    UpdateScrollbars();
    onValueChanged.Invoke(normalizedPosition());
  }
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
  if (data.button == InputButton::Left) dragging_ = false;
}

void ScrollRect::ClonedStep(const CloneMap& map) {
  onValueChanged.Remap(map);
  content = map.Map(content);
  viewport = map.Map(viewport);
  // Re-linked by the copy's own calls: the copied scrollbars' listeners are not copied.
  horizontalBar_ = map.Map(horizontalBar_);
  verticalBar_ = map.Map(verticalBar_);
  // The slot already holds this bar, so Link first tries to remove a listener from it and then
  // adds the copy's own.
  if (Scrollbar* bar = horizontalBar_.get()) Link(horizontalBar_, bar, 0);
  if (Scrollbar* bar = verticalBar_.get()) Link(verticalBar_, bar, 1);
}

// --- Screen keyboard and cursor ---------------------------------------------------------------------------

bool TouchScreenKeyboard::visible() {
  Device* device = Device::Current();
  return device != nullptr && UiSystem::Of(*device).focusedField() != nullptr;
}

void TouchScreenKeyboard::InjectText(Device& device, std::string text) { UiSystem::Of(device).InjectText(std::move(text)); }

namespace {
struct CursorState {
  CursorLockMode mode = CursorLockMode::None;
};
}  // namespace

CursorLockMode Cursor::lockState() {
  Device* device = Device::Current();
  if (device == nullptr) return CursorLockMode::None;
  const CursorLockMode mode = device->Local<CursorState>().mode;
  const bool locked = input::DeviceInput::Of(*device).cursorLocked();
  if (locked) return CursorLockMode::Locked;
  // The input state decides whether the cursor is really locked. If a lock was requested but no
  // longer holds, None is returned instead of the stale request; other modes are returned as
  // stored.
  return mode == CursorLockMode::Locked ? CursorLockMode::None : mode;
}

void Cursor::SetLockState(CursorLockMode mode) {
  Device* device = Device::Current();
  if (device == nullptr) return;
  // The mode is stored as well as forwarded, because the input state receives just locked or not
  // locked and could not tell the remaining modes apart.
  device->Local<CursorState>().mode = mode;
  input::DeviceInput::Of(*device).SetCursorLocked(mode == CursorLockMode::Locked);
}

bool Cursor::visible() { return input::Input::cursorVisible(); }
void Cursor::SetVisible(bool visible) { input::Input::SetCursorVisible(visible); }

}  // namespace engine::ui
