#pragma once
// A device with the game's content and its own data folder, the progress record loaded, and
// a small catalogue a test may put in place of the shipped one.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "content/app_content.h"
#include "content/vehicle_test_track.h"
#include "game/cars/car_settings.h"
#include "game/foundation/game_data.h"
#include "game/players/player.h"
#include "tests/game/foundation/foundation_fixture.h"

namespace cars_test {

// A player that is no human: what the bot looks like to a car, or a gangster a trigger chases.
class StandInBot : public game::Player {
  BC_COMPONENT(StandInBot, game::Player)

 public:
  bool inVehicle = false;
  bool IsDead() const override { return false; }
  bool IsInsideVehicle() const override { return inVehicle; }
  void Busted() override {}
  void Busted(int, game::DamageType) override {}
  void OnDeath() override {}
};

inline constexpr const char* kTrackScene = "VehicleTestTrack";

// The game's content with the vehicle test track as an extra scene.
inline std::shared_ptr<engine::AppContent> GameContent() {
  auto content = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  content->AddScene(kTrackScene, content::BuildVehicleTestTrack);
  return content;
}

inline game::CarState Car(std::string id, game::Team team, game::LockType lock = game::LockType::NONE,
                          std::initializer_list<int> tiers = {}) {
  game::CarState car;
  car.id = std::move(id);
  car.carName = car.id;
  car.team = team;
  car.primaryLock = lock;
  car.tuningTearsWeights = tiers;
  return car;
}

class CarsTest : public foundation_test::DeviceTest {
 protected:
  CarsTest() : DeviceTest(GameContent()) { game::GameData::Init(); }
  ~CarsTest() override { Stop(); }

  // The test track, loaded and running.
  void LoadTrack() {
    ASSERT_TRUE(engine::SceneManager::LoadScene(kTrackScene));
    Frames(1);
  }
  // The device starts again from its data folder, with the shipped catalogue.
  void RestartDevice() {
    Restart();
    game::GameData::Init();
  }
  // `fixture` stands in for the device's catalogue for the rest of the test.
  void UseCatalogue(std::initializer_list<game::CarState> cars) {
    fixture_.cars = cars;
    game::CarSettings::SetInstance(&fixture_);
  }

  game::CarSettings fixture_;
};

}  // namespace cars_test
