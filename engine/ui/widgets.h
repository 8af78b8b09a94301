#pragma once
// Widgets: selectables (button, toggle, slider, scrollbar, dropdown, input field), scroll
// views, the screen keyboard and the cursor.
//
// A write by code fires value-changed only when the value changes; each value has a silent
// setter (SetValueWithoutNotify and the like) that never fires. A selectable that is not
// interactable (itself or through a canvas group) neither clicks nor changes on pointers.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/bound_event.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"

namespace engine {
class Device;
}

namespace engine::render {
class Sprite;
}

namespace engine::ui {

class Graphic;
class Image;
class RectTransform;
class Text;

struct ColorBlock {
  Color normalColor = Color::white;
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  float colorMultiplier = 1.0f;
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  BC_COMPONENT(Selectable, Behaviour)

 public:
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // Interactable here and through every canvas group above, and live.
  bool IsInteractable() const;
  Graphic* targetGraphic() const;
  void SetTargetGraphic(Graphic* graphic);
  ColorBlock colors;
  State currentState() const;
  // Selects this object in the current event system.
  void Select();

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnSelect() override;
  void OnDeselect() override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const CloneMap& map) override;

 protected:
  // Applies the tint of the current state to the target graphic.
  void UpdateTint();

 private:
  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool selected_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
  BC_COMPONENT(Button, Selectable)

 public:
  BoundEvent<> onClick;
  void OnPointerClick(PointerEventData& data) override;
  void ClonedStep(const CloneMap& map) override;
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
  BC_COMPONENT(Toggle, Selectable)

 public:
  BoundEvent<bool> onValueChanged;
  // The check mark: shown while on.
  Ref<Graphic> graphic;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }
  ToggleGroup* group() const;
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& data) override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const CloneMap& map) override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool notify);
  void ShowCheck();
  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

// Keeps at most one of its toggles on (exactly one unless switching off is allowed).
class ToggleGroup : public Behaviour {
  BC_COMPONENT(ToggleGroup, Behaviour)

 public:
  bool allowSwitchOff = false;

  void RegisterToggle(Toggle& toggle);
  void UnregisterToggle(Toggle& toggle);
  // Turns the others off (with their value-changed when `notify`).
  void NotifyToggleOn(Toggle& toggle, bool notify = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  void SetAllTogglesOff(bool notify = true);
  void StartStep() override;

 private:
  std::vector<Ref<Toggle>> toggles_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value set by pressing and dragging along a bar (slider, scrollbar). A slider's value lies
// between its minimum and maximum; a scrollbar's in [0, 1], on the nearest step when it has steps.
class ValueBar : public Selectable, public IDragHandler, public IBeginDragHandler {
  BC_COMPONENT(ValueBar, Selectable)

 public:
  BoundEvent<float> onValueChanged;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;

  float value() const { return value_; }
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }

  void OnPointerDown(PointerEventData& data) override;
  void OnBeginDrag(PointerEventData& data) override { (void)data; }
  void OnDrag(PointerEventData& data) override;
  void ClonedStep(const CloneMap& map) override;

 protected:
  // Sets the value (kept in range) and fires on a change when `notify`.
  virtual void Set(float value, bool notify) { (void)value; (void)notify; }
  // Sets the value from `fraction` of the bar (0 at its start, 1 at its end) under the pointer.
  virtual void DragTo(float fraction) { (void)fraction; }
  // The rect the pointer is measured in.
  virtual const RectTransform* DragArea() const;
  // Fires the value-changed event when `notify`.
  void Changed(bool notify);
  float value_ = 0.0f;
};

class Slider : public ValueBar {
  BC_COMPONENT(Slider, ValueBar)

 public:
  Ref<RectTransform> fillRect;

  float minValue() const { return min_; }
  void SetMinValue(float value);
  float maxValue() const { return max_; }
  void SetMaxValue(float value);
  // Whole numbers round halves to even.
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool value);
  float normalizedValue() const;
  void SetNormalizedValue(float value);

  void OnPointerDown(PointerEventData& data) override;
  void ClonedStep(const CloneMap& map) override;

 protected:
  void Set(float value, bool notify) override;
  void DragTo(float fraction) override { SetNormalizedValue(fraction); }
  const RectTransform* DragArea() const override;

 private:
  void UpdateVisuals();
  float min_ = 0.0f;
  float max_ = 1.0f;
  bool wholeNumbers_ = false;
};

class Scrollbar : public ValueBar {
  BC_COMPONENT(Scrollbar, ValueBar)

 public:
  // The handle's share of the bar, in [0, 1].
  float size() const { return size_; }
  void SetSize(float size);
  // 0 or 1: continuous.
  int numberOfSteps() const { return steps_; }
  void SetNumberOfSteps(int steps);

 protected:
  void Set(float value, bool notify) override;
  void DragTo(float fraction) override;

 private:
  void UpdateVisuals();
  float size_ = 0.2f;
  int steps_ = 0;
};

class Dropdown : public Selectable, public IPointerClickHandler {
  BC_COMPONENT(Dropdown, Selectable)

 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<render::Sprite> image;
  };

  BoundEvent<int> onValueChanged;
  Ref<Text> captionText;
  Ref<Image> captionImage;
  // Height of one item of the opened list, in the dropdown's units.
  float itemHeight = 30.0f;

  const std::vector<OptionData>& options() const { return options_; }
  void ClearOptions();
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& options);
  // Kept in [0, count - 1] (0 without options).
  int value() const { return value_; }
  void SetValue(int value) { Set(value, true); }
  void SetValueWithoutNotify(int value) { Set(value, false); }
  // Shows the chosen option in the caption.
  void RefreshShownValue();

  // Opens the list of tappable items (children of a list object under the dropdown).
  void Show();
  void Hide();
  bool isExpanded() const { return list_.get() != nullptr; }
  // The opened list's item objects, in option order; empty when closed.
  std::vector<GameObject*> items() const;

  void OnPointerClick(PointerEventData& data) override;
  void DisableStep() override;
  void ClonedStep(const CloneMap& map) override;

 private:
  void Set(int value, bool notify);
  std::vector<OptionData> options_;
  int value_ = 0;
  Ref<GameObject> list_;
};

class InputField : public Selectable, public IPointerClickHandler {
  BC_COMPONENT(InputField, Selectable)

 public:
  enum class ContentType {
    Standard, Autocorrected, IntegerNumber, DecimalNumber, Alphanumeric, Name, EmailAddress, Password, Pin,
  };
  enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

  BoundEvent<std::string> onValueChanged;
  BoundEvent<std::string> onEndEdit;
  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  bool readOnly = false;

  const std::string& text() const { return text_; }
  void SetText(std::string text) { Set(std::move(text), true); }
  void SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }
  // Characters at most (0: no limit).
  int characterLimit() const { return limit_; }
  void SetCharacterLimit(int limit);
  bool isFocused() const { return focused_; }
  // Takes the device keyboard's typed text from now on.
  void ActivateInputField();
  // Stops taking text and raises onEndEdit.
  void DeactivateInputField();

  void OnPointerClick(PointerEventData& data) override;
  void OnSelect() override;
  void OnDeselect() override;
  void FrameStep() override;
  void DisableStep() override;
  void ClonedStep(const CloneMap& map) override;

 private:
  void Set(std::string text, bool notify);
  bool Accepts(char32_t c, const std::u32string& current) const;
  void UpdateLabel();
  std::string text_;
  int limit_ = 0;
  bool focused_ = false;
  // The frame it was focused in: keys of that frame (the Return that opened a chat line)
  // are not its own.
  std::int64_t focusFrame_ = -1;
};

// A dragged content rect seen through a viewport. Normalised positions run from 0 (bottom,
// left) to 1 (top, right).
class ScrollRect : public Behaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
  BC_COMPONENT(ScrollRect, Behaviour)

 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // none: this object's rect
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  bool inertia = true;
  float scrollSensitivity = 1.0f;
  BoundEvent<Vector2> onValueChanged;

  float horizontalNormalizedPosition() const { return Normalized(0); }
  void SetHorizontalNormalizedPosition(float value) { SetNormalized(value, 0); }
  float verticalNormalizedPosition() const { return Normalized(1); }
  void SetVerticalNormalizedPosition(float value) { SetNormalized(value, 1); }
  Vector2 normalizedPosition() const { return {Normalized(0), Normalized(1)}; }
  void SetNormalizedPosition(Vector2 value);
  bool dragging() const { return dragging_; }
  // Scrollbars that show and set the normalised positions.
  Scrollbar* horizontalScrollbar() const { return horizontalBar_.get(); }
  void SetHorizontalScrollbar(Scrollbar* bar) { Link(horizontalBar_, bar, 0); }
  Scrollbar* verticalScrollbar() const { return verticalBar_.get(); }
  void SetVerticalScrollbar(Scrollbar* bar) { Link(verticalBar_, bar, 1); }

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void ClonedStep(const CloneMap& map) override;

 private:
  RectTransform* View() const;
  // Content and view extents along `axis` in the view's space.
  bool Extents(int axis, float& contentMin, float& contentSize, float& viewMin, float& viewSize) const;
  float Normalized(int axis) const;
  void SetNormalized(float value, int axis);
  void Link(Ref<Scrollbar>& slot, Scrollbar* bar, int axis);
  // Shows the positions on the scrollbars, silently.
  void UpdateScrollbars();
  Ref<Scrollbar> horizontalBar_;
  Ref<Scrollbar> verticalBar_;
  Vector2 pointerStart_;
  Vector2 contentStart_;
  bool dragging_ = false;
};

// The on-screen keyboard: visible while an input field is focused; typed text comes from the
// platform (or a test) through InjectText and is taken in the next frame.
struct TouchScreenKeyboard {
  static bool isSupported() { return true; }
  static bool visible();
  static void InjectText(Device& device, std::string text);
};

enum class CursorLockMode { None, Locked, Confined };

// The pointer cursor's lock and visibility, recorded per device.
struct Cursor {
  static CursorLockMode lockState();
  static void SetLockState(CursorLockMode mode);
  static bool visible();
  static void SetVisible(bool visible);
};

}  // namespace engine::ui
