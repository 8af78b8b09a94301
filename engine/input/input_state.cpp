/*
 * Turns queued raw events and virtual changes into a per-frame picture that readers can poll. The
 * Inject* calls only append to pending_; ApplyPending then resets the edges, applies the queue and
 * rebuilds touches_, and so has to run once per frame before any reader. Virtual buttons and axes
 * follow a second path: ChangeVirtual either applies a change at once or queues it, depending on
 * immediateOpen_ and on whether the name was already read this frame. Reads of certain names also
 * mix in the keyboard and mouse, so touch controls and desktop input share one name.
 */
#include "engine/input/input_state.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/core/log.h"

namespace engine::input {
namespace {

// Shared result for keys never seen and mouse buttons out of range; its static lifetime lets the
// lookups return it by reference.
constexpr ButtonState kUp{};

bool Ending(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Canceled; }

// Several sources read as one button: held while any is held; pressed when one went down
// and none was held as the frame began; released when one went up and none is held now.
ButtonState Combine(std::initializer_list<ButtonState> sources) {
  // With LeftControl held since an earlier frame, clicking and letting go of mouse button 0 gives
  // no edge: heldAtStart blocks pressed and held blocks released. With nothing held before, the
  // same click gives both edges and no hold.
  ButtonState out;
  bool anyPressed = false;
  bool anyReleased = false;
  for (const ButtonState& s : sources) {
    out.held = out.held || s.held;
    out.heldAtStart = out.heldAtStart || s.heldAtStart;
    anyPressed = anyPressed || s.pressed;
    anyReleased = anyReleased || s.released;
  }
  out.pressed = anyPressed && !out.heldAtStart;
  out.released = anyReleased && !out.held;
  return out;
}

}  // namespace

// --- Frame ---------------------------------------------------------------------------------

void InputState::ApplyPending() {
  // BeginFrame has to precede the events: it copies held into heldAtStart and clears the edges, so
  // running it later would wipe out this frame's presses.
  for (auto& [code, state] : keys_) state.BeginFrame();
  for (ButtonState& state : mouseButtons_) state.BeginFrame();
  // Saved once, before any move applies, so several moves add up to one delta: from x = 10 to 15
  // and then 30, mouseDelta().x is 20.
  mousePositionAtStart_ = mousePosition_;
  scrollDelta_ = Vector2{};

  // Touches reported as ended last frame go; the others start the frame stationary.
  std::erase_if(slots_, [](const TouchSlot& slot) { return Ending(slot.touch.phase); });
  for (TouchSlot& slot : slots_) {
    slot.positionAtStart = slot.touch.position;
    slot.touch.deltaPosition = Vector2{};
    slot.touch.phase = TouchPhase::Stationary;
    // The touch began and ended last frame, so its end is reported now. Begun at (10, 10) and
    // lifted at (14, 10), it shows Ended with a delta of (4, 0), and the erase above removes it a
    // frame later.
    if (slot.endNextFrame) {
      slot.endNextFrame = false;
      slot.touch.phase = slot.endPhase;
      slot.touch.deltaPosition = slot.endPosition - slot.positionAtStart;
      slot.touch.position = slot.endPosition;
    }
  }

  // The two queues trade buffers each frame, so applying events allocates nothing.
  applying_.swap(pending_);
  std::vector<int> waitingFingers;  // once one event of a finger waits, its later ones do too
  for (const Event& event : applying_) {
    bool touchEvent = event.kind >= EventKind::TouchBegin && event.kind <= EventKind::TouchCancel;
    if (!touchEvent) {
      ApplyEvent(event);
      continue;
    }
    bool waiting =
        std::find(waitingFingers.begin(), waitingFingers.end(), event.code) != waitingFingers.end();
    if (waiting || !ApplyTouchEvent(event)) {
      // Later events of the same finger must wait as well, or an end would overtake its own begin.
      // For begin, end, begin, end of finger 3 in one frame, the second pair waits through the
      // frame that reports Ended and applies in the third.
      if (!waiting) waitingFingers.push_back(event.code);
      // pending_ is the emptied buffer after the swap, so deferred events keep their order and
      // stand ahead of anything injected later.
      pending_.push_back(event);
    }
  }
  applying_.clear();

  // Readers see this copy and not slots_, so it is rebuilt only after all touch events have
  // applied.
  touches_.clear();
  for (const TouchSlot& slot : slots_) touches_.push_back(slot.touch);

  // The read marks are cleared and the edges reset before queued changes apply, so those changes
  // produce edges that last this whole frame.
  for (auto& [name, button] : buttons_) {
    button.state.BeginFrame();
    button.readThisFrame = false;
  }
  for (auto& [name, axis] : axes_) {
    axis.setThisFrame = false;
    axis.readThisFrame = false;
  }
  applyingVirtual_.swap(pendingVirtual_);
  // Calls ApplyVirtual directly, since going through ChangeVirtual while immediateOpen_ is still
  // false would queue each change again.
  for (const PendingVirtual& change : applyingVirtual_) ApplyVirtual(change);
  applyingVirtual_.clear();
  immediateOpen_ = true;
}

// Mouse button codes index the array unchecked here; the Inject calls have already rejected any
// outside 0 to 2. A key gets its map entry with its first event and keeps it. Scroll events add up
// within the frame, while moves and acceleration keep the last value.
void InputState::ApplyEvent(const Event& event) {
  switch (event.kind) {
    case EventKind::KeyDown: keys_[event.code].Press(); break;
    case EventKind::KeyUp: keys_[event.code].Release(); break;
    case EventKind::MouseMove: mousePosition_ = Vector2{event.value.x, event.value.y}; break;
    case EventKind::MouseDown: mouseButtons_[event.code].Press(); break;
    case EventKind::MouseUp: mouseButtons_[event.code].Release(); break;
    case EventKind::Scroll: scrollDelta_ += Vector2{event.value.x, event.value.y}; break;
    case EventKind::Acceleration: acceleration_ = event.value; break;
    case EventKind::Keyboard: keyboardVisible_ = event.flag; break;
    default: break;
  }
}

// The pointer refers into slots_ and is good only until a slot is added or erased. A finger id has
// at most one slot, because a begin adds one only when this finds none.
InputState::TouchSlot* InputState::FindTouch(int fingerId) {
  for (TouchSlot& slot : slots_) {
    if (slot.touch.fingerId == fingerId) return &slot;
  }
  return nullptr;
}

// True means the event is used up, even if it was ignored with a warning; only a begin can return
// false.
bool InputState::ApplyTouchEvent(const Event& event) {
  const Vector2 position{event.value.x, event.value.y};
  TouchSlot* slot = FindTouch(event.code);
  if (event.kind == EventKind::TouchBegin) {
    if (slot != nullptr) {
      // The old touch still has to be seen as ended, so the new one waits until its slot is gone.
      if (Ending(slot->touch.phase) || slot->endNextFrame) return false;
      Log::Warning("Input: touch " + std::to_string(event.code) + " began while already down; ignored");
      return true;
    }
    TouchSlot made;
    made.touch = Touch{event.code, TouchPhase::Began, position, Vector2{}};
    made.positionAtStart = position;
    slots_.push_back(made);
    return true;
  }
  if (slot == nullptr || Ending(slot->touch.phase) || slot->endNextFrame) {
    Log::Warning("Input: event for touch " + std::to_string(event.code) + " that is not down; ignored");
    return true;
  }
  Touch& touch = slot->touch;
  const bool began = touch.phase == TouchPhase::Began;
  switch (event.kind) {
    case EventKind::TouchMove:
      if (began) {
        // A touch keeps its Began phase for its first frame; it starts where it is now.
        touch.position = slot->positionAtStart = position;
      } else {
        touch.phase = TouchPhase::Moved;
        touch.position = position;
        // Measured from the frame's start and not from the last move, so two moves of 5 pixels in
        // one direction give a delta of 10.
        touch.deltaPosition = position - slot->positionAtStart;
      }
      break;
    // Changes nothing, so a touch that already moved this frame stays Moved.
    case EventKind::TouchStationary: break;
    case EventKind::TouchEnd:
    case EventKind::TouchCancel: {
      const TouchPhase phase = event.kind == EventKind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
      // A cancel is injected without a position, so the touch stays where it was last seen.
      const Vector2 at = event.kind == EventKind::TouchEnd ? position : touch.position;
      if (began) {
        // Writing the end phase now would hide Began from readers, so ApplyPending delivers it
        // next frame.
        slot->endNextFrame = true;
        slot->endPhase = phase;
        slot->endPosition = at;
      } else {
        touch.phase = phase;
        touch.position = at;
        touch.deltaPosition = at - slot->positionAtStart;
      }
      break;
    }
    default: break;
  }
  return true;
}

// --- Injection -----------------------------------------------------------------------------

void InputState::Enqueue(EventKind kind, int code, Vector3 value, bool flag) {
  pending_.push_back(Event{kind, code, value, flag});
}

void InputState::InjectKeyDown(KeyCode key) { Enqueue(EventKind::KeyDown, static_cast<int>(key)); }
void InputState::InjectKeyUp(KeyCode key) { Enqueue(EventKind::KeyUp, static_cast<int>(key)); }

void InputState::InjectMouseMove(Vector2 position) { Enqueue(EventKind::MouseMove, 0, position); }

void InputState::InjectMouseButtonDown(int button) {
  // Checked here because the queued code is later used as an array index.
  if (button < 0 || button >= kMouseButtons) {
    Log::Warning("Input: mouse button " + std::to_string(button) + " does not exist; ignored");
    return;
  }
  Enqueue(EventKind::MouseDown, button);
}

void InputState::InjectMouseButtonUp(int button) {
  if (button < 0 || button >= kMouseButtons) {
    Log::Warning("Input: mouse button " + std::to_string(button) + " does not exist; ignored");
    return;
  }
  Enqueue(EventKind::MouseUp, button);
}

void InputState::InjectMouseScroll(Vector2 delta) { Enqueue(EventKind::Scroll, 0, delta); }

void InputState::InjectTouchBegin(int fingerId, Vector2 position) {
  Enqueue(EventKind::TouchBegin, fingerId, position);
}
void InputState::InjectTouchMove(int fingerId, Vector2 position) {
  Enqueue(EventKind::TouchMove, fingerId, position);
}
void InputState::InjectTouchStationary(int fingerId) { Enqueue(EventKind::TouchStationary, fingerId); }
void InputState::InjectTouchEnd(int fingerId, Vector2 position) {
  Enqueue(EventKind::TouchEnd, fingerId, position);
}
void InputState::InjectTouchCancel(int fingerId) { Enqueue(EventKind::TouchCancel, fingerId); }

void InputState::InjectAcceleration(Vector3 acceleration) {
  Enqueue(EventKind::Acceleration, 0, acceleration);
}
void InputState::InjectKeyboardVisible(bool visible) { Enqueue(EventKind::Keyboard, 0, Vector3{}, visible); }

// --- Reads ---------------------------------------------------------------------------------

const ButtonState& InputState::KeyState(KeyCode key) const {
  // Uses find rather than operator[], so polling a key that never had an event adds no entry.
  auto it = keys_.find(static_cast<int>(key));
  return it == keys_.end() ? kUp : it->second;
}

const ButtonState& InputState::MouseButtonState(int button, const char* what) const {
  if (button < 0 || button >= kMouseButtons) {
    Log::Warning(std::string("Input.") + what + ": mouse button " + std::to_string(button) +
                 " does not exist");
    return kUp;
  }
  return mouseButtons_[button];
}

bool InputState::AnyKey() const {
  for (const auto& [code, state] : keys_) {
    if (state.held) return true;
  }
  return std::any_of(std::begin(mouseButtons_), std::end(mouseButtons_),
                     [](const ButtonState& s) { return s.held; });
}

// A key tapped within one frame counts here although AnyKey misses it. Virtual buttons are not
// part of either check.
bool InputState::AnyKeyDown() const {
  for (const auto& [code, state] : keys_) {
    if (state.pressed) return true;
  }
  return std::any_of(std::begin(mouseButtons_), std::end(mouseButtons_),
                     [](const ButtonState& s) { return s.pressed; });
}

Touch InputState::GetTouch(int index) const {
  if (index < 0 || index >= touchCount()) {
    Log::Warning("Input.GetTouch: index " + std::to_string(index) + " out of range (" +
                 std::to_string(touchCount()) + " touches)");
    return Touch{};
  }
  return touches_[static_cast<std::size_t>(index)];
}

// --- Virtual buttons and axes ----------------------------------------------------------------

void InputState::PressButton(std::string_view name) { ChangeVirtual(VirtualOp::Press, name, 0.0f); }
void InputState::ReleaseButton(std::string_view name) { ChangeVirtual(VirtualOp::Release, name, 0.0f); }

void InputState::ReleaseAllButtons() {
  std::vector<std::string> names;
  // Names whose press is still queued are included, since ChangeVirtual creates the entry first.
  // Their release joins the queue behind the press, so the button does not stay held.
  for (const auto& [name, button] : buttons_) names.push_back(name);
  for (const std::string& name : names) ChangeVirtual(VirtualOp::Release, name, 0.0f);
}

void InputState::SetAxis(std::string_view name, float value) {
  // NaN fails every ordered comparison, so it is replaced before the clamp instead of relying on
  // the clamp to bring it into range.
  if (std::isnan(value)) {
    Log::Warning("VirtualInput.SetAxis: NaN for \"" + std::string(name) + "\"; set to 0");
    value = 0.0f;
  }
  ChangeVirtual(VirtualOp::SetAxis, name, Mathf::Clamp(value, -1.0f, 1.0f));
}

// Once a change to a name is queued, later ones to that name queue too: neither the read mark nor
// immediateOpen_ turns back before ApplyPending drains the queue. Changes to one name therefore
// apply in the order they were made.
void InputState::ChangeVirtual(VirtualOp op, std::string_view name, float value) {
  bool read;
  if (op == VirtualOp::SetAxis) {
    read = axes_.try_emplace(std::string(name)).first->second.readThisFrame;
  } else {
    read = buttons_.try_emplace(std::string(name)).first->second.readThisFrame;
  }
  PendingVirtual change{op, std::string(name), value};
  if (immediateOpen_ && !read) {
    ApplyVirtual(change);
  } else {
    pendingVirtual_.push_back(std::move(change));
  }
}

void InputState::ApplyVirtual(const PendingVirtual& change) {
  switch (change.op) {
    case VirtualOp::Press: buttons_[change.name].state.Press(); break;
    case VirtualOp::Release: buttons_[change.name].state.Release(); break;
    case VirtualOp::SetAxis: {
      VirtualAxis& axis = axes_[change.name];
      axis.value = change.value;
      // Makes the value win over a desktop default until the next ApplyPending clears the mark.
      axis.setThisFrame = true;
      break;
    }
  }
}

ButtonState InputState::ReadButton(std::string_view name) {
  auto it = buttons_.find(name);
  if (it == buttons_.end()) it = buttons_.try_emplace(std::string(name)).first;
  // Set even when the name was only just created, so a press after a first read that gave false
  // still waits for the next frame.
  it->second.readThisFrame = true;
  const ButtonState& own = it->second.state;
  // Desktop defaults share the name with the virtual button that touch controls press.
  if (name == "Fire1") return Combine({own, mouseButtons_[0], KeyState(KeyCode::LeftControl)});
  if (name == "Fire2") return Combine({own, mouseButtons_[1]});
  return own;
}

// `known` tells a desktop axis resting at 0 from a name that has no desktop default.
float InputState::DesktopAxis(std::string_view name, bool& known) const {
  known = true;
  auto held = [this](KeyCode key) { return KeyState(key).held ? 1.0f : 0.0f; };
  // Opposite keys cancel out: D and A held together give 0.
  if (name == "Horizontal") return held(KeyCode::D) - held(KeyCode::A);
  if (name == "Vertical") return held(KeyCode::W) - held(KeyCode::S);
  // Not clamped, unlike SetAxis: a move of 25 pixels gives 2.5.
  if (name == "Mouse X") return mouseDelta().x * kMouseAxisScale;
  if (name == "Mouse Y") return mouseDelta().y * kMouseAxisScale;
  if (name == "Mouse ScrollWheel") return scrollDelta_.y;
  known = false;
  return 0.0f;
}

float InputState::GetAxis(std::string_view name) {
  auto it = axes_.find(name);
  if (it == axes_.end()) it = axes_.try_emplace(std::string(name)).first;
  VirtualAxis& axis = it->second;
  axis.readThisFrame = true;
  // After SetAxis("Horizontal", 0.5) takes effect, that frame reads 0.5 even with D held; the next
  // frame reads 1 from the key. An axis without a desktop default goes on returning 0.5.
  if (axis.setThisFrame) return axis.value;
  bool desktop = false;
  float value = DesktopAxis(name, desktop);
  return desktop ? value : axis.value;
}

}  // namespace engine::input
