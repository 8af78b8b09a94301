#pragma once
// Input for game code. Each device has its own input (DeviceInput, a device-local service);
// Input and VirtualInput read the current device's. Events come from the platform, the
// simulator or tests through InputState's Inject* calls and apply in the next frame's Input
// stage; see input_state.h for edges and for the timing of virtual changes.

#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_state.h"
#include "engine/input/keys.h"

namespace engine {
class Device;
}  // namespace engine

namespace engine::input {

// The device's input service: joins the frame in the Input stage (events apply, old edges
// end) and in the AfterFrame stage (virtual changes from here on wait for the next frame).
class DeviceInput {
 public:
  // Both handlers run before any other of their phase, so a service in the Input stage
  // (touch dispatch to UI, say) already sees this frame's events and can press buttons that the
  // frame's FrameStep reads.
  static constexpr int kHandlerOrder = -1000;

  explicit DeviceInput(Device& device);
  DeviceInput(const DeviceInput&) = delete;
  DeviceInput& operator=(const DeviceInput&) = delete;

  InputState& state() { return state_; }
  // The input of `device`, made on first use. Injection goes through this.
  static InputState& Of(Device& device);

 private:
  InputState state_;
};

// The current device's keys, mouse, touches and sensors. With no current device each call
// logs an error and gives a neutral value.
struct Input {
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  // Any key or mouse button held / pressed this frame.
  static bool AnyKey();
  static bool AnyKeyDown();
  // The back key (Escape) was released this frame.
  static bool BackReleased();

  // Pixels from the bottom-left of the screen.
  static Vector2 mousePosition();
  // Buttons 0 (left), 1 (right), 2 (middle).
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  // This frame's scroll.
  static Vector2 mouseScrollDelta();
  static bool cursorLocked();
  static void SetCursorLocked(bool locked);
  static bool cursorVisible();
  static void SetCursorVisible(bool visible);

  static int touchCount();
  static Touch GetTouch(int index);
  static std::vector<Touch> touches();

  static Vector3 acceleration();
  static bool keyboardVisible();
};

// The current device's registry of named buttons and axes, pressed and set by touch
// controls and read by input managers. Names are created on first use.
struct VirtualInput {
  static void Press(std::string_view name);
  static void Release(std::string_view name);
  static void ReleaseAll();
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  // Clamped to [-1, 1].
  static void SetAxis(std::string_view name, float value);
  static float GetAxis(std::string_view name);
};

}  // namespace engine::input
