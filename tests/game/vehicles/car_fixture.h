#pragma once
// A device on the vehicle test track, with test-body cars built on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "content/car_body.h"
#include "content/vehicle_test_track.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_wheel_collider.h"
#include "vehicles_fixture.h"

namespace vehicles_test {

inline constexpr const char* kTrackScene = "VehicleTestTrack";

// The game's content with the test track as an extra scene.
inline std::shared_ptr<engine::AppContent> ContentWithTrack() {
  auto content = GameContent();
  content->AddScene(kTrackScene, content::BuildVehicleTestTrack);
  return content;
}

// A car of the test body: built at `pose` and, unless `active` is false, created at once.
inline game::Tyx_CarControllerV3* BuildTestCar(const content::TrackPose& pose, bool active = true,
                                               const std::string& name = "Car") {
  engine::GameObject* root = engine::GameObject::Create(name);
  root->transform().SetPositionAndRotation(pose.position, pose.rotation);
  const game::CarBodyTuning* tuning = content::LoadCarBodyTuning("TestBody");
  EXPECT_NE(tuning, nullptr);
  return content::BuildCarBody(*root, tuning != nullptr ? *tuning : game::CarBodyTuning{}, {.active = active});
}

class CarTest : public VehiclesTest {
 protected:
  CarTest() {
    content_ = ContentWithTrack();
    Restart();
    EXPECT_TRUE(engine::SceneManager::LoadScene(kTrackScene));
    Frames(1);
  }

  game::Tyx_Settings& settings() { return *game::Tyx_Settings::Instance(); }
  game::Tyx_SceneManager& registry() { return *game::Tyx_SceneManager::Instance(); }
  engine::input::InputState& input() { return engine::input::DeviceInput::Of(device()); }
  game::Tyx_CarControllerV3* Car(int spawn = 0, bool active = true, const std::string& name = "Car") {
    return BuildTestCar(content::VehicleTestTrackSpawn(spawn), active, name);
  }
  // A car whose engine runs at once and whose inputs the test writes (as an AI would).
  game::Tyx_CarControllerV3* RunningCar(int spawn = 0) {
    game::Tyx_CarControllerV3* car = Car(spawn);
    EXPECT_NE(car, nullptr);
    if (car == nullptr) return nullptr;
    car->externalController = true;
    car->StartEngine(true);
    return car;
  }
  // The larger sideways slip of the two rear wheels' contacts (0 in the air).
  static float RearSideSlip(game::Tyx_CarControllerV3& car) {
    float slip = 0.0f;
    for (const auto* wheel : {&car.RearLeftWheelCollider, &car.RearRightWheelCollider}) {
      engine::physics::WheelHit hit;
      if ((*wheel)->wheelCollider()->GetGroundHit(hit)) slip = std::max(slip, std::abs(hit.sidewaysSlip));
    }
    return slip;
  }
  // Frames covering `seconds` of game time at the fixture's frame length.
  void Seconds(double seconds) { Frames(static_cast<int>(seconds / 0.02 + 0.5)); }
};

}  // namespace vehicles_test
