#pragma once
// Tyx_MobileButtons: the hub of the touch driving canvas. Each frame it shows the controls of
// the saved control kind (buttons, tilt, steering wheel or joystick), reads every control and
// writes gas, brake, steering, handbrake and nitro into the scene's player vehicle, when that
// car takes its driver's input (controllable, not driven from outside). With another input
// source than the touch screen it switches every control off and itself too.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class Tyx_UIController;
class Tyx_UISteeringWheelController;
class Tyx_UIDrag;
class Tyx_UIJoystick;

class Tyx_MobileButtons : public engine::Behaviour {
  BC_COMPONENT(Tyx_MobileButtons, engine::Behaviour)

 public:
  engine::Ref<Tyx_UIController> gasButton;
  engine::Ref<Tyx_UIController> gradualGasButton;
  engine::Ref<Tyx_UIController> brakeButton;
  engine::Ref<Tyx_UIController> leftButton;
  engine::Ref<Tyx_UIController> rightButton;
  engine::Ref<Tyx_UISteeringWheelController> steeringWheel;
  engine::Ref<Tyx_UIController> handbrakeButton;
  engine::Ref<Tyx_UIController> NOSButton;
  // The nitro button placed for the steering-wheel layout.
  engine::Ref<Tyx_UIController> NOSButtonSteeringWheel;
  engine::Ref<Tyx_UIDrag> drag;
  engine::Ref<engine::GameObject> gearButton;
  engine::Ref<Tyx_UIJoystick> joystick;

  // What the controls read this frame.
  float gasInput = 0.0f;
  float brakeInput = 0.0f;
  float leftInput = 0.0f;
  float rightInput = 0.0f;
  float steeringWheelInput = 0.0f;
  float handbrakeInput = 0.0f;
  float NOSInput = 1.0f;
  float gyroInput = 0.0f;
  float joystickInput = 0.0f;
  // Follows the player vehicle's nitro.
  bool canUseNos = false;
  // The brake button's place in the button layout (world position).
  engine::Vector3 orgBrakeButtonPos = engine::Vector3::zero;

  // A control's value, 0 when it is missing.
  static float GetInput(const Tyx_UIController* control);
  // 0 .. 3: buttons, tilt, steering wheel, joystick; other values do nothing.
  void SetMobileController(int index);
  // Sets the engine's quality level and tells the game.
  void SetQuality(int level);
  // The next view of the player's driving camera.
  void ChangeCamera();

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Layout();
  void Read();
  void Feed();
};

}  // namespace game
