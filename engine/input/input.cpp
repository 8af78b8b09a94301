/*
 * Ties each device's InputState to that device's frame and to the static calls that game code
 * makes. DeviceInput registers two phase handlers: one applies queued events at the start of the
 * frame, the other ends the period in which virtual changes take effect at once. The static calls
 * look up the current device through Current and forward to its InputState, so the same call can
 * answer differently when another device is current. Reads go through Read, which supplies a
 * fallback, while setters do nothing beyond the log line when there is no device.
 */
#include "engine/input/input.h"

#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"

namespace engine::input {

// Both handlers capture `this`, so the object must keep its address once built; the deleted copy
// operations in the class help to ensure that.
DeviceInput::DeviceInput(Device& device) {
  // The service lives as long as the device, so its handlers never outlive it.
  device.AddPhaseHandler(
      Phase::Input, [this](Device&) { state_.ApplyPending(); }, kHandlerOrder);
  // Virtual changes made after this handler are queued. Applied at once, they would lose their
  // edge, because the next ApplyPending clears pressed and released before that frame's readers
  // run.
  device.AddPhaseHandler(
      Phase::AfterFrame, [this](Device&) { state_.EndImmediateChanges(); }, kHandlerOrder);
}

InputState& DeviceInput::Of(Device& device) { return device.Local<DeviceInput>().state(); }

namespace {

// Callers must test the result for null; `what` names the public call and serves only the log
// line.
InputState* Current(const char* what) {
  Device* device = Device::Current();
  if (device == nullptr) {
    Log::Error(std::string(what) + " used with no current device");
    return nullptr;
  }
  return &DeviceInput::Of(*device);
}

// Reads the current device's state, or logs and gives `fallback` without one.
template <class T, class F>
T Read(const char* what, T fallback, F read) {
  // T is deduced from `fallback` and is also the return type, so a `read` that yields a reference
  // ends in a copy.
  InputState* s = Current(what);
  return s == nullptr ? fallback : read(*s);
}

}  // namespace

bool Input::GetKey(KeyCode key) {
  return Read("Input.GetKey", false, [&](InputState& s) { return s.GetKey(key); });
}
bool Input::GetKeyDown(KeyCode key) {
  return Read("Input.GetKeyDown", false, [&](InputState& s) { return s.GetKeyDown(key); });
}
bool Input::GetKeyUp(KeyCode key) {
  return Read("Input.GetKeyUp", false, [&](InputState& s) { return s.GetKeyUp(key); });
}
bool Input::AnyKey() {
  return Read("Input.AnyKey", false, [&](InputState& s) { return s.AnyKey(); });
}
bool Input::AnyKeyDown() {
  return Read("Input.AnyKeyDown", false, [&](InputState& s) { return s.AnyKeyDown(); });
}
bool Input::BackReleased() {
  return Read("Input.BackReleased", false, [&](InputState& s) { return s.BackReleased(); });
}

Vector2 Input::mousePosition() {
  return Read("Input.mousePosition", Vector2{}, [&](InputState& s) { return s.mousePosition(); });
}
bool Input::GetMouseButton(int button) {
  return Read("Input.GetMouseButton", false, [&](InputState& s) { return s.GetMouseButton(button); });
}
bool Input::GetMouseButtonDown(int button) {
  return Read("Input.GetMouseButtonDown", false, [&](InputState& s) { return s.GetMouseButtonDown(button); });
}
bool Input::GetMouseButtonUp(int button) {
  return Read("Input.GetMouseButtonUp", false, [&](InputState& s) { return s.GetMouseButtonUp(button); });
}
Vector2 Input::mouseScrollDelta() {
  return Read("Input.mouseScrollDelta", Vector2{}, [&](InputState& s) { return s.mouseScrollDelta(); });
}
bool Input::cursorLocked() {
  return Read("Input.cursorLocked", false, [&](InputState& s) { return s.cursorLocked(); });
}
// The fallback is true here, which is also the value a new InputState starts with.
bool Input::cursorVisible() {
  return Read("Input.cursorVisible", true, [&](InputState& s) { return s.cursorVisible(); });
}

void Input::SetCursorLocked(bool locked) {
  if (InputState* s = Current("Input.SetCursorLocked")) s->SetCursorLocked(locked);
}
void Input::SetCursorVisible(bool visible) {
  if (InputState* s = Current("Input.SetCursorVisible")) s->SetCursorVisible(visible);
}

int Input::touchCount() {
  return Read("Input.touchCount", 0, [&](InputState& s) { return s.touchCount(); });
}
// Touch{} carries finger id -1 and phase Canceled, the same result as an index out of range.
Touch Input::GetTouch(int index) {
  return Read("Input.GetTouch", Touch{}, [&](InputState& s) { return s.GetTouch(index); });
}
// The caller gets its own copy, so the list it holds does not change when the next frame rebuilds
// the touches.
std::vector<Touch> Input::touches() {
  return Read("Input.touches", std::vector<Touch>{}, [&](InputState& s) { return s.touches(); });
}

Vector3 Input::acceleration() {
  return Read("Input.acceleration", Vector3{}, [&](InputState& s) { return s.acceleration(); });
}
bool Input::keyboardVisible() {
  return Read("Input.keyboardVisible", false, [&](InputState& s) { return s.keyboardVisible(); });
}

void VirtualInput::Press(std::string_view name) {
  if (InputState* s = Current("VirtualInput.Press")) s->PressButton(name);
}
void VirtualInput::Release(std::string_view name) {
  if (InputState* s = Current("VirtualInput.Release")) s->ReleaseButton(name);
}
void VirtualInput::ReleaseAll() {
  if (InputState* s = Current("VirtualInput.ReleaseAll")) s->ReleaseAllButtons();
}
// This read has a side effect: it marks the name as read, so a Press or Release later in the frame
// waits for the next one.
bool VirtualInput::GetButton(std::string_view name) {
  return Read("VirtualInput.GetButton", false, [&](InputState& s) { return s.GetButton(name); });
}
bool VirtualInput::GetButtonDown(std::string_view name) {
  return Read("VirtualInput.GetButtonDown", false, [&](InputState& s) { return s.GetButtonDown(name); });
}
bool VirtualInput::GetButtonUp(std::string_view name) {
  return Read("VirtualInput.GetButtonUp", false, [&](InputState& s) { return s.GetButtonUp(name); });
}
void VirtualInput::SetAxis(std::string_view name, float value) {
  if (InputState* s = Current("VirtualInput.SetAxis")) s->SetAxis(name, value);
}
float VirtualInput::GetAxis(std::string_view name) {
  return Read("VirtualInput.GetAxis", 0.0f, [&](InputState& s) { return s.GetAxis(name); });
}

}  // namespace engine::input
