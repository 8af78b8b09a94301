#include <gtest/gtest.h>

#include <memory>

#include "car_fixture.h"
#include "content/app_content.h"
#include "engine/core/device.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_settings.h"

namespace vehicles_test {
namespace {

using game::Tyx_SceneManager;
using game::Tyx_Settings;

// Two phones in one process: each has its own settings asset and its own scene registry.
TEST(VehiclesTwoDevicesTest, SettingsAndRegistryArePerDevice) {
  std::shared_ptr<const engine::AppContent> content = content::MakeAppContent();
  engine::DeviceSettings a;
  engine::DeviceSettings b;
  b.index = 1;
  engine::Device first(a, content);
  engine::Device second(b, content);

  Tyx_Settings* firstSettings = nullptr;
  Tyx_SceneManager* firstManager = nullptr;
  {
    engine::Device::Scope scope(first);
    firstSettings = Tyx_Settings::Instance();
    firstSettings->mobileController = Tyx_Settings::MobileController::SteeringWheel;
    firstManager = Tyx_SceneManager::Instance();
  }
  {
    engine::Device::Scope scope(second);
    Tyx_Settings* secondSettings = Tyx_Settings::Instance();
    EXPECT_NE(secondSettings, firstSettings);
    EXPECT_EQ(secondSettings->mobileController, Tyx_Settings::MobileController::TouchScreen);
    Tyx_SceneManager* secondManager = Tyx_SceneManager::Instance();
    ASSERT_NE(secondManager, nullptr);
    EXPECT_NE(secondManager, firstManager);
  }
  engine::Device::Scope scope(first);
  EXPECT_EQ(Tyx_Settings::Instance()->mobileController, Tyx_Settings::MobileController::SteeringWheel);
  EXPECT_EQ(Tyx_SceneManager::Instance(), firstManager);
}

// Each phone runs its own car down its own ramp: the same start gives the same run, and each
// hears only its own car's announcement.
TEST(VehiclesTwoDevicesTest, CarsOnTwoDevicesRunAloneAndAlike) {
  std::shared_ptr<const engine::AppContent> content = ContentWithTrack();
  engine::DeviceSettings a;
  engine::DeviceSettings b;
  b.index = 1;
  engine::Device first(a, content);
  engine::Device second(b, content);
  struct Run {
    engine::Device* device;
    game::Tyx_CarControllerV3* car = nullptr;
    int heard = 0;
  };
  Run runs[] = {{&first}, {&second}};
  for (Run& run : runs) {
    engine::Device::Scope scope(*run.device);
    ASSERT_TRUE(engine::SceneManager::LoadScene(kTrackScene));
    run.device->Frame(0.02);
    game::Tyx_CarControllerV3::OnTyxPlayerSpawned().Subscribe([&run](game::Tyx_CarControllerV3*) { ++run.heard; });
    run.car = BuildTestCar(content::VehicleTestTrackRampTop());
    ASSERT_NE(run.car, nullptr);
    // Running with nobody at the pedals, so no brake holds it: the car rolls down the ramp.
    run.car->StartEngine(true);
  }
  const engine::Vector3 top = content::VehicleTestTrackRampTop().position;
  for (int frame = 0; frame < 500; ++frame) {  // 10 s
    for (Run& run : runs) {
      engine::Device::Scope scope(*run.device);
      run.device->Frame(0.02);
    }
  }
  engine::Vector3 poses[2];
  engine::Quaternion rotations[2];
  for (int i = 0; i < 2; ++i) {
    engine::Device::Scope scope(*runs[i].device);
    poses[i] = runs[i].car->transform().position();
    rotations[i] = runs[i].car->transform().rotation();
    EXPECT_EQ(runs[i].heard, 1);
  }
  EXPECT_EQ(poses[0].x, poses[1].x);
  EXPECT_EQ(poses[0].y, poses[1].y);
  EXPECT_EQ(poses[0].z, poses[1].z);
  EXPECT_EQ(rotations[0].x, rotations[1].x);
  EXPECT_EQ(rotations[0].w, rotations[1].w);
  // The cars went down the ramp, not nowhere.
  EXPECT_GT((poses[0] - top).magnitude(), 10.0f);
}

}  // namespace
}  // namespace vehicles_test
