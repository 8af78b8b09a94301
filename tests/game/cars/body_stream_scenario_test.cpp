// The car body stream over three devices with 10 % loss: the copies follow a fast car closely
// and never run backwards, carry its fuel, and stop when its device vanishes; a car's creation
// data gives every copy, and a late joiner's, its owner and starting fuel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cars_scenario_fixture.h"
#include "engine/physics/physics.h"
#include "game/cars/gasoline.h"
#include "game/cars/tyx_network_sync.h"

namespace cars_test {
namespace {

using engine::Value;
using engine::ValueArray;

class BodyStreamScenario : public CarsScenario {
 protected:
  BodyStreamScenario() : CarsScenario({0.1, 0.03, 0.1}) {}

  Vector3 CarAt(int i) {
    return On(i, [&] { return Car(i)->transform().position(); });
  }
  float FuelOf(int i, int id) {
    return On(i, [&] { return CarCopy(id)->Car.gasoline->GasolineValue(); });
  }
};

TEST_F(BodyStreamScenario, CopiesFollowAFastCarCloselyCarryItsFuelAndStopWhenItsDeviceVanishes) {
  Start(3);
  Enter(1);
  harness_.RunFor(1.0);
  ASSERT_TRUE(On(1, [&] { return Car(1)->IsPlayerIn(); }));
  constexpr float kSpeed = 30.0f;
  const Vector3 road = On(1, [&] { return StartCruise(*Car(1), kSpeed); });

  // The copies extrapolate from the time a packet arrived, so they trail the driver by his
  // speed times the packet's way over both links (0.2 s here, jitter and the wait for the
  // next send on top); a lost packet or two add to it until the next one comes. Jitter can
  // pull a copy back a little when a later packet took longer; a snap toward a stale packet
  // would throw it back by more than the snap distance.
  constexpr float kTrail = kSpeed * (2 * (0.1f + 0.03f) + 0.1f);  // 10.8 m
  constexpr float kJitterBack = kSpeed * 2 * 2 * 0.03f * 0.5f;     // 1.8 m
  float worst[3] = {};
  float back[3] = {};
  float along[3] = {-1e9f, -1e9f, -1e9f};
  for (int step = 0; step < 150; ++step) {
    harness_.RunFor(0.02);
    const Vector3 driver = CarAt(1);
    for (int i : {0, 2}) {
      const Vector3 copy = CarAt(i);
      const float ahead = Vector3::Dot(copy, road);
      if (step > 0) back[i] = std::max(back[i], along[i] - ahead);
      along[i] = ahead;
      if (step >= 25) worst[i] = std::max(worst[i], Vector3::Distance(copy, driver));
    }
  }
  for (int i : {0, 2}) {
    EXPECT_LT(worst[i], kTrail) << "device " << i;
    EXPECT_LT(back[i], kJitterBack) << "device " << i;
  }

  // The fuel level reaches the copies with the next packets (a lost one or two make it later).
  On(1, [&] { Car(1)->Car.gasoline->SetGasolineValue(0.6f); });
  auto fuelled = [&] {
    const float level = FuelOf(1, carId_);
    return std::fabs(FuelOf(0, carId_) - level) < 1e-3f && std::fabs(FuelOf(2, carId_) - level) < 1e-3f;
  };
  EXPECT_TRUE(harness_.RunUntil(fuelled, 1.0)) << "the copies read " << FuelOf(0, carId_) << " and "
                                               << FuelOf(2, carId_) << ", the driver " << FuelOf(1, carId_);

  // Packets already on their way still come for up to the two links' latency; the last one
  // goes stale expectedTime (0.3 s) after it arrived.
  harness_.KillDevice(1);
  constexpr double kStopped = 2 * (0.1 + 0.03) + 0.05 + 0.3;  // 0.61 s
  harness_.RunFor(kStopped);
  const Vector3 stopped[3] = {CarAt(0), {}, CarAt(2)};
  harness_.RunFor(0.5);
  for (int i : {0, 2}) EXPECT_LT(Vector3::Distance(CarAt(i), stopped[i]), 0.01f) << "device " << i;
}

TEST_F(BodyStreamScenario, TheCreationDataGivesEveryCopyItsOwnerAndStartingFuel) {
  for (int i = 0; i < 3; ++i) AddDevice();
  int police = 0, bot = 0, broken = 0;
  On(0, [&] {
    police = CreateMatchCar(0, actor_[1])->view()->id();
    bot = CreateBotCar(1)->view()->id();
    broken = CreateRoomCar("Car_PoliceSedan", 2, ValueArray{Value(std::uint8_t{1}), Value(std::int32_t{0})})
                 ->view()
                 ->id();
  });
  auto all = [&](int devices) {
    return [&, devices] {
      for (int i = 0; i < devices; ++i) {
        for (int id : {police, bot, broken}) {
          if (On(i, [&] { return CarCopy(id); }) == nullptr) return false;
        }
      }
      return true;
    };
  };
  Until(all(3));
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(FuelOf(i, bot), 0.25f) << "the bot's car before its bot sits, " << i;

  auto expectCopies = [&](int i) {
    SCOPED_TRACE("device " + std::to_string(i));
    On(i, [&] {
      game::VehicleManager* car = CarCopy(police);
      EXPECT_EQ(car->OriginalOwnerID, actor_[1]);
      EXPECT_FLOAT_EQ(car->Car.gasoline->GasolineValue(), 0.75f);
      EXPECT_TRUE(car->gameObject().name().ends_with(std::to_string(police))) << car->gameObject().name();
      EXPECT_EQ(CarCopy(bot)->OriginalOwnerID, -1);
      EXPECT_NEAR(CarCopy(bot)->Car.gasoline->GasolineValue(), 1.0f, 1e-3f) << "the bot filled its tank";
      game::VehicleManager* bad = CarCopy(broken);
      EXPECT_EQ(bad->OriginalOwnerID, -1);
      EXPECT_FLOAT_EQ(bad->Car.gasoline->GasolineValue(), 0.25f) << "read as no team";
      EXPECT_TRUE(D(i).log().Contains(engine::LogLevel::Error, "Tyx_NetworkSync '" + bad->gameObject().name() +
                                                                   "': the creation data is not"));
    });
  };
  harness_.RunFor(2.0);
  for (int i = 0; i < 3; ++i) expectCopies(i);

  const int late = AddDevice();
  Until(all(late + 1));
  harness_.RunFor(2.0);
  expectCopies(late);
}

}  // namespace
}  // namespace cars_test
