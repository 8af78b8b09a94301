// Car health on one device in an offline room: the armour table, one destruction however many
// hits follow, the burn waits, the stopper's wait for a slow car, the ram and crash rules and
// the vehicle panel's bars.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cars_fixture.h"
#include "content/car_templates.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/ui/graphic.h"
#include "game/cars/car_destroy_timer.h"
#include "game/cars/car_health.h"
#include "game/cars/car_stopper.h"
#include "game/cars/kz_vehicle_collision.h"
#include "game/cars/kz_vehicle_ui.h"
#include "game/foundation/event_manager.h"
#include "game/hud/fps_canvas.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_ui_manager.h"
#include "seat_fixture.h"
#include "tests/support/offline_room.h"

namespace cars_test {
namespace {

using engine::Vector3;
using game::CarHealth;
using game::VehicleManager;

// A bot that counts how it was caught.
class CountingBot : public StandInBot {
  BC_COMPONENT(CountingBot, StandInBot)

 public:
  int busts = 0;
  int lastDamager = 0;
  // Only this overload counts; a bust through the one without arguments still lands in
  // StandInBot's empty body and leaves both fields alone.
  void Busted(int damager, game::DamageType) override {
    ++busts;
    lastDamager = damager;
  }
};

// Adds the offline room and the match controller to the track, so that cars can be made, damaged
// and destroyed through the network client by a single device.
class CarHealthTest : public CarsTest {
 public:
  // The order matters to the tests: track first, then the room, then the controller, then two
  // frames for it to run. EXPECT is used because gtest's fatal assertions do not compile in a
  // constructor.
  CarHealthTest() {
    LoadTrack();
    EXPECT_TRUE(test_support::JoinOfflineRoom(device()));
    engine::GameObject::Create("Match")->AddComponent<game::kz_GameController>();
    Frames(2);
  }

  // An owner of -1 means the car was made for nobody. The tag is set before the three frames run,
  // so the car's first updates already see it.
  VehicleManager& NewCar(int slot, const char* tag = "Untagged", int owner = -1) {
    VehicleManager* car = CreateMatchCar(slot, owner);
    EXPECT_NE(car, nullptr);
    car->gameObject().SetTag(tag);
    Frames(3);
    return *car;
  }
  static CarHealth& Health(VehicleManager& car) { return *car.Car.carHealth; }
  // The bot is put in the seat before OnEnter tells the car about it. The bot is returned so that
  // a test can read its counters.
  CountingBot& Seat(VehicleManager& car) {
    auto* bot = engine::GameObject::Create("Bot")->AddComponent<CountingBot>();
    car.SetPlayerToSeat(bot);
    car.OnEnter();
    return *bot;
  }
  // A search with rfind from position 0 matches only at the start, so an effect counts whatever
  // follows the prefix in its name.
  int Explosions() {
    int n = 0;
    for (engine::render::ParticleSystem* fx : engine::FindAll<engine::render::ParticleSystem>()) {
      if (fx->gameObject().name().rfind("FX_CarExplosion", 0) == 0) ++n;
    }
    return n;
  }
};

// The expected values give the armour factors: 100 damage costs 70 with the Gang armour (200 to
// 130) and 45 with the ordinary one (200 to 155). One point on an ordinary car comes to 0.45 and
// is lost in whole numbers. Repairs skip the armour and stop at 200, so 180 + 50 does not give
// 230, and damage stops at 0.
TEST_F(CarHealthTest, TheArmourTurnsDamageIntoChangesCappedAtFullHealth) {
  struct Row {
    const char* name;
    bool gang;
    int startHealth;
    int damage;  // negative: a repair of that much
    int expected;
  };
  const Row rows[] = {
      {"a scratch on an ordinary car", false, 200, 1, 200},
      {"100 on a car a Gang driver entered", true, 200, 100, 130},
      {"100 on an ordinary car", false, 200, 100, 155},
      {"a repair of 50 at 180", false, 180, -50, 200},
      {"the massive damage from full health", true, 200, CarHealth::MassiveDamage, 0},
      {"the massive damage from 1", false, 1, CarHealth::MassiveDamage, 0},
  };
  int slot = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Three slots are enough for any number of rows, because each row destroys its car before the
    // next one needs the place.
    VehicleManager& car = NewCar(slot++ % 3);
    CarHealth& health = Health(car);
    // Picks the armour directly, without a driver: true is the Gang row, false the ordinary car.
    health.SetArmor(row.gang);
    health.Health = row.startHealth;
    if (row.damage < 0) {
      health.OnHealthUp(-row.damage);
    } else {
      health.Damage(row.damage);
    }
    Frames(2);
    EXPECT_EQ(health.Health, row.expected);
    // A car at zero health is switched off at once, though its object still exists and can be read
    // here.
    EXPECT_EQ(car.gameObject().activeSelf(), row.expected > 0);
    engine::net::Client::Current().Destroy(car.gameObject());
    Frames(1);
  }
}

// The first hit kills and three more follow in the same frame, before anything delayed can run.
// The guard against a second destruction therefore has to take effect inside the first Damage
// call, or the explosion, the bust and the event would repeat.
TEST_F(CarHealthTest, HitsAfterTheDestructionChangeNothing) {
  VehicleManager& car = NewCar(0);
  CountingBot& bot = Seat(car);
  const int me = engine::net::Client::Current().localActor();
  int destroyedCars = 0;
  game::EventManager::onDestroyCar().Subscribe([&] { ++destroyedCars; });
  // Turns false once the object is destroyed, which lets the test ask whether the wreck is gone
  // without touching the car itself.
  const engine::Ref<engine::GameObject> wreck(&car.gameObject());

  Health(car).Damage(CarHealth::MassiveDamage, me, game::DamageType::Rifle);
  for (int i = 0; i < 3; ++i) Health(car).Damage(40, me, game::DamageType::Rifle);
  Frames(3);
  EXPECT_EQ(Health(car).Health, 0);
  EXPECT_FALSE(car.gameObject().activeSelf());
  EXPECT_EQ(Explosions(), 1);
  EXPECT_EQ(bot.busts, 1);
  // The actor given to Damage must reach the driver, so that the bust is credited to whoever shot
  // the car.
  EXPECT_EQ(bot.lastDamager, me);
  EXPECT_EQ(destroyedCars, 1);

  // The wreck's controller stops after 2 s; the wreck leaves the room after 4 s.
  Frames(110);
  // Stops the test here if the wreck has already gone, since the next line reads through the car
  // reference. At 20 ms a frame, 3 + 110 frames are 2.26 s, past the controller's 2 s and short of
  // the wreck's 4 s.
  ASSERT_TRUE(wreck);
  EXPECT_FALSE(car.Car.controller->enabled());
  // Brings the total to 213 frames, or 4.26 s, just past the removal at 4 s.
  Frames(100);
  EXPECT_FALSE(wreck);
}

// The lag is spent on the waits in order, and each wait gives up no more than it has. A lag of 30
// uses up the 25, takes the remaining 5 from the 10 and leaves the last wait whole. At 45 the
// three waits together hold only 40, so all become 0 and none goes negative.
TEST(CarBurnWaits, EachWaitTakesWhatItCanOfTheLag) {
  struct Row {
    double lag;
    std::array<double, 3> waits;
  };
  const Row rows[] = {{0.0, {25, 10, 5}}, {0.4, {24.6, 10, 5}}, {30.0, {0, 5, 5}}, {45.0, {0, 0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lag);
    const std::array<double, 3> waits = game::CarDestroyTimer::BurnWaits(row.lag);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(waits[static_cast<std::size_t>(i)], row.waits[static_cast<std::size_t>(i)], 1e-9);
  }
}

// Both passes stop a running car at speed and then bring it to rest; they differ only in whether
// the driver is still in the seat when it gets slow.
TEST_F(CarHealthTest, AStoppedCarRestartsOnceSlowAndOnlyWithADriverHere) {
  for (const bool driverStays : {true, false}) {
    SCOPED_TRACE(driverStays ? "the driver stays" : "the driver left");
    // The first car stays in the scene, so the second pass takes another slot.
    VehicleManager& car = NewCar(driverStays ? 0 : 1);
    Seat(car);
    game::Tyx_CarControllerV3& controller = *car.Car.controller;
    // Waits up to 200 frames, 4 s, for the engine to come on after the driver enters. Without a
    // running engine the later check that it is off would prove nothing.
    FramesUntil([&] { return controller.engineRunning; }, 200);
    ASSERT_TRUE(controller.engineRunning);
    // Velocities are in metres per second, so 60 km/h becomes about 16.7 along the car's nose.
    const Vector3 fast = car.transform().forward() * (60.0f / 3.6f);
    car.Car.rigidbody->SetVelocity(fast);
    Frames(1);
    car.GetComponent<game::CarStopper>()->StopCar();
    // Held at 60 km/h for 3 s: the engine stays off.
    for (int i = 0; i < 150; ++i) {
      // Set again on every frame, because a car with its engine off would otherwise lose speed and
      // could become slow enough to restart.
      car.Car.rigidbody->SetVelocity(fast);
      Frames(1);
    }
    EXPECT_FALSE(controller.engineRunning);
    // The driver leaves after the stop but before the car slows, so the stopper has to look for a
    // driver when it is about to restart, not when it was triggered.
    if (!driverStays) car.OnExit(false);
    car.Car.rigidbody->SetVelocity(Vector3::zero);
    Frames(150);
    EXPECT_EQ(controller.engineRunning, driverStays);
  }
}

// A collision of `car` with `other` at `speed` m/s, its contact normal `normal`.
engine::physics::Collision Hit(engine::physics::Collider& other, float speed, Vector3 normal) {
  // Built by hand and passed straight to the collision step, so the speed and normal are exact and
  // do not depend on the physics simulation.
  engine::physics::Collision hit;
  hit.collider = &other;
  hit.gameObject = &other.gameObject();
  hit.transform = &other.transform();
  // The velocity lies along z whatever the normal is. With a sideways normal the part along the
  // normal is 0, yet such hits are expected to cost health, so the damage must come from the full
  // length of this vector.
  hit.relativeVelocity = Vector3{0.0f, 0.0f, -speed};
  engine::physics::ContactPoint contact;
  contact.normal = normal;
  contact.otherCollider = &other;
  hit.contacts.push_back(contact);
  return hit;
}

engine::physics::Collider& BodyOf(VehicleManager& car) {
  return *car.gameObject().GetComponent<engine::physics::BoxCollider>();
}

// With armour 1 the table shows the rate: 30 m/s costs 45 and 50 m/s costs 75, which is 1.5 times
// the speed. At 90 the loss is 90, not the 135 that rate would give. Between Police and Gang the
// Gang car pays, whichever of the two runs its collision step.
TEST_F(CarHealthTest, CollisionsFollowTheRamRules) {
  // Health losses show the raw damage: armour 1.
  auto rawArmour = [](VehicleManager& car) { Health(car).ArmorUpgrade(true, 1.0f); };
  engine::GameObject* wallObject = engine::GameObject::Create("Wall");
  wallObject->transform().SetPosition({200.0f, 0.0f, 200.0f});
  engine::physics::Collider& wall = *wallObject->AddComponent<engine::physics::BoxCollider>();
  engine::GameObject* softObject = engine::GameObject::Create("Hedge");
  softObject->SetTag("NonDamage");
  engine::physics::Collider& hedge = *softObject->AddComponent<engine::physics::BoxCollider>();
  const Vector3 side = Vector3::right;

  struct Row {
    const char* name;
    const char* selfTag;
    const char* otherTag;  // null: the wall
    float speed;
    Vector3 normal;
    int selfLoss, otherLoss;
  };
  const Row rows[] = {
      {"Police into Gang", "Police", "Gang", 30.0f, side, 0, 45},
      {"Gang into Police, its own side of the ram", "Gang", "Police", 30.0f, side, 45, 0},
      {"Police into a wall", "Police", nullptr, 30.0f, side, 45, 0},
      {"Gang into a wall", "Gang", nullptr, 30.0f, side, 0, 0},
      {"a landing from below at 50", "Police", nullptr, 50.0f, Vector3::up, 0, 0},
      {"a wall at 50", "Police", nullptr, 50.0f, side, 75, 0},
      {"below the minimum speed", "Police", nullptr, 19.0f, side, 0, 0},
      {"full damage past the deadly speed", "Police", nullptr, 90.0f, side, 90, 0},
  };
  int slot = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The two cars of a row take consecutive slots, so they never share one.
    VehicleManager& self = NewCar(slot++ % 3, row.selfTag);
    VehicleManager* other = row.otherTag != nullptr ? &NewCar(slot++ % 3, row.otherTag) : nullptr;
    rawArmour(self);
    if (other != nullptr) rawArmour(*other);
    // Puts the last counted hit far in the past, so the 0.5 s pause between hits cannot swallow
    // this one.
    self.Car.vehicleCollision->LastTime = 0.0;
    // Only this car's step is called; the other car's loss must come from here and not from a step
    // of its own.
    self.Car.vehicleCollision->CollisionEnterStep(Hit(other != nullptr ? BodyOf(*other) : wall, row.speed, row.normal));
    Frames(2);
    EXPECT_EQ(Health(self).maxHealth - Health(self).Health, row.selfLoss);
    if (other != nullptr) {
      EXPECT_EQ(Health(*other).maxHealth - Health(*other).Health, row.otherLoss);
    }
    // The second entry is null in the wall rows, hence the check before destroying.
    for (VehicleManager* car : {&self, other}) {
      if (car != nullptr) engine::net::Client::Current().Destroy(car->gameObject());
    }
    Frames(1);
  }

  VehicleManager& police = NewCar(0, "Police");
  rawArmour(police);
  game::kz_VehicleCollision& ram = *police.Car.vehicleCollision;
  ram.LastTime = 0.0;
  ram.CollisionEnterStep(Hit(wall, 30.0f, side));
  ram.CollisionEnterStep(Hit(wall, 30.0f, side));  // within 0.5 s
  ram.CollisionEnterStep(Hit(hedge, 60.0f, side));
  ram.CollisionEnterStep(Hit(BodyOf(police), 60.0f, side));
  Frames(2);
  // One hit at 30 m/s costs 45 and leaves 155; a second counted hit would leave 110.
  EXPECT_EQ(Health(police).Health, 200 - 45) << "one counted hit";
  // 30 frames are 0.6 s, just over the 0.5 s pause.
  Frames(30);
  ram.CollisionEnterStep(Hit(wall, 30.0f, side));
  Frames(2);
  EXPECT_EQ(Health(police).Health, 200 - 90) << "counted again after 0.5 s";

  // An empty car past its smoke time is wrecked by any hard contact, its own or another's.
  for (const bool itsOwn : {true, false}) {
    SCOPED_TRACE(itsOwn ? "the abandoned car hits" : "a car hits the abandoned one");
    VehicleManager& abandoned = NewCar(1);
    VehicleManager& hitter = NewCar(2);
    game::CarDestroyTimer& timer = *abandoned.Car.carDestroyTimer;
    timer.isActive = true;
    // An active timer whose limit passed a second ago on the room's clock makes the car count as
    // abandoned without waiting through the burn.
    timer.destroyableTime = engine::net::Client::Current().Time() - 1.0;
    game::kz_VehicleCollision& collision = *(itsOwn ? abandoned : hitter).Car.vehicleCollision;
    collision.LastTime = 0.0;
    collision.CollisionEnterStep(Hit(itsOwn ? wall : BodyOf(abandoned), 30.0f, side));
    Frames(2);
    // An ordinary 30 m/s hit costs at most 45 of 200, so zero can only come from the rule for
    // abandoned cars.
    EXPECT_EQ(Health(abandoned).Health, 0);
    EXPECT_EQ(Health(hitter).Health, 200);
  }
}

// An empty car made for the dead player starts its timer at once. An occupied one keeps the
// request until the driver leaves, and a car made for nobody ignores the death.
TEST_F(CarHealthTest, ABotCarLeftByItsOwnerAfterHisDeathStartsItsTimer) {
  struct Row {
    const char* name;
    int owner;  // 0: the local actor
    bool occupied;
    bool starts;
  };
  const int me = engine::net::Client::Current().localActor();
  const Row rows[] = {
      {"made for the dead player, empty", me, false, true},
      {"made for the dead player, driven", me, true, false},
      {"made for nobody", -1, false, false},
  };
  int slot = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VehicleManager& car = NewCar(slot++, "Untagged", row.owner);
    // Checks that the owner reached the car, since the rows would mean nothing without it.
    ASSERT_EQ(car.OriginalOwnerID, row.owner);
    if (row.occupied) Seat(car);
    car.DestroyOnOwnerDeath(me);
    Frames(2);
    EXPECT_EQ(car.Car.carDestroyTimer->isActive, row.starts);
    if (row.occupied) {
      car.OnExit(false);
      Frames(2);
      EXPECT_TRUE(car.Car.carDestroyTimer->isActive) << "it starts when the driver leaves";
    }
  }
}

// A vehicle panel with its two bar holders, the in-car HUD and the on-foot controls.
struct Panel {
  Panel() {
    // Each bar gets a parent of its own because the panel shows and hides the holder, not the
    // image; the two checks below read the parent for the same reason.
    auto bar = [](const char* name) {
      engine::GameObject* holder = engine::GameObject::Create(std::string(name) + "Holder");
      engine::GameObject* go = engine::GameObject::Create(name);
      go->transform().SetParent(&holder->transform(), false);
      return go->AddComponent<engine::ui::Image>();
    };
    engine::ui::Image* vehicle = bar("VehicleHealthBar");
    engine::ui::Image* gas = bar("GasolineBar");
    engine::ui::Image* human = bar("HumanHealthBar");
    engine::GameObject* carCanvas = engine::GameObject::Create("CarCanvas");
    engine::GameObject* onFoot = engine::GameObject::Create("FPSCanvas");
    engine::GameObject* object = engine::GameObject::Create("VehicleUI");
    // Kept inactive until every reference is set, so that the component finds all of them in place
    // when it is switched on.
    object->SetActive(false);
    ui = object->AddComponent<game::kz_VehicleUI>();
    ui->VehicleHealthBar = vehicle;
    ui->GasolineBar = gas;
    ui->HumanHealthBar = human;
    ui->CarCanvas = carCanvas;
    ui->fpsControls = onFoot;
    object->SetActive(true);
  }
  bool InCarShown() const {
    return ui->VehicleHealthBar->transform().parent()->gameObject().activeSelf() &&
           ui->GasolineBar->transform().parent()->gameObject().activeSelf() && ui->CarCanvas->activeSelf() &&
           !ui->fpsControls->activeSelf();
  }
  // Not the opposite of InCarShown: a panel that switched only some of its parts fails both
  // checks.
  bool OnFootShown() const {
    return !ui->VehicleHealthBar->transform().parent()->gameObject().activeSelf() &&
           !ui->GasolineBar->transform().parent()->gameObject().activeSelf() && !ui->CarCanvas->activeSelf() &&
           ui->fpsControls->activeSelf();
  }
  game::kz_VehicleUI* ui;
};

// The colour limits include their lower end: 0.15 is already medium, while 0.1 is bad. Values
// outside 0 to 1 are clamped for the fill, so 1.5 fills the bar and -0.5 empties it, and take the
// colour of the nearer end.
TEST_F(CarHealthTest, TheBarsFillAndColourAndSwitchWithTheCar) {
  Panel panel;
  game::kz_VehicleUI& ui = *panel.ui;
  struct Row {
    float value, fill;
    engine::Color colour;
  };
  const Row rows[] = {{0.1f, 0.1f, ui.bad},    {0.2f, 0.2f, ui.medium}, {0.5f, 0.5f, ui.good},
                      {1.5f, 1.0f, ui.good},   {-0.5f, 0.0f, ui.bad},   {0.15f, 0.15f, ui.medium}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    for (engine::ui::Image* bar : {ui.VehicleHealthBar.get(), ui.GasolineBar.get(), ui.HumanHealthBar.get()}) {
      ui.SetHealth(bar, row.value);
      EXPECT_FLOAT_EQ(bar->fillAmount(), row.fill);
      EXPECT_EQ(bar->color(), row.colour);
    }
    EXPECT_EQ(ui.SetColor(row.value), row.colour);
  }

  VehicleManager& car = NewCar(0);
  // Set before the enter event, so that the panel shows 50 / 200 = 0.25 on entry.
  Health(car).Health = 50;
  // The events are raised directly and nobody sits in the car; the panel has to switch on the
  // event alone.
  game::EventManager::OnLocalEnterCar(&car.Car);
  EXPECT_TRUE(panel.InCarShown());
  EXPECT_FLOAT_EQ(ui.VehicleHealthBar->fillAmount(), 0.25f);
  game::EventManager::OnLocalExitCar(&car.transform());
  EXPECT_TRUE(panel.OnFootShown());
}

// Looks at the car templates themselves, not at spawned cars, so the room is joined only for the
// level checks that follow.
TEST_F(CarsTest, EveryCarAndBothLevelHudsCarryTheirHealthParts) {
  LoadTrack();
  int count = 0;
  const content::MatchCarBody* bodies = content::MatchCarBodies(count);
  for (int i = 0; i < count; ++i) {
    const std::string name = std::string("Car_") + bodies[i].name;
    SCOPED_TRACE(name);
    const engine::GameObject* car = engine::TemplateRef(name).prototype();
    ASSERT_NE(car, nullptr);
    const game::Car& record = car->GetComponent<VehicleManager>()->Car;
    ASSERT_NE(record.carHealth.get(), nullptr);
    ASSERT_NE(record.carDestroyTimer.get(), nullptr);
    ASSERT_NE(record.vehicleCollision.get(), nullptr);
    EXPECT_TRUE(record.carHealth->ExplosionParticles.valid());
    // Smoke and fire must be off in the template, or every new car would appear to be burning.
    EXPECT_FALSE(record.carDestroyTimer->smokeParticles->activeSelf());
    EXPECT_FALSE(record.carDestroyTimer->fireParticles->activeSelf());
    const auto* stopper = car->GetComponent<game::CarStopper>();
    ASSERT_NE(stopper, nullptr);
    EXPECT_NE(stopper->audioClip.get(), nullptr);
    EXPECT_FALSE(stopper->localEffect->activeSelf() || stopper->remoteEffect->activeSelf());
    EXPECT_NE(record.vehicleCollision->collisionAudio.get(), nullptr);
    // The argument true takes in colliders on inactive children too, so the recorded list has to
    // cover those as well.
    const auto own = car->GetComponentsInChildren<engine::physics::Collider>(true);
    EXPECT_EQ(record.vehicleCollision->localColliders.size(), own.size());
  }

  ASSERT_TRUE(test_support::JoinOfflineRoom(device()));
  for (const char* level : {"City1", "City2"}) {
    SCOPED_TRACE(level);
    ASSERT_TRUE(engine::SceneManager::LoadScene(level));
    Frames(2);
    game::kz_UIManager* hud = game::kz_UIManager::Instance();
    ASSERT_NE(hud, nullptr);
    game::kz_VehicleUI* bars = hud->VehicleUI.get();
    ASSERT_NE(bars, nullptr);
    // Goes over the addresses of the panel's own reference fields, so each is checked for being
    // set before it is followed.
    for (const auto* bar : {&bars->VehicleHealthBar, &bars->GasolineBar, &bars->HumanHealthBar}) {
      ASSERT_NE(bar->get(), nullptr);
      // The health value is shown through the fill amount, which needs an image of the Filled
      // type.
      EXPECT_EQ((*bar)->type(), engine::ui::Image::Type::Filled);
    }
    ASSERT_NE(bars->CarCanvas.get(), nullptr);
    EXPECT_FALSE(bars->CarCanvas->activeSelf());
    ASSERT_NE(bars->fpsControls.get(), nullptr);
    EXPECT_NE(bars->fpsControls->GetComponent<game::FPSCanvas>(), nullptr);
  }
}

}  // namespace
}  // namespace cars_test
