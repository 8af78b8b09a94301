// Entering and leaving a room car over three devices and a late joiner: every device agrees on
// who drives, a driver who vanishes frees his car, two players racing for one car end with one
// driver, and forged announcements change nothing.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cars_fixture.h"
#include "engine/net/client.h"
#include "game/cars/cars_calls.h"
#include "game/players/fps_input_controller.h"
#include "game/players/kz_player_damage.h"
#include "scenario_fixture.h"
#include "seat_fixture.h"
#include "sim/harness.h"

namespace cars_test {
namespace {

using engine::Device;
using engine::net::CallOptions;
using engine::net::Client;
using engine::net::Target;

// How far apart two points are on the ground (the exit point is at seat height).
float Beside(engine::Vector3 a, engine::Vector3 b) { return engine::Vector3{a.x - b.x, 0.0f, a.z - b.z}.magnitude(); }

// Plays out seat changes on a lossy-link room and then compares every device's view of the car. A
// test calls Start first, which adds the devices and sets the car id and actor numbers that Car
// and PlayerOf look up. It then acts on one device, usually with Enter or InOut, runs the harness
// so the news can spread, and ends with ExpectDrivenBy or ExpectEmpty. Both checks walk devices
// from 0 upward, so they suit only rooms where all of those are still running.
class SeatScenario : public CarsScenario {
 protected:
  SeatScenario() : CarsScenario(netservice::LinkConditions{0.1, 0.03, 0.05}) {}

  // On every device but `driver`, the car follows the network with his copy at the wheel.
  void ExpectDrivenBy(int driver, int devices) {
    for (int i = 0; i < devices; ++i) {
      SCOPED_TRACE("device " + std::to_string(i));
      On(i, [&] {
        game::VehicleManager* car = Car(i);
        // The driver's own device simulates the car, so the follower checks below would be wrong
        // for it. The return leaves only this lambda, and the loop goes on to the next device.
        if (i == driver) {
          EXPECT_TRUE(car->IsPlayerIn());
          EXPECT_EQ(ModeOf(*car), Mode::DrivenHere);
          return;
        }
        EXPECT_TRUE(car->RemoteInVehicle);
        EXPECT_FALSE(car->LocalInVehicle);
        EXPECT_EQ(ModeOf(*car), Mode::Follows);
        EXPECT_TRUE(car->Car.rigidbody->isKinematic());
        // Pointers are compared within one device: the car must refer to device i's own copy of
        // the driver, not to the object on the driver's device.
        EXPECT_EQ(car->player(), PlayerOf(i, driver));
        ExpectSeatedCopy(*PlayerOf(i, driver));
      });
    }
  }
  void ExpectEmpty(int devices) {
    for (int i = 0; i < devices; ++i) {
      SCOPED_TRACE("device " + std::to_string(i));
      On(i, [&] {
        game::VehicleManager* car = Car(i);
        EXPECT_FALSE(car->LocalInVehicle);
        EXPECT_FALSE(car->RemoteInVehicle);
        EXPECT_EQ(car->player(), nullptr);
        EXPECT_EQ(ModeOf(*car), Mode::Parked);
        // A follower's body is kinematic, so this also shows that each former follower has gone
        // back to a normal parked body.
        EXPECT_FALSE(car->Car.rigidbody->isKinematic());
      });
    }
  }

};

TEST_F(SeatScenario, EveryDeviceAndALateJoinerSeeWhoDrivesAndAVanishedDriverFreesTheCar) {
  Start(3);
  Enter(1);
  harness_.RunFor(1.0);
  ExpectDrivenBy(1, 3);

  // InOut is the same call that Enter ends with; made by the seated driver, it takes him out.
  On(1, [&] { Car(1)->InOut(); });
  harness_.RunFor(1.0);
  ExpectEmpty(3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    On(i, [&] {
      game::HumanPlayer* b = PlayerOf(i, 1);
      EXPECT_FALSE(b->components.PlayerCar->IsInVehicle);
      // Device 1 is left out because its player is the local one, and this helper describes remote
      // copies.
      if (i != 1) ExpectOnFootCopy(*b);
      EXPECT_LT(Beside(b->transform().position(), Car(i)->ExitPoint->position()), 1.5f);
    });
  }

  Enter(1);
  harness_.RunFor(1.0);
  // This device was not in the room when the driver got in, so it has to show him seated without
  // having seen him enter.
  const int late = AddDevice();
  // Start waited only for the first three devices. ExpectDrivenBy dereferences both copies, so
  // they must exist here first.
  Until([&] { return Car(late) != nullptr && PlayerOf(late, 1) != nullptr; });
  harness_.RunFor(1.5);
  ExpectDrivenBy(1, late + 1);

  // The driver's device stops without leaving the car or the room, so the others can react only
  // once the room drops him. Hence the longer limit of 30 seconds.
  harness_.KillDevice(1);
  Until([&] { return On(0, [&] { return C(0).GetPlayer(actor_[1]) == nullptr; }); }, 30.0);
  harness_.RunFor(1.0);
  // ExpectEmpty would also visit device 1, which is gone, so the remaining devices are checked by
  // hand.
  for (int i : {0, 2, late}) {
    SCOPED_TRACE("device " + std::to_string(i));
    On(i, [&] {
      game::VehicleManager* car = Car(i);
      ASSERT_NE(car, nullptr);
      EXPECT_FALSE(car->RemoteInVehicle);
      EXPECT_FALSE(car->LocalInVehicle);
      EXPECT_EQ(ModeOf(*car), Mode::Parked);
      EXPECT_EQ(car->view()->IsControlledHere(), i == 0) << "run by the master";
    });
  }
}

TEST_F(SeatScenario, TwoPlayersRacingForOneCarEndWithOneDriver) {
  Start(3);
  for (int i : {1, 2}) On(i, [&] { StandAtTheDoor(*PlayerOf(i, i), *Car(i)); });
  // Both players must be in the enter zone before either presses, or the race would be decided by
  // who arrived first.
  Until([&] { return Car(1)->LocalOnTrigger && Car(2)->LocalOnTrigger; }, 2.0);
  On(1, [&] { Car(1)->InOut(); });
  // The harness does not run between the two presses, so neither device can have heard of the
  // other's entry yet.
  On(2, [&] { Car(2)->InOut(); });
  harness_.RunFor(1.5);
  // Either winner is accepted; what counts is that all devices agree on him. Subtracting from 3
  // gives the loser: 1 leaves 2, and 2 leaves 1.
  const int driver = On(1, [&] { return Car(1)->IsPlayerIn(); }) ? 1 : 2;
  const int other = 3 - driver;
  EXPECT_FALSE(On(other, [&] { return Car(other)->IsPlayerIn(); }));
  ExpectDrivenBy(driver, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    On(i, [&] {
      game::HumanPlayer* loser = PlayerOf(i, other);
      EXPECT_FALSE(loser->components.PlayerCar->IsInVehicle);
      // The loser must stand by the exit point on every device, not just on his own, so no copy of
      // him is left in the seat.
      EXPECT_LT(Beside(loser->transform().position(), Car(i)->ExitPoint->position()), 1.5f);
    });
  }
}

TEST_F(SeatScenario, ForgedAnnouncementsAndCarEventsChangeNothing) {
  Start(3);
  Enter(1);
  harness_.RunFor(1.0);
  On(2, [&] {
    // Device 2 runs neither the car nor B's player.
    Car(2)->view()->Call(game::cars_calls::kInAndOutEvent, CallOptions(Target::Others), false, std::uint8_t{1});
    PlayerOf(2, 1)->NetView()->Call(game::cars_calls::kNetworkCarEvent, CallOptions(Target::Others), false,
                                    static_cast<std::int32_t>(carId_), true);
    // Its own view naming a view that holds no car, and a leave for a car it does not drive.
    PlayerOf(2, 2)->NetView()->Call(game::cars_calls::kNetworkCarEvent, CallOptions(Target::Others), true,
                                    std::int32_t{987654}, true);
    PlayerOf(2, 2)->NetView()->Call(game::cars_calls::kNetworkCarEvent, CallOptions(Target::Others), false,
                                    static_cast<std::int32_t>(carId_), true);
  });
  harness_.RunFor(1.0);
  // The state must be the same as before the calls: device 1 still drives and the others still
  // follow.
  ExpectDrivenBy(1, 3);
  On(0, [&] {
    // The warnings prove that the calls arrived and were turned down. Without them, an unchanged
    // car could just mean that the messages were lost.
    EXPECT_TRUE(D(0).log().Contains(engine::LogLevel::Warning, "\"InAndOutEvent\" from actor " +
                                                                   std::to_string(actor_[2]) + " refused"));
    EXPECT_TRUE(D(0).log().Contains(engine::LogLevel::Warning, "\"NetworkCarEvent\" from actor " +
                                                                   std::to_string(actor_[2]) + " refused"));
  });
}

TEST_F(SeatScenario, ADriverWhoDiesInHisCarLeavesItAndHisCopiesStayDown) {
  Start(3);
  Enter(1);
  harness_.RunFor(1.0);
  // The death happens on the driver's own device only; the other devices have to learn of both the
  // death and the empty seat.
  On(1, [&] { PlayerOf(1, 1)->components.PlayerDamage->Kill(); });
  harness_.RunFor(1.5);
  // Unlike the vanished driver, device 1 is still running here, so all three devices can be
  // checked.
  ExpectEmpty(3);
  for (int i : {0, 2}) {
    SCOPED_TRACE("device " + std::to_string(i));
    On(i, [&] {
      game::HumanPlayer* b = PlayerOf(i, 1);
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->components.PlayerDamage->IsDead());
      EXPECT_FALSE(b->components.PlayerCar->IsInVehicle);
      // A living player who leaves a car gets his controller and behaviour back, as
      // ExpectOnFootCopy checks. For a dead one, leaving the seat must not switch them on again.
      EXPECT_FALSE(b->components.CharacterController->enabled());
      EXPECT_FALSE(b->components.behaviour->isActive);
    });
  }
  On(1, [&] {
    const game::kz_PlayerCar& seat = *PlayerOf(1, 1)->components.PlayerCar;
    EXPECT_FALSE(seat.IsInVehicle);
    EXPECT_FALSE(PlayerOf(1, 1)->GetComponent<game::FPSInputController>()->enabled()) << "no on-foot scripts back";
  });
}

}  // namespace
}  // namespace cars_test
