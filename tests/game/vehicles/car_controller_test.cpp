/*
 * Puts cars on the test track, writes their public fields or injects keys, runs fixed 0.02 s
 * frames and compares what the controller left behind. Settings are shared through one instance,
 * so a test sets them before the frame or the creation that reads them. A car built inactive can
 * still be edited; SetActive(true) then runs its creation. Tests that need several cars in one
 * scene give them different spawn indices. The order runs from activation and engine timing
 * through inputs and per-frame rules to creation and its refusals.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using engine::input::KeyCode;
using game::Tyx_CarControllerV3;
using game::Tyx_Settings;
using Indicators = Tyx_CarControllerV3::IndicatorsOn;

// Adds nothing to CarTest but a suite name. The base constructor has already loaded the track and
// run one frame when a test body starts.
class CarControllerTest : public CarTest {};

// --- Activate ------------------------------------------------------------------------------------

struct ActivateCase {
  const char* name;
  // When this is false the start, local and human values of the row are not used.
  bool activate;  // false: the state a new car of the match is left in, without Activate
  bool start, local, human;
  // Inputs and engine state expected at one moment. The two moments lie on either side of the
  // one-second engine start.
  struct At {
    bool engineRunning;
    float gas, brake, handbrake;
  } half, oneAndHalf;
  // Checked at both moments, so these must already hold before the engine runs. remoteControl is
  // also the expected kinematic state of the rigid body.
  bool canControl, externalController, remoteControl;
};

TEST_F(CarControllerTest, ActivateSwitchesBetweenParkedDrivenAndMirrored) {
  settings().controllerType = Tyx_Settings::ControllerType::Keyboard;  // a driven car reads its own inputs
  const std::vector<ActivateCase> cases = {
      {"parked", true, false, true, true, {false, 0, 1, 1}, {false, 0, 1, 1}, false, false, false},
      {"parked, remote asked", true, false, false, false, {false, 0, 1, 1}, {false, 0, 1, 1}, false, false, false},
      // Brake and handbrake held until the engine runs, then the player's (untouched) keys.
      {"driven here", true, true, true, true, {false, 0, 1, 1}, {true, 0, 0, 0}, true, false, false},
      // The AI writes the inputs; nothing here releases what the engine-off rule held.
      {"AI", true, true, true, false, {false, 0.5f, 1, 1}, {true, 0.5f, 1, 1}, true, true, false},
      {"remote copy", true, true, false, true, {false, 0.5f, 1, 1}, {false, 0.5f, 1, 1}, false, true, true},
      {"new match car", false, false, false, false, {false, 0.5f, 1, 1}, {false, 0.5f, 1, 1}, false, true, false},
  };
  int spawn = 0;
  for (const ActivateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cars of earlier rows stay in the scene, so each row takes the next spawn index.
    Tyx_CarControllerV3* car = Car(spawn++);
    ASSERT_NE(car, nullptr);
    car->gasInput = 0.5f;  // what an AI or a stream left
    if (c.activate) {
      car->Activate(c.start, c.local, c.human);
    } else {
      car->externalController = true;
      car->canControl = false;
    }
    // Captures the car and the row, so the same comparison serves both moments and only the engine
    // and input values differ between them.
    const auto check = [&](const ActivateCase::At& at) {
      EXPECT_EQ(car->engineRunning, at.engineRunning);
      EXPECT_EQ(car->canControl, c.canControl);
      EXPECT_EQ(car->externalController, c.externalController);
      EXPECT_EQ(car->remoteControl, c.remoteControl);
      EXPECT_EQ(car->rigid->isKinematic(), c.remoteControl);
      EXPECT_FLOAT_EQ(car->gasInput, at.gas);
      EXPECT_FLOAT_EQ(car->brakeInput, at.brake);
      EXPECT_FLOAT_EQ(car->handbrakeInput, at.handbrake);
    };
    // Half a second is too early for a delayed start, so even the driven car must still show a
    // stopped engine with brake and handbrake at 1.
    Seconds(0.5);
    check(c.half);
    // Brings the total to 1.5 s, past the one-second start. The AI row keeps gas 0.5 and both
    // brakes at 1, because with an external controller no key reading replaces them.
    Seconds(1.0);
    check(c.oneAndHalf);
  }
}

// --- Engine start and stop --------------------------------------------------------------------------

TEST_F(CarControllerTest, AStoppedEngineStaysStopped) {
  // Two ways to cancel a start that is still pending: one car has its engine killed, the other is
  // parked through Activate with start false.
  Tyx_CarControllerV3* killed = Car(0);
  Tyx_CarControllerV3* parked = Car(1);
  killed->Activate(true, true, true);
  parked->Activate(true, true, true);
  Seconds(0.5);
  killed->KillEngine();
  parked->Activate(false, true, true);
  // Two seconds after the starts in total, so a start that had survived the cancel would have come
  // due at 1.0 s and shown up here.
  Seconds(1.5);
  for (Tyx_CarControllerV3* car : {killed, parked}) {
    EXPECT_FALSE(car->engineRunning);
    EXPECT_FLOAT_EQ(car->fuelInput, 0.0f);
  }
}

TEST_F(CarControllerTest, TheLastStartCountsItsSecondFromItsOwnBeginning) {
  Tyx_CarControllerV3* car = Car();
  car->StartEngine();
  Seconds(0.5);
  // Replaces the pending start. The first would be due at 1.0 s and the second is due at 1.5 s, so
  // the checks at 1.25 s and 1.75 s tell the two apart.
  car->StartEngine();
  Seconds(0.75);  // 1.25 s after the first start
  EXPECT_FALSE(car->engineRunning);
  Seconds(0.5);  // 1.75 s
  EXPECT_TRUE(car->engineRunning);
  EXPECT_FLOAT_EQ(car->fuelInput, 1.0f);
}

TEST_F(CarControllerTest, InstantStartAndTheToggle) {
  Tyx_CarControllerV3* car = Car();
  // The true argument skips the delay: engine and fuel are checked without running a frame in
  // between.
  car->StartEngine(true);
  EXPECT_TRUE(car->engineRunning);
  EXPECT_FLOAT_EQ(car->fuelInput, 1.0f);
  car->KillOrStartEngine();
  EXPECT_FALSE(car->engineRunning);
  EXPECT_FLOAT_EQ(car->fuelInput, 0.0f);
  // From a stopped engine the toggle takes the delayed start, unlike the instant one above, which
  // is why the engine is checked again only after 1.1 s.
  car->KillOrStartEngine();
  // A delayed start plays the body's start clip once, under the car.
  engine::Transform* sound = car->transform().Find("All Audio Sources/Engine Start AudioSource");
  ASSERT_NE(sound, nullptr);
  const auto* source = sound->GetComponent<engine::audio::AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->clip(), car->engineStartClip.get());
  // Without this, a missing clip on both sides would satisfy the equality above.
  EXPECT_NE(source->clip(), nullptr);
  EXPECT_TRUE(source->isPlaying());
  Seconds(1.1);
  EXPECT_TRUE(car->engineRunning);
}

// --- Derived inputs -----------------------------------------------------------------------------------

TEST_F(CarControllerTest, DerivedInputs) {
  // The defaults describe a healthy car in a forward gear, so a row names just the fields it
  // changes. Designated initializers must follow the declaration order, and an expectation left
  // out would silently be zero.
  struct Case {
    const char* name;
    bool automatic = true;
    int direction = 1;
    float gas = 0.3f, brake = 0.8f;
    bool cutGas = false, changingGear = false;
    float fuelTank = 62.0f;
    bool useNOS = false;
    float NoS = 100.0f, boost = 2.5f;
    bool counterSteer = true;
    // With counter-steering the expected steer is 0.1 + 0.2 * 1.0 = 0.3, from steer input, drift
    // angle and factor; without it the bare 0.1 remains.
    float expectGas, expectBrake, expectBoost, expectSteer;
    bool expectRunning = true;
  };
  const std::vector<Case> cases = {
      {.name = "forward", .expectGas = 0.3f, .expectBrake = 0.8f, .expectBoost = 1, .expectSteer = 0.3f},
      {.name = "reverse swaps the pedals", .direction = -1, .expectGas = 0.8f, .expectBrake = 0.3f, .expectBoost = 1, .expectSteer = 0.3f},
      {.name = "manual box keeps them", .automatic = false, .direction = -1, .expectGas = 0.3f, .expectBrake = 0.8f, .expectBoost = 1, .expectSteer = 0.3f},
      {.name = "rev limiter", .cutGas = true, .expectGas = 0, .expectBrake = 0, .expectBoost = 1, .expectSteer = 0.3f},
      {.name = "gear change", .changingGear = true, .expectGas = 0, .expectBrake = 0.8f, .expectBoost = 1, .expectSteer = 0.3f},
      {.name = "empty tank", .fuelTank = 0, .expectGas = 0, .expectBrake = 0.8f, .expectBoost = 1, .expectSteer = 0.3f, .expectRunning = false},
      {.name = "nitro", .gas = 0.6f, .useNOS = true, .expectGas = 0.6f, .expectBrake = 0.8f, .expectBoost = 2.5f, .expectSteer = 0.3f},
      {.name = "nitro, gas below half", .gas = 0.4f, .useNOS = true, .expectGas = 0.4f, .expectBrake = 0.8f, .expectBoost = 1, .expectSteer = 0.3f},
      {.name = "nitro used up", .gas = 0.6f, .useNOS = true, .NoS = 5, .expectGas = 0.6f, .expectBrake = 0.8f, .expectBoost = 1, .expectSteer = 0.3f},
      {.name = "gas over 1, no counter-steer", .gas = 1.7f, .counterSteer = false, .expectGas = 1, .expectBrake = 0.8f, .expectBoost = 1, .expectSteer = 0.1f},
  };
  Tyx_CarControllerV3* car = Car();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings().useAutomaticGear = c.automatic;
    // One car serves all rows, and the empty tank row leaves its engine stopped, so the engine is
    // started anew before the fields of the next row are written.
    car->StartEngine(true);
    car->direction = c.direction;
    car->gasInput = c.gas;
    car->brakeInput = c.brake;
    car->cutGas = c.cutGas;
    car->changingGear = c.changingGear;
    car->fuelTank = c.fuelTank;
    car->useNOS = c.useNOS;
    car->NoS = c.NoS;
    car->boostInput = c.boost;
    car->applyCounterSteering = c.counterSteer;
    car->steerInput = 0.1f;
    car->driftAngle = 0.2f;
    car->counterSteeringFactor = 1.0f;
    // The accessors are called directly, with no frame in between, so no input reading can
    // overwrite the fields set above.
    EXPECT_FLOAT_EQ(car->_gasInput(), c.expectGas);
    EXPECT_FLOAT_EQ(car->_brakeInput(), c.expectBrake);
    EXPECT_FLOAT_EQ(car->_boostInput(), c.expectBoost);
    EXPECT_FLOAT_EQ(car->_steerInput(), c.expectSteer);
    // Read after the accessors on purpose. The engine was started before the tank was emptied and
    // no frame has run, so in the empty tank row the stop has to come from those calls.
    EXPECT_EQ(car->engineRunning, c.expectRunning);
    EXPECT_FLOAT_EQ(car->fuelInput, c.expectRunning ? 1.0f : 0.0f);
  }
}

// --- Per frame -----------------------------------------------------------------------------------------

TEST_F(CarControllerTest, AParkedCarHoldsItselfEveryFrame) {
  Tyx_CarControllerV3* car = Car();
  car->Activate(false, true, true);
  // The opposite of the parked state is written before every frame. Passing three times shows that
  // the hold is applied per frame and not just once by Activate.
  for (int frame = 0; frame < 3; ++frame) {
    car->gasInput = 1.0f;
    car->brakeInput = 0.0f;
    car->handbrakeInput = 0.0f;
    car->boostInput = 2.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(car->gasInput, 0.0f);
    EXPECT_FLOAT_EQ(car->brakeInput, 1.0f);
    EXPECT_FLOAT_EQ(car->handbrakeInput, 1.0f);
    EXPECT_FLOAT_EQ(car->boostInput, 1.0f);
  }
}

TEST_F(CarControllerTest, LaunchFollowsTheGasAndTheIndicatorClockRuns) {
  settings().controllerType = Tyx_Settings::ControllerType::Custom;  // the test writes the inputs
  Tyx_CarControllerV3* car = Car();
  car->StartEngine(true);
  // The clock need not start at zero, so the test compares the difference.
  const float timer = car->indicatorTimer;
  for (int i = 0; i < 10; ++i) {
    car->gasInput = 0.5f;
    Frames(1);
  }
  // Ten frames of 0.02 s at half gas give 10 * 0.02 * 0.5 = 0.1, so the value grows with both time
  // and gas.
  EXPECT_NEAR(car->launched, 0.1f, 1e-4f);
  EXPECT_NEAR(car->indicatorTimer - timer, 0.2f, 1e-4f);
  car->gasInput = 0.05f;  // below 0.1 counts as off
  Frames(3);
  // With the gas counted as off it falls by 0.02 a frame: 0.1 - 3 * 0.02 = 0.04.
  EXPECT_NEAR(car->launched, 0.04f, 1e-4f);
  // Two frames would be enough to reach zero. The other three show that the value stops there and
  // does not go negative.
  Frames(5);
  EXPECT_FLOAT_EQ(car->launched, 0.0f);
}

TEST_F(CarControllerTest, TheSteeringWheelTurnsThreeTimesTheFrontWheel) {
  using Axis = Tyx_CarControllerV3::SteeringWheelRotateAround;
  const struct {
    Axis around;
    Vector3 axis;
  } cases[] = {{Axis::XAxis, Vector3::right}, {Axis::YAxis, Vector3::up}, {Axis::ZAxis, Vector3::forward}};
  int spawn = 0;
  for (const auto& c : cases) {
    Tyx_CarControllerV3* car = Car(spawn++);
    GameObject* wheel = GameObject::Create("Steering Wheel");
    wheel->transform().SetParent(&car->transform(), false);
    // A tilted rest pose separates turning on top of the rest rotation from overwriting it.
    // Multiplying rest on the left makes the expected turn happen about the wheel's own tilted
    // axis.
    const Quaternion rest = Quaternion::Euler(20.0f, 0.0f, 0.0f);
    wheel->transform().SetLocalRotation(rest);
    car->SteeringWheel = &wheel->transform();
    car->steeringWheelRotateAround = c.around;
    // The front wheels steer by the input: a quarter of a 40 degree lock is 10 degrees.
    car->externalController = true;
    car->steerAngle = 40.0f;
    car->steerInput = 0.25f;
    Frames(1);
    // Fatal on purpose: the 30 degrees expected next are three times this angle and mean nothing
    // if the front wheel is not at 10.
    ASSERT_FLOAT_EQ(car->FrontLeftWheelCollider->wheelCollider()->steerAngle(), 10.0f);
    EXPECT_TRUE(Quaternion::Angle(wheel->transform().localRotation(), rest * Quaternion::AngleAxis(30.0f, c.axis)) < 0.01f)
        << static_cast<int>(c.around);
  }
}

TEST_F(CarControllerTest, KeyboardDriving) {
  settings().controllerType = Tyx_Settings::ControllerType::Keyboard;
  Tyx_CarControllerV3* car = Car();
  car->StartEngine(true);
  // A key change is seen by the controller during a frame, so press and release each run one after
  // injecting it.
  const auto press = [this](KeyCode key) {
    input().InjectKeyDown(key);
    Frames(1);
  };
  const auto release = [this](KeyCode key) {
    input().InjectKeyUp(key);
    Frames(1);
  };
  // Runs the check while the key is still down and one frame has passed, then lets go, so the next
  // key starts from none held.
  const auto holding = [&](KeyCode key, const auto& check) {
    press(key);
    check();
    release(key);
  };
  holding(KeyCode::W, [&] {
    EXPECT_FLOAT_EQ(car->gasInput, 1.0f);
    EXPECT_FLOAT_EQ(car->brakeInput, 0.0f);
  });
  holding(KeyCode::S, [&] {
    // The back key acts on two inputs at once: the gas goes to -1 while the brake goes to 1.
    EXPECT_FLOAT_EQ(car->gasInput, -1.0f);
    EXPECT_FLOAT_EQ(car->brakeInput, 1.0f);
  });
  holding(KeyCode::A, [&] { EXPECT_FLOAT_EQ(car->steerInput, -1.0f); });
  holding(settings().handbrakeKB, [&] { EXPECT_FLOAT_EQ(car->handbrakeInput, 1.0f); });
  holding(settings().boostKB, [&] { EXPECT_FLOAT_EQ(car->boostInput, 2.5f); });
  // These keys work while held: one frame after release handbrake and steer are back at 0 and
  // boost at its neutral 1.
  EXPECT_FLOAT_EQ(car->handbrakeInput, 0.0f);
  EXPECT_FLOAT_EQ(car->boostInput, 1.0f);
  EXPECT_FLOAT_EQ(car->steerInput, 0.0f);

  // Each indicator key switches to its own state, or off from it.
  const struct {
    // The steps form a sequence, each starting from the state the previous one left. Left after
    // hazard gives Left and not Off, because a key switches off only its own state.
    KeyCode key;
    Indicators after;
  } indicators[] = {{settings().rightIndicatorKB, Indicators::Right}, {settings().rightIndicatorKB, Indicators::Off},
                    {settings().leftIndicatorKB, Indicators::Left},   {settings().hazardIndicatorKB, Indicators::All},
                    {settings().leftIndicatorKB, Indicators::Left},   {settings().leftIndicatorKB, Indicators::Off}};
  for (const auto& step : indicators) {
    press(step.key);
    release(step.key);
    EXPECT_EQ(car->indicatorsOn, step.after);
  }

  // Low beams toggle on each press; high beams shine while held.
  press(settings().lowBeamHeadlightsKB);
  release(settings().lowBeamHeadlightsKB);
  // Checked after the release, so the light must stay on by itself; the second press below is
  // checked before its release, so the toggle belongs to the press.
  EXPECT_TRUE(car->lowBeamHeadLightsOn);
  press(settings().lowBeamHeadlightsKB);
  EXPECT_FALSE(car->lowBeamHeadLightsOn);
  release(settings().lowBeamHeadlightsKB);
  holding(settings().highBeamHeadlightsKB, [&] { EXPECT_TRUE(car->highBeamHeadLightsOn); });
  EXPECT_FALSE(car->highBeamHeadLightsOn);

  holding(settings().NGear, [&] { EXPECT_TRUE(car->NGear); });
  EXPECT_FALSE(car->NGear);

  // Shift keys act only without the automatic gearbox. The brake key held at a standstill
  // above engaged reverse; released, the automatic box goes back to first.
  settings().useAutomaticGear = true;
  Seconds(0.5);
  // The shift checks below start from a forward gear, so the test stops here if the box has not
  // left reverse.
  ASSERT_EQ(car->direction, 1);
  press(settings().shiftGearUp);
  release(settings().shiftGearUp);
  EXPECT_FALSE(car->changingGear);
  settings().useAutomaticGear = false;
  press(settings().shiftGearUp);
  // The shift takes time: the flag is up one frame after the press, and the new gear is checked
  // once half a second has let the change finish.
  EXPECT_TRUE(car->changingGear);
  release(settings().shiftGearUp);
  Seconds(0.5);
  EXPECT_FALSE(car->changingGear);
  EXPECT_EQ(car->currentGear, 1);
  press(settings().shiftGearDown);
  release(settings().shiftGearDown);
  Seconds(0.5);
  EXPECT_EQ(car->currentGear, 0);

  // The start key stops a running engine.
  press(settings().startEngineKB);
  EXPECT_FALSE(car->engineRunning);
}

TEST_F(CarControllerTest, PermanentGasHoldsForEveryControllerType) {
  Tyx_CarControllerV3* car = Car();
  car->StartEngine(true);
  car->permanentGas = true;
  for (auto type : {Tyx_Settings::ControllerType::Keyboard, Tyx_Settings::ControllerType::Mobile,
                    Tyx_Settings::ControllerType::Custom}) {
    settings().controllerType = type;
    // Clears what the previous round left, so the full gas must come from this frame under the
    // current controller type.
    car->gasInput = 0.0f;
    Frames(1);
    EXPECT_FLOAT_EQ(car->gasInput, 1.0f) << static_cast<int>(type);
  }
}

// --- Upside-down reset ----------------------------------------------------------------------------------

TEST_F(CarControllerTest, ACarOnItsSideAtWalkingPaceIsRighted) {
  // The speeds are in km/h and sit on both sides of the limit: 4 is slow enough to be righted, 5
  // is not.
  struct Case {
    const char* name;
    float speed;
    bool kinematic;
    bool uprightSpell;  // 2.9 s on its side, 1 s upright, then back on its side
    bool righted;
  };
  const Case cases[] = {
      {"4 km/h", 4.0f, false, false, true},
      {"5 km/h", 5.0f, false, false, false},
      {"kinematic", 4.0f, true, false, false},
      {"count starts again when upright", 4.0f, false, true, false},
  };
  int spawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tyx_CarControllerV3* car = Car(spawn++);
    Frames(25);  // settled on its wheels
    // A heading other than zero lets the end of the test see that righting removes the roll but
    // keeps the direction.
    const float yaw = 30.0f;
    // Starts a metre above the settled position, to give the body room when it is laid on its
    // side.
    const Vector3 start = car->transform().position() + Vector3{0.0f, 1.0f, 0.0f};
    const Quaternion onSide = Quaternion::Euler(0.0f, yaw, 90.0f);
    car->transform().SetPositionAndRotation(start, onSide);
    car->rigid->SetIsKinematic(c.kinematic);
    // The car slides along at the case's speed, which the physics step reads from the body.
    const auto frame = [&] {
      // Division by 3.6 turns km/h into m/s, so 4 becomes about 1.11. Rewriting the velocity every
      // frame keeps gravity and friction from changing the speed the rule looks at.
      if (!c.kinematic) car->rigid->SetVelocity(car->transform().forward() * (c.speed / 3.6f));
      Frames(1);
    };
    const auto hold = [&](double seconds) {
      // Adding 0.5 before the cast rounds to the nearest frame, so 2.9 s gives 145 frames even if
      // the division falls slightly short.
      for (int i = 0; i < static_cast<int>(seconds / 0.02 + 0.5); ++i) frame();
    };
    double onSideFor = 3.1;
    if (c.uprightSpell) {
      hold(2.9);
      car->transform().SetPositionAndRotation(start, Quaternion::Euler(0.0f, yaw, 0.0f));
      hold(1.0);
      car->transform().SetPositionAndRotation(start, onSide);
      // 2.9 s before the upright spell and 0.2 s after it make 3.1 s, as long as the plain case. A
      // count that survived the spell would right the car here.
      onSideFor = 0.2;
    }
    Vector3 before = car->transform().position();
    bool jumped = false;
    for (int i = 0; i < static_cast<int>(onSideFor / 0.02 + 0.5); ++i) {
      // Taken anew before each frame, so the height difference checked later is that of the single
      // frame in which the car was righted.
      before = car->transform().position();
      frame();
      // Euler angles run from 0 to 360, so upright shows up near 0 or near 360. On its side the
      // car is near 90, well inside the 60 to 300 band.
      const float roll = car->transform().eulerAngles().z;
      if (roll < 60.0f || roll > 300.0f) {
        jumped = true;
        break;
      }
    }
    EXPECT_EQ(jumped, c.righted);
    if (c.righted) {
      // The righting lifts the car by 3 m at once; the tolerance leaves room for the movement of
      // that same frame.
      EXPECT_NEAR(car->transform().position().y - before.y, 3.0f, 0.1f);
      EXPECT_LT(Quaternion::Angle(car->transform().rotation(), Quaternion::Euler(0.0f, yaw, 0.0f)), 1.0f);
      EXPECT_FLOAT_EQ(car->resetTime, 0.0f);
    }
  }
}

// --- Creation ------------------------------------------------------------------------------------------------

TEST_F(CarControllerTest, CreationTakesTheSettingsAndMakesItsHolders) {
  // Deliberately a different step, so that 0.02 afterwards proves creation wrote it.
  device().time().fixedStep = 0.01;
  // Built inactive so the steer angle can change before creation, which must then keep that value
  // as orgSteerAngle.
  Tyx_CarControllerV3* car = Car(0, false);
  car->steerAngle = 33.0f;
  car->gameObject().SetActive(true);
  EXPECT_NEAR(device().time().fixedStep, 0.02, 1e-6);
  EXPECT_FLOAT_EQ(car->rigid->maxAngularVelocity(), 6.0f);
  EXPECT_FLOAT_EQ(car->orgSteerAngle, 33.0f);
  ASSERT_NE(car->allContactParticles.get(), nullptr);
  EXPECT_EQ(car->transform().Find("All Contact Particles"), &car->allContactParticles->transform());
  EXPECT_EQ(car->allWheelColliders.size(), 4u);
  // Two diagonal corners are compared, so a mix-up of front and rear or of left and right would be
  // noticed.
  EXPECT_EQ(car->FrontLeftWheelCollider->wheelModel.get(), car->FrontLeftWheelTransform.get());
  EXPECT_EQ(car->RearRightWheelCollider->wheelModel.get(), car->RearRightWheelTransform.get());
  EXPECT_TRUE(car->enabled());
}

TEST_F(CarControllerTest, HandlingPresetsClampTheEditorValues) {
  using Behavior = Tyx_Settings::BehaviorType;
  // One set of the values a preset may limit, used both for what goes in and for what creation
  // must leave.
  struct Values {
    float linear, angular, traction, antiRoll, shiftDelay, highSteer, highSteerAt, torque, angularDrag;
  };
  // Low inputs reveal the lower bounds and high inputs the upper ones. In the Drift rows, for
  // instance, highSteerAt 0 becomes 100 and 1000 becomes 220, so the range is 100 to 220.
  const Values low{0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const Values high{5.0f, 5.0f, 5.0f, 1e6f, 5.0f, 90.0f, 1000.0f, 1e5f, 5.0f};
  struct Case {
    Behavior preset;
    Values in, out;
    bool aids;  // ABS, TCS and ESP stay on
  };
  const Case cases[] = {
      {Behavior::Simulator, low, {0, 0, 0, 1000, -1, 0, 0, 0, 0}, true},
      {Behavior::Simulator, high, high, true},
      {Behavior::Racing, low, {0.25f, 0.25f, 0.25f, 10000, -1, 0, 0, 0, 0}, true},
      {Behavior::Racing, high, {1, 1, 1, 1e6f, 5, 90, 1000, 1e5f, 5}, true},
      {Behavior::SemiArcade, low, {0.5f, 1, 0.25f, 10000, 0, 0, 0, 0, 0}, false},
      {Behavior::SemiArcade, high, {1, 1, 1, 1e6f, 0.1f, 90, 1000, 1e5f, 5}, false},
      {Behavior::Drift, low, {0, 0.05f, 0.05f, 1000, 0, 40, 100, 2000, 0.5f}, false},
      {Behavior::Drift, high, {0, 0.05f, 0.05f, 1e6f, 0.15f, 50, 220, 1e5f, 1}, false},
      {Behavior::Fun, low, {0.5f, 1, 0, 20000, 0, 30, 100, 0, 0}, false},
      {Behavior::Fun, high, {1, 1, 5, 1e6f, 0.1f, 50, 220, 1e5f, 5}, false},
      {Behavior::Custom, low, low, true},
      {Behavior::Custom, high, high, true},
  };
  int spawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.preset)) + (c.in.antiRoll > 1.0f ? " high" : " low"));
    // Has to be set before the car is activated, because the preset is applied during creation.
    settings().behaviorType = c.preset;
    Tyx_CarControllerV3* car = Car(spawn++, false);
    car->steerHelperLinearVelStrength = c.in.linear;
    car->steerHelperAngularVelStrength = c.in.angular;
    car->tractionHelperStrength = c.in.traction;
    car->antiRollFrontHorizontal = c.in.antiRoll;
    car->antiRollRearHorizontal = c.in.antiRoll;
    car->gearShiftingDelay = c.in.shiftDelay;
    car->highspeedsteerAngle = c.in.highSteer;
    car->highspeedsteerAngleAtspeed = c.in.highSteerAt;
    car->engineTorque = c.in.torque;
    // The body is fetched as a component here, since creation has not run yet; car->rigid is read
    // after activation.
    car->GetComponent<engine::physics::Rigidbody>()->SetAngularDrag(c.in.angularDrag);
    // Both helpers start off, so finding them on afterwards can only be the work of the preset.
    car->steeringHelper = false;
    car->tractionHelper = false;
    car->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(car->steerHelperLinearVelStrength, c.out.linear);
    EXPECT_FLOAT_EQ(car->steerHelperAngularVelStrength, c.out.angular);
    EXPECT_FLOAT_EQ(car->tractionHelperStrength, c.out.traction);
    EXPECT_FLOAT_EQ(car->antiRollFrontHorizontal, c.out.antiRoll);
    EXPECT_FLOAT_EQ(car->antiRollRearHorizontal, c.out.antiRoll);
    EXPECT_FLOAT_EQ(car->gearShiftingDelay, c.out.shiftDelay);
    EXPECT_FLOAT_EQ(car->highspeedsteerAngle, c.out.highSteer);
    EXPECT_FLOAT_EQ(car->highspeedsteerAngleAtspeed, c.out.highSteerAt);
    EXPECT_FLOAT_EQ(car->engineTorque, c.out.torque);
    EXPECT_FLOAT_EQ(car->rigid->angularDrag(), c.out.angularDrag);
    // Simulator and Custom leave the helpers as they were, which here means off.
    const bool helpers = c.preset != Behavior::Simulator && c.preset != Behavior::Custom;
    EXPECT_EQ(car->steeringHelper, helpers);
    EXPECT_EQ(car->tractionHelper, helpers);
    EXPECT_EQ(car->ABS, c.aids);
    EXPECT_EQ(car->TCS, c.aids);
    EXPECT_EQ(car->ESP, c.aids);
  }
}

TEST_F(CarControllerTest, ACarWithoutItsCentreOfMassIsRefused) {
  Tyx_CarControllerV3* car = Car(0, false, "No COM");
  // Removes the centre of mass while the car is still inactive, so creation is the first to find
  // it missing.
  car->COM = {};
  car->StartEngine(true);  // a refused car must not fall over its missing pieces either
  car->gameObject().SetActive(true);
  EXPECT_FALSE(car->enabled());
  EXPECT_TRUE(log().Contains(engine::LogLevel::Error, "\"No COM\" is missing COM"));
  // Frames run over the refused car to show that it stays harmless and does not enter the registry
  // later.
  Seconds(1.0);
  EXPECT_TRUE(registry().allVehicles.empty());
}

TEST_F(CarControllerTest, TheWheelHelperNeedsAllFourModels) {
  GameObject* root = GameObject::Create("Three Wheels");
  // Kept inactive so the controller's own creation stays out of the way and the helper is tested
  // by a direct call.
  root->SetActive(false);
  auto* car = root->AddComponent<Tyx_CarControllerV3>();
  // Fills three of the four model fields; the rear right one stays empty.
  for (auto* field : {&car->FrontLeftWheelTransform, &car->FrontRightWheelTransform, &car->RearLeftWheelTransform}) {
    GameObject* model = GameObject::Create("Wheel");
    model->transform().SetParent(&root->transform(), false);
    *field = &model->transform();
  }
  car->CreateWheelColliders();
  EXPECT_TRUE(log().Contains("You haven't choose your Wheel Models. Please select all of your Wheel Models before "
                             "creating Wheel Colliders. Script needs to know their sizes and positions, aye?"));
  // The refusal comes before anything is built: no holder object is left behind and no collider
  // field is set.
  EXPECT_EQ(root->transform().Find("Wheel Colliders"), nullptr);
  EXPECT_EQ(car->FrontLeftWheelCollider.get(), nullptr);
}

TEST_F(CarControllerTest, TheBodyBuilderMakesTheWheelsOfTheHelperWithTheBodysValues) {
  Tyx_CarControllerV3* car = Car();
  engine::Transform* holder = car->transform().Find("Wheel Colliders");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->childCount(), 4);
  EXPECT_EQ(car->gameObject().layer(), engine::LayerMask::NameToLayer("Car"));
  // Pins the layer number as well, since the line above compares with whatever the name resolves
  // to.
  EXPECT_EQ(car->gameObject().layer(), 9);
  engine::physics::WheelCollider* wheel = car->FrontLeftWheelCollider->wheelCollider();
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(wheel->gameObject().name(), "FL");
  EXPECT_FLOAT_EQ(wheel->radius(), 0.33f);
  EXPECT_FLOAT_EQ(wheel->suspensionSpring().spring, 40000.0f);
  EXPECT_FLOAT_EQ(wheel->suspensionSpring().damper, 1500.0f);
  EXPECT_FLOAT_EQ(wheel->suspensionDistance(), 0.2f);
  // The wheel's own creation then weighs it by the body and sets the handling preset's curves
  // over the helper's (40 kg, asymptotes 0.6 and 0.8).
  EXPECT_FLOAT_EQ(wheel->mass(), 1200.0f / 20.0f);
  EXPECT_FLOAT_EQ(wheel->forwardFriction().asymptoteValue, 0.75f);
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction().asymptoteValue, 0.75f);
  EXPECT_FLOAT_EQ(wheel->forwardFriction().stiffness, 1.5f);
  EXPECT_FLOAT_EQ(car->rigid->mass(), 1200.0f);
  const auto* chassis = car->chassis->GetComponent<engine::render::MeshFilter>();
  ASSERT_NE(chassis, nullptr);
  EXPECT_GT(chassis->sharedMesh()->vertexCount(), 150);
  // Standing on its wheels the car's parked body comes to rest with the suspension carrying it.
  Seconds(2.0);
  EXPECT_TRUE(wheel->isGrounded());
  // Allows a resting height from -0.20 to 0.30, enough for the suspension to settle but not for a
  // car that fell through the ground or hangs in the air.
  EXPECT_NEAR(car->transform().position().y, 0.05f, 0.25f);
  EXPECT_LT(car->rigid->velocity().magnitude(), 0.1f);
}

}  // namespace
}  // namespace vehicles_test
