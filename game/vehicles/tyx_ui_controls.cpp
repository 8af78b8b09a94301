// The touch driving controls: the pressable control, the steering wheel, the thumb stick and
// the camera drag area.

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/time.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_ui_controller.h"
#include "game/vehicles/tyx_ui_drag.h"
#include "game/vehicles/tyx_ui_joystick.h"
#include "game/vehicles/tyx_ui_steering_wheel_controller.h"

namespace game {

using engine::Mathf;
using engine::Vector2;
using engine::Vector3;
using engine::ui::EventTriggerType;
using engine::ui::PointerEventData;
using engine::ui::RectTransformUtility;

namespace {

// The engine clock holds the frame time as a double, and the controls ramp in floats.
float FrameDt() { return static_cast<float>(engine::Device::Current()->time().dt); }

// The screen point of a rect's pivot, through its canvas's event camera (none on an overlay
// canvas, where world units are pixels).
Vector2 ScreenPointOf(const engine::ui::RectTransform& rect) {
  const engine::ui::Canvas* canvas = rect.canvas();
  // A rect outside any canvas is treated like one on an overlay canvas: a null camera goes to the
  // conversion.
  const engine::render::Camera* camera = canvas != nullptr ? canvas->eventCamera() : nullptr;
  return RectTransformUtility::WorldToScreenPoint(camera, rect.transform().position());
}

}  // namespace

void PlaceCanvasOf(engine::Component& control) {
  const auto* rect = control.gameObject().GetComponent<engine::ui::RectTransform>();
  engine::ui::Canvas* canvas = rect != nullptr ? rect->canvas() : nullptr;
  // A control without a rect, or whose rect lies outside any canvas, is left as it is.
  if (canvas != nullptr) canvas->rootCanvas().UpdateRoot();
}

// --- Tyx_UIController ------------------------------------------------------------------------

void Tyx_UIController::CreationStep() {
  button = gameObject().GetComponent<engine::ui::Button>();
  slider = gameObject().GetComponent<engine::ui::Slider>();
}

// Points the references at the copy's own widgets; unmapped, the copy would read and move those of
// the object it was cloned from.
void Tyx_UIController::ClonedStep(const engine::CloneMap& map) {
  button = map.Map(button);
  slider = map.Map(slider);
}

void Tyx_UIController::OnPointerDown(PointerEventData& data) {
  (void)data;
  pressing = true;
}

void Tyx_UIController::OnPointerUp(PointerEventData& data) {
  (void)data;
  pressing = false;
}

// Turns the press flag set by the pointer events into this frame's value. An interactable slider
// takes precedence over a button on the same object, and the button alone ramps over time.
void Tyx_UIController::FrameStep() {
  engine::ui::Button* pressable = button.get();
  engine::ui::Slider* bar = slider.get();
  // The press is dropped along with the value, so a control that becomes interactable again under
  // a resting finger stays at 0 until it is pressed anew.
  if (pressable != nullptr && !pressable->interactable()) {
    pressing = false;
    input = 0.0f;
    return;
  }
  if (bar != nullptr && !bar->interactable()) {
    pressing = false;
    input = 0.0f;
    bar->SetValue(0.0f);
    return;
  }
  if (bar != nullptr) {
    input = pressing ? bar->value() : 0.0f;
    bar->SetValue(input);  // springs back to 0 when released
  } else if (pressable != nullptr) {
    const Tyx_Settings& settings = *Tyx_Settings::Instance();
    const float dt = FrameDt();
    if (pressing) {
      // With a sensitivity of 5 and a frame of 0.02 s, each held frame adds 0.1, so a full press
      // takes ten frames.
      input += dt * settings.UIButtonSensitivity;
    } else {
      input -= dt * settings.UIButtonGravity;
    }
  }
  // Without the clamp a released button would keep falling below 0, and the next press would first
  // have to climb back.
  input = Mathf::Clamp01(input);
}

// A disabled control may miss the pointer going up, so both the value and the press are cleared
// here.
void Tyx_UIController::DisableStep() {
  input = 0.0f;
  pressing = false;
}

// --- Tyx_UISteeringWheelController -----------------------------------------------------------

void Tyx_UISteeringWheelController::CreationStep() {
  steeringWheelTexture = gameObject().GetComponent<engine::ui::Image>();
}

void Tyx_UISteeringWheelController::ClonedStep(const engine::CloneMap& map) {
  steeringWheelGameObject = map.Map(steeringWheelGameObject);
  steeringWheelTexture = map.Map(steeringWheelTexture);
  steeringWheelRect = map.Map(steeringWheelRect);
  steeringWheelCanvasGroup = map.Map(steeringWheelCanvasGroup);
  eventTrigger = map.Map(eventTrigger);
}

// SetUp runs before Steer because Steer needs the rect, the canvas group and the centre it finds.
// The input is rounded to hundredths: 100 degrees of a 270 maximum is 37.04 percent, which rounds
// to 0.37.
void Tyx_UISteeringWheelController::FrameStep() {
  if (Tyx_Settings::Instance()->mobileController != Tyx_Settings::MobileController::SteeringWheel) {
    // Another control kind: the hub hides the wheel, and a wheel shown by hand goes too.
    if (engine::GameObject* wheel = steeringWheelGameObject.get(); wheel != nullptr && wheel->activeSelf()) {
      wheel->SetActive(false);
    }
    return;
  }
  SetUp();
  Steer();
  input = static_cast<float>(Mathf::RoundToInt(steeringWheelAngle / steeringWheelMaximumsteerAngle * 100.0f)) / 100.0f;
}

// Runs every frame, so the centre follows a wheel that moves with its canvas, while entriesAdded_
// keeps the trigger entries from being added a second time.
void Tyx_UISteeringWheelController::SetUp() {
  engine::ui::Image* image = steeringWheelTexture.get();
  if (image == nullptr) return;
  engine::GameObject& wheel = image->gameObject();
  steeringWheelGameObject = &wheel;
  steeringWheelRect = wheel.GetComponent<engine::ui::RectTransform>();
  steeringWheelCanvasGroup = wheel.GetComponent<engine::ui::CanvasGroup>();
  if (steeringWheelRect) steeringWheelCenter = ScreenPointOf(*steeringWheelRect);
  if (entriesAdded_) return;
  engine::ui::EventTrigger* trigger = wheel.GetComponent<engine::ui::EventTrigger>();
  if (trigger == nullptr) trigger = wheel.AddComponent<engine::ui::EventTrigger>();
  eventTrigger = trigger;
  // The callbacks hold a reference instead of a bare this, so one that fires after the controller
  // is gone finds null and returns.
  const engine::Ref<Tyx_UISteeringWheelController> self(this);
  trigger->Add(EventTriggerType::PointerDown, [self](PointerEventData* data) {
    Tyx_UISteeringWheelController* wheelController = self.get();
    if (wheelController == nullptr || data == nullptr) return;
    wheelController->steeringWheelPressed = true;
    wheelController->steeringWheelTouchPos = data->position;
    // The touch's own angle becomes the starting point, so pressing the wheel at 60 degrees leaves
    // it where it is, and just the sweep from there turns it.
    wheelController->steeringWheelTempAngle = wheelController->TouchAngle();
  });
  trigger->Add(EventTriggerType::Drag, [self](PointerEventData* data) {
    if (Tyx_UISteeringWheelController* wheelController = self.get(); wheelController != nullptr && data != nullptr) {
      // A drag merely records the finger; Steer does the turning once a frame, however many drag
      // events arrive in between.
      wheelController->steeringWheelTouchPos = data->position;
    }
  });
  const auto release = [self](PointerEventData* data) {
    (void)data;
    if (Tyx_UISteeringWheelController* wheelController = self.get()) wheelController->steeringWheelPressed = false;
  };
  trigger->Add(EventTriggerType::EndDrag, release);
  // A touch lifted before it dragged ends no drag: without this the wheel would stay held
  // and never spring back.
  trigger->Add(EventTriggerType::PointerUp, release);
  entriesAdded_ = true;
}

// The angle is unsigned, 0 to 180, and alike on both sides of the centre, so Steer has to take the
// direction from the side the touch is on.
float Tyx_UISteeringWheelController::TouchAngle() const {
  return Vector2::Angle(Vector2::up, steeringWheelTouchPos - steeringWheelCenter);
}

void Tyx_UISteeringWheelController::Steer() {
  engine::GameObject* wheel = steeringWheelGameObject.get();
  if (!steeringWheelCanvasGroup || !steeringWheelRect) {
    if (wheel != nullptr && wheel->activeSelf()) wheel->SetActive(false);
    return;
  }
  if (wheel != nullptr && !wheel->activeSelf()) wheel->SetActive(true);
  if (steeringWheelPressed) {
    steeringWheelNewAngle = TouchAngle();
    // Close to the centre a tiny movement swings the angle widely, so no turn is taken there. The
    // previous angle is still updated below, so leaving the dead zone adds no jump.
    if (Vector2::Distance(steeringWheelTouchPos, steeringWheelCenter) > steeringWheelCenterDeadZoneRadius) {
      // Moving clockwise, the angle grows on the right and shrinks on the left. From 90 to 100 on
      // the right adds 10; from 100 to 90 on the left subtracts -10, which also adds 10.
      if (steeringWheelTouchPos.x > steeringWheelCenter.x) {
        steeringWheelAngle += steeringWheelNewAngle - steeringWheelTempAngle;
      } else {
        steeringWheelAngle -= steeringWheelNewAngle - steeringWheelTempAngle;
      }
    }
    steeringWheelAngle =
        Mathf::Clamp(steeringWheelAngle, -steeringWheelMaximumsteerAngle, steeringWheelMaximumsteerAngle);
    steeringWheelTempAngle = steeringWheelNewAngle;
  } else if (steeringWheelAngle != 0.0f) {
    // A step larger than what is left ends at exactly 0. At 20 a frame, 50 goes to 30, then 10,
    // then 0.
    if (std::fabs(steeringWheelResetPosSpeed) > std::fabs(steeringWheelAngle)) {
      steeringWheelAngle = 0.0f;
    } else {
      steeringWheelAngle = Mathf::MoveTowards(steeringWheelAngle, 0.0f, steeringWheelResetPosSpeed);
    }
  }
  // The angle counts clockwise as positive, while a positive turn about z runs counterclockwise on
  // screen, hence the minus.
  steeringWheelRect->transform().SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, -steeringWheelAngle));
}

// The angle is kept, so a wheel enabled again springs back from where it stood.
void Tyx_UISteeringWheelController::DisableStep() {
  steeringWheelPressed = false;
  input = 0.0f;
}

// --- Tyx_UIJoystick --------------------------------------------------------------------------

void Tyx_UIJoystick::CreationStep() {
  // A component that already has its camera keeps it instead of gaining a second helper child.
  if (_refCam) return;
  engine::GameObject* helper = engine::GameObject::Create("_refCam");
  helper->transform().SetParent(&transform(), false);
  auto* camera = helper->AddComponent<engine::render::Camera>();
  camera->SetEnabled(false);
  _refCam = camera;
}

void Tyx_UIJoystick::ClonedStep(const engine::CloneMap& map) {
  backgroundSprite = map.Map(backgroundSprite);
  handleSprite = map.Map(handleSprite);
  _refCam = map.Map(_refCam);
}

void Tyx_UIJoystick::StartStep() {
  if (!backgroundSprite) return;
  // The canvas is laid out before the centre is read, as OnDrag measures offsets from the point
  // stored here.
  PlaceCanvasOf(*backgroundSprite);
  joystickPosition = ScreenPointOf(*backgroundSprite);
}

void Tyx_UIJoystick::OnDrag(PointerEventData& data) {
  if (!backgroundSprite) return;
  const Vector2 offset = data.position - joystickPosition;
  const float radius = backgroundSprite->sizeDelta().x * 0.5f;
  // Written as a negated test so that a radius that is not a number is refused along with zero,
  // before the division below.
  if (!(radius > 0.0f)) return;
  // With a background 200 wide the radius is 100: an offset of (50, 0) gives (0.5, 0) and puts the
  // handle at 50, while (300, 0) gives (1, 0) and stops it at 100.
  inputVector = offset.magnitude() > radius ? offset.normalized() : offset / radius;
  if (handleSprite) handleSprite->SetAnchoredPosition(inputVector * radius);
}

void Tyx_UIJoystick::OnPointerUp(PointerEventData& data) {
  (void)data;
  inputVector = Vector2::zero;
  if (handleSprite) handleSprite->SetAnchoredPosition(Vector2::zero);
}

// --- Tyx_UIDrag ------------------------------------------------------------------------------

void Tyx_UIDrag::OnDrag(PointerEventData& data) {
  isPressing = true;
  // The camera is looked up at each drag, so a change of the active one is followed; with none,
  // just the pressing flag changes.
  if (Tyx_Camera* rig = Tyx_SceneManager::Instance()->activePlayerCamera.get()) rig->OrbitByDrag(data);
}

void Tyx_UIDrag::OnEndDrag(PointerEventData& data) {
  (void)data;
  isPressing = false;
}

}  // namespace game
