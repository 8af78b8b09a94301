// The car pilot in a city level of a room: seated in a car, it drives the city on its own.

#include <gtest/gtest.h>

#include "car_fixture.h"
#include "game/cars/car.h"
#include "game/foundation/event_manager.h"
#include "game/vehicles/car_pilot.h"
#include "tests/game/match/game_controller_fixture.h"

namespace vehicles_test {
namespace {

using match_test::MatchRoom;
using match_test::RoomSetup;

TEST(CarPilotScenario, ASeatedPilotDrivesTheCity) {
  MatchRoom room(RoomSetup{.timeRoom = 300, .seed = 46});
  room.StartMatch(2);
  game::Car record;
  room.On(0, [&] {
    game::CarPilot::Install(room.device(0));
    game::Tyx_CarControllerV3* car = BuildTestCar({{0.0f, 0.05f, 0.0f}, engine::Quaternion::identity});
    ASSERT_NE(car, nullptr);
    record.controller = car;
    car->StartEngine(true);
    game::EventManager::OnLocalEnterCar(&record);
  });
  room.Run(120.0);
  room.On(0, [&] {
    const game::CarPilot* pilot = game::CarPilot::Find(room.device(0));
    ASSERT_NE(pilot, nullptr);
    EXPECT_GT(pilot->metres(), 300.0);
  });
}

}  // namespace
}  // namespace vehicles_test
