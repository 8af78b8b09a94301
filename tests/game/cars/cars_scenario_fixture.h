#pragma once
// Match cars over several devices on the vehicle test track: a harness whose devices each
// join one room with their own player, a room car made by the master, and what every device
// must show of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "cars_fixture.h"
#include "engine/core/device.h"
#include "engine/net/client.h"
#include "engine/physics/physics.h"
#include "seat_fixture.h"
#include "sim/harness.h"

namespace cars_test {

using engine::Device;
using engine::net::Client;

// How far apart two points are on the ground (the exit point is at seat height).
// Drives its car straight ahead at `speed` as a kinematic body, the way a driver would be seen.
class Cruise : public engine::Behaviour {
  BC_COMPONENT(Cruise, engine::Behaviour)

 public:
  float speed = 30.0f;
  Vector3 heading = Vector3::forward;
  void PhysicsStep() override {
    engine::physics::Rigidbody* body = GetComponent<engine::physics::Rigidbody>();
    if (body == nullptr) return;
    body->SetIsKinematic(true);
    const float dt = static_cast<float>(engine::Device::Current()->time().dt);
    body->MovePosition(transform().position() + heading * (speed * dt));
  }
};

// Sets `car` cruising along its heading on the ground; gives the heading.
inline Vector3 StartCruise(game::VehicleManager& car, float speed) {
  Cruise* cruise = car.gameObject().AddComponent<Cruise>();
  Vector3 forward = car.transform().forward();
  forward.y = 0.0f;
  cruise->heading = forward.normalized();
  cruise->speed = speed;
  return cruise->heading;
}

inline float Beside(engine::Vector3 a, engine::Vector3 b) {
  return engine::Vector3{a.x - b.x, 0.0f, a.z - b.z}.magnitude();
}

class CarsScenario : public ::testing::Test {
 protected:
  explicit CarsScenario(netservice::LinkConditions link) : harness_(GameContent(), Options(link)) {}

  static sim::HarnessOptions Options(netservice::LinkConditions link) {
    sim::HarnessOptions o;
    o.up = o.down = link;
    return o;
  }
  Device& D(int i) { return *harness_.device(i); }
  Client& C(int i) { return Client::Of(D(i)); }
  template <class F>
  auto On(int i, F&& action) {
    Device::Scope scope(D(i));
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
    AwaitCopies(devices);
  }
  // Every device has the car and every player.
  void AwaitCopies(int devices) {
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
  // On every device but `driver`, the car follows the network with his copy at the wheel.
  void ExpectDrivenBy(int driver, int devices) {
    for (int i = 0; i < devices; ++i) {
      SCOPED_TRACE("device " + std::to_string(i));
      On(i, [&] {
        game::VehicleManager* car = Car(i);
        if (i == driver) {
          EXPECT_TRUE(car->IsPlayerIn());
          EXPECT_EQ(ModeOf(*car), Mode::DrivenHere);
          return;
        }
        EXPECT_TRUE(car->RemoteInVehicle);
        EXPECT_FALSE(car->LocalInVehicle);
        EXPECT_EQ(ModeOf(*car), Mode::Follows);
        EXPECT_TRUE(car->Car.rigidbody->isKinematic());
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
        EXPECT_FALSE(car->Car.rigidbody->isKinematic());
      });
    }
  }

  sim::Harness harness_;
  int carId_ = 0;
  int actor_[8] = {};
};

}  // namespace cars_test
