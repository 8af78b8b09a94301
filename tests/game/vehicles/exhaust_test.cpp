/*
 * Checks how a car's exhausts turn engine state into smoke, flame and sound, and how they are
 * fitted to each police and gang body. The tests build a car, let one frame start its exhausts,
 * then switch its controller off so that the values they write stay put. From there each case
 * follows one order: write the car's and the exhaust's fields, run a frame so the exhaust reads
 * them, then look at the particle systems and the flame's audio source. One car serves all rows of
 * a table, so every row sets each input it depends on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "car_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/render/effects.h"
#include "game/vehicles/tyx_exhaust.h"

namespace vehicles_test {
namespace {

using engine::Color;
using game::Tyx_CarControllerV3;
using game::Tyx_Exhaust;

class ExhaustTest : public CarTest {
 protected:
  // A car of `body` whose steps are off, so the test writes the engine state; its exhausts
  // have started.
  Tyx_CarControllerV3* HeldCar(const std::string& body = "PoliceSedan", int spawn = 0) {
    engine::GameObject* root = engine::GameObject::Create(body);
    const content::TrackPose pose = content::VehicleTestTrackSpawn(spawn);
    root->transform().SetPositionAndRotation(pose.position, pose.rotation);
    Tyx_CarControllerV3* car = content::BuildCarBody(*root, body);
    EXPECT_NE(car, nullptr);
    if (car == nullptr) return nullptr;
    // The exhausts start in this frame, so it must come before the controller is disabled and
    // before a test reads their particle systems.
    Frames(1);
    // Only the controller component stops. The car object stays active, so its exhausts keep
    // updating from the fields the test writes.
    car->SetEnabled(false);
    car->externalController = true;
    car->fuelInput = 1.0f;
    car->direction = 1;
    return car;
  }
  static std::vector<Tyx_Exhaust*> Exhausts(Tyx_CarControllerV3& car) {
    // The `true` includes inactive children, so an exhaust that is present but switched off still
    // counts.
    return car.GetComponentsInChildren<Tyx_Exhaust>(true);
  }
};

TEST_F(ExhaustTest, SmokeFollowsEngineSpeedAndGas) {
  struct Case {
    bool running;
    float kmh, gas;
    bool emits, thick;
  };
  // The rows close in on the limits: smoke shows at 49 km/h but not at 50, and needs a running
  // engine. While it shows, gas of 0.8 makes it thick and 0.35 leaves it thin.
  const std::vector<Case> cases = {
      {true, 20, 0.8f, true, true},    {true, 20, 0.35f, true, false}, {true, 49, 0.0f, true, false},
      {true, 50, 0.8f, false, false},  {true, 120, 0.0f, false, false}, {false, 20, 0.8f, false, false},
      {false, 60, 0.0f, false, false},
  };
  Tyx_CarControllerV3* car = HeldCar();
  ASSERT_NE(car, nullptr);
  Tyx_Exhaust* exhaust = Exhausts(*car).front();
  engine::render::ParticleSystem& smoke = *exhaust->particle;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.running) + " " + std::to_string(c.kmh) + " " + std::to_string(c.gas));
    car->engineRunning = c.running;
    car->speed = c.kmh;
    car->gasInput = c.gas;
    Frames(1);
    EXPECT_EQ(smoke.emission().enabled, c.emits);
    // A row without smoke promises nothing about rate, speed or size, so those are compared only
    // while it emits.
    if (!c.emits) continue;
    // The thin row straight after the thick one shows that the values are written back down, not
    // just raised once.
    EXPECT_EQ(smoke.emission().rateOverTime, c.thick ? 50.0f : 5.0f);
    EXPECT_EQ(smoke.main().startSpeed, c.thick ? 5.0f : 0.5f);
    EXPECT_EQ(smoke.main().startSize, c.thick ? 5.0f : 2.5f);
  }
}

TEST_F(ExhaustTest, TheFlameShowsWhenSwitchedOnInItsSidesColours) {
  struct Case {
    const char* name;
    bool flameOn, preview, remote, police;
    float gas;
    bool shows;
    Color colour;
  };
  const Color red = Color::red, blue = Color::blue;
  const std::vector<Case> cases = {
      {"off", false, false, false, false, 0.8f, false, red},
      {"local, gas", true, false, false, false, 0.8f, true, red},
      {"local, light gas: boost colour", true, false, false, false, 0.25f, true, blue},
      {"preview", false, true, false, false, 0.8f, true, red},
      {"remote, light gas: normal colour", true, false, true, false, 0.0f, true, red},
      {"police, light gas", true, false, false, true, 0.1f, true, blue},
      {"police remote", true, false, true, true, 0.0f, true, blue},
  };
  Tyx_CarControllerV3* car = HeldCar();
  ASSERT_NE(car, nullptr);
  Tyx_Exhaust* exhaust = Exhausts(*car).front();
  engine::render::ParticleSystem& fire = *exhaust->flame;
  // Custom colours, so the normal and boost colours of a side differ.
  exhaust->flameColorPolice = Color::green;
  // With the defaults a mix-up of the two police colours could go unnoticed; green for normal and
  // yellow for boost make it visible.
  exhaust->boostFlameColorPolice = Color::yellow;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exhaust->FlameOn = c.flameOn;
    exhaust->previewFlames = c.preview;
    exhaust->IsPolice = c.police;
    car->remoteControl = c.remote;
    // The remote rows run with the engine flag off, so they also show that a remote car's flame
    // does not depend on it.
    car->engineRunning = !c.remote;
    car->gasInput = c.gas;
    exhaust->flameSource->Play();  // whoever started it, a hidden flame stops it
    Frames(1);
    EXPECT_EQ(fire.emission().enabled, c.shows);
    if (c.shows) {
      Color want = c.colour;
      // Police rows ignore the table's colour. Light gas means 0.25 or less, and only on a local
      // car: gas of 0.1 gives yellow, while the remote row at zero gas still gives green.
      if (c.police) want = (c.remote || c.gas > 0.25f) ? Color::green : Color::yellow;
      EXPECT_EQ(fire.main().startColor, want);
    } else {
      EXPECT_FALSE(exhaust->flameSource->isPlaying());
    }
  }
  // The engine off on the local car: flame and smoke off, whatever the boost says.
  exhaust->FlameOn = true;
  car->remoteControl = false;
  car->engineRunning = false;
  Frames(1);
  EXPECT_FALSE(fire.emission().enabled);
  EXPECT_FALSE(exhaust->particle->emission().enabled);
}

TEST_F(ExhaustTest, EveryBodyHasItsExhaustsAndNoneWithoutParticleEffects) {
  const std::vector<std::pair<std::string, int>> bodies = {
      {"PoliceSedan", 2}, {"PoliceInterceptor", 2}, {"PoliceSUV", 1}, {"PoliceVan", 1},
      {"GangHatch", 1},   {"GangMuscle", 2},        {"GangPickup", 1}, {"GangSports", 2},
  };
  int spawn = 0;
  for (const auto& [body, count] : bodies) {
    SCOPED_TRACE(body);
    // Every body gets its own spawn because the earlier cars stay on the track for the whole loop.
    Tyx_CarControllerV3* car = HeldCar(body, spawn++);
    ASSERT_NE(car, nullptr);
    const std::vector<Tyx_Exhaust*> exhausts = Exhausts(*car);
    ASSERT_EQ(static_cast<int>(exhausts.size()), count);
    for (Tyx_Exhaust* exhaust : exhausts) {
      EXPECT_EQ(exhaust->gameObject().name(), "Exhaust");
      ASSERT_NE(exhaust->flame.get(), nullptr);
      EXPECT_EQ(exhaust->flame->gameObject().name(), "Flame");
      EXPECT_FALSE(exhaust->flame->emission().enabled);
      ASSERT_NE(exhaust->flameSource.get(), nullptr);
      EXPECT_EQ(exhaust->flameSource->gameObject().name(), Tyx_Exhaust::kFlameSourceName);
      EXPECT_FALSE(exhaust->flameSource->isPlaying());
      EXPECT_EQ(exhaust->flameSource->clip(), settings().exhaustFlameClips.front().get());
      // At the rear bumper, pointing backwards.
      const engine::Vector3 local = car->transform().InverseTransformPoint(exhaust->transform().position());
      EXPECT_LT(local.z, -1.5f);
      EXPECT_NEAR(local.y, 0.3f, 1e-4f);
      // A dot product below -0.99 allows the pipe about 8 degrees away from straight back.
      EXPECT_LT(engine::Vector3::Dot(exhaust->transform().forward(), car->transform().forward()), -0.99f);
    }
  }
  // Set before the car is built, so its exhausts meet the setting when they start. Both the
  // components and the "Exhaust" object must then be gone.
  settings().dontUseAnyParticleEffects = true;
  Tyx_CarControllerV3* plain = HeldCar("PoliceSedan", spawn++);
  ASSERT_NE(plain, nullptr);
  Frames(1);
  EXPECT_TRUE(Exhausts(*plain).empty());
  EXPECT_EQ(plain->transform().Find("Exhaust"), nullptr);
}

}  // namespace
}  // namespace vehicles_test
