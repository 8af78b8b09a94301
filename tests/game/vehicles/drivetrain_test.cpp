/*
 * Tests a car's gear tables, torque curves, engine, gearbox, clutch, turbo, nitro, fuel, heat,
 * reversing sound, sleep and centre of mass. Some tests step the whole simulation with Frames;
 * others set the car's fields and call one method such as Clutch(), NOS() or Fuel() directly, so
 * that nothing else changes the values in between. Each direct call to a time-based method stands
 * for one step of 0.02 s, from which the expected rates are worked out. Speeds are in km/h unless
 * a velocity is written to the rigid body.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace vehicles_test {
namespace {

using engine::Vector3;
using game::Tyx_CarControllerV3;
using game::Tyx_Settings;

// Seconds per simulation step; the expected blends and rates below are multiplied by it.
constexpr float kStep = 0.02f;

class DrivetrainTest : public CarTest {
 protected:
  // The player's car, engine running, on the automatic gearbox.
  Tyx_CarControllerV3* PlayerCar(int spawn = 0) {
    Tyx_CarControllerV3* car = Car(spawn);
    EXPECT_NE(car, nullptr);
    car->Activate(true, true, true);
    car->StartEngine(true);
    return car;
  }
  // Steps until `done` holds; the number of steps taken (limit + 1 when it never did).
  template <class F>
  int StepsUntil(F&& done, int limit = 200) {
    // Counts from 1 and tests `done` after the step, so the result is the number of steps really
    // taken. `done` runs exactly once per step, which lets a caller count or check things inside
    // it.
    for (int i = 1; i <= limit; ++i) {
      Frames(1);
      if (done()) return i;
    }
    return limit + 1;
  }
  static void ExpectList(const std::vector<float>& got, const std::vector<float>& want) {
    // A length mismatch ends this helper before the loop could read past the shorter list; the
    // calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 0.01f) << i;
  }
};

// --- Gear speeds and torque curves ---------------------------------------------------------------

TEST_F(DrivetrainTest, GearSpeedsFollowTopSpeedGearCountAndThreshold) {
  struct Case {
    float maxspeed;
    int gears;
    float threshold;
    std::vector<float> top, target;
    float firstTarget;  // what the gearbox reads as the first up-shift speed
  };
  // A gear's top speed is maxspeed * 1.1 / gears times its number: 220 * 1.1 / 6 = 40.33 for the
  // first. The up-shift speed uses the threshold in place of 1.1: 220 * 0.85 / 6 = 31.17. A
  // threshold of 1.5 counts as 1, giving 220 / 6 = 36.67. The last gear has no up-shift speed, so
  // `target` is one entry shorter than `top`.
  const std::vector<Case> cases = {
      {220, 6, 0.85f, {40.33f, 80.67f, 121, 161.33f, 201.67f, 242}, {31.17f, 62.33f, 93.5f, 124.67f, 155.83f}, 31.17f},
      {150, 5, 0.85f, {33, 66, 99, 132, 165}, {25.5f, 51, 76.5f, 102}, 25.5f},
      {220, 6, 1.5f, {40.33f, 80.67f, 121, 161.33f, 201.67f, 242}, {36.67f, 73.33f, 110, 146.67f, 183.33f}, 36.67f},
      // One gear: no up-shift speed, the gear's top speed stands in.
      {220, 1, 0.85f, {242}, {}, 242},
  };
  Tyx_CarControllerV3* car = Car();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gears);
    car->maxspeed = c.maxspeed;
    car->totalGears = c.gears;
    car->gearShiftingThreshold = c.threshold;
    car->SetTorqueCurves();
    ExpectList(car->maxSpeedForGear, c.top);
    ExpectList(car->targetSpeedForGear, c.target);
    EXPECT_NEAR(car->TargetSpeedForGear(0), c.firstTarget, 0.01f);
    EXPECT_EQ(car->engineTorqueCurve.size(), static_cast<std::size_t>(c.gears));
  }
  // With one gear the gearbox, clutch and reversing sound run without reading past the table.
  car->StartEngine(true);
  car->externalController = true;
  car->gasInput = 1.0f;
  Frames(20);
  EXPECT_EQ(car->currentGear, 0);
}

TEST_F(DrivetrainTest, NoGearsIsRefusedAndOneGearForced) {
  Tyx_CarControllerV3* car = Car();
  car->totalGears = 0;
  car->maxspeed = 180.0f;
  // Counted beforehand, so errors logged earlier do not matter and exactly one new one is
  // required.
  const std::size_t errors = log().Count(engine::LogLevel::Error);
  car->SetTorqueCurves();
  EXPECT_EQ(log().Count(engine::LogLevel::Error), errors + 1);
  EXPECT_EQ(log().Recent().back().text,
            "You are trying to set your vehicle gear to 0 or below! Why you trying to do this???");
  // The refused call only corrects the count; the tables are built by the call after it, where 180
  // * 1.1 / 1 = 198.
  EXPECT_EQ(car->totalGears, 1);
  car->SetTorqueCurves();  // the next step builds the one gear
  ExpectList(car->maxSpeedForGear, {198});
  EXPECT_EQ(car->engineTorqueCurve.size(), 1u);
}

// The value half-way between two keys of a curve whose tangents are the slopes between each
// key's neighbours.
float HermiteMid(const std::vector<std::pair<float, float>>& keys, std::size_t i) {
  // The first and last keys have one neighbour only, so the key itself stands in for the missing
  // one and the slope is that of the single segment.
  const auto slope = [&](std::size_t k) {
    const std::size_t a = k == 0 ? 0 : k - 1;
    const std::size_t b = k + 1 == keys.size() ? k : k + 1;
    return (keys[b].second - keys[a].second) / (keys[b].first - keys[a].first);
  };
  const float dt = keys[i + 1].first - keys[i].first;
  // A cubic Hermite segment at its middle is the mean of the two values plus dt * (m0 - m1) / 8.
  // Between the first two keys of gear 0 the slopes are about 0.062 and -0.050 over 8.07 km/h,
  // which gives 2.25 + 0.1125 = 2.3625. Key i + 1 must exist.
  return (keys[i].second + keys[i + 1].second) * 0.5f + dt * (slope(i) - slope(i + 1)) / 8.0f;
}

TEST_F(DrivetrainTest, TorqueCurvesPeakInFirstAndFadeInTheHigherGears) {
  Tyx_CarControllerV3* car = Car();
  ASSERT_EQ(car->engineTorqueCurve.size(), 6u);  // built when the car was created
  // The top speed share of gear index 3, the fourth gear: 146.67 km/h without the extra tenth.
  const float third = 220.0f * 4.0f / 6.0f;
  // First gear pulls with 2 at standstill, peaks at 2.5 at a fifth of its top speed and ends at 0
  // at 40.33 km/h. Gear index 3 starts weak at 1 - 0.95 * 4 / 6 = 0.37, peaks at 55 km/h and falls
  // to -3 at twice its share, so it brakes a car that is far too fast.
  const std::vector<std::pair<int, std::vector<std::pair<float, float>>>> gears = {
      {0, {{0, 2}, {40.333f / 5.0f, 2.5f}, {40.333f, 0}}},
      {3, {{0, 1.0f - 0.95f * 4.0f / 6.0f}, {55, 0.75f}, {third, 0.15f}, {2 * third, -3}}},
  };
  for (const auto& [gear, keys] : gears) {
    SCOPED_TRACE(gear);
    const engine::Curve& curve = car->engineTorqueCurve[static_cast<std::size_t>(gear)];
    // Must hold before the loop, which indexes the curve by the expected keys.
    ASSERT_EQ(curve.length(), static_cast<int>(keys.size()));
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_NEAR(curve[static_cast<int>(i)].time, keys[i].first, 0.01f);
      EXPECT_NEAR(curve.Evaluate(keys[i].first), keys[i].second, 0.001f);
      if (i + 1 < keys.size()) {
        EXPECT_NEAR(curve.Evaluate((keys[i].first + keys[i + 1].first) * 0.5f), HermiteMid(keys, i), 0.005f);
      }
    }
    // Beyond its last key a curve holds its value; a wheel turning backwards reads the first.
    EXPECT_FLOAT_EQ(curve.Evaluate(keys.back().first + 500.0f), keys.back().second);
    EXPECT_FLOAT_EQ(curve.Evaluate(-20.0f), keys.front().second);
  }
}

TEST_F(DrivetrainTest, ANewTopSpeedRebuildsTheCurvesAtOnce) {
  Tyx_CarControllerV3* car = RunningCar();
  car->canControl = false;  // no gearbox: the gear stays where the test puts it
  const auto stepWith = [&](float maxspeed) {
    // The gear serves as the marker: a rebuild puts it back to 0, so a 3 that survives the step
    // shows that nothing was rebuilt.
    car->currentGear = 3;
    car->maxspeed = maxspeed;
    Frames(1);
  };
  stepWith(220.0f);  // unchanged since creation: nothing rebuilt
  EXPECT_EQ(car->currentGear, 3);
  stepWith(30.0f);
  EXPECT_EQ(car->currentGear, 0);
  // The last key of first gear sits at the gear's top speed, here 30 * 1.1 / 6 = 5.5 km/h.
  EXPECT_NEAR(car->engineTorqueCurve[0][2].time, 30.0f * 1.1f / 6.0f, 0.001f);
  stepWith(30.0f);
  EXPECT_EQ(car->currentGear, 3);
  stepWith(220.0f);
  EXPECT_EQ(car->currentGear, 0);
  EXPECT_NEAR(car->engineTorqueCurve[0][2].time, 40.333f, 0.001f);
  // Holds the top speed the curves were last built for, so the next step sees no change.
  EXPECT_FLOAT_EQ(car->orgMaxSpeed, 220.0f);
}

// --- Engine ---------------------------------------------------------------------------------------

TEST_F(DrivetrainTest, SpeedAndSteeringLockFollowTheBody) {
  Tyx_CarControllerV3* car = RunningCar();
  car->canControl = false;
  // The lock falls in a straight line from 40 degrees at rest to 15 at 100 km/h, so 50 km/h gives
  // 27.5, and it stays at 15 above that.
  const std::vector<std::pair<float, float>> cases = {{0, 40}, {50, 27.5f}, {100, 15}, {150, 15}};
  for (const auto& [kmh, lock] : cases) {
    SCOPED_TRACE(kmh);
    // The body's velocity is in m/s, hence the division by 3.6.
    car->rigid->SetVelocity(car->transform().forward() * (kmh / 3.6f));
    Frames(1);
    EXPECT_NEAR(car->speed, kmh, 0.05f);
    EXPECT_NEAR(car->steerAngle, lock, 0.02f);
  }
}

TEST_F(DrivetrainTest, EngineSpeedRisesByItsInertiaAndStopsWithoutFuel) {
  Tyx_CarControllerV3* car = RunningCar();
  car->canControl = false;  // clutch held open by the test: the engine revs free
  car->gasInput = 1.0f;
  float last = car->rawEngineRPM;
  float highest = 0.0f;
  for (int i = 0; i < 150; ++i) {
    car->clutchInput = 1.0f;
    Frames(1);
    // The engine speed may change by at most engineInertia * 100 in one step, in either direction.
    EXPECT_LE(std::abs(car->rawEngineRPM - last), car->engineInertia * 100.0f + 0.01f) << i;
    // The revs may overshoot the red line, but by no more than a tenth.
    EXPECT_LE(car->rawEngineRPM, car->maxEngineRPM * 1.1f);
    EXPECT_FLOAT_EQ(car->rpmDot, car->engineRPM / car->maxEngineRPM);
    last = car->rawEngineRPM;
    highest = std::max(highest, car->rawEngineRPM);
  }
  EXPECT_GE(highest, car->maxEngineRPM);  // it reached the red line
  car->KillEngine();
  Frames(1);
  // A stopped engine falls to 0 within one step; the inertia limit checked above does not slow it.
  EXPECT_FLOAT_EQ(car->rawEngineRPM, 0.0f);
}

TEST_F(DrivetrainTest, TheRevLimiterCutsAtTheRedLineAndReleasesBelowNinetyFivePercent) {
  struct Step {
    float rpm;
    bool cut;
  };
  struct Case {
    const char* name;
    bool limiter;
    bool start;
    std::vector<Step> steps;
  };
  // The cut has a gap between its two limits: it sets at 7000 and lasts until the revs fall below
  // 95 percent, or 6650. So 6700 still cuts, 6600 releases, and 6800 after that stays free. With
  // the limiter off a cut already in force is still released, but 7500 no longer sets a new one.
  const std::vector<Case> cases = {
      {"on", true, false, {{6000, false}, {7000, true}, {6800, true}, {6700, true}, {6600, false}, {6800, false}}},
      {"off", false, true, {{7500, true}, {6800, true}, {6600, false}, {7500, false}}},
  };
  Tyx_CarControllerV3* car = Car();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    car->useRevLimiter = c.limiter;
    car->cutGas = c.start;
    for (const Step& s : c.steps) {
      car->engineRPM = s.rpm;
      car->RevLimiter();
      EXPECT_EQ(car->cutGas, s.cut) << s.rpm;
    }
  }
}

// --- Gearbox ---------------------------------------------------------------------------------------

TEST_F(DrivetrainTest, HoldingTheBrakeAtAStandstillEngagesReverseAndReleasingReturnsToFirst) {
  settings().autoReverse = true;
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(5);
  car->gasInput = 0.5f;  // the driver's foot on the gas: a change still cuts it
  car->brakeInput = 1.0f;
  int cut = 0;
  // The change takes 0.35 s, which is 17.5 steps, so a range is accepted. The lambda also checks
  // in each step of the change that the effective gas is 0 although the pedal is at 0.5.
  const int engaged = StepsUntil([&] {
    if (car->changingGear) {
      EXPECT_FLOAT_EQ(car->_gasInput(), 0.0f);
      ++cut;
    }
    return car->direction == -1;
  });
  EXPECT_GE(engaged, 17);
  EXPECT_LE(engaged, 19);  // the step that starts it, then 0.35 s
  EXPECT_GE(cut, 17);
  EXPECT_LE(cut, 18);
  EXPECT_EQ(car->currentGear, 0);

  car->gasInput = 0.0f;
  // A brake of 0.05 already counts as released, so the pedal need not reach 0 for the car to
  // return to first.
  car->brakeInput = 0.05f;
  const int released = StepsUntil([&] { return car->direction == 1; });
  EXPECT_GE(released, 17);
  EXPECT_LE(released, 19);
}

TEST_F(DrivetrainTest, WithoutAutoReverseReverseIsRefusedWhileRollingForward) {
  settings().autoReverse = false;
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(2);
  car->brakeInput = 1.0f;
  for (int i = 0; i < 30; ++i) {
    // Written before each step, as the full brake would otherwise stop the car and make reverse
    // permissible.
    car->rigid->SetVelocity(car->transform().forward() * 5.0f);
    Frames(1);
    EXPECT_FALSE(car->canGoReverseNow);
    EXPECT_EQ(car->direction, 1);
  }
  car->brakeInput = 0.0f;
  car->rigid->SetVelocity(Vector3::zero);
  Frames(1);
  // One step at standstill is enough to allow reverse again.
  EXPECT_TRUE(car->canGoReverseNow);
}

TEST_F(DrivetrainTest, ManualChanges) {
  settings().useAutomaticGear = false;
  Tyx_CarControllerV3* car = PlayerCar();

  // Up from reverse goes to first; the change has its own short sound.
  car->direction = -1;
  car->GearShiftUp();
  engine::audio::AudioSource* sound = car->gearShiftingSound.get();
  // The sound exists as soon as the shift is asked for, before any step has run.
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->gameObject().name(), "Gear Shifting AudioSource");
  EXPECT_FLOAT_EQ(sound->minDistance(), 0.0f);
  EXPECT_FLOAT_EQ(sound->maxDistance(), 0.5f);
  EXPECT_FLOAT_EQ(sound->volume(), settings().maxGearShiftingSoundVolume);
  EXPECT_FALSE(sound->loop());
  EXPECT_TRUE(sound->isPlaying());
  ASSERT_NE(sound->clip(), nullptr);
  // Either of the two clips may be picked, so both names pass.
  EXPECT_TRUE(sound->clip()->name() == "tyx_gear_1" || sound->clip()->name() == "tyx_gear_2") << sound->clip()->name();
  // 30 steps are 0.6 s, which outlasts the change.
  Frames(30);
  EXPECT_EQ(car->direction, 1);
  EXPECT_EQ(car->currentGear, 0);

  // Neutral held: the change ends in no direction.
  car->NGear = true;
  car->GearShiftUp();
  Frames(30);
  // The gear still goes up in neutral; only the direction is withheld.
  EXPECT_EQ(car->currentGear, 1);
  EXPECT_EQ(car->direction, 0);
}

TEST_F(DrivetrainTest, AChangeWaitingWhenTheCarIsSwitchedOffNeverWritesItsGear) {
  Tyx_CarControllerV3* car = PlayerCar();
  Frames(2);
  car->brakeInput = 1.0f;  // the gearbox starts engaging reverse
  // Three steps are 0.06 s, well inside the 0.35 s of the change, so it is still waiting when the
  // car is switched off.
  Frames(3);
  ASSERT_TRUE(car->changingGear);
  car->gameObject().SetActive(false);
  Frames(30);
  // Released before the car comes back, or the gearbox would begin a new change to reverse and
  // hide the result.
  car->brakeInput = 0.0f;
  car->gameObject().SetActive(true);
  // The flag must be cleared along with the waiting change; left set, it would keep the gas cut.
  EXPECT_FALSE(car->changingGear);
  Frames(30);
  EXPECT_EQ(car->direction, 1);
  EXPECT_EQ(car->currentGear, 0);
}

TEST_F(DrivetrainTest, ALaunchShiftsUpAtItsSpeedsAndNeverDownWhileAccelerating) {
  Tyx_CarControllerV3* car = RunningCar();
  Frames(5);
  car->gasInput = 1.0f;
  int gear = car->currentGear;
  bool wasChanging = false;
  bool passed100 = false;
  int gearAt200 = -1;
  // At most 60 s of simulated time, so a car that never reaches 200 km/h fails the last check
  // instead of running on.
  for (int i = 0; i < 50 * 60 && gearAt200 < 0; ++i) {
    Frames(1);
    // True only in the step where a change begins. At that moment currentGear is still the old
    // gear, whose up-shift speed is the one to compare with.
    if (car->changingGear && !wasChanging) {
      const float target = car->targetSpeedForGear[static_cast<std::size_t>(car->currentGear)];
      // A tenth of slack below the table's speed is allowed.
      EXPECT_GE(car->speed, 0.9f * target) << "shift from " << car->currentGear;
    }
    wasChanging = car->changingGear;
    EXPECT_GE(car->currentGear, gear) << "down-shift at " << car->speed;
    gear = car->currentGear;
    passed100 = passed100 || car->speed > 100.0f;
    if (car->speed >= 200.0f) gearAt200 = car->currentGear;
  }
  EXPECT_TRUE(passed100);
  // Index 4 is the fifth gear.
  EXPECT_GE(gearAt200, 4) << "top speed " << car->speed;
}

// --- Clutch ----------------------------------------------------------------------------------------

TEST_F(DrivetrainTest, TheClutch) {
  struct Case {
    const char* name;
    int gear;
    bool changing;
    float launched, handbrake;
    bool neutral;
    float speed, gas, rearWheels, start;
    float want;
  };
  // First gear at half gas with the rear wheels at 10 km/h: Lerp(1, Lerp(0.25, 0, 10 / 31.17), 0.5).
  const float firstTarget = 1.0f + (0.25f * (1.0f - 10.0f / 31.1667f) - 1.0f) * 0.5f;
  // Each call closes a tenth of the gap between the clutch and its target.
  const float rate = kStep * 5.0f;
  // Standstill before the launch, handbrake and neutral open the clutch to 1 at once, whatever
  // `start` was. The other rows blend: rolling goes from 0.2 towards 0.25 and reaches 0.205, a
  // higher gear goes from 0.5 towards 0 and reaches 0.45, and during a change towards 1 and
  // reaches 0.55.
  const std::vector<Case> cases = {
      {"standstill, not launched", 0, false, 0.1f, 0, false, 0, 0, 0, 0.2f, 1},
      {"rolling, not launched", 0, false, 0.1f, 0, false, 4, 0, 0, 0.2f, 0.2f + (0.25f - 0.2f) * rate},
      {"handbrake", 2, false, 1, 0.1f, false, 50, 1, 50, 0, 1},
      {"neutral", 2, false, 1, 0, true, 50, 1, 50, 0, 1},
      {"higher gear", 2, false, 1, 0, false, 50, 1, 50, 0.5f, 0.5f * (1 - rate)},
      {"higher gear, changing", 2, true, 1, 0, false, 50, 1, 50, 0.5f, 0.5f + 0.5f * rate},
      {"first gear, half gas", 0, false, 1, 0, false, 10, 0.5f, 10, 0, firstTarget * rate},
  };
  Tyx_CarControllerV3* car = RunningCar();
  car->semiAutomaticGear = true;  // gas is the pedal
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    car->currentGear = c.gear;
    car->changingGear = c.changing;
    car->launched = c.launched;
    car->handbrakeInput = c.handbrake;
    car->NGear = c.neutral;
    // speed and the wheel speeds are written straight into the fields; no frame runs before
    // Clutch(), so they are not measured again.
    car->speed = c.speed;
    car->gasInput = c.gas;
    car->RearLeftWheelCollider->wheelRPMToSpeed = c.rearWheels;
    car->RearRightWheelCollider->wheelRPMToSpeed = c.rearWheels;
    car->clutchInput = c.start;
    car->Clutch();
    EXPECT_FALSE(std::isnan(car->clutchInput));
    EXPECT_NEAR(car->clutchInput, c.want, 1e-4f);
  }
}

// --- Turbo and nitro -------------------------------------------------------------------------------

TEST_F(DrivetrainTest, TheTurboSpoolsUpAndBlowsOffOnceAsItFalls) {
  Tyx_CarControllerV3* car = RunningCar();
  car->useTurbo = true;
  car->semiAutomaticGear = true;
  car->gasInput = 1.0f;
  car->engineRPM = car->maxEngineRPM;
  car->Turbo();
  engine::audio::AudioSource* turbo = car->turboSound.get();
  // The source must exist after the call, as the loops below read it throughout.
  ASSERT_NE(turbo, nullptr);
  EXPECT_EQ(turbo->gameObject().name(), "Turbo Sound AudioSource");
  const auto* filter = turbo->GetComponent<engine::audio::AudioHighPassFilter>();
  ASSERT_NE(filter, nullptr);
  EXPECT_FLOAT_EQ(filter->cutoffFrequency(), 10000.0f);
  EXPECT_FLOAT_EQ(filter->highpassResonanceQ(), 10.0f);

  for (int i = 0; i < 100; ++i) {
    // The values from before the call, since the new volume and pitch are blended from them.
    const float boost = car->turboBoost, volume = turbo->volume(), pitch = turbo->pitch();
    car->Turbo();
    EXPECT_GE(car->turboBoost, boost);
    // The volume closes a tenth of the gap to boost / 30 in each call, so it nears 1 at the full
    // boost of 30.
    EXPECT_NEAR(turbo->volume(), volume + (car->turboBoost / 30.0f - volume) * kStep * 5.0f, 1e-4f);
    // The old pitch is first held between 2 and 3 and then blended towards 2 * boost / 30. While
    // the boost is low the result can fall below 2, and the next call lifts it back before
    // blending.
    const float from = std::clamp(pitch, 2.0f, 3.0f);
    EXPECT_NEAR(turbo->pitch(), from + (2.0f * car->turboBoost / 30.0f - from) * kStep * 5.0f, 1e-4f);
  }
  EXPECT_NEAR(car->turboBoost, 30.0f, 0.01f);
  ASSERT_NE(car->blowSound.get(), nullptr);
  EXPECT_FALSE(car->blowSound->isPlaying());  // rising boost: no blow-off

  // Off the gas with the revs falling away from the red line: the boost sinks past 25.
  car->gasInput = 0.0f;
  car->engineRPM = car->maxEngineRPM * 0.97f;
  int blows = 0;
  for (int i = 0; i < 50; ++i) {
    const bool before = car->blowSound->isPlaying();
    car->Turbo();
    // Counts only the change from silent to playing, so a blow-off that lasts for several calls is
    // one.
    if (car->blowSound->isPlaying() && !before) ++blows;
    if (car->turboBoost < 25.0f) car->blowSound->Stop();  // below 25 nothing may start it again
  }
  EXPECT_EQ(blows, 1);
}

TEST_F(DrivetrainTest, NitroBurnsThenRegeneratesAfterThreeSeconds) {
  Tyx_CarControllerV3* car = RunningCar();
  car->useNOS = true;
  car->semiAutomaticGear = true;
  car->gasInput = 1.0f;
  car->boostInput = 2.5f;
  for (int i = 0; i < 50; ++i) car->NOS();
  // 50 calls are 1 s of burning and take 25 from the full 100.
  EXPECT_NEAR(car->NoS, 75.0f, 0.01f);
  ASSERT_NE(car->NOSSound.get(), nullptr);
  EXPECT_TRUE(car->NOSSound->isPlaying());

  // At 1 the boost is off, so this call ends the burn.
  car->boostInput = 1.0f;
  car->NOS();
  EXPECT_FALSE(car->NOSSound->isPlaying());
  EXPECT_TRUE(car->blowSound->isPlaying());  // the blow-off on release
  // Starts at 1 because the call that ended the burn was the first of the 150 that make up 3 s.
  for (int i = 1; i < 150; ++i) car->NOS();  // 3 s without a burn
  EXPECT_NEAR(car->NoS, 75.0f, 0.01f);
  for (int i = 0; i < 52; ++i) car->NOS();  // 1 s more: about 50 steps of regeneration
  // Regeneration adds 25 / 1.5 per second, or 0.33 in each call, so 50 calls lead to about 91.7.
  // The tolerance of one and a half calls covers rounding in the summed 3 s wait.
  EXPECT_NEAR(car->NoS, 75.0f + 25.0f / 1.5f * kStep * 50.0f, 25.0f / 1.5f * kStep * 1.5f);
  for (int i = 0; i < 200; ++i) car->NOS();
  EXPECT_GE(car->NoS, 100.0f);
  // The last addition may carry the level past 100, but by no more than one call's worth.
  EXPECT_LE(car->NoS, 100.0f + 25.0f / 1.5f * kStep);
}

// --- Fuel and heat ---------------------------------------------------------------------------------

TEST_F(DrivetrainTest, FuelBurnsWithTheRevsAndAnEmptyTankStopsTheEngine) {
  Tyx_CarControllerV3* car = RunningCar();
  car->engineRPM = 7000.0f;
  car->fuelTank = 10.0f;
  for (int i = 0; i < 50; ++i) car->Fuel();
  // At 7000 rpm one second burns 0.07, which is 0.0014 per call.
  EXPECT_NEAR(car->fuelTank, 10.0f - 0.07f, 1e-4f);
  // Less than one call burns, so the tank must stop at 0 and not go negative, and the engine stops
  // in that same call.
  car->fuelTank = 0.0005f;
  car->Fuel();
  EXPECT_FLOAT_EQ(car->fuelTank, 0.0f);
  EXPECT_FLOAT_EQ(car->_fuelInput(), 0.0f);
  EXPECT_FALSE(car->engineRunning);
}

TEST_F(DrivetrainTest, EngineHeatStaysBetweenFifteenAndOneHundredTwenty) {
  struct Case {
    float rpm, rate;
    float low, high;  // where it ends after 200 s
  };
  const std::vector<Case> cases = {
      {0, 1, 15, 15},          // cold and idle: held at 15
      {7000, 1, 59.5f, 60.5f},  // warms, then the water cools it above 60
      {7000, 300, 120, 120},   // overheated: held at 120
  };
  Tyx_CarControllerV3* car = Car();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    car->engineHeat = 15.0f;
    car->engineRPM = c.rpm;
    car->engineHeatRate = c.rate;
    // 10000 calls are 200 s, long enough for each case to settle at its end value.
    for (int i = 0; i < 10000; ++i) {
      car->EngineHeat();
      // The bounds are checked after every call, so a brief overshoot on the way fails too.
      ASSERT_GE(car->engineHeat, 15.0f);
      ASSERT_LE(car->engineHeat, 120.0f);
    }
    EXPECT_GE(car->engineHeat, c.low);
    EXPECT_LE(car->engineHeat, c.high);
  }
}

// --- Reversing sound, sleep and centre of mass --------------------------------------------------------

TEST_F(DrivetrainTest, TheReversingSoundFollowsTheSpeedInReverseOnly) {
  Tyx_CarControllerV3* car = RunningCar();  // an AI car: the gearbox only drives the sound
  settings().useAutomaticGear = false;
  engine::audio::AudioSource* sound = car->reversingSound.get();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->gameObject().name(), "Reverse Sound AudioSource");
  EXPECT_TRUE(sound->loop());
  struct Case {
    int direction;
    float speed, level;
    bool playing;
  };
  // Volume and pitch are both the speed divided by first gear's up-shift speed of 31.17, held at
  // 1: 15.583 gives 0.5 and 60 gives 1. The forward row follows the loudest one to show that the
  // sound is silenced, and the reverse row after it shows that it starts again.
  const std::vector<Case> cases = {{-1, 0, 0, true},     {-1, 15.583f, 0.5f, true}, {-1, 60, 1, true},
                                   {1, 20, 0, false},    {-1, 10, 10 / 31.1667f, true}, {0, 20, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    car->direction = c.direction;
    car->speed = c.speed;
    car->GearBox();
    EXPECT_EQ(sound->isPlaying(), c.playing);
    EXPECT_NEAR(sound->volume(), c.level, 1e-4f);
    EXPECT_NEAR(sound->pitch(), c.level, 1e-4f);
  }
}

TEST_F(DrivetrainTest, ACarAtRestWithoutInputSleeps) {
  Tyx_CarControllerV3* car = RunningCar();
  car->semiAutomaticGear = true;
  car->handbrakeInput = 1.0f;
  // Two seconds let the car come to rest before sleep is expected.
  Frames(100);
  EXPECT_TRUE(car->isSleeping);
  // An input of only 0.02 wakes the car within one step, and gas is tried in the same way below.
  car->steerInput = 0.02f;
  Frames(1);
  EXPECT_FALSE(car->isSleeping);
  car->steerInput = 0.0f;
  Frames(1);
  EXPECT_TRUE(car->isSleeping);
  car->gasInput = 0.02f;
  Frames(1);
  EXPECT_FALSE(car->isSleeping);
}

TEST_F(DrivetrainTest, TheCentreOfMassFollowsCOM) {
  Tyx_CarControllerV3* car = Car();
  // The first pass keeps the built position and the second moves COM, so a centre of mass copied
  // only once at creation would fail.
  for (const Vector3 at : {car->COM->localPosition(), Vector3{0.1f, 0.2f, -0.3f}}) {
    car->COM->SetLocalPosition(at);
    Frames(1);
    const Vector3 com = car->rigid->centerOfMass();
    EXPECT_NEAR(com.x, at.x, 1e-4f);
    EXPECT_NEAR(com.y, at.y, 1e-4f);
    EXPECT_NEAR(com.z, at.z, 1e-4f);
  }
}

}  // namespace
}  // namespace vehicles_test
