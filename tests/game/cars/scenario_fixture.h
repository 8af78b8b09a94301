#pragma once
// Several devices in one room on the vehicle test track, each with its own player, and one
// room car made by the master: helpers to act on a device, wait, find a device's copies and
// walk a player into the car.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "cars_fixture.h"
#include "engine/net/client.h"
#include "seat_fixture.h"
#include "sim/harness.h"

namespace cars_test {

class CarsScenario : public ::testing::Test {
 protected:
  explicit CarsScenario(netservice::LinkConditions link) : harness_(GameContent(), Options(link)) {}

  static sim::HarnessOptions Options(netservice::LinkConditions link) {
    sim::HarnessOptions o;
    o.up = o.down = link;
    return o;
  }
  engine::Device& D(int i) { return *harness_.device(i); }
  engine::net::Client& C(int i) { return engine::net::Client::Of(D(i)); }
  template <class F>
  auto On(int i, F&& action) {
    engine::Device::Scope scope(D(i));
    return action();
  }
  void Until(const std::function<bool()>& done, double seconds = 10.0) {
    auto r = harness_.RunUntil(done, seconds);
    ASSERT_TRUE(r) << r.message;
  }
  // A device in the room with the track loaded and its player standing at `x`.
  int AddDevice() {
    const int i = harness_.AddDevice();
    On(i, [&] {
      game::GameData::Init();
      EXPECT_TRUE(engine::SceneManager::LoadScene(kTrackScene));
      EXPECT_TRUE(C(i).Connect("eu"));
      C(i).SetNickname("p" + std::to_string(i));
    });
    Until([&] { return C(i).IsReady() && C(i).state() == engine::net::ClientState::Online; });
    EXPECT_TRUE(On(i, [&] { return i == 0 ? C(i).CreateRoom("room") : C(i).JoinRoom("room"); }));
    Until([&] { return C(i).IsInRoom(); });
    actor_[i] = On(i, [&] { return C(i).localActor(); });
    On(i, [&] { CreateLocalPlayer(content::VehicleTestTrackSpawn(4 + i).position); });
    return i;
  }
  game::VehicleManager* Car(int i) {
    return On(i, [&] { return CarCopy(carId_); });
  }
  game::HumanPlayer* PlayerOf(int device, int ownerDevice) {
    return On(device, [&] { return PlayerCopy(actor_[ownerDevice]); });
  }
  // Device i's own player walks to the car's door and presses the enter button.
  void Enter(int i) {
    On(i, [&] { StandAtTheDoor(*PlayerOf(i, i), *Car(i)); });
    Until([&] { return Car(i)->LocalOnTrigger; }, 2.0);
    On(i, [&] { Car(i)->InOut(); });
  }
  // `devices` devices and the car, made for the player of `ownerDevice` (-1: for nobody).
  void Start(int devices, int ownerDevice = -1) {
    for (int i = 0; i < devices; ++i) AddDevice();
    const std::int32_t owner = ownerDevice >= 0 ? actor_[ownerDevice] : -1;
    carId_ = On(0, [&] {
      game::VehicleManager* car = CreateMatchCar(0, owner);
      return car == nullptr ? 0 : car->view()->id();
    });
    ASSERT_NE(carId_, 0);
    Until([&] {
      for (int i = 0; i < devices; ++i) {
        if (Car(i) == nullptr) return false;
        for (int j = 0; j < devices; ++j) {
          if (PlayerOf(i, j) == nullptr) return false;
        }
      }
      return true;
    });
    harness_.RunFor(1.0);
  }

  sim::Harness harness_;
  int carId_ = 0;
  int actor_[8] = {};
};

}  // namespace cars_test
