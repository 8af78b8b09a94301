#pragma once
// One device's input: keys, mouse, touches, tilt, on-screen keyboard, and the registry of
// virtual buttons and axes that touch controls press. Plain state with no frame loop of its
// own: the device's input service calls ApplyPending() in each frame's Input stage and
// EndImmediateChanges() in its AfterFrame stage; tests call them directly.
//
// Injected events (the Inject* calls: the platform, the simulator, tests) are queued and
// apply at the next ApplyPending(). An edge (pressed, released) then lasts that whole frame,
// physics steps included, and ends at the following ApplyPending(). A press and a release
// in one frame give both edges and no hold, so a reader that polls only the hold state can
// miss a tap shorter than a frame.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/keys.h"

namespace engine::input {

// The state of one button in the current frame.
struct ButtonState {
  bool held = false;
  bool heldAtStart = false;  // held when the frame began, before its events
  bool pressed = false;      // went down during this frame
  bool released = false;     // went up during this frame

  void BeginFrame() {
    heldAtStart = held;
    pressed = released = false;
  }
  void Press() {
    if (!held) held = pressed = true;
  }
  void Release() {
    if (held) {
      held = false;
      released = true;
    }
  }
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  TouchPhase phase = TouchPhase::Canceled;
  Vector2 position;       // pixels from the bottom-left of the screen
  Vector2 deltaPosition;  // since the previous frame
};

class InputState {
 public:
  // Scale of "Mouse X" and "Mouse Y": pointer pixels to axis units.
  static constexpr float kMouseAxisScale = 0.1f;
  static constexpr int kMouseButtons = 3;

  // --- Frame ---------------------------------------------------------------------------
  // Input stage: the previous frame's edges end, ended touches go, then queued events apply in
  // the order they were injected.
  void ApplyPending();
  // AfterFrame stage (FrameStep and routines have run): virtual changes made from here on wait for
  // the next frame.
  void EndImmediateChanges() { immediateOpen_ = false; }

  // --- Injection (applies at the next ApplyPending) --------------------------------------
  void InjectKeyDown(KeyCode key);
  void InjectKeyUp(KeyCode key);
  void InjectMouseMove(Vector2 position);
  void InjectMouseButtonDown(int button);
  void InjectMouseButtonUp(int button);
  void InjectMouseScroll(Vector2 delta);
  void InjectTouchBegin(int fingerId, Vector2 position);
  void InjectTouchMove(int fingerId, Vector2 position);
  void InjectTouchStationary(int fingerId);
  void InjectTouchEnd(int fingerId, Vector2 position);
  void InjectTouchCancel(int fingerId);
  void InjectAcceleration(Vector3 acceleration);
  void InjectKeyboardVisible(bool visible);

  // --- Keys ----------------------------------------------------------------------------
  bool GetKey(KeyCode key) const { return KeyState(key).held; }
  bool GetKeyDown(KeyCode key) const { return KeyState(key).pressed; }
  bool GetKeyUp(KeyCode key) const { return KeyState(key).released; }
  // Any key or mouse button held / pressed this frame.
  bool AnyKey() const;
  bool AnyKeyDown() const;
  // The back key (Escape) was released this frame.
  bool BackReleased() const { return GetKeyUp(KeyCode::Escape); }

  // --- Mouse ---------------------------------------------------------------------------
  Vector2 mousePosition() const { return mousePosition_; }
  // Pointer movement since the previous frame, in pixels.
  Vector2 mouseDelta() const { return mousePosition_ - mousePositionAtStart_; }
  bool GetMouseButton(int button) const { return MouseButtonState(button, "GetMouseButton").held; }
  bool GetMouseButtonDown(int button) const { return MouseButtonState(button, "GetMouseButtonDown").pressed; }
  bool GetMouseButtonUp(int button) const { return MouseButtonState(button, "GetMouseButtonUp").released; }
  Vector2 mouseScrollDelta() const { return scrollDelta_; }
  // The cursor's lock and visibility are only recorded; they apply at once.
  bool cursorLocked() const { return cursorLocked_; }
  void SetCursorLocked(bool locked) { cursorLocked_ = locked; }
  bool cursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }

  // --- Touches -------------------------------------------------------------------------
  // In the order the fingers touched down.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Out of range: a warning and a touch with finger id -1, phase Canceled.
  Touch GetTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }

  // --- Device --------------------------------------------------------------------------
  // Zero until the platform reports a value.
  Vector3 acceleration() const { return acceleration_; }
  bool keyboardVisible() const { return keyboardVisible_; }

  // --- Virtual buttons and axes ----------------------------------------------------------
  // A name is created on first use; reading an unknown name gives false or 0.
  //
  // Timing of a change made by code (Press, Release, ReleaseAll, SetAxis): within a frame a
  // name reads the same from its first read to the frame's end, so every reader agrees and
  // an edge is never seen by one and missed by another. A change made after the Input stage,
  // before the name's first read of the frame and before the AfterFrame stage, takes effect
  // at once: a button pressed by a delayed call or a network message is read as pressed by
  // the same frame's FrameStep. Any later change (after the name was read, from AfterFrame
  // on, or between frames) is queued and takes effect in the next frame's Input stage,
  // whose readers all see it.
  void PressButton(std::string_view name);
  void ReleaseButton(std::string_view name);
  // Releases every held button, each by the rule above.
  void ReleaseAllButtons();
  bool GetButton(std::string_view name) { return ReadButton(name).held; }
  bool GetButtonDown(std::string_view name) { return ReadButton(name).pressed; }
  bool GetButtonUp(std::string_view name) { return ReadButton(name).released; }

  // Clamped to [-1, 1]. A value set by code wins over a desktop default ("Horizontal",
  // "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel") for the frame it applies to;
  // other axes keep the last value set.
  void SetAxis(std::string_view name, float value);
  float GetAxis(std::string_view name);

 private:
  enum class EventKind {
    KeyDown,
    KeyUp,
    MouseMove,
    MouseDown,
    MouseUp,
    Scroll,
    TouchBegin,
    TouchMove,
    TouchStationary,
    TouchEnd,
    TouchCancel,
    Acceleration,
    Keyboard,
  };
  struct Event {
    EventKind kind;
    int code = 0;   // key code, mouse button or finger id
    Vector3 value;  // position, delta or acceleration
    bool flag = false;
  };
  enum class VirtualOp { Press, Release, SetAxis };
  struct PendingVirtual {
    VirtualOp op;
    std::string name;
    float value = 0.0f;
  };
  struct VirtualButton {
    ButtonState state;
    bool readThisFrame = false;
  };
  struct VirtualAxis {
    float value = 0.0f;
    bool setThisFrame = false;
    bool readThisFrame = false;
  };
  struct TouchSlot {
    Touch touch;
    Vector2 positionAtStart;
    // A touch that began and ended within one frame is reported as begun in that frame and
    // as ended (or cancelled) in the next, so no reader loses a tap.
    bool endNextFrame = false;
    TouchPhase endPhase = TouchPhase::Ended;
    Vector2 endPosition;
  };

  void Enqueue(EventKind kind, int code = 0, Vector3 value = {}, bool flag = false);
  const ButtonState& KeyState(KeyCode key) const;
  const ButtonState& MouseButtonState(int button, const char* what) const;
  void ApplyEvent(const Event& event);
  // Returns false when the event must wait for the next frame (a finger id that begins
  // again while its previous touch is still being reported as ended).
  bool ApplyTouchEvent(const Event& event);
  TouchSlot* FindTouch(int fingerId);
  void ChangeVirtual(VirtualOp op, std::string_view name, float value);
  void ApplyVirtual(const PendingVirtual& change);
  ButtonState ReadButton(std::string_view name);
  float DesktopAxis(std::string_view name, bool& known) const;

  std::vector<Event> pending_;
  std::vector<Event> applying_;  // ApplyPending's working copy of pending_
  std::map<int, ButtonState> keys_;
  ButtonState mouseButtons_[kMouseButtons];
  Vector2 mousePosition_;
  Vector2 mousePositionAtStart_;
  Vector2 scrollDelta_;
  bool cursorLocked_ = false;
  bool cursorVisible_ = true;
  std::vector<TouchSlot> slots_;
  std::vector<Touch> touches_;  // the readers' view of slots_
  Vector3 acceleration_;
  bool keyboardVisible_ = false;

  std::vector<PendingVirtual> pendingVirtual_;
  std::vector<PendingVirtual> applyingVirtual_;
  std::map<std::string, VirtualButton, std::less<>> buttons_;
  std::map<std::string, VirtualAxis, std::less<>> axes_;
  bool immediateOpen_ = false;  // between ApplyPending and EndImmediateChanges
};

}  // namespace engine::input
