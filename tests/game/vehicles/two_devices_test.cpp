#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
}  // namespace vehicles_test
