// The bot's car over several devices: the master runs it with the AI, every other device shows
// a copy with its own bot at the wheel, a bust on any police player's device frees the car
// everywhere and scores once, a late joiner after the bust seats no bot, a forged
// announcement changes nothing and the master's departure frees the car.

#include <gtest/gtest.h>

#include <string>

#include "cars_scenario_fixture.h"
#include "game/cars/cars_calls.h"
#include "game/cars/gasoline.h"
#include "game/cars/tyx_network_sync.h"
#include "game/match/kz_net_extensions.h"
#include "game/players/mock_player.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"

namespace cars_test {
namespace {

using engine::net::CallOptions;
using engine::net::Target;

class BotCarScenario : public CarsScenario {
 protected:
  BotCarScenario() : CarsScenario({0.1, 0.03, 0.05}) {}

  // The master makes the gang's bot car; every device in the room gets its copy.
  void MakeBotCar(int devices, int slot = 0) {
    carId_ = On(0, [&] {
      game::VehicleManager* car = CreateBotCar(slot);
      return car == nullptr ? 0 : car->view()->id();
    });
    ASSERT_NE(carId_, 0);
    AwaitCopies(devices);
    harness_.RunFor(1.0);  // the bots take their seats a second after their start
  }
  // Device i's copy of the car's bot, seated or not.
  game::MockPlayer* BotOf(int i) {
    return On(i, [&]() -> game::MockPlayer* {
      const game::BotCar* car = Car(i);
      for (game::MockPlayer* bot : engine::FindAll<game::MockPlayer>()) {
        if (bot->Car.get() == car) return bot;
      }
      return nullptr;
    });
  }
  int PoliceScore(int i) {
    return On(i, [&] { return game::kz_NetExtensions::GetScores(C(i).room()).first; });
  }
  void ExpectBotAtTheWheel(int i) {
    SCOPED_TRACE("device " + std::to_string(i));
    On(i, [&] {
      game::VehicleManager* car = Car(i);
      game::MockPlayer* bot = BotOf(i);
      ASSERT_NE(bot, nullptr);
      EXPECT_EQ(car->player(), bot);
      EXPECT_FALSE(bot->isDead);
      EXPECT_TRUE(car->LocalInVehicle);
      EXPECT_TRUE(car->RemoteInVehicle);
      EXPECT_NEAR(car->Car.gasoline->GasolineValue(), 1.0f, 1e-3f) << "the bot fills its tank";
      if (i == 0) {
        EXPECT_TRUE(car->IsPlayerIn());
        EXPECT_EQ(ModeOf(*car), Mode::AiHere);
      } else {
        EXPECT_FALSE(car->IsPlayerIn());
        EXPECT_EQ(ModeOf(*car), Mode::Follows);
      }
    });
  }
  void ExpectBotBustedAndTheCarEmpty(int devices) {
    ExpectEmpty(devices);
    for (int i = 0; i < devices; ++i) {
      game::MockPlayer* bot = BotOf(i);
      if (bot != nullptr) {
        EXPECT_TRUE(bot->isDead) << "device " << i;
      }
      EXPECT_EQ(PoliceScore(i), 1) << "device " << i;
    }
  }
};

TEST_F(BotCarScenario, ABustOnAPolicePlayersDeviceFreesTheCarEverywhereAndALateJoinerSeatsNoBot) {
  AddDevice();
  // The master's player stands in the zone of the new car before the bot takes its seat.
  carId_ = On(0, [&] { return CreateBotCar(0)->view()->id(); });
  On(0, [&] { StandAtTheDoor(*PlayerOf(0, 0), *Car(0)); });
  harness_.RunFor(0.5);
  EXPECT_TRUE(On(0, [&] { return Car(0)->LocalOnTrigger; }));
  harness_.RunFor(1.5);
  ExpectBotAtTheWheel(0);
  On(0, [&] {
    EXPECT_FALSE(Car(0)->LocalOnTrigger);
    Car(0)->InOut();  // his button still names the car
    EXPECT_EQ(Car(0)->player(), BotOf(0)) << "the bot keeps its seat";
  });

  AddDevice();
  AddDevice();
  AwaitCopies(3);
  harness_.RunFor(1.0);
  for (int i = 0; i < 3; ++i) ExpectBotAtTheWheel(i);

  // A forged seat from a device that does not run the car.
  On(1, [&] {
    Car(1)->view()->Call(game::cars_calls::kInAndOutEvent, CallOptions::Kept(Target::Others), true,
                         std::uint8_t{1});
  });
  harness_.RunFor(0.5);
  On(0, [&] {
    EXPECT_TRUE(D(0).log().Contains(engine::LogLevel::Warning, "\"InAndOutEvent\" from actor " +
                                                                   std::to_string(actor_[1]) + " refused"));
  });

  // The police player on device 2 catches the bot.
  On(2, [&] { BotOf(2)->Busted(); });
  harness_.RunFor(1.5);
  ExpectBotBustedAndTheCarEmpty(3);

  const int late = AddDevice();
  Until([&] { return Car(late) != nullptr; });
  harness_.RunFor(2.0);
  On(late, [&] {
    EXPECT_EQ(Car(late)->player(), nullptr);
    EXPECT_EQ(ModeOf(*Car(late)), Mode::Parked);
    game::MockPlayer* bot = BotOf(late);
    if (bot != nullptr) {
      EXPECT_TRUE(bot->isDead) << "a bot busted before the join never drives";
    }
  });
  EXPECT_EQ(PoliceScore(late), 1);
}

// A master alone in the room: his bot sits at the wheel a second after its car appears and
// drives at the policeman standing ahead; once busted its driver is gone and the car comes to
// rest.
TEST_F(BotCarScenario, ALoneMastersBotChasesAPolicemanAndStopsDrivingWhenBusted) {
  AddDevice();
  MakeBotCar(1);
  ExpectBotAtTheWheel(0);
  const auto gap = [&] {
    return On(0, [&] {
      const Vector3 d = PlayerOf(0, 0)->transform().position() - Car(0)->transform().position();
      return Vector3{d.x, 0.0f, d.z}.magnitude();
    });
  };
  On(0, [&] {
    game::HumanPlayer* cop = PlayerOf(0, 0);
    cop->team = game::Team::Police;
    const engine::Transform& car = Car(0)->transform();
    cop->transform().SetPosition(car.position() + car.forward() * 60.0f + Vector3{0.0f, 1.0f, 0.0f});
  });
  harness_.RunFor(0.5);
  const float start = gap();
  harness_.RunFor(5.0);
  EXPECT_LT(gap(), start - 15.0f) << "the bot drives at the policeman, from " << start << " m";

  On(0, [&] { BotOf(0)->Busted(); });
  harness_.RunFor(1.5);
  ExpectBotBustedAndTheCarEmpty(1);
  EXPECT_EQ(On(0, [&] { return Car(0)->GetComponent<game::Tyx_AICarControllerTeam>(); }), nullptr);
  // Nothing drives the car any more: it rolls to a stop and stays there.
  harness_.RunFor(4.0);
  const Vector3 parked = On(0, [&] { return Car(0)->transform().position(); });
  harness_.RunFor(1.0);
  EXPECT_LT(Vector3::Distance(On(0, [&] { return Car(0)->transform().position(); }), parked), 0.2f);
}

TEST_F(BotCarScenario, TheMastersBustParksTheCarEverywhereAndTheMastersDepartureFreesAnother) {
  AddDevice();
  AddDevice();
  MakeBotCar(2);
  for (int i = 0; i < 2; ++i) ExpectBotAtTheWheel(i);
  // The master runs the bot's car: its stream reads the speed it sends, which the police
  // trigger times against.
  On(0, [&] { StartCruise(*Car(0), 20.0f); });
  harness_.RunFor(0.5);
  EXPECT_NEAR(On(0, [&] { return Car(0)->Car.networkSync->SqrSpeed(); }), 400.0f, 40.0f);
  On(0, [&] { engine::Destroy(Car(0)->GetComponent<Cruise>()); });
  harness_.RunFor(0.1);
  On(0, [&] { BotOf(0)->Busted(); });
  harness_.RunFor(1.5);
  ExpectBotBustedAndTheCarEmpty(2);

  MakeBotCar(2, 1);
  for (int i = 0; i < 2; ++i) ExpectBotAtTheWheel(i);
  harness_.KillDevice(0);
  Until([&] { return On(1, [&] { return C(1).GetPlayer(actor_[0]) == nullptr; }); }, 30.0);
  harness_.RunFor(1.0);
  On(1, [&] {
    game::VehicleManager* car = Car(1);
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->LocalInVehicle);
    EXPECT_FALSE(car->RemoteInVehicle);
    EXPECT_EQ(car->player(), nullptr);
    EXPECT_EQ(ModeOf(*car), Mode::Parked);
    EXPECT_TRUE(car->view()->IsControlledHere()) << "the new master runs it";
  });
  EXPECT_EQ(PoliceScore(1), 1) << "leaving is no bust";
  Enter(1);
  harness_.RunFor(0.5);
  EXPECT_TRUE(On(1, [&] { return Car(1)->IsHumanPlayerInside(); }));
}

}  // namespace
}  // namespace cars_test
