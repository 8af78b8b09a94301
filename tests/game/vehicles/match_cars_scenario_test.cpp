// Cars in a city level of a room: the round end stops every engine, and the match's current
// car is the vehicle layer's player vehicle.

#include <gtest/gtest.h>

#include <vector>

#include "car_fixture.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "tests/game/match/game_controller_fixture.h"

namespace vehicles_test {
namespace {

using game::Tyx_CarControllerV3;
using game::Tyx_SceneManager;
using match_test::MatchRoom;
using match_test::RoomSetup;

// Starts a match in a room, then works inside it through On(0, ...) blocks: cars are built there
// and the match controller is called, and Run() lets time pass between blocks. Whatever a later
// block needs is declared outside them, with cars held in engine::Ref so that a check can tell
// whether they still exist. The poses differ in x alone, so several cars stand unturned in a row,
// 8 apart.
content::TrackPose InTheLevel(float x) { return {{x, 0.05f, 0.0f}, engine::Quaternion::identity}; }

// Brings three cars into different states before the end: one running, one whose controller is
// disabled after its engine was started, and one started half a second before. RoundEnd() is
// called on the room's clock directly, so the test does not wait for the round to run out.
TEST(MatchCarsScenario, TheRoundEndStopsEveryEngineForGood) {
  MatchRoom room(RoomSetup{.timeRoom = 60});
  room.StartMatch(1);
  std::vector<engine::Ref<Tyx_CarControllerV3>> cars;
  room.On(0, [&] {
    Tyx_CarControllerV3* running = BuildTestCar(InTheLevel(0.0f), true, "Running");
    Tyx_CarControllerV3* off = BuildTestCar(InTheLevel(8.0f), true, "Switched off");
    cars = {running, off};
    running->StartEngine(true);
    off->StartEngine(true);
    off->SetEnabled(false);  // a disabled controller's engine stops all the same
  });
  room.Run(0.5);
  room.On(0, [&] {
    Tyx_CarControllerV3* starting = BuildTestCar(InTheLevel(16.0f), true, "Starting");
    cars.emplace_back(starting);
    // Started without the argument the other two cars get, so the end also meets an engine brought
    // up the other way.
    starting->StartEngine();
  });
  room.Run(0.5);
  room.On(0, [&] { room.Clock(0)->RoundEnd(); });
  // The checks come two seconds after the end, not right at it, so an engine that came back on in
  // the meantime fails too.
  room.Run(2.0);
  room.On(0, [&] {
    for (const auto& car : cars) {
      ASSERT_NE(car.get(), nullptr);
      EXPECT_FALSE(car->engineRunning) << car->gameObject().name();
      EXPECT_FLOAT_EQ(car->fuelInput, 0.0f) << car->gameObject().name();
    }
  });
}

// The registry's player vehicle can be set by two routes, OnLocalEnterCar() and SetCurrentCar().
// Each is tried with its way back, OnLocalExitCar() and a null record.
TEST(MatchCarsScenario, TheCurrentCarIsThePlayerVehicle) {
  MatchRoom room;
  room.StartMatch(1);
  room.On(0, [&] {
    Tyx_SceneManager* registry = Tyx_SceneManager::Instance();
    game::kz_GameController* match = room.Controller(0);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(registry->activePlayerVehicle.get(), nullptr);  // cleared at the level start
    Tyx_CarControllerV3* car = BuildTestCar(InTheLevel(0.0f));
    game::Car record;
    record.controller = car;
    match->OnLocalEnterCar(&record);
    EXPECT_EQ(registry->activePlayerVehicle.get(), car);
    match->SetCurrentCar(&record);
    ASSERT_NE(match->CurrentCar(), nullptr);
    EXPECT_EQ(match->CurrentCar()->controller.get(), car);
    match->OnLocalExitCar();
    EXPECT_EQ(match->CurrentCar(), nullptr);
    EXPECT_EQ(registry->activePlayerVehicle.get(), nullptr);
    // After the exit has cleared both sides, setting the record is enough to name the vehicle
    // again, with no second enter call.
    match->SetCurrentCar(&record);
    EXPECT_EQ(registry->activePlayerVehicle.get(), car);
    match->SetCurrentCar(nullptr);
    EXPECT_EQ(registry->activePlayerVehicle.get(), nullptr);
  });
}

// Follows the level's rig from hidden, through driving, to hidden again. Its active state and its
// hold on the car must change together.
TEST(MatchCarsScenario, TheDrivingCameraIsOnOnlyWhileTheLocalPlayerDrives) {
  MatchRoom room;
  room.StartMatch(1);
  engine::Ref<Tyx_CarControllerV3> car;
  game::Tyx_Camera* rig = nullptr;
  room.On(0, [&] {
    game::kz_GameController* match = room.Controller(0);
    ASSERT_NE(match, nullptr);
    rig = match->CarCamera.get();
    ASSERT_NE(rig, nullptr) << "the level places its rig";
    EXPECT_FALSE(rig->gameObject().activeSelf()) << "hidden at level start";
    car = BuildTestCar(InTheLevel(0.0f));
    game::Car record;
    record.controller = car;
    match->OnLocalEnterCar(&record);
    EXPECT_TRUE(rig->gameObject().activeInHierarchy());
    EXPECT_EQ(Tyx_SceneManager::Instance()->activePlayerCamera.get(), rig) << "its enable registered it";
    EXPECT_EQ(rig->playerCar.get(), car.get());
  });
  // The rig has its playerCar as soon as the player enters, but its playerRigid is looked at only
  // after frames have run, since the rig takes that up from the car in its own time.
  room.Run(0.1);
  room.On(0, [&] {
    ASSERT_TRUE(car);
    EXPECT_EQ(rig->playerRigid.get(), car->rigid.get()) << "the rig took up the car it was given";
    room.Controller(0)->OnLocalExitCar();
    EXPECT_FALSE(rig->gameObject().activeSelf());
    EXPECT_EQ(rig->playerCar.get(), nullptr);
  });
}

}  // namespace
}  // namespace vehicles_test
