/*
 * Drives the eight car bodies through one set of trials and checks that their tuning records load.
 * A record's name goes through content::BuildCarBody onto a new object; the test then writes the
 * inputs, steps the simulation and measures. Each trial on the track builds a fresh car and drops
 * it again, so no speed, gear or heat passes from one to the next. The launch times are collected
 * by name along the way and compared within each team at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace vehicles_test {
namespace {

using engine::Quaternion;
using engine::Vector3;
using game::CarBodyTuning;
using game::Tyx_CarControllerV3;
using game::Tyx_WheelCollider;

// The names are those of the tuning records and are also used as object names. The comparison at
// the end of the track test names one quickest and one slowest body out of each list.
const std::vector<std::string> kPolice = {"PoliceSedan", "PoliceInterceptor", "PoliceSUV", "PoliceVan"};
const std::vector<std::string> kGang = {"GangHatch", "GangMuscle", "GangPickup", "GangSports"};

// Takes an Euler angle in [0, 360) and gives the degrees either side of zero: 350 becomes -10.
float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

class CarBodiesTest : public CarTest {
 protected:
  static std::vector<std::string> Bodies() {
    std::vector<std::string> all = kPolice;
    all.insert(all.end(), kGang.begin(), kGang.end());
    return all;
  }
  // A body of the record `name` at `position`, facing +z, driven by the test.
  Tyx_CarControllerV3* Body(const std::string& name, Vector3 position, bool driven = true) {
    engine::GameObject* root = engine::GameObject::Create(name);
    root->transform().SetPositionAndRotation(position, Quaternion::identity);
    Tyx_CarControllerV3* car = content::BuildCarBody(*root, name);
    EXPECT_NE(car, nullptr) << name;
    // A parked body is left without outside control and with its engine not started here.
    if (car != nullptr && driven) {
      car->externalController = true;
      car->StartEngine(true);
    }
    return car;
  }
  // A body at `position` driven at full gas until `kmh`; null when it never gets there.
  Tyx_CarControllerV3* LaunchedTo(const std::string& name, Vector3 position, float kmh) {
    Tyx_CarControllerV3* car = Body(name, position);
    if (car == nullptr) return nullptr;
    Frames(10);
    car->gasInput = 1.0f;
    // The gas is still fully open when this returns, so a trial that should not accelerate has to
    // close it.
    const bool reached = FramesUntil([&] { return car->speed >= kmh; });
    EXPECT_TRUE(reached) << name << " to " << kmh;
    return reached ? car : nullptr;
  }
  // The car goes at the end of the next frame.
  void Drop(Tyx_CarControllerV3* car) {
    // The pointer must not be used after this call.
    engine::Destroy(car->gameObject());
    Frames(1);
  }
  static bool Airborne(Tyx_WheelCollider& wheel) {
    engine::physics::WheelHit hit;
    // A wheel counts as off the ground when it reports no contact; the contact itself is not
    // needed.
    return !wheel.wheelCollider()->GetGroundHit(hit);
  }
};

// --- The records ---------------------------------------------------------------------------------

TEST_F(CarBodiesTest, EveryBodyLoadsWithGeneratedGears) {
  for (const std::string& name : Bodies()) {
    SCOPED_TRACE(name);
    const CarBodyTuning* tuning = content::LoadCarBodyTuning(name);
    ASSERT_NE(tuning, nullptr);
    EXPECT_TRUE(tuning->autoGenerateGearCurves);
    EXPECT_TRUE(tuning->autoGenerateTargetSpeedsForChangingGear);
    EXPECT_EQ(tuning->useTurbo, name == "PoliceInterceptor" || name == "GangSports");
    EXPECT_FALSE(tuning->useNOS || tuning->useFuelConsumption || tuning->useEngineHeat);
    // Every body keeps half its track over its centre of mass's height at 1.35 or more.
    EXPECT_GE(tuning->track * 0.5f / (tuning->wheelRadius + tuning->comHeight), 1.35f);

    // Not driven, since only the numbers worked out while building it are read.
    Tyx_CarControllerV3* car = Body(name, content::VehicleTestTrackSpawn(0).position, false);
    ASSERT_NE(car, nullptr);
    const float n = static_cast<float>(car->totalGears);
    ASSERT_EQ(car->maxSpeedForGear.size(), static_cast<std::size_t>(car->totalGears));
    // One fewer than the gears, because the top gear has nothing to shift up to.
    ASSERT_EQ(car->targetSpeedForGear.size(), static_cast<std::size_t>(car->totalGears - 1));
    for (int i = 0; i < car->totalGears; ++i) {
      const float share = static_cast<float>(i + 1) / n;
      // Gears share the speed range evenly. In a five-speed box the second gear has a share of 2 /
      // 5, so it tops out at 1.1 * 0.4 = 0.44 of maxspeed. The shift speed uses the same share
      // with the clamped threshold in place of 1.1.
      EXPECT_NEAR(car->maxSpeedForGear[static_cast<std::size_t>(i)], car->maxspeed * 1.1f * share, 0.01f);
      if (i + 1 < car->totalGears) {
        EXPECT_NEAR(car->targetSpeedForGear[static_cast<std::size_t>(i)],
                    car->maxspeed * std::clamp(car->gearShiftingThreshold, 0.0f, 1.0f) * share, 0.01f);
      }
    }
    EXPECT_NEAR(car->COM->localPosition().z, 0.05f, 1e-5f);
    // The next body is built at the same spawn, so this one has to be gone first.
    Drop(car);
  }
}

TEST_F(CarBodiesTest, AFieldMissingKeepsItsDefaultAndAnUnreadableFileBuildsNothing) {
  const fs::path dir = MakeTempDir("vehicles-bodies");
  fs::create_directories(dir / "resources" / "Tyx Assets" / "Bodies");
  std::ofstream(dir / "resources" / "Tyx Assets" / "Bodies" / "NoMass.json")
      << R"({"$type":"CarBodyTuning","engineTorque":1234})";
  // Cut off after the colon, so it cannot be parsed. Both files are written before the restart
  // that points the content at this folder.
  std::ofstream(dir / "resources" / "Tyx Assets" / "Bodies" / "Broken.json") << R"({"$type":"CarBodyTuning","mass":)";
  RestartWith(dir);

  const CarBodyTuning* partial = content::LoadCarBodyTuning("NoMass");
  ASSERT_NE(partial, nullptr);
  EXPECT_FLOAT_EQ(partial->engineTorque, 1234.0f);
  // Compared with a default record rather than a number, so the check still holds when the default
  // is retuned.
  EXPECT_FLOAT_EQ(partial->mass, CarBodyTuning{}.mass);

  const std::size_t errors = log().Count(engine::LogLevel::Error);
  engine::GameObject* root = engine::GameObject::Create("Broken car");
  // Built twice on purpose: both calls return null, yet the log gains one error, so a bad file is
  // not reported again on each attempt.
  EXPECT_EQ(content::BuildCarBody(*root, "Broken"), nullptr);
  EXPECT_EQ(content::BuildCarBody(*root, "Broken"), nullptr);
  EXPECT_EQ(log().Count(engine::LogLevel::Error), errors + 1);
  EXPECT_EQ(root->GetComponent<Tyx_CarControllerV3>(), nullptr);
  // A failed build must leave the object as it was, without a controller or half a body beneath
  // it.
  EXPECT_EQ(root->transform().childCount(), 0);
}

// --- On the track ----------------------------------------------------------------------------------

TEST_F(CarBodiesTest, EveryBodyRestsLaunchesBrakesCornersAndSlides) {
  // Filled by the launch trial under the body's name and read once the loop over the bodies has
  // ended.
  std::map<std::string, float> launch;  // s to 100 km/h
  // Lanes 10 m apart clear of the wall and the ramp.
  float lane = -40.0f;
  for (const std::string& name : Bodies()) {
    SCOPED_TRACE(name);

    // Parked on level asphalt for 10 s.
    {
      // Near the origin: 300 m out, one float step of the position each physics step would add
      // up to a centimetre in 10 s.
      Tyx_CarControllerV3* car = Body(name, {lane, 0.0f, -10.0f}, false);
      ASSERT_NE(car, nullptr);
      Frames(25);  // down on its wheels
      // Taken after half a second, so the drop onto the springs is not counted as creeping.
      const Vector3 start = car->transform().position();
      for (int i = 25; i < 525; ++i) {
        Frames(1);
        // The car gets until step 100, 2 s after it was built, to fall asleep, and must then stay
        // asleep to the end.
        if (i >= 100) {
          EXPECT_TRUE(car->isSleeping) << i;
        }
      }
      EXPECT_LT((car->transform().position() - start).magnitude(), 0.01f);
      for (const auto& wheel : car->allWheelColliders) {
        const float travel = wheel->wheelCollider()->travel();
        // The springs should carry the body near the middle of their travel, neither pressed
        // together nor hanging out.
        EXPECT_GT(travel, 0.2f);
        EXPECT_LT(travel, 0.8f);
      }
      Drop(car);
    }

    // Launch from rest along the 1.2 km straight: to 100 km/h, then top speed.
    {
      Tyx_CarControllerV3* car = Body(name, {lane, 0.0f, -590.0f});
      ASSERT_NE(car, nullptr);
      Frames(10);
      car->gasInput = 1.0f;
      bool wasChanging = false;
      float shiftSpeed = 0.0f;
      int shiftFrom = 0;
      float top = 0.0f;
      int step = 0;
      // Ends near the far end of the straight, or after 6000 steps, which is 120 s, if the car
      // never gets there.
      while (car->transform().position().z < 590.0f && step < 50 * 120) {
        Frames(1);
        ++step;
        // The first step of a gear change: speed and gear are noted here, because the speed may
        // differ by the time the change is over.
        if (car->changingGear && !wasChanging) {
          shiftSpeed = car->speed;
          shiftFrom = car->currentGear;
        }
        // The change has ended. Only a step of exactly one gear up is judged, so a down-shift is
        // ignored.
        if (!car->changingGear && wasChanging && car->currentGear == shiftFrom + 1) {
          // The entry at the old gear's index is the speed at which that gear should be left.
          const float target = car->targetSpeedForGear[static_cast<std::size_t>(shiftFrom)];
          EXPECT_GE(shiftSpeed, 0.9f * target) << "up-shift from " << shiftFrom;
          EXPECT_LE(shiftSpeed, 1.1f * target) << "up-shift from " << shiftFrom;
        }
        wasChanging = car->changingGear;
        // Keeps the first step at 100 km/h or more and ignores later ones. 400 steps would be 8 s,
        // counted from the moment the gas opens.
        if (car->speed >= 100.0f && launch.count(name) == 0) launch[name] = static_cast<float>(step) * 0.02f;
        top = std::max(top, car->speed);
      }
      // Stops here if 100 km/h was never reached; reading the map below would otherwise insert a
      // time of 0, which would pass the limit.
      ASSERT_TRUE(launch.count(name) == 1);
      EXPECT_LE(launch[name], 15.0f);
      EXPECT_GE(top, 0.9f * car->maxspeed);
      EXPECT_LE(top, 1.05f * car->maxspeed);
      Drop(car);
    }

    // A full stop from 100 km/h.
    {
      Tyx_CarControllerV3* car = LaunchedTo(name, {lane, 0.0f, -590.0f}, 100.0f);
      ASSERT_NE(car, nullptr);
      car->gasInput = 0.0f;
      car->brakeInput = 1.0f;
      const Vector3 from = car->transform().position();
      const float yaw = car->transform().eulerAngles().y;
      ASSERT_TRUE(FramesUntil([&] { return car->speed < 0.5f; }, 500));
      // 100 km/h is 27.8 m/s, so stopping within 55 m takes an average of about 7 m/s2.
      EXPECT_LT((car->transform().position() - from).magnitude(), 55.0f);
      EXPECT_LT(std::abs(Signed(car->transform().eulerAngles().y - yaw)), 5.0f);
      Drop(car);
    }

    // A 40 m circle at 50 km/h, then full lock at 80 km/h.
    {
      Tyx_CarControllerV3* car = Body(name, {0.0f, 0.0f, 0.0f});
      ASSERT_NE(car, nullptr);
      Frames(10);
      const auto hold = [&](float kmh, float steer) {
        // Full pedal from 5 km/h of error, less in proportion below that: 2 km/h too slow gives
        // 0.4 gas and no brake. It only sets the inputs, so a frame has to follow.
        const float error = kmh - car->speed;
        car->gasInput = std::clamp(error * 0.2f, 0.0f, 1.0f);
        car->brakeInput = std::clamp(-error * 0.2f, 0.0f, 1.0f);
        car->steerInput = steer;
      };
      ASSERT_TRUE(FramesUntil([&] {
        hold(50.0f, 0.0f);
        return car->speed >= 49.0f;
      }));
      // Measured from the wheels because the bodies differ in length. A wheelbase of 3 m would
      // need about 4.3 degrees for this circle.
      const float wheelbase = std::abs(car->FrontLeftWheelCollider->transform().localPosition().z -
                                       car->RearLeftWheelCollider->transform().localPosition().z);
      const float lock = std::atan(wheelbase / 40.0f) * 57.2958f;
      float roll = 0.0f, airborne = 0.0f, longestAirborne = 0.0f;
      for (int i = 0; i < 400; ++i) {
        hold(50.0f, lock / car->steerAngle);
        Frames(1);
        // The first 2 s are the turn-in and are left out of the roll, though wheels off the ground
        // are counted from the start.
        if (i >= 100) roll = std::max(roll, std::abs(Signed(car->transform().eulerAngles().z)));
        bool anyUp = false;
        for (const auto& wheel : car->allWheelColliders) anyUp = anyUp || Airborne(*wheel);
        // Adds up the time during which at least one wheel is up without a break and starts again
        // at 0 once they are all down. A short hop over 0.2 s in total is fine as long as no
        // single one lasts that long.
        airborne = anyUp ? airborne + 0.02f : 0.0f;
        longestAirborne = std::max(longestAirborne, airborne);
      }
      EXPECT_LT(roll, 10.0f);
      EXPECT_LE(longestAirborne, 0.2f);
      Drop(car);
    }
    {
      Tyx_CarControllerV3* car = LaunchedTo(name, {lane, 0.0f, -590.0f}, 80.0f);
      ASSERT_NE(car, nullptr);
      float lockRoll = 0.0f;
      // The gas stays fully open from the launch, so for these 3 s the car turns at full lock
      // under power.
      for (int i = 0; i < 150; ++i) {
        car->steerInput = 1.0f;
        Frames(1);
        lockRoll = std::max(lockRoll, std::abs(Signed(car->transform().eulerAngles().z)));
      }
      EXPECT_LT(lockRoll, 45.0f);
      Drop(car);
    }

    // The handbrake with the wheels turned at 50 km/h.
    {
      Tyx_CarControllerV3* car = LaunchedTo(name, {lane, 0.0f, 200.0f}, 50.0f);
      ASSERT_NE(car, nullptr);
      const float yaw = car->transform().eulerAngles().y;
      float slide = 0.0f, turned = 0.0f;
      for (int i = 0; i < 150; ++i) {
        // Closed again after the launch, so the slide comes from the handbrake and the steering
        // without drive.
        car->gasInput = 0.0f;
        car->handbrakeInput = 1.0f;
        car->steerInput = 1.0f;
        Frames(1);
        slide = std::max(slide, RearSideSlip(*car));
        turned = std::max(turned, std::abs(Signed(car->transform().eulerAngles().y - yaw)));
      }
      EXPECT_GT(slide, 0.25f);
      EXPECT_GE(turned, 60.0f);
      Drop(car);
    }
    Frames(1);
    // The eight bodies use the lanes from -40 to 30.
    lane += 10.0f;
  }

  // Within each team the nimble body is quickest and the heavy one slowest.
  for (const std::vector<std::string>* team : {&kPolice, &kGang}) {
    // The loop holds pointers to the two lists, so comparing addresses is enough to tell the teams
    // apart.
    const std::string quickest = team == &kPolice ? "PoliceInterceptor" : "GangSports";
    const std::string slowest = team == &kPolice ? "PoliceVan" : "GangPickup";
    for (const std::string& name : *team) {
      // Without a recorded time, reading the map would insert 0 and make this body look quickest.
      if (launch.count(name) == 0) continue;
      // The comparisons are strict, so a body must not be compared with itself.
      if (name != quickest) {
        EXPECT_LT(launch[quickest], launch[name]) << name;
      }
      if (name != slowest) {
        EXPECT_GT(launch[slowest], launch[name]) << name;
      }
    }
  }
  for (const auto& [name, seconds] : launch) std::printf("%s: 0-100 km/h in %.2f s\n", name.c_str(), seconds);
}

}  // namespace
}  // namespace vehicles_test
