/*
 * Checks the car controller's driving aids on two levels. The static rules are called directly
 * with tables of numbers, while the fixture tests build cars on the test track, write the driver's
 * inputs or the body's velocity, step the simulation and read back roll, slip, yaw rate or brake
 * torque. Inputs stay on the car until overwritten, so a test sets them before the step that
 * should use them. Tests that compare cars give them separate spawn indices, and a preset is
 * written to the shared settings before the car that should have it is made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace vehicles_test {
namespace {

using engine::Quaternion;
using engine::Vector3;
using game::Tyx_CarControllerV3;
using game::Tyx_Settings;
using game::Tyx_WheelCollider;
using Behavior = Tyx_Settings::BehaviorType;

// Degrees either side of level, from an Euler angle in [0, 360).
float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }
// Lean to either side in degrees: an Euler z of 350 reads as -10, so its absolute value can be
// compared with a limit.
float Roll(const Tyx_CarControllerV3& car) { return Signed(car.transform().eulerAngles().z); }

class AidsTest : public CarTest {
 protected:
  // Holds the car near `kmh` with the gas and brake for `frames` steps, steering `steer`.
  static void Hold(Tyx_CarControllerV3& car, float kmh, float steer) {
    car.steerInput = steer;
    // Proportional control with full pedal from 5 km/h of error. At 57 with a target of 60 the gas
    // is 0.6 and the brake 0; above the target the signs swap, so the two pedals are never pressed
    // together. It only writes inputs, and the caller must step the frame.
    const float error = kmh - car.speed;
    car.gasInput = std::clamp(error * 0.2f, 0.0f, 1.0f);
    car.brakeInput = std::clamp(-error * 0.2f, 0.0f, 1.0f);
  }
  // Full gas straight ahead until `kmh`; false when it takes longer than `seconds`.
  bool LaunchTo(Tyx_CarControllerV3& car, float kmh, float seconds = 30.0f) {
    car.steerInput = 0.0f;
    car.brakeInput = 0.0f;
    car.handbrakeInput = 0.0f;
    car.gasInput = 1.0f;
    // A step is 0.02 s, so the default 30 s allow 1500 steps. The gas is still fully open on
    // return, and the caller has to change it if the car should not go on accelerating.
    return FramesUntil([&] { return car.speed >= kmh; }, static_cast<int>(seconds / 0.02f));
  }
};

// --- Anti-roll bars ----------------------------------------------------------------------------------

TEST(AntiRollRule, PushesTheCompressedSideUpAndTheExtendedSideDown) {
  using Travel = Tyx_CarControllerV3::WheelTravel;
  struct Case {
    const char* name;
    Travel travel;
    float vertical;
    float fl, fr, rl, rr;  // force along each wheel's up
  };
  // Front and rear stiffness differ so that a mixed-up axle shows. Leaning left, the front bar
  // gives (0.7 - 0.3) * 5000 = 2000 up on the left and 2000 down on the right, the rear (0.6 -
  // 0.4) * 4000 = 800. In the pitch case the vertical bar gives (0.7 - 0.3) * 1000 = 400 up at the
  // front wheels and 400 down at the rear.
  const float f = 5000.0f, r = 4000.0f;
  const std::vector<Case> cases = {
      {"level", {0.5f, 0.5f, 0.5f, 0.5f, true, true, true, true}, 0, 0, 0, 0, 0},
      // Leaning left: the left wheels compressed (travel small) are pushed up, the right down.
      {"leaning left", {0.3f, 0.7f, 0.4f, 0.6f, true, true, true, true}, 0, 0.4f * f, -0.4f * f, 0.2f * r, -0.2f * r},
      // The front-left wheel in the air counts as fully extended and gets nothing.
      {"front left airborne", {1.0f, 0.5f, 0.5f, 0.5f, false, true, true, true}, 0, 0, 0.5f * f, 0, 0},
      {"pitch without vertical bar", {0.3f, 0.3f, 0.7f, 0.7f, true, true, true, true}, 0, 0, 0, 0, 0},
      {"pitch", {0.3f, 0.3f, 0.7f, 0.7f, true, true, true, true}, 1000, 400, 400, -400, -400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = Tyx_CarControllerV3::AntiRoll(c.travel, f, r, c.vertical);
    EXPECT_NEAR(got.frontLeft, c.fl, 0.01f);
    EXPECT_NEAR(got.frontRight, c.fr, 0.01f);
    EXPECT_NEAR(got.rearLeft, c.rl, 0.01f);
    EXPECT_NEAR(got.rearRight, c.rr, 0.01f);
  }
}

TEST_F(AidsTest, TravelIsTheEnginesAndOneInTheAir) {
  Tyx_CarControllerV3* parked = Car(0);
  Tyx_CarControllerV3* flying = BuildTestCar({{0.0f, 30.0f, 40.0f}, Quaternion::identity}, true, "Flying");
  // One second lets the parked car settle on its springs, while the other, started 30 m up, is
  // still falling.
  Frames(50);
  for (const auto* wheel : {&parked->FrontLeftWheelCollider, &parked->FrontRightWheelCollider,
                            &parked->RearLeftWheelCollider, &parked->RearRightWheelCollider}) {
    // Starts as the opposite of the expected answer, as does the one for the flying car below, so
    // the check fails if the call leaves it unwritten.
    bool grounded = false;
    const float travel = parked->SuspensionTravel(*wheel, &grounded);
    EXPECT_TRUE(grounded);
    EXPECT_GT(travel, 0.0f);
    EXPECT_LT(travel, 1.0f);
    EXPECT_NEAR(travel, (*wheel)->wheelCollider()->travel(), 0.01f);
  }
  bool grounded = true;
  EXPECT_FLOAT_EQ(flying->SuspensionTravel(flying->FrontLeftWheelCollider, &grounded), 1.0f);
  EXPECT_FALSE(grounded);
}

TEST_F(AidsTest, StiffBarsKeepASteadyTurnFlatter) {
  // A 40 m circle at 60 km/h: the geometric lock for the test body's wheelbase, held.
  float roll[2] = {0, 0};
  const float bars[2] = {5000.0f, 0.0f};
  for (int i = 0; i < 2; ++i) {
    // Spawns 0 and 5, because the first car is still on the track when the second one runs.
    Tyx_CarControllerV3* car = RunningCar(i * 5);
    car->antiRollFrontHorizontal = car->antiRollRearHorizontal = bars[i];
    ASSERT_TRUE(LaunchTo(*car, 60.0f));
    // The angle whose tangent is wheelbase over radius: 2.6 / 40 gives about 3.7 degrees. Dividing
    // by the car's full steering angle below turns it into a steering input.
    const float lock = std::atan(2.6f / 40.0f) * 57.2958f;
    for (int step = 0; step < 300; ++step) {
      Hold(*car, 60.0f, lock / car->steerAngle);
      Frames(1);
      // The first 200 steps, 4 s, let the turn settle. Only the last 100 count, so the swing on
      // turning in does not hide the steady lean.
      if (step >= 200) roll[i] = std::max(roll[i], std::abs(Roll(*car)));
    }
    // A car past 45 degrees would be tipping over, and its roll would say nothing about the bars.
    EXPECT_LT(roll[i], 45.0f) << bars[i];
  }
  EXPECT_GT(roll[1], 0.0f);
  EXPECT_LT(roll[0], roll[1]);
}

// --- Drift measurement ----------------------------------------------------------------------------------

TEST_F(AidsTest, TheDriftAngleCountsAboveTenKilometresAnHourAndSteersIntoTheSlide) {
  struct Case {
    float slip, speed, angle;
  };
  // The angle is the slip times 0.75, with its sign kept: 0.3 gives 0.225 and -0.4 gives -0.3. The
  // speed must be above 10, so exactly 10 still gives 0.
  for (const Case& c : std::vector<Case>{{0.3f, 20, 0.225f}, {0.3f, 9, 0}, {-0.4f, 50, -0.3f}, {0.3f, 10, 0}}) {
    EXPECT_NEAR(Tyx_CarControllerV3::DriftAngleFor(c.slip, c.speed), c.angle, 1e-5f) << c.slip << " " << c.speed;
  }
  // On the car: the rear-right wheel's slip, and the counter-steer on top of the driver's.
  Tyx_CarControllerV3* car = RunningCar();
  Frames(25);
  car->steerInput = 0.1f;
  engine::physics::WheelHit hit;  // the contact the controller's next step reads
  for (int i = 0; i < 3; ++i) {
    // Pushes the car purely sideways at 20 km/h, converted to m/s, which is over the 10 km/h
    // limit. It is set again before each step because the tyres' grip would slow the slide.
    car->rigid->SetVelocity(car->transform().right() * (20.0f / 3.6f));
    ASSERT_TRUE(car->RearRightWheelCollider->wheelCollider()->GetGroundHit(hit));
    Frames(1);
  }
  EXPECT_EQ(car->driftingNow, std::abs(hit.sidewaysSlip) > 0.25f);
  // Without this the line above would also hold for a car that does not slide at all.
  EXPECT_TRUE(car->driftingNow);
  EXPECT_NEAR(car->driftAngle, hit.sidewaysSlip * 0.75f, 1e-5f);
  EXPECT_NEAR(car->_steerInput(), 0.1f + car->driftAngle * car->counterSteeringFactor, 1e-6f);
  // The drift angle is still set, but with the switch off the driver's input comes back unchanged.
  car->applyCounterSteering = false;
  EXPECT_FLOAT_EQ(car->_steerInput(), 0.1f);
}

// --- Steer helper ----------------------------------------------------------------------------------------

TEST_F(AidsTest, TheSteerHelperMakesItsTransformsFirstAndWaitsForAllWheelsOnTheGround) {
  Tyx_CarControllerV3* car = RunningCar();
  // Off while the car settles, so the helper's first step is the one run below under the test's
  // eye.
  car->steeringHelper = false;
  Frames(25);
  car->steeringHelper = true;
  car->steerInput = 0.1f;  // awake
  // A mark no heading can equal, since Euler angles lie in [0, 360). If it is still there after a
  // step, the helper stopped before storing the yaw.
  car->oldRotation = -1.0f;
  Frames(1);
  ASSERT_NE(car->steeringDirection.get(), nullptr);
  ASSERT_NE(car->velocityDirection.get(), nullptr);
  EXPECT_EQ(car->steeringDirection->gameObject().name(), "Steering Direction");
  EXPECT_EQ(car->velocityDirection->gameObject().name(), "Velocity Direction");
  EXPECT_EQ(car->steeringDirection->parent(), &car->transform());
  EXPECT_EQ(car->steeringDirection->localPosition(), (Vector3{1, 2, 0}));
  EXPECT_EQ(car->velocityDirection->localPosition(), (Vector3{-1, 2, 0}));
  EXPECT_EQ(car->velocityDirection->localScale(), (Vector3{0.1f, 0.1f, 3}));
  EXPECT_FLOAT_EQ(car->oldRotation, -1.0f);  // the first step made them and nothing else
  // Kept to show that the second step reuses the transform instead of making another one.
  engine::Transform* made = car->steeringDirection.get();
  Frames(1);
  EXPECT_EQ(car->steeringDirection.get(), made);
  EXPECT_NEAR(car->oldRotation, car->transform().eulerAngles().y, 1e-4f);

  // One wheel lifted off the ground: the helper waits.
  car->FrontLeftWheelCollider->wheelCollider()->SetSuspensionDistance(0.01f);
  car->FrontLeftWheelCollider->wheelCollider()->SetRadius(0.05f);
  Frames(1);  // the wheel's next step finds no ground
  car->oldRotation = -1.0f;
  Frames(1);
  EXPECT_FLOAT_EQ(car->oldRotation, -1.0f);
}

TEST_F(AidsTest, TheSteerHelperTurnsTheVelocityWithTheHeadingUnlessTheYawJumped) {
  Tyx_CarControllerV3* car = RunningCar();
  Frames(30);  // settled, helper transforms made
  ASSERT_NE(car->velocityDirection.get(), nullptr);
  car->steerHelperLinearVelStrength = 0.4f;
  const float yaw = car->transform().eulerAngles().y;
  struct Case {
    float yawChange, turned;
  };
  // A jump of 10 degrees is refused and the velocity keeps its direction. At 5 degrees it turns by
  // 5 * 0.4 * 0.5 = 1 degree, half the strength times the change in yaw, and to the other side for
  // -5.
  for (const Case& c : std::vector<Case>{{10.0f, 0.0f}, {5.0f, 5.0f * 0.4f * 0.5f}, {-5.0f, -5.0f * 0.4f * 0.5f}}) {
    SCOPED_TRACE(c.yawChange);
    const Vector3 velocity = car->transform().forward() * 10.0f;
    car->rigid->SetVelocity(velocity);
    // Setting the stored yaw back makes the car seem to have turned by yawChange since the last
    // call. SteerHelper is then called directly, with no step between, so tyres and gravity cannot
    // alter the velocity being measured.
    car->oldRotation = yaw - c.yawChange;
    car->SteerHelper();
    const Vector3 now = car->rigid->velocity();
    const float turned = Signed(Quaternion::FromToRotation(velocity, now).eulerAngles().y);
    EXPECT_NEAR(turned, c.turned, 0.01f);
    // The yaw is stored even when the jump was refused; otherwise one jump would block the helper
    // from then on.
    EXPECT_NEAR(car->oldRotation, yaw, 1e-4f);
  }
}

TEST_F(AidsTest, TheSteerHelperTorqueFollowsTheSteeringSide) {
  for (const float steer : {0.5f, -0.5f}) {
    SCOPED_TRACE(steer);
    float yawRate[2] = {0, 0};
    for (int helped = 0; helped < 2; ++helped) {
      // Spawns 0 and 1 for the right turn, 2 and 3 for the left, so the four cars do not share a
      // place.
      Tyx_CarControllerV3* car = RunningCar(helped + (steer > 0 ? 0 : 2));
      car->steerHelperAngularVelStrength = 1.0f;
      // Turns off the part that rotates the velocity and leaves the torque as the one difference
      // between the two cars.
      car->steerHelperLinearVelStrength = 0.0f;
      car->steeringHelper = helped == 1;
      Frames(25);
      car->steerInput = steer;
      for (int i = 0; i < 10; ++i) {
        // Both cars are put back to 10 m/s straight ahead before each step, so the yaw rates are
        // compared at equal speed.
        car->rigid->SetVelocity(car->transform().forward() * 10.0f);
        Frames(1);
      }
      yawRate[helped] = car->rigid->angularVelocity().y;
    }
    // Multiplying by the steering makes one check serve both sides: the helped car must turn
    // further right for 0.5 and further left for -0.5.
    EXPECT_GT((yawRate[1] - yawRate[0]) * steer, 0.0f) << yawRate[0] << " " << yawRate[1];
  }
}

// --- Traction helper and stability check --------------------------------------------------------------------

TEST(TractionHelperRule, LoosensAFrontWheelSteeringAgainstTheSlide) {
  struct Case {
    float angle, steer, yawRate, want;
  };
  const std::vector<Case> cases = {
      {0.2f, -10, 2, 1 - 0.1f * 2},  // against the slide: loosened by the yaw rate
      {-0.2f, 10, -3, 1 - 0.1f * 3},
      {0.2f, -10, 20, 0},            // never below 0
      {0.2f, 10, 2, 1},              // with the slide
      {0, 10, 2, 1},                 // no slide
      {0.2f, 0, 2, 1},               // straight wheels
  };
  for (const Case& c : cases) {
    // With strength 0.1 the result is 1 - 0.1 * |yaw rate|, so 2 gives 0.8 and -3 gives 0.7. At 20
    // the sum would be -1 and is held at 0. It applies only when angle and steering have opposite
    // signs; otherwise the stiffness stays 1.
    EXPECT_NEAR(Tyx_CarControllerV3::TractionHelpedStiffness(c.angle, c.steer, 0.1f, c.yawRate), c.want, 1e-5f)
        << c.angle << " " << c.steer << " " << c.yawRate;
  }
}

TEST(StabilityRule, UnderAndOversteerFromTheSummedSlips) {
  struct Case {
    float front, rear;
    bool under, over;
  };
  // The slips of an axle are added with their signs and the size of the sum is compared with 0.25.
  // Reaching the limit counts, so 0.125 + 0.125 is understeer and 0.249 is not. Both axles can be
  // over at once.
  const std::vector<Case> cases = {
      {0.125f + 0.125f, 0, true, false}, {0.249f, 0, false, false}, {-0.3f, 0, true, false},
      {0, -0.25f, false, true},          {0.3f, 0.3f, true, true},  {0.1f, -0.1f, false, false},
  };
  for (const Case& c : cases) {
    const auto got = Tyx_CarControllerV3::ESPFor(c.front, c.rear, 0.25f);
    EXPECT_EQ(got.under, c.under) << c.front;
    EXPECT_EQ(got.over, c.over) << c.rear;
    EXPECT_EQ(got.act, c.under || c.over);
  }
}

TEST_F(AidsTest, ACarPushedWideBrakesTheFrontWheelTheRearSlipNames) {
  Tyx_CarControllerV3* car = RunningCar();
  car->tractionHelper = false;
  ASSERT_TRUE(LaunchTo(*car, 70.0f));
  int braked = 0;
  for (int i = 0; i < 100; ++i) {
    car->gasInput = 1.0f;
    car->steerInput = 1.0f;
    Frames(1);
    // The formula below is that of understeer alone, so steps without it, or with oversteer as
    // well, are passed over.
    if (!car->underSteering || car->overSteering) continue;
    const float fl = car->FrontLeftWheelCollider->wheelCollider()->brakeTorque();
    const float fr = car->FrontRightWheelCollider->wheelCollider()->brakeTorque();
    const float k = car->brakeTorque * car->ESPStrength;
    // The sign of the rear slip picks the wheel. At 0.1 the front right gets a tenth of k and the
    // front left nothing; at -0.1 it is the other way round.
    EXPECT_NEAR(fl, k * std::max(-car->rearSlip, 0.0f), 1.0f);
    EXPECT_NEAR(fr, k * std::max(car->rearSlip, 0.0f), 1.0f);
    braked += fl + fr > 0.0f ? 1 : 0;
  }
  // Proves that the loop met real braking and did not merely compare zeros or skip its steps.
  EXPECT_GT(braked, 0);
  EXPECT_TRUE(car->ESPAct || braked > 0);
}

// --- Drift preset ---------------------------------------------------------------------------------------

TEST_F(AidsTest, TheDriftPresetAddsAYawTorqueIndependentOfMass) {
  const auto yawRateAfter = [&](Behavior preset, float mass, int spawn) {
    // Written before the car is made, because the preset is taken up when the car is set up.
    settings().behaviorType = preset;
    Tyx_CarControllerV3* car = RunningCar(spawn);
    car->rigid->SetMass(mass);
    // The wheels stay at a twentieth of the body, 50 or 100, so the heavy car is twice the light
    // one in all its parts.
    for (const auto& wheel : car->allWheelColliders) wheel->wheelCollider()->SetMass(mass / 20.0f);
    // The steering helper also adds a yaw torque, which would blur the preset's own.
    car->steeringHelper = false;
    Frames(25);
    car->handbrakeInput = 1.0f;  // clutch open: no drive, only the torque
    car->semiAutomaticGear = true;
    car->gasInput = 1.0f;
    car->steerInput = 1.0f;
    Frames(5);
    return car->rigid->angularVelocity().y;
  };
  const float light = yawRateAfter(Behavior::Drift, 1000.0f, 0);
  const float heavy = yawRateAfter(Behavior::Drift, 2000.0f, 1);
  const float none = yawRateAfter(Behavior::Simulator, 1000.0f, 2);
  EXPECT_GT(light, 0.01f);
  // An ordinary torque would turn the car of twice the mass about half as fast, far outside the 10
  // % allowed here.
  EXPECT_NEAR(heavy, light, std::abs(light) * 0.1f);
  EXPECT_LT(std::abs(none), std::abs(light) * 0.1f);

  // Rear-driven under the preset whatever the body says.
  settings().behaviorType = Behavior::Drift;
  engine::GameObject* root = engine::GameObject::Create("Front driven");
  root->transform().SetPosition(content::VehicleTestTrackSpawn(3).position);
  // A copy, so changing the driven wheels does not touch the loaded record.
  game::CarBodyTuning tuning = *content::LoadCarBodyTuning("TestBody");
  tuning.wheelType = Tyx_CarControllerV3::WheelType::FWD;
  Tyx_CarControllerV3* fwd = content::BuildCarBody(*root, tuning);
  EXPECT_EQ(fwd->_wheelTypeChoise, Tyx_CarControllerV3::WheelType::RWD);
}

// --- The presets on the track -------------------------------------------------------------------------------

TEST_F(AidsTest, EachPresetLaunchesTurnsAndSlidesWithoutRollingOver) {
  struct Case {
    Behavior preset;
    bool absAndTcs;
  };
  const std::vector<Case> cases = {
      {Behavior::Simulator, true}, {Behavior::SemiArcade, false}, {Behavior::Drift, false}, {Behavior::Fun, false}};
  int spawn = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.preset));
    settings().behaviorType = c.preset;
    Tyx_CarControllerV3* car = RunningCar(spawn);
    // The cars are not removed, so the next one starts three spawns further on.
    spawn += 3;
    EXPECT_EQ(car->ABS, c.absAndTcs);
    EXPECT_EQ(car->TCS, c.absAndTcs);
    Frames(10);
    EXPECT_TRUE(LaunchTo(*car, 100.0f));

    // Full lock at 80 km/h for 3 s.
    car->gasInput = 0.0f;
    ASSERT_TRUE(FramesUntil([&] {
      Hold(*car, 80.0f, 0.0f);
      return car->speed <= 80.0f;
    }));
    float roll = 0.0f;
    for (int i = 0; i < 150; ++i) {
      car->gasInput = 0.5f;
      car->brakeInput = 0.0f;
      car->steerInput = 1.0f;
      Frames(1);
      roll = std::max(roll, std::abs(Roll(*car)));
    }
    EXPECT_LT(roll, 45.0f);

    // Straight again, down to 50 km/h, then the handbrake with the wheels turned.
    ASSERT_TRUE(FramesUntil([&] {
      Hold(*car, 50.0f, 0.0f);
      // Waits for the yaw rate to die down as well as for the speed, so the slide measured next
      // comes from the handbrake and not from the turn before it.
      return std::abs(car->speed - 50.0f) < 3.0f && std::abs(car->rigid->angularVelocity().y) < 0.1f;
    }, 1000));
    float slide = 0.0f;
    for (int i = 0; i < 75; ++i) {
      car->gasInput = 0.0f;
      car->brakeInput = 0.0f;
      car->handbrakeInput = 1.0f;
      car->steerInput = 1.0f;
      Frames(1);
      slide = std::max(slide, RearSideSlip(*car));
      roll = std::max(roll, std::abs(Roll(*car)));
    }
    // The same slip at which the controller calls a car drifting.
    EXPECT_GT(slide, 0.25f);
    EXPECT_LT(roll, 45.0f);
    car->handbrakeInput = 0.0f;
  }
}

}  // namespace
}  // namespace vehicles_test
