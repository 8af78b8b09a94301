/*
 * Turns touch controls into driving input, one pass per frame. Layout shows the controls of the
 * control kind in the settings and works out the tilt value, Read copies the other controls into
 * the input fields, and Feed writes those fields into the scene manager's active player car.
 * StartStep has to record the brake button's position first, because Layout moves that button and
 * later puts it back. Feed also notes whether the car has nitro, which decides the nitro button's
 * visibility in the next frame's Layout.
 */
#include "game/vehicles/tyx_mobile_buttons.h"

#include "engine/input/input.h"
#include "engine/render/settings.h"
#include "game/foundation/event_manager.h"
#include "game/vehicles/tyx.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_ui_controller.h"
#include "game/vehicles/tyx_ui_drag.h"
#include "game/vehicles/tyx_ui_joystick.h"
#include "game/vehicles/tyx_ui_steering_wheel_controller.h"

namespace game {

namespace {

using engine::Mathf;
using Kind = Tyx_Settings::MobileController;

engine::GameObject* ObjectOf(engine::Component* control) { return control != nullptr ? &control->gameObject() : nullptr; }

// A missing control counts as hidden, so a caller that acts on "not shown" also has to check that
// the control exists.
bool Shown(engine::Component* control) {
  engine::GameObject* go = ObjectOf(control);
  return go != nullptr && go->activeSelf();
}

// Switches a control only when its state differs; a missing one is skipped.
void Show(engine::GameObject* go, bool shown) {
  if (go != nullptr && go->activeSelf() != shown) go->SetActive(shown);
}
void Show(engine::Component* control, bool shown) { Show(ObjectOf(control), shown); }

void MoveTo(engine::Component* control, engine::Vector3 position) {
  if (control != nullptr) control->transform().SetPosition(position);
}

}  // namespace

float Tyx_MobileButtons::GetInput(const Tyx_UIController* control) { return control != nullptr ? control->input : 0.0f; }

// Maps the index case by case, so the menu's order does not depend on the numeric values of the
// enum. An index such as 4 leaves the setting alone.
void Tyx_MobileButtons::SetMobileController(int index) {
  switch (index) {
    case 0: Tyx::SetMobileController(Kind::TouchScreen); break;
    case 1: Tyx::SetMobileController(Kind::Gyro); break;
    case 2: Tyx::SetMobileController(Kind::SteeringWheel); break;
    case 3: Tyx::SetMobileController(Kind::Joystick); break;
    default: break;
  }
}

// The level is set before the event goes out, so a listener that reads the current level finds the
// new one.
void Tyx_MobileButtons::SetQuality(int level) {
  engine::render::QualitySettings::Current().SetQualityLevel(level);
  EventManager::OnQualityLevelChanged(level);
}

void Tyx_MobileButtons::ChangeCamera() {
  if (Tyx_Camera* rig = Tyx_SceneManager::Instance()->activePlayerCamera.get()) rig->ChangeCamera();
}

// Covers all twelve references of the class; a new reference field needs its own line here.
void Tyx_MobileButtons::ClonedStep(const engine::CloneMap& map) {
  gasButton = map.Map(gasButton);
  gradualGasButton = map.Map(gradualGasButton);
  brakeButton = map.Map(brakeButton);
  leftButton = map.Map(leftButton);
  rightButton = map.Map(rightButton);
  steeringWheel = map.Map(steeringWheel);
  handbrakeButton = map.Map(handbrakeButton);
  NOSButton = map.Map(NOSButton);
  NOSButtonSteeringWheel = map.Map(NOSButtonSteeringWheel);
  drag = map.Map(drag);
  gearButton = map.Map(gearButton);
  joystick = map.Map(joystick);
}

void Tyx_MobileButtons::StartStep() {
  if (Tyx_Settings::Instance()->controllerType == Tyx_Settings::ControllerType::Mobile) {
    // The position is read after PlaceCanvasOf and before the first Layout, which may already move
    // the button in the tilt layout.
    if (Tyx_UIController* brake = brakeButton.get()) {
      PlaceCanvasOf(*brake);
      orgBrakeButtonPos = brake->transform().position();
    }
    return;
  }
  for (engine::Component* control :
       {static_cast<engine::Component*>(gasButton.get()), static_cast<engine::Component*>(gradualGasButton.get()),
        static_cast<engine::Component*>(leftButton.get()), static_cast<engine::Component*>(rightButton.get()),
        static_cast<engine::Component*>(brakeButton.get()), static_cast<engine::Component*>(steeringWheel.get()),
        static_cast<engine::Component*>(handbrakeButton.get()), static_cast<engine::Component*>(NOSButton.get()),
        static_cast<engine::Component*>(NOSButtonSteeringWheel.get()), static_cast<engine::Component*>(joystick.get())}) {
    Show(control, false);
  }
  // Switched off apart from the list above because it is a plain game object, not a component.
  Show(gearButton.get(), false);
  SetEnabled(false);
}

// The order matters: Layout sets gyroInput, which Feed adds to the steering in the same frame.
void Tyx_MobileButtons::FrameStep() {
  Layout();
  Read();
  Feed();
}

// Runs every frame, so a changed setting is picked up without a restart. Each case also hides what
// the other kinds show, and every kind but tilt zeroes gyroInput so that no old tilt keeps
// steering.
void Tyx_MobileButtons::Layout() {
  const Tyx_Settings& settings = *Tyx_Settings::Instance();
  Tyx_UIController* left = leftButton.get();
  Tyx_UIController* right = rightButton.get();
  Tyx_UIController* brake = brakeButton.get();
  switch (settings.mobileController) {
    case Kind::TouchScreen:
      gyroInput = 0.0f;
      Show(steeringWheel.get(), false);
      Show(NOSButton.get(), canUseNos);
      Show(NOSButtonSteeringWheel.get(), false);
      Show(joystick.get(), false);
      // A hidden left button means that another layout was active. Only then does the brake go
      // back to its recorded place, not on every frame.
      if (left != nullptr && !Shown(left)) {
        MoveTo(brake, orgBrakeButtonPos);
        Show(left, true);
      }
      Show(right, true);
      break;
    case Kind::Gyro:
      gyroInput = engine::input::Input::acceleration().x * settings.gyroSensitivity;
      // With the arrow buttons hidden, the brake takes the left one's place. This is why the other
      // layouts restore its position when they come in.
      if (left != nullptr) MoveTo(brake, left->transform().position());
      Show(steeringWheel.get(), false);
      Show(NOSButton.get(), canUseNos);
      Show(NOSButtonSteeringWheel.get(), false);
      Show(joystick.get(), false);
      Show(left, false);
      Show(right, false);
      break;
    case Kind::SteeringWheel:
      gyroInput = 0.0f;
      // The hidden wheel marks the first frame of this layout, the moment to undo the tilt
      // layout's move of the brake.
      if (steeringWheel && !Shown(steeringWheel.get())) {
        Show(steeringWheel.get(), true);
        MoveTo(brake, orgBrakeButtonPos);
      }
      Show(NOSButton.get(), false);
      Show(NOSButtonSteeringWheel.get(), canUseNos);
      Show(joystick.get(), false);
      Show(left, false);
      Show(right, false);
      break;
    case Kind::Joystick:
      gyroInput = 0.0f;
      Show(steeringWheel.get(), false);
      Show(NOSButton.get(), canUseNos);
      Show(NOSButtonSteeringWheel.get(), false);
      if (joystick && !Shown(joystick.get())) {
        Show(joystick.get(), true);
        MoveTo(brake, orgBrakeButtonPos);
      }
      Show(left, false);
      Show(right, false);
      break;
  }
}

void Tyx_MobileButtons::Read() {
  gasInput = GetInput(gasButton.get()) + GetInput(gradualGasButton.get());
  brakeInput = GetInput(brakeButton.get());
  leftInput = GetInput(leftButton.get());
  rightInput = GetInput(rightButton.get());
  handbrakeInput = GetInput(handbrakeButton.get());
  // Gives a boost factor from 1 (no boost) to 2.5. A sum of 0.2 scales to 0.5 and is raised to 1,
  // 0.6 gives 1.5, and 1 gives the full 2.5.
  NOSInput = Mathf::Clamp((GetInput(NOSButton.get()) + GetInput(NOSButtonSteeringWheel.get())) * 2.5f, 1.0f, 2.5f);
  // Without a wheel the field keeps its last value, which is 0 from the start; the joystick below
  // works the same way.
  if (const Tyx_UISteeringWheelController* wheel = steeringWheel.get()) steeringWheelInput = wheel->input;
  if (const Tyx_UIJoystick* stick = joystick.get()) joystickInput = stick->inputHorizontal();
}

void Tyx_MobileButtons::Feed() {
  Tyx_CarControllerV3* car = Tyx_SceneManager::Instance()->activePlayerVehicle.get();
  if (car == nullptr) return;
  // Taken before the control check, so the nitro button follows the car even while it does not
  // accept input.
  canUseNos = car->useNOS;
  // Returning here leaves the car's inputs as they were; they are not reset to zero.
  if (!car->canControl || car->externalController) return;
  car->gasInput = gasInput;
  car->brakeInput = brakeInput;
  // Left counts as negative: left alone at 1 gives -1, and both buttons at 1 cancel out to 0. The
  // sum is not limited here.
  car->steerInput = rightInput - leftInput + steeringWheelInput + gyroInput + joystickInput;
  car->handbrakeInput = handbrakeInput;
  car->boostInput = NOSInput;
}

}  // namespace game
