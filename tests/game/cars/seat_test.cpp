// Entering and leaving on one device in an offline room: the car's states and what each call
// does in them, the enter zone's exit while the driver sits inside, and the player's own seat
// state (scripts, capsule, hub, triggers, weapons, body).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cars_fixture.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/match/kz_game_controller.h"
#include "game/players/character_motor.h"
#include "game/players/damage_trigger.h"
#include "game/players/fps_input_controller.h"
#include "game/players/kz_player_damage.h"
#include "seat_fixture.h"
#include "tests/support/offline_room.h"

namespace cars_test {
namespace {

using game::HumanPlayer;
using game::VehicleManager;

// Drives a match car through zone enters, InOut toggles, announcements and bot seating, then
// compares its flags, mode and driver, and the seated player's own parts, with what is expected.
// The constructor joins the room before it creates the match controller, car, player and bot, and
// lets ten frames pass. OnEnterDetector offers the car by filling PlayerToSeat and the match's
// VehicleToEnter, and InOut then turns that offer into a driver or lets the driver out. The table
// test makes a new car per row, while the other tests use the fixture's car; player, bot and match
// are shared throughout a test.
class SeatTest : public CarsTest {
 public:
  SeatTest() {
    LoadTrack();
    // A failed join is reported with EXPECT because gtest's ASSERT macros cannot be used in a
    // constructor.
    EXPECT_TRUE(test_support::JoinOfflineRoom(device()));
    match_ = engine::GameObject::Create("Match")->AddComponent<game::kz_GameController>();
    car_ = CreateMatchCar(0);
    player_ = CreateLocalPlayer(content::VehicleTestTrackSpawn(3).position);
    bot_ = engine::GameObject::Create("Bot")->AddComponent<StandInBot>();
    Frames(10);
  }

  VehicleManager& car() { return *car_; }
  HumanPlayer& player() { return *player_; }
  // Null when no car is on offer, so tests check it before calling InOut through it.
  VehicleManager* ToEnter() const { return match_->VehicleToEnter.get(); }
  // Seats the bot directly, without the enter zone or InOut. VehicleToEnter therefore stays empty,
  // and the car ends with both its local and its remote flag set, unlike a car driven by the
  // human.
  void SeatBot(VehicleManager& car) {
    car.SetPlayerToSeat(bot_.get());
    car.OnEnter();
  }

  engine::Ref<game::kz_GameController> match_;
  engine::Ref<VehicleManager> car_;
  engine::Ref<HumanPlayer> player_;
  engine::Ref<StandInBot> bot_;
};

// The state a car is brought into before the row's action; the switch in the table test holds the
// calls that lead there.
enum class Start { Empty, DrivenHere, DrivenElsewhere, BotHere };
enum class Driver { None, Human, Bot };

// Rows fill these fields by position, so a field added in the middle shifts the values of the rows
// after it.
struct Cell {
  const char* name;
  Start start;
  // Receives the fixture and the car as arguments because the rows are built before their cars
  // exist.
  std::function<void(SeatTest&, VehicleManager&)> action;
  // The two flags together tell the states apart: local alone is the human here, remote alone a
  // driver elsewhere, both a bot here, and neither a parked car.
  bool local, remote;
  Mode mode;
  Driver driver;
  // True just for a zone enter on an empty car: InOut uses up the offer, so PlayerToSeat is null
  // again once the player sits inside.
  bool humanToSeat;
  // Outlasts the offer to the seat: VehicleToEnter still names the car after the player got in,
  // and also after he got out.
  bool carToEnter;
};

// Each row runs on a fresh car: reach the start state, run one action, check six results, then put
// the shared player and bot back on foot.
TEST_F(SeatTest, EachCallMovesTheCarBetweenItsStates) {
  auto zoneEnter = [](SeatTest& t, VehicleManager& c) { c.OnEnterDetector(&t.player()); };
  auto enterByZone = [](SeatTest& t, VehicleManager& c) {
    c.OnEnterDetector(&t.player());
    c.InOut();
  };
  auto inOut = [](SeatTest&, VehicleManager& c) { c.InOut(); };
  // The inner lambda takes its flag by value, since the outer parameter is gone by the time the
  // row's action runs.
  auto announce = [](bool in) { return [in](SeatTest&, VehicleManager& c) { c.InAndOutEvent(in, 1); }; };
  auto exit = [](bool byDeath) { return [byDeath](SeatTest&, VehicleManager& c) { c.OnExit(byDeath); }; };
  auto seatBot = [](SeatTest& t, VehicleManager& c) { t.SeatBot(c); };
  // Copies the actor from the car's last announcer, so the leaver is certain to be the one whose
  // announcement put the car in its driven state.
  auto announcerLeaves = [](SeatTest&, VehicleManager& c) {
    engine::net::Player leaver;
    leaver.actor = c.lastAnnouncer();
    c.OnPlayerLeft(leaver);
  };
  auto inOutWhileDrivenElsewhere = [](SeatTest&, VehicleManager& c) {
    // Sets the zone flag by hand, so being outside the zone cannot be the reason why InOut does
    // nothing; what remains is the driver elsewhere.
    c.LocalOnTrigger = true;
    c.InOut();
  };
  const std::vector<Cell> cells = {
      {"empty: zone enter", Start::Empty, zoneEnter, false, false, Mode::Parked, Driver::None, true, true},
      {"empty: InOut in the zone", Start::Empty, enterByZone, true, false, Mode::DrivenHere, Driver::Human, false,
       true},
      {"empty: InOut outside the zone", Start::Empty, inOut, false, false, Mode::Parked, Driver::None, false, false},
      {"empty: bot enters", Start::Empty, seatBot, true, true, Mode::AiHere, Driver::Bot, false, false},
      {"empty: announced in", Start::Empty, announce(true), false, true, Mode::Follows, Driver::None, false, false},
      {"empty: announced out", Start::Empty, announce(false), false, false, Mode::Parked, Driver::None, false, false},
      {"empty: OnExit", Start::Empty, exit(false), false, false, Mode::Parked, Driver::None, false, false},
      {"driven here: zone enter is ignored", Start::DrivenHere, zoneEnter, true, false, Mode::DrivenHere,
       Driver::Human, false, true},
      {"driven here: InOut leaves", Start::DrivenHere, inOut, false, false, Mode::Parked, Driver::None, false, true},
      {"driven here: OnExit(true)", Start::DrivenHere, exit(true), false, false, Mode::Parked, Driver::None, false,
       true},
      {"driven elsewhere: zone enter is ignored", Start::DrivenElsewhere, zoneEnter, false, true, Mode::Follows,
       Driver::None, false, false},
      {"driven elsewhere: InOut does nothing", Start::DrivenElsewhere, inOutWhileDrivenElsewhere, false, true,
       Mode::Follows, Driver::None, false, false},
      {"driven elsewhere: announced out", Start::DrivenElsewhere, announce(false), false, false, Mode::Parked,
       Driver::None, false, false},
      {"driven elsewhere: the announcer leaves", Start::DrivenElsewhere, announcerLeaves, false, false, Mode::Parked,
       Driver::None, false, false},
      {"bot here: zone enter is ignored", Start::BotHere, zoneEnter, true, true, Mode::AiHere, Driver::Bot, false,
       false},
      {"bot here: OnExit(false)", Start::BotHere, exit(false), false, false, Mode::Parked, Driver::None, false,
       false},
  };
  for (const Cell& cell : cells) {
    SCOPED_TRACE(cell.name);
    // A new car keeps flags and offers of one row out of the next.
    VehicleManager* made = CreateMatchCar(1);
    ASSERT_NE(made, nullptr);
    Frames(2);
    VehicleManager& c = *made;
    // The match controller outlives the row's car, so an offer left from before must go. No frame
    // runs between here and the checks, so the zone calls made below are the ones that count.
    match_->VehicleToEnter = {};
    switch (cell.start) {
      case Start::Empty: break;
      case Start::DrivenHere:
        c.OnEnterDetector(&player());
        c.InOut();
        break;
      // The announcement alone stands for a driver on another device; no second device takes part.
      case Start::DrivenElsewhere: c.InAndOutEvent(true, 1); break;
      case Start::BotHere: SeatBot(c); break;
    }
    cell.action(*this, c);
    EXPECT_EQ(c.LocalInVehicle, cell.local);
    EXPECT_EQ(c.RemoteInVehicle, cell.remote);
    EXPECT_EQ(ModeOf(c), cell.mode);
    // The cast gives both branches the common base type; without it the conditional would mix two
    // pointer types that do not convert to each other.
    game::Player* expected = cell.driver == Driver::Human ? static_cast<game::Player*>(player_.get())
                             : cell.driver == Driver::Bot ? bot_.get()
                                                          : nullptr;
    EXPECT_EQ(c.player(), expected);
    EXPECT_EQ(c.PlayerToSeat(), cell.humanToSeat ? player_.get() : nullptr);
    EXPECT_EQ(ToEnter(), cell.carToEnter ? &c : nullptr);
    // Back on foot for the next cell.
    if (c.IsHumanPlayerInside()) c.OnExit(false);
    // The player's seat component keeps its own flag, so it is closed separately if leaving
    // through the car did not clear it.
    if (player().components.PlayerCar->IsInVehicle) player().components.PlayerCar->OnExitLocal(true, false);
    // The player is detached before the car is destroyed, so that he is no child of it at that
    // moment and can serve the next row.
    player().transform().SetParent(nullptr, true);
    player().transform().SetPosition(content::VehicleTestTrackSpawn(3).position);
    bot_->transform().SetParent(nullptr, true);
    engine::net::Client::Current().Destroy(c.gameObject());
    Frames(2);
  }
}

// Unlike the table test, this one places the player at the door and lets frames deliver the zone's
// enters and exits.
TEST_F(SeatTest, TheZoneExitOfASeatedDriverKeepsTheExitButtonAndTheExitPointIsAFreshEnter) {
  StandAtTheDoor(player(), car());
  Frames(3);
  ASSERT_TRUE(car().LocalOnTrigger);
  ASSERT_EQ(ToEnter(), &car());
  ToEnter()->InOut();
  ASSERT_TRUE(car().IsPlayerIn());
  EXPECT_FALSE(player().components.CharacterController->enabled());
  Frames(3);  // the zone's exit of the capsule switched off arrives
  // The zone exit caused by the disabled capsule must not withdraw the car, or the driver would
  // have no car for his exit button.
  ASSERT_EQ(ToEnter(), &car()) << "the driver's exit button still acts on the car";
  ToEnter()->InOut();
  EXPECT_FALSE(car().IsPlayerIn());
  EXPECT_EQ(ModeOf(car()), Mode::Parked);
  Frames(3);
  EXPECT_TRUE(car().LocalOnTrigger) << "the exit point lies in the zone";
  ToEnter()->InOut();
  EXPECT_TRUE(car().IsPlayerIn()) << "entered again at once";

  // With the exit point outside the zone, the player leaves it when he gets out.
  car().ExitPoint->SetLocalPosition({-8.0f, 0.5f, 0.0f});
  car().InOut();
  Frames(3);
  EXPECT_FALSE(car().LocalOnTrigger);
  // An exit with nobody seated does withdraw the offer, in contrast to the exit during the drive.
  EXPECT_EQ(ToEnter(), nullptr);
}

// Three rounds use the same player and car: a normal ride, one in third person and one ended by
// death. Death comes last because it leaves the on-foot parts off.
TEST_F(SeatTest, TheSeatSwitchesTheOnFootPartsOffAndBack) {
  game::kz_PlayerCar& seat = *player().components.PlayerCar;
  // A weapon in the hand and one put away.
  auto weapon = [&](const char* name, bool shown) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform().SetParent(&seat.LocalWeaponObjects->transform(), false);
    go->AddComponent<engine::render::MeshFilter>(engine::render::Mesh::Find("Levels/Cube"));
    auto* r = go->AddComponent<engine::render::MeshRenderer>();
    // This initial value is what getting out has to restore: true for the weapon in the hand,
    // false for the one put away.
    r->SetEnabled(shown);
    return engine::Ref<engine::render::MeshRenderer>(r);
  };
  auto inHand = weapon("InHand", true);
  auto away = weapon("Away", false);
  const auto* input = player().GetComponent<game::FPSInputController>();
  const auto* front = player().GetComponent<game::FPSController>();
  const auto* motor = player().GetComponent<game::CharacterMotor>();
  const engine::GameObject& sensor = player().components.DamageTrigger->gameObject();
  auto expectOnFoot = [&](bool onFoot) {
    EXPECT_EQ(input->enabled(), onFoot);
    EXPECT_EQ(front->enabled(), onFoot);
    EXPECT_EQ(player().components.CharacterController->enabled(), onFoot);
    EXPECT_EQ(player().components.behaviour->isActive, onFoot);
    EXPECT_EQ(sensor.activeSelf(), onFoot);
    EXPECT_EQ(seat.LocalObjects->activeSelf(), onFoot);
    // The motor is expected off on foot as well, so getting out must not simply enable whatever
    // the player carries.
    EXPECT_FALSE(motor->enabled());
  };

  car().OnEnterDetector(&player());
  car().InOut();
  expectOnFoot(false);
  EXPECT_TRUE(player().IsInsideVehicle());
  EXPECT_FALSE(inHand->enabled());
  EXPECT_FALSE(away->enabled());
  EXPECT_TRUE(seat.RemoteObjects->activeSelf());
  EXPECT_EQ(VehicleParameter(player()), 2);
  EXPECT_EQ(player().transform().parent(), car().PlayerHolder.get());

  car().InOut();
  expectOnFoot(true);
  EXPECT_FALSE(player().IsInsideVehicle());
  EXPECT_TRUE(inHand->enabled());
  EXPECT_FALSE(away->enabled()) << "only what was shown comes back";
  EXPECT_FALSE(seat.RemoteObjects->activeSelf());
  EXPECT_EQ(VehicleParameter(player()), 0);
  EXPECT_EQ(player().transform().parent(), nullptr);

  // Third person keeps the first-person weapons hidden.
  game::Qek_GameSettings::Get().isThirdPersonActive = true;
  // Getting in used up the earlier offer, so each further ride starts with a new zone enter.
  car().OnEnterDetector(&player());
  car().InOut();
  car().InOut();
  EXPECT_FALSE(inHand->enabled());
  // Put back before the next round, because the setting is reached through a shared Get and would
  // otherwise carry over.
  game::Qek_GameSettings::Get().isThirdPersonActive = false;

  // Leaving by death gives the dead player nothing back.
  car().OnEnterDetector(&player());
  car().InOut();
  // The seat flag is cleared, yet input, capsule, sensor and local objects stay off.
  car().OnExit(true);
  EXPECT_FALSE(seat.IsInVehicle);
  expectOnFoot(false);
}

TEST_F(SeatTest, TheRunOverSensorTakesACarWithAnotherDriverAtItsBodysSpeed) {
  game::DamageTrigger& sensor = *player().components.DamageTrigger;
  engine::physics::Rigidbody& body = *car().Car.rigidbody;
  engine::physics::Collider* bumper = nullptr;
  for (engine::physics::Collider* c : car().gameObject().GetComponentsInChildren<engine::physics::Collider>(true)) {
    // The shift turns the layer into its mask bit, so layer 3 would be tested as 8. Triggers are
    // passed over, and the last solid collider that matches is used.
    if (!c->isTrigger() && (sensor.mask & (1 << c->gameObject().layer())) != 0) bumper = c;
  }
  ASSERT_NE(bumper, nullptr);
  // Feeds the bumper to the sensor by hand, so no real collision is needed and the body's velocity
  // decides. Death would persist into later calls, so the one lethal hit has to be the last.
  auto hit = [&](Vector3 velocity) {
    body.SetIsKinematic(false);
    body.SetVelocity(velocity);
    sensor.TriggerEnterStep(bumper);
    Frames(2);
    return player().components.PlayerDamage->IsDead();
  };

  // His own car does not run him over.
  car().OnEnterDetector(&player());
  car().InOut();
  EXPECT_FALSE(hit({0, 0, 10}));
  car().InOut();
  EXPECT_FALSE(hit({0, 0, 10})) << "a car without a driver";
  SeatBot(car());
  EXPECT_FALSE(hit({0, 0, 4.9f})) << "slower than 5 m/s";
  EXPECT_TRUE(hit({0, 0, 10})) << "the bot's car at 10 m/s";
}

}  // namespace
}  // namespace cars_test
