// The touch driving canvas on the test track: layouts by control kind, what each control
// reads, what reaches the player's car, and the dashboard buttons. Every press goes in as an
// injected touch, through the event system, as a player's finger would.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "content/vehicle_scenes.h"
#include "engine/render/settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "game/foundation/autopilot.h"
#include "game/foundation/event_manager.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_mobile_buttons.h"
#include "game/vehicles/tyx_ui_controller.h"
#include "game/vehicles/tyx_ui_dashboard_button.h"
#include "game/vehicles/tyx_ui_drag.h"
#include "game/vehicles/tyx_ui_joystick.h"
#include "game/vehicles/tyx_ui_steering_wheel_controller.h"

namespace vehicles_test {
namespace {

using engine::Vector2;
using game::Tyx_CarControllerV3;
using game::Tyx_MobileButtons;
using game::Tyx_UIController;
using game::Tyx_UIDashboardButton;
using Kind = game::Tyx_Settings::MobileController;

// Drives the touch canvas with injected touches and checks three stages: what a control reads,
// what the hub passes to the registered car, and what the hub's and the dashboard buttons' own
// calls change. A test registers a car, presses at a control's screen centre, lets frames run so
// the press travels through the event system, then compares the fields. The settings are shared
// state, so the constructor puts the ones that shape the readings at known values before a test
// body starts.
class TouchControlsTest : public CarTest {
 protected:
  TouchControlsTest() {
    hub_ = engine::FindFirst<Tyx_MobileButtons>();
    EXPECT_NE(hub_, nullptr);
    // Button input rises by the sensitivity and falls by the gravity, in units per second. With 1
    // and 5 a full press takes 1 s and a full release 0.2 s; the waiting times and tolerances in
    // the tests are worked out from these two values.
    settings().UIButtonSensitivity = 1.0f;
    settings().UIButtonGravity = 5.0f;
    settings().gyroSensitivity = 1.0f;
    settings().mobileController = Kind::TouchScreen;
  }

  Tyx_MobileButtons& hub() { return *hub_; }
  // A car of the player: registered, controllable, its engine running.
  Tyx_CarControllerV3* PlayerCar(bool nitro = true) {
    Tyx_CarControllerV3* car = Car();
    // The nitro flag is set before registration, so the car already has it when it becomes the
    // player's.
    car->useNOS = nitro;
    registry().RegisterPlayer(car, true);
    car->StartEngine(true);
    return car;
  }
  static Vector2 Centre(engine::Component& control) { return game::Autopilot::ScreenCentre(control.gameObject()); }
  // The finger number ties the begin, move and end of one touch together. Tests that hold several
  // controls at once need a different number for each.
  void Down(int finger, Vector2 at) { input().InjectTouchBegin(finger, at); }
  void Move(int finger, Vector2 at) { input().InjectTouchMove(finger, at); }
  void Up(int finger, Vector2 at) { input().InjectTouchEnd(finger, at); }
  // Reads the control's own active flag, not that of its parents. A reference the hub does not
  // hold counts as not shown.
  static bool Shown(engine::Component* control) { return control != nullptr && control->gameObject().activeSelf(); }

  Tyx_MobileButtons* hub_ = nullptr;
};

// --- Layouts ---------------------------------------------------------------------------------

struct LayoutCase {
  const char* name;
  Kind kind;
  bool nitro;
  // `nos` and `nosWheel` are two separate nitro buttons: the second takes the place of the first
  // in the steering wheel layout, and without nitro neither is expected.
  bool left, right, nos, nosWheel, wheel, joystick;
  bool brakeAtLeft;  // the brake sits where the left button is
};

// One car and one hub go through the whole table, so a layout must also undo what the previous one
// showed, hid or moved. That is why the first row is repeated at the end.
TEST_F(TouchControlsTest, EachKindShowsItsControlsAndPlacesTheBrake) {
  const LayoutCase cases[] = {
      {"buttons", Kind::TouchScreen, true, true, true, true, false, false, false, false},
      {"tilt", Kind::Gyro, true, false, false, true, false, false, false, true},
      {"wheel", Kind::SteeringWheel, true, false, false, false, true, true, false, false},
      {"stick", Kind::Joystick, true, false, false, true, false, false, true, false},
      {"buttons, no nitro", Kind::TouchScreen, false, true, true, false, false, false, false, false},
      {"tilt, no nitro", Kind::Gyro, false, false, false, false, false, false, false, true},
      {"wheel, no nitro", Kind::SteeringWheel, false, false, false, false, false, true, false, false},
      {"stick, no nitro", Kind::Joystick, false, false, false, false, false, false, true, false},
      // Back to buttons after tilt: the brake returns to its own place.
      {"buttons again", Kind::TouchScreen, true, true, true, true, false, false, false, false},
  };
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(2);
  // Both places are taken while the button layout is up, before the tilt layout has moved the
  // brake. Read later, the brake's place might already be the left button's.
  const engine::Vector3 brakeHome = hub().brakeButton->transform().position();
  const engine::Vector3 leftPlace = hub().leftButton->transform().position();
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Nitro is changed a frame before the kind. Every row after the first also changes the kind,
    // so the new layout is built with the right nitro flag already known to the hub.
    car->useNOS = c.nitro;
    Frames(1);  // the hub takes up the car's nitro
    settings().mobileController = c.kind;
    Frames(1);  // a new kind is laid out in the same frame
    EXPECT_EQ(Shown(hub().leftButton.get()), c.left);
    EXPECT_EQ(Shown(hub().rightButton.get()), c.right);
    EXPECT_EQ(Shown(hub().NOSButton.get()), c.nos);
    EXPECT_EQ(Shown(hub().NOSButtonSteeringWheel.get()), c.nosWheel);
    EXPECT_EQ(Shown(hub().steeringWheel.get()), c.wheel);
    EXPECT_EQ(Shown(hub().joystick.get()), c.joystick);
    EXPECT_TRUE(Shown(hub().gasButton.get()));
    EXPECT_TRUE(Shown(hub().brakeButton.get()));
    const engine::Vector3 brake = hub().brakeButton->transform().position();
    EXPECT_EQ(brake, c.brakeAtLeft ? leftPlace : brakeHome);
  }
}

TEST_F(TouchControlsTest, AnotherInputSourceHidesEveryControlAndFeedsNothing) {
  // The fixture's own canvas is switched off first, so that its gas button cannot take the touch
  // injected below and feed the car.
  hub().gameObject().SetActive(false);
  // Set before the canvas is created, so the new hub starts up under the keyboard setting rather
  // than switching to it later.
  settings().controllerType = game::Tyx_Settings::ControllerType::Keyboard;
  engine::GameObject* canvas = content::AddDrivingCanvas();
  ASSERT_NE(canvas, nullptr);
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(2);
  auto* keyboardHub = canvas->GetComponent<Tyx_MobileButtons>();
  EXPECT_FALSE(keyboardHub->enabled());
  for (engine::Component* control :
       std::vector<engine::Component*>{keyboardHub->gasButton.get(), keyboardHub->brakeButton.get(),
                                       keyboardHub->leftButton.get(), keyboardHub->rightButton.get(),
                                       keyboardHub->handbrakeButton.get(), keyboardHub->NOSButton.get(),
                                       keyboardHub->NOSButtonSteeringWheel.get(), keyboardHub->steeringWheel.get(),
                                       keyboardHub->joystick.get()}) {
    EXPECT_FALSE(Shown(control)) << control->gameObject().name();
  }
  EXPECT_FALSE(keyboardHub->gearButton->activeSelf());
  Down(1, {1720.0f, 200.0f});  // where the gas button was
  // Twenty frames would be enough for a live gas button to ramp up to about 0.4, so a reading of
  // exactly 0 shows that nothing took the touch.
  Frames(20);
  EXPECT_EQ(car->gasInput, 0.0f);
}

// --- What the controls read ------------------------------------------------------------------

TEST_F(TouchControlsTest, AHeldButtonRampsUpAndFallsBackAtTheSettingsRates) {
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(1);
  Down(1, Centre(*hub().leftButton));
  Seconds(0.5);
  // Half a second at 1 per second gives 0.5, and the left button counts as negative steer. The
  // tolerance covers a few 0.02 s frames of delay between touch and car.
  EXPECT_NEAR(car->steerInput, -0.5f, 0.05f);
  Seconds(0.6);
  // After 1.1 s the ramp has passed 1, so the exact value shows that the input is clamped there.
  EXPECT_FLOAT_EQ(car->steerInput, -1.0f);
  Up(1, Centre(*hub().leftButton));
  Seconds(0.1);
  // The tolerance is one frame of fall, 5 x 0.02 = 0.1, with a little to spare.
  EXPECT_NEAR(car->steerInput, -0.5f, 0.11f);  // 5 a second
  Seconds(0.2);
  // 0.3 s at 5 per second would take off 1.5, more than the 1 there was, so the fall must stop at
  // 0 and not swing to the other side.
  EXPECT_FLOAT_EQ(car->steerInput, 0.0f);

  // A button that is not interactable reads 0, even while it is held.
  Down(2, Centre(*hub().rightButton));
  Seconds(0.5);
  EXPECT_GT(hub().rightButton->input, 0.3f);
  hub().rightButton->button->SetInteractable(false);
  Frames(1);
  // A single frame tells the reset from an ordinary release: falling by 0.1 a frame from about
  // 0.5, the input would still be near 0.4.
  EXPECT_EQ(hub().rightButton->input, 0.0f);
  EXPECT_FALSE(hub().rightButton->pressing);
  hub().rightButton->button->SetInteractable(true);

  // Disabling a held control clears it.
  Down(3, Centre(*hub().gasButton));
  Seconds(0.5);
  Tyx_UIController& gas = *hub().gasButton;
  ASSERT_TRUE(gas.pressing);
  // No frame runs between this call and the checks, so the clearing has to happen inside the
  // disabling itself.
  gas.SetEnabled(false);
  EXPECT_EQ(gas.input, 0.0f);
  EXPECT_FALSE(gas.pressing);
}

TEST_F(TouchControlsTest, NitroGivesBoostWhilePressed) {
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(2);
  // The resting value of the boost is 1, not 0; a full press brings it to 2.5.
  EXPECT_FLOAT_EQ(car->boostInput, 1.0f);
  Down(1, Centre(*hub().NOSButton));
  Seconds(1.1);
  EXPECT_FLOAT_EQ(car->boostInput, 2.5f);
  Up(1, Centre(*hub().NOSButton));
  Seconds(0.5);
  EXPECT_FLOAT_EQ(car->boostInput, 1.0f);
}

TEST_F(TouchControlsTest, TheGradualGasSliderReadsWhileHeldAndSnapsBackWhenReleased) {
  engine::GameObject* go = engine::GameObject::Create("gradualGasButton");
  go->transform().SetParent(&hub().transform(), false);
  engine::ui::RectTransform& rect = engine::ui::RectOf(*go);
  rect.SetAnchorMin({0.0f, 0.0f});
  rect.SetAnchorMax({0.0f, 0.0f});
  // With anchors and pivot at the lower left, the anchored position is the bar's lower left
  // corner. The bar covers x 1000 to 1500 and y 600 to 680, so a touch at x 1300 is (1300 - 1000)
  // / 500 = 0.6 along it.
  rect.SetPivot({0.0f, 0.0f});
  rect.SetAnchoredPosition({1000.0f, 600.0f});
  rect.SetSizeDelta({500.0f, 80.0f});
  // The event system finds UI objects through their graphics, so the bar needs an image to be
  // touchable.
  go->AddComponent<engine::ui::Image>();
  go->AddComponent<engine::ui::Slider>();
  hub().gradualGasButton = go->AddComponent<Tyx_UIController>();
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(2);
  Down(1, {1300.0f, 640.0f});  // 60 % along the bar
  Frames(3);
  // The slider's value is passed on directly. A ramp at 1 per second would have reached only about
  // 0.06 after three frames.
  EXPECT_NEAR(car->gasInput, 0.6f, 1.0e-4f);
  Frames(10);
  // Ten more frames leave the value alone, so holding the slider does not make it climb towards 1.
  EXPECT_NEAR(car->gasInput, 0.6f, 1.0e-4f);
  Up(1, {1300.0f, 640.0f});
  Frames(2);
  EXPECT_EQ(car->gasInput, 0.0f);
  // The release resets the slider itself, not just the car's input; otherwise the bar would still
  // stand at 0.6.
  EXPECT_EQ(go->GetComponent<engine::ui::Slider>()->value(), 0.0f);
}

TEST_F(TouchControlsTest, TiltSteersByTheDevicesAcceleration) {
  Tyx_CarControllerV3* car = PlayerCar();
  settings().mobileController = Kind::Gyro;
  input().InjectAcceleration({0.5f, 0.0f, -1.0f});
  Frames(2);
  // The steer is the x part of the acceleration times the gyro sensitivity, 0.5 x 1. The z part
  // does not enter.
  EXPECT_FLOAT_EQ(car->steerInput, 0.5f);
}

TEST_F(TouchControlsTest, TheSteeringWheelTurnsUnderADragAndSpringsBack) {
  Tyx_CarControllerV3* car = PlayerCar();
  settings().mobileController = Kind::SteeringWheel;
  Frames(2);
  game::Tyx_UISteeringWheelController& wheel = *hub().steeringWheel;
  ASSERT_TRUE(Shown(&wheel));
  const Vector2 centre = Centre(wheel);

  // From the top of the wheel round to the right and down: 135 degrees clockwise.
  Down(1, centre + Vector2{0.0f, 100.0f});
  Frames(1);
  // The wheel adds up the change of angle between touches. Seen from the centre the finger goes
  // from 0 to about 17.5, then 90, then 135 degrees, and the steps sum to 135.
  Move(1, centre + Vector2{30.0f, 95.0f});
  Frames(1);
  Move(1, centre + Vector2{100.0f, 0.0f});
  Frames(1);
  Move(1, centre + Vector2{100.0f, -100.0f});
  Frames(2);
  EXPECT_NEAR(wheel.steeringWheelAngle, 135.0f, 0.01f);
  // The input is the angle over the full lock of 270 degrees: 135 / 270 = 0.5.
  EXPECT_FLOAT_EQ(wheel.input, 0.5f);
  EXPECT_FLOAT_EQ(car->steerInput, 0.5f);

  // A touch on the centre is inside the dead zone: the wheel stays.
  Move(1, centre);
  Frames(2);
  EXPECT_NEAR(wheel.steeringWheelAngle, 135.0f, 0.01f);
  Up(1, centre);
  Frames(1);
  EXPECT_FALSE(wheel.isSteeringWheelPressed());

  // Released from 100 degrees it comes back 20 degrees a frame and lands on 0.
  wheel.steeringWheelAngle = 100.0f;
  for (const float expected : {80.0f, 60.0f, 40.0f, 20.0f, 0.0f}) {
    Frames(1);
    EXPECT_FLOAT_EQ(wheel.steeringWheelAngle, expected);
  }
  // A turn of exactly half a hundredth rounds to the even hundredth: 33.75 / 270 = 0.125.
  wheel.steeringWheelAngle = 53.75f;
  Frames(1);
  // The frame first takes 20 degrees off, 53.75 to 33.75, and the input is worked out from the
  // result. The next check depends on this angle, hence the assert.
  ASSERT_FLOAT_EQ(wheel.steeringWheelAngle, 33.75f);
  // 0.125 is exact in binary, so this is a true tie: rounding halves upwards would give 0.13.
  EXPECT_FLOAT_EQ(wheel.input, 0.12f);
}

TEST_F(TouchControlsTest, ATapOnTheWheelDoesNotLeaveItHeld) {
  PlayerCar();
  settings().mobileController = Kind::SteeringWheel;
  Frames(2);
  game::Tyx_UISteeringWheelController& wheel = *hub().steeringWheel;
  const Vector2 centre = Centre(wheel);
  // The wheel starts turned, so that a press which is never let go would show as an angle that
  // stays at 60.
  wheel.steeringWheelAngle = 60.0f;
  Down(1, centre + Vector2{0.0f, 100.0f});
  Frames(1);
  EXPECT_TRUE(wheel.isSteeringWheelPressed());
  Up(1, centre + Vector2{0.0f, 100.0f});
  // No move comes between touch and release, so the end of a drag cannot be what lets go of the
  // wheel. From 60 degrees the return takes three frames at 20 each; the fourth is spare.
  Frames(4);
  EXPECT_FALSE(wheel.isSteeringWheelPressed());
  EXPECT_EQ(wheel.steeringWheelAngle, 0.0f);
}

TEST_F(TouchControlsTest, TheJoystickReadsTheOffsetAgainstItsRadius) {
  Tyx_CarControllerV3* car = PlayerCar();
  settings().mobileController = Kind::Joystick;
  Frames(2);
  game::Tyx_UIJoystick& stick = *hub().joystick;
  ASSERT_TRUE(Shown(&stick));
  const Vector2 centre = Centre(stick);
  // The expected values are fractions of this radius, so it has to agree with the size of the
  // joystick on the canvas.
  const float radius = 150.0f;
  Down(1, centre);
  Frames(1);
  // The offset is 500 long, over three times the radius. It is cut to length 1 with its direction
  // kept: (300, 400) / 500 = (0.6, 0.8).
  Move(1, centre + Vector2{300.0f, 400.0f});  // beyond the radius
  Frames(2);
  EXPECT_NEAR(stick.inputVector.x, 0.6f, 1.0e-4f);
  EXPECT_NEAR(stick.inputVector.y, 0.8f, 1.0e-4f);
  EXPECT_NEAR(stick.handleSprite->anchoredPosition().x, 0.6f * radius, 1.0e-3f);
  // Inside the radius the offset is divided by it: -75 / 150 = -0.5 and 30 / 150 = 0.2. There is
  // no ramp, so two frames are enough for the car to have it.
  Move(1, centre + Vector2{-75.0f, 30.0f});  // within it
  Frames(2);
  EXPECT_NEAR(stick.inputHorizontal(), -0.5f, 1.0e-4f);
  EXPECT_NEAR(stick.inputVertical(), 0.2f, 1.0e-4f);
  EXPECT_NEAR(car->steerInput, -0.5f, 1.0e-4f);
  Up(1, centre + Vector2{-75.0f, 30.0f});
  Frames(2);
  EXPECT_EQ(stick.inputVector, Vector2::zero);
  EXPECT_EQ(stick.handleSprite->anchoredPosition(), Vector2::zero);
}

TEST_F(TouchControlsTest, ADragOnTheUpperScreenOrbitsTheDrivingCamera) {
  PlayerCar();
  Frames(2);
  game::Tyx_Camera* rig = registry().activePlayerCamera.get();
  ASSERT_NE(rig, nullptr);
  game::Tyx_UIDrag& area = *hub().drag;
  Down(1, {960.0f, 900.0f});
  Frames(1);
  Move(1, {980.0f, 900.0f});  // past the drag threshold
  Frames(1);
  ASSERT_TRUE(area.isPressing);
  // Taken once the drag has begun, so the 20 pixels spent on passing the threshold are not part of
  // the measured turn.
  const float before = rig->orbitX;
  Move(1, {1020.0f, 900.0f});
  Frames(1);
  // 40 pixels x 7.5 x the 0.02 s frame = 6.
  EXPECT_NEAR(rig->orbitX - before, 40.0f * 7.5f * 0.02f, 1.0e-3f);
  Up(1, {1020.0f, 900.0f});
  Frames(1);
  EXPECT_FALSE(area.isPressing);
}

// --- What reaches the car --------------------------------------------------------------------

TEST_F(TouchControlsTest, OnlyACarThatTakesItsDriversInputIsFed) {
  // Without nitro the boost must stay at its resting 1.
  Tyx_CarControllerV3* car = PlayerCar(false);
  Frames(2);
  // Every field, and the steer sum of all sources, not clamped.
  Down(1, Centre(*hub().rightButton));
  Down(2, Centre(*hub().gasButton));
  Down(3, Centre(*hub().handbrakeButton));
  // Longer than the 1 s ramp, so the three held buttons read exactly 1.
  Seconds(1.1);
  hub().steeringWheel->input = 0.5f;  // hidden with this layout, so it keeps what it has
  hub().joystick->inputVector = {-0.25f, 0.0f};
  Frames(1);
  // Right button 1, wheel 0.5 and joystick -0.25 add up to 1.25; a clamped sum would read 1.
  EXPECT_FLOAT_EQ(car->steerInput, 1.25f);
  EXPECT_FLOAT_EQ(car->gasInput, 1.0f);
  EXPECT_FLOAT_EQ(car->brakeInput, 0.0f);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1.0f);
  EXPECT_FLOAT_EQ(car->boostInput, 1.0f);

  struct Case {
    const char* name;
    std::function<void(Tyx_CarControllerV3&)> set;
  };
  const Case cases[] = {
      {"driven from outside", [](Tyx_CarControllerV3& c) { c.externalController = true; }},
      {"not controllable", [](Tyx_CarControllerV3& c) { c.canControl = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both conditions are put back before each case, so that just the one under test keeps the hub
    // from feeding the car.
    car->externalController = false;
    car->canControl = true;
    c.set(*car);
    car->gasInput = 0.3f;  // the hub reads 1 from the held gas button
    // The nitro flag is flipped so that `canUseNos` has to change too: the hub goes on following
    // the car's nitro even while it does not feed it.
    car->useNOS = !car->useNOS;
    Frames(2);
    // The bound separates the hub's 1 from the 0.3 set above without demanding that the car itself
    // leaves the field untouched.
    EXPECT_LT(car->gasInput, 0.5f);
    EXPECT_EQ(hub().canUseNos, car->useNOS);
  }

  // No player vehicle: nothing is written.
  car->externalController = false;
  car->canControl = true;
  registry().DeRegisterPlayer();
  car->gasInput = 0.3f;
  Frames(2);
  EXPECT_FLOAT_EQ(car->gasInput, 0.3f);
}

TEST_F(TouchControlsTest, TouchesHeldOnGasAndRightDriveTheCarForwardAndRight) {
  Tyx_CarControllerV3* car = PlayerCar();
  const engine::Vector3 start = car->transform().position();
  Frames(2);
  // Numbers above the autopilot's own tap finger keep these two touches apart from its taps.
  Down(game::Autopilot::kTapFinger + 3, Centre(*hub().gasButton));
  Down(game::Autopilot::kTapFinger + 4, Centre(*hub().rightButton));
  Seconds(3.0);
  const engine::Vector3 moved = car->transform().position() - start;
  const float yaw = car->transform().eulerAngles().y;
  EXPECT_GT(moved.z, 1.0f);
  EXPECT_GT(moved.x, 0.0f);
  EXPECT_GT(yaw, 5.0f) << "turned right";
  // Euler angles run from 0 to 360, so a left turn of 10 degrees would read 350 and pass the lower
  // bound; this one rejects it.
  EXPECT_LT(yaw, 180.0f);
}

// --- The hub's calls -------------------------------------------------------------------------

TEST_F(TouchControlsTest, TheHubsCallsSelectKindsQualityAndCamera) {
  // Index 5 belongs to no kind of its own and has to end in the button layout, as 0 does.
  const std::pair<int, Kind> kinds[] = {
      {1, Kind::Gyro}, {2, Kind::SteeringWheel}, {3, Kind::Joystick}, {0, Kind::TouchScreen}, {5, Kind::TouchScreen}};
  for (const auto& [index, kind] : kinds) {
    hub().SetMobileController(index);
    EXPECT_EQ(settings().mobileController, kind) << index;
  }
  int raised = -1;
  // The handler writes to a local variable by reference, so it must be unsubscribed before the
  // test returns.
  const engine::EventToken token = game::EventManager::onQualityLevelChanged().Subscribe([&](int level) { raised = level; });
  hub().SetQuality(2);
  EXPECT_EQ(engine::render::QualitySettings::Current().GetQualityLevel(), 2);
  EXPECT_EQ(raised, 2);
  game::EventManager::onQualityLevelChanged().Unsubscribe(token);

  PlayerCar();
  Frames(2);
  game::Tyx_Camera* rig = registry().activePlayerCamera.get();
  ASSERT_NE(rig, nullptr);
  const auto mode = rig->cameraMode;
  hub().ChangeCamera();
  EXPECT_NE(rig->cameraMode, mode);
  // A null control reads 0, so the hub can sum its inputs without every control being assigned.
  EXPECT_EQ(Tyx_MobileButtons::GetInput(nullptr), 0.0f);
}

// --- Dashboard buttons -----------------------------------------------------------------------

class DashboardButtonsTest : public TouchControlsTest {
 protected:
  using Type = Tyx_UIDashboardButton::ButtonType;

  // A button of `type` on the driving canvas, tapped through its Button.
  Tyx_UIDashboardButton* Button(Type type, Vector2 centre) {
    engine::GameObject* go = engine::GameObject::Create("Dashboard " + std::to_string(static_cast<int>(type)));
    go->transform().SetParent(&hub().transform(), false);
    engine::ui::RectTransform& rect = engine::ui::RectOf(*go);
    // Both anchors are at the lower left corner, so `centre` is measured from there. The pivot is
    // left alone here, unlike for the gas slider, whose position is its corner.
    rect.SetAnchorMin({0.0f, 0.0f});
    rect.SetAnchorMax({0.0f, 0.0f});
    rect.SetAnchoredPosition(centre);
    rect.SetSizeDelta({60.0f, 60.0f});
    go->AddComponent<engine::ui::Image>();
    auto* button = go->AddComponent<engine::ui::Button>();
    auto* dashboard = go->AddComponent<Tyx_UIDashboardButton>();
    dashboard->_buttonType = type;
    // The listener keeps a reference that can be tested, not a bare pointer: if the dashboard
    // component is destroyed before the button, a tap does nothing.
    button->onClick.AddListener([ref = engine::Ref<Tyx_UIDashboardButton>(dashboard)] {
      if (ref) ref->OnClicked();
    });
    return dashboard;
  }
  void Tap(Tyx_UIDashboardButton& button) {
    const Vector2 at = Centre(button);
    // Press and release fall in separate frames at the same point, so the event system sees a
    // complete click and the car's state can be read once `Tap` returns.
    Down(5, at);
    Frames(1);
    Up(5, at);
    Frames(1);
  }
};

TEST_F(DashboardButtonsTest, EachButtonActsOnThePlayersCar) {
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(1);
  using Indicators = Tyx_CarControllerV3::IndicatorsOn;
  struct Case {
    Type type;
    std::function<std::string()> state;  // the car's state after each tap
    std::vector<std::string> taps;
  };
  // The inner lambda refers to the car's own field, so it reads the value at the time of the
  // check. A copy would keep the state from before the taps.
  auto flag = [](const bool& f) { return [&f] { return std::string(f ? "on" : "off"); }; };
  auto indicators = [car] { return std::to_string(static_cast<int>(car->indicatorsOn)); };
  auto lights = [car] {
    return std::string(car->lowBeamHeadLightsOn ? "low" : "") + (car->highBeamHeadLightsOn ? "+high" : "");
  };
  const std::string left = std::to_string(static_cast<int>(Indicators::Left));
  const std::string right = std::to_string(static_cast<int>(Indicators::Right));
  const std::string all = std::to_string(static_cast<int>(Indicators::All));
  const std::string off = std::to_string(static_cast<int>(Indicators::Off));
  // The rows share one car. The engine was started by `PlayerCar`, so one tap stops it and the
  // later rows run with it off; those rows end in the state they began with. An empty lights
  // string means both beams are off.
  const Case cases[] = {
      {Type::Start, flag(car->engineRunning), {"off"}},
      {Type::ABS, flag(car->ABS), {"off", "on"}},
      {Type::ESP, flag(car->ESP), {"off", "on"}},
      {Type::TCS, flag(car->TCS), {"off", "on"}},
      {Type::SH, flag(car->steeringHelper), {"off", "on"}},
      {Type::Headlights, lights, {"low", "low+high", ""}},
      {Type::LeftIndicator, indicators, {left, off}},
      {Type::RightIndicator, indicators, {right, off}},
      {Type::HazardLights, indicators, {all, off}},
  };
  float x = 700.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Tyx_UIDashboardButton* button = Button(c.type, {x, 700.0f});
    // The buttons are 60 wide and stay on the canvas, so steps of 70 keep them from covering each
    // other.
    x += 70.0f;
    Frames(1);
    for (const std::string& expected : c.taps) {
      Tap(*button);
      EXPECT_EQ(c.state(), expected);
    }
  }
}

TEST_F(DashboardButtonsTest, CheckColoursTheAidButtonsByTheirState) {
  Tyx_CarControllerV3* car = PlayerCar();
  Tyx_UIDashboardButton* abs = Button(Type::ABS, {700.0f, 700.0f});
  Tyx_UIDashboardButton* lights = Button(Type::Headlights, {800.0f, 700.0f});
  Tyx_UIDashboardButton* start = Button(Type::Start, {900.0f, 700.0f});
  Frames(1);
  const engine::Color grey{0.25f, 0.25f, 0.25f, 1.0f};
  car->ABS = false;
  car->lowBeamHeadLightsOn = true;
  // Red is neither of the two state colours, so finding it unchanged shows that `Check` leaves a
  // start button alone.
  start->gameObject().GetComponent<engine::ui::Image>()->SetColor(engine::Color::red);
  for (Tyx_UIDashboardButton* b : {abs, lights, start}) b->Check();
  EXPECT_EQ(abs->gameObject().GetComponent<engine::ui::Image>()->color(), grey);
  EXPECT_EQ(lights->gameObject().GetComponent<engine::ui::Image>()->color(), engine::Color::white);
  EXPECT_EQ(start->gameObject().GetComponent<engine::ui::Image>()->color(), engine::Color::red);
}

TEST_F(DashboardButtonsTest, GearsQualityAndSlowMotion) {
  Tyx_CarControllerV3* car = PlayerCar();
  Tyx_UIDashboardButton* up = Button(Type::GearUp, {700.0f, 700.0f});
  Tyx_UIDashboardButton* down = Button(Type::GearDown, {800.0f, 700.0f});
  Tyx_UIDashboardButton* gear = Button(Type::Gear, {900.0f, 700.0f});
  engine::GameObject* barObject = engine::GameObject::Create("Gear");
  barObject->transform().SetParent(&gear->transform(), false);
  auto* bar = barObject->AddComponent<engine::ui::Scrollbar>();
  // Three steps put the stops at 0, 0.5 and 1, the values set on the bar below.
  bar->SetNumberOfSteps(3);
  Frames(2);

  settings().useAutomaticGear = false;  // the automatic box would change down at a standstill
  const int first = car->currentGear;
  Tap(*up);
  // A gear change takes time, so the gear is read a second after the tap.
  Seconds(1.0);
  EXPECT_EQ(car->currentGear, first + 1);
  Tap(*down);
  Seconds(1.0);
  EXPECT_EQ(car->currentGear, first);

  // Cleared first, so that the check below shows the bar itself turning the semi-automatic mode
  // on.
  car->semiAutomaticGear = false;
  bar->SetValue(0.5f);  // the middle stop: neutral
  Frames(1);
  EXPECT_TRUE(car->semiAutomaticGear);
  EXPECT_TRUE(car->NGear);
  bar->SetValue(1.0f);  // reverse, out of neutral
  Seconds(1.0);
  EXPECT_EQ(car->direction, -1);
  EXPECT_FALSE(car->NGear);
  // Goes straight from reverse to first gear, so the direction has to turn back to 1 along with
  // the gear.
  bar->SetValue(0.0f);  // first gear
  Seconds(1.0);
  EXPECT_EQ(car->currentGear, 0);
  EXPECT_EQ(car->direction, 1);

  std::vector<int> raised;
  const engine::EventToken token =
      game::EventManager::onQualityLevelChanged().Subscribe([&](int level) { raised.push_back(level); });
  const std::pair<Type, int> levels[] = {{Type::Low, 1}, {Type::Med, 3}, {Type::High, 5}};
  float x = 1000.0f;
  for (const auto& [type, level] : levels) {
    Tyx_UIDashboardButton* button = Button(type, {x, 700.0f});
    x += 70.0f;
    Frames(1);
    Tap(*button);
    EXPECT_EQ(engine::render::QualitySettings::Current().GetQualityLevel(), level);
  }
  // Comparing the whole list also checks the order and that a tap raises the event once.
  EXPECT_EQ(raised, (std::vector<int>{1, 3, 5}));
  game::EventManager::onQualityLevelChanged().Unsubscribe(token);

  Tyx_UIDashboardButton* slow = Button(Type::SlowMo, {1300.0f, 700.0f});
  Frames(1);
  Tap(*slow);
  EXPECT_DOUBLE_EQ(device().time().timeScale, 0.2);
  // The second tap is made while time runs at a fifth of its speed, and it also puts the shared
  // time scale back to 1.
  Tap(*slow);
  EXPECT_DOUBLE_EQ(device().time().timeScale, 1.0);
}

}  // namespace
}  // namespace vehicles_test
