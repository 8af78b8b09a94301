// Car health over three devices: every copy counts the same hits, a destroyed car explodes
// once everywhere, busts its driver for the shooter and leaves the room; an abandoned car
// smokes, burns and explodes at the same moment on every device and for a late joiner; the
// stopper's effects; the kill volume; forged calls are refused.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "cars_scenario_fixture.h"
#include "engine/net/client.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "game/cars/car_destroy_timer.h"
#include "game/cars/car_health.h"
#include "game/cars/car_stopper.h"
#include "game/cars/cars_calls.h"
#include "game/cars/kz_vehicle_collision.h"
#include "game/foundation/event_manager.h"
#include "game/match/destroyer.h"
#include "game/players/kz_player_damage.h"

namespace cars_test {
namespace {

using engine::net::CallOptions;
using engine::net::Target;
using game::CarHealth;

// Takes a car through hits, fire, stopping and wrecking on several networked devices and checks
// that their copies agree. A test acts on one device inside On(), runs the harness so that the
// calls can cross the links, then reads the copies on each device. Once Enter(1) has succeeded,
// device 1 runs the car and the others only follow it, which decides whose calls count. Watch
// samples the copies over time, Count tallies events from the moment it subscribes, and Refused
// finds rejected calls in a device's log.
constexpr double kNever = -1.0;

class CarHealthScenario : public CarsScenario {
 protected:
  // No packets are lost here, so a call from one device reaches another within two links of at
  // most 0.1 + 0.03 s, 0.26 s in all. The fixed waits in the tests rest on that.
  CarHealthScenario() : CarsScenario(netservice::LinkConditions{0.1, 0.03, 0.0}) {}

  // Health and Timer go through Car(i) without a null check, so they may be used only while device
  // i still has the car, and inside On(i).
  CarHealth& Health(int i) { return *Car(i)->Car.carHealth; }
  game::CarDestroyTimer& Timer(int i) { return *Car(i)->Car.carDestroyTimer; }
  int Explosions(int i) {
    return On(i, [&] {
      int n = 0;
      for (engine::render::ParticleSystem* fx : engine::FindAll<engine::render::ParticleSystem>()) {
        // rfind with position 0 matches only at the start of the name, so an instance whose name
        // has a suffix counts too. Only effects still present are found, so call this soon after
        // the explosion.
        if (fx->gameObject().name().rfind("FX_CarExplosion", 0) == 0) ++n;
      }
      return n;
    });
  }
  // A counter of `event` on device i.
  template <class E>
  int* Count(int i, E& (*event)()) {
    // The subscriber keeps this pointer, so the slot must not move: a fixed array guarantees that
    // where a growing vector would not. There are 32 slots per test and no bounds check.
    int* n = &counts_[next_++];
    // The lambda takes any arguments, which lets one helper serve events with different
    // signatures. Events raised before this call are not counted.
    On(i, [&] { event().Subscribe([n](auto&&...) { ++*n; }); });
    return n;
  }
  // Looks for a refusal anywhere in the kept log, so a caller that repeats a call and sender must
  // clear the log in between.
  bool Refused(int i, const std::string& call, int senderDevice) {
    return D(i).log().Contains(engine::LogLevel::Warning,
                               "\"" + call + "\" from actor " + std::to_string(actor_[senderDevice]) + " refused");
  }
  // The network time (of device 0's clock) at which each device first showed smoke, fire and
  // the wreck gone inactive, watched until `until` on that clock.
  struct Moments {
    // kNever lies below any time the tests compare with, so a stage that was never seen also fails
    // the EXPECT_NEAR and EXPECT_GT checks.
    double smoke = kNever, fire = kNever, explosion = kNever;
  };
  // Can be called in stages with the same `seen`: a moment is written only while it is still
  // kNever, so later calls keep the first sighting. `devices` may not exceed the array's four
  // entries.
  void Watch(double until, int devices, std::array<Moments, 4>& seen) {
    while (On(0, [&] { return C(0).Time(); }) < until) {
      // The step sets the resolution: a stage is noted up to 0.02 s after it appears.
      harness_.RunFor(0.02);
      // One clock serves for all devices, so differences between their own clocks cannot distort
      // the comparison.
      const double now = On(0, [&] { return C(0).Time(); });
      for (int i = 0; i < devices; ++i) {
        game::VehicleManager* car = Car(i);
        // A late joiner may not have the car yet, and a wreck leaves the room in the end. Either
        // way the moments already noted stay.
        if (car == nullptr) continue;
        On(i, [&] {
          game::CarDestroyTimer& timer = *car->Car.carDestroyTimer;
          if (seen[static_cast<std::size_t>(i)].smoke == kNever && timer.smokeParticles->activeSelf()) {
            seen[static_cast<std::size_t>(i)].smoke = now;
          }
          if (seen[static_cast<std::size_t>(i)].fire == kNever && timer.fireParticles->activeSelf()) {
            seen[static_cast<std::size_t>(i)].fire = now;
          }
          if (seen[static_cast<std::size_t>(i)].explosion == kNever && !car->gameObject().activeSelf()) {
            seen[static_cast<std::size_t>(i)].explosion = now;
          }
        });
      }
    }
  }

  std::array<int, 32> counts_{};
  int next_ = 0;
};

TEST_F(CarHealthScenario, HitsCountAlikeAndTheWreckBustsItsDriverForTheShooterAndLeavesTheRoom) {
  Start(3);
  Enter(1);
  harness_.RunFor(1.0);
  ASSERT_TRUE(On(1, [&] { return Car(1)->IsHumanPlayerInside(); }));

  // C shoots B's car.
  for (int hit = 0; hit < 3; ++hit) {
    On(2, [&] { Health(2).Damage(30, actor_[2], game::DamageType::Rifle); });
    harness_.RunFor(0.6);
    // A rifle hit of 30 takes 13 from the car's health, so the three rounds expect 187, 174 and
    // 161.
    const int expected = 200 - (hit + 1) * 13;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(On(i, [&] { return Health(i).Health; }), expected) << "device " << i;
  }

  std::array<int*, 3> destroyed{};
  // The counters start after the three ordinary hits, so they see only what the destroying blow
  // and the shot after it cause.
  for (int i = 0; i < 3; ++i) destroyed[static_cast<std::size_t>(i)] = Count(i, &game::EventManager::onDestroyCar);
  int* bDeaths = Count(1, &game::EventManager::onLocalPlayerDeath);
  int* cKills = Count(2, &game::EventManager::onKillRemote);
  On(2, [&] {
    // Both hits leave in the same step, so the second arrives at a car that is already destroyed.
    // It must not take health below 0, explode the car again or credit a second kill.
    Health(2).Damage(CarHealth::MassiveDamage, actor_[2], game::DamageType::Rifle);
    Health(2).Damage(30, actor_[2], game::DamageType::Rifle);  // in flight after the last one
  });
  harness_.RunFor(1.0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    EXPECT_FALSE(On(i, [&] { return Car(i)->gameObject().activeSelf(); }));
    EXPECT_EQ(On(i, [&] { return Health(i).Health; }), 0);
    EXPECT_EQ(Explosions(i), 1);
    // Only the shooter's device raises this event, although the car is destroyed on all three.
    EXPECT_EQ(*destroyed[static_cast<std::size_t>(i)], i == 2 ? 1 : 0);
    EXPECT_TRUE(On(i, [&] { return PlayerOf(i, 1)->components.PlayerDamage->IsDead(); }));
  }
  EXPECT_EQ(*bDeaths, 1);
  EXPECT_EQ(*cKills, 1) << "the catch is credited to C";

  // The wreck leaves the room 4 s after the destruction, a round trip later everywhere.
  harness_.RunFor(2.5);
  for (int i = 0; i < 3; ++i) EXPECT_NE(Car(i), nullptr) << "device " << i;
  Until([&] { return Car(0) == nullptr && Car(1) == nullptr && Car(2) == nullptr; }, 1.5);
  // Someone who joins after the removal must not be given the wreck again.
  const int late = AddDevice();
  harness_.RunFor(2.0);
  EXPECT_EQ(Car(late), nullptr);
}

TEST_F(CarHealthScenario, AnAbandonedCarBurnsEverywhereAtOnceAndADriverCannotSaveABurningCar) {
  Start(3, 1);
  int* fireDeaths = Count(2, &game::EventManager::onDieByFireCar);
  On(1, [&] { PlayerOf(1, 1)->components.PlayerDamage->Kill(); });
  Until([&] { return On(0, [&] { return Timer(0).isActive; }); }, 3.0);
  // The later times are measured from the timer's own start and not from the kill, which reached
  // device 0 with a delay.
  const double start = On(0, [&] { return Timer(0).startTime; });

  std::array<Moments, 4> seen{};
  // Stops between the smoke at 25 s and the fire at 35 s, so the newcomer joins a car that is
  // smoking but not yet burning.
  Watch(start + 30.0, 3, seen);
  const int late = AddDevice();
  // Runs past the fire at 35 s plus the 0.5 s tolerance, so the car burns on each device before
  // anyone gets in. Entering earlier would put it out, as the next test shows.
  Watch(start + 35.6, late + 1, seen);
  // Device 2's player gets into the burning car.
  On(2, [&] { StandAtTheDoor(*PlayerOf(2, 2), *Car(2)); });
  // Getting in takes effect only once the car has noticed the player in its zone. Even the full 2
  // s end at about 37.6 s, ahead of the explosion at 40 s.
  Until([&] { return Car(2)->LocalOnTrigger; }, 2.0);
  On(2, [&] { Car(2)->InOut(); });
  // Ends after the explosion at 40 s but before the wreck is removed 4 s later, while its inactive
  // object can still be observed.
  Watch(start + 42.0, late + 1, seen);

  const double roundTrip = 0.5;
  for (int i = 0; i <= late; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    const Moments& m = seen[static_cast<std::size_t>(i)];
    // The late joiner came at 30 s and cannot have seen the smoke start at 25 s; its smoke has a
    // check of its own below.
    if (i != late) {
      EXPECT_NEAR(m.smoke, start + 25.0, roundTrip);
    }
    EXPECT_NEAR(m.fire, start + 35.0, roundTrip);
    EXPECT_NEAR(m.explosion, start + 40.0, roundTrip);
  }
  EXPECT_GT(seen[static_cast<std::size_t>(late)].smoke, start + 29.0) << "a late joiner smokes at once";
  EXPECT_EQ(*fireDeaths, 1);
  EXPECT_TRUE(On(2, [&] { return PlayerOf(2, 2)->components.PlayerDamage->IsDead(); }));
}

TEST_F(CarHealthScenario, EnteringASmokingCarBeforeItBurnsPutsItOut) {
  Start(3, 1);
  On(1, [&] { PlayerOf(1, 1)->components.PlayerDamage->Kill(); });
  Until([&] { return On(0, [&] { return Timer(0).isActive; }); }, 3.0);
  const double start = On(0, [&] { return Timer(0).startTime; });
  std::array<Moments, 4> seen{};
  // At 20 s the timer is running, but the smoke due at 25 s has not begun; that is when device 2's
  // player gets in.
  Watch(start + 20.0, 3, seen);
  Enter(2);
  // Watches beyond 40 s, when the car would have exploded had the timer gone on.
  Watch(start + 41.0, 3, seen);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    EXPECT_EQ(seen[static_cast<std::size_t>(i)].smoke, kNever);
    EXPECT_FALSE(On(i, [&] { return Timer(i).isActive; }));
    EXPECT_TRUE(On(i, [&] { return Car(i)->gameObject().activeSelf(); }));
  }
}

TEST_F(CarHealthScenario, TheStopperShowsItsEffectsWhereTheCarIsRunAndElsewhere) {
  Start(3);
  Enter(1);
  harness_.RunFor(2.0);
  // Any member may stop a car: a trap acts on every device's copy.
  On(2, [&] { Car(2)->view()->Call(game::cars_calls::kStopCar, CallOptions(Target::All)); });
  harness_.RunFor(0.5);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    On(i, [&] {
      const game::CarStopper& stopper = *Car(i)->GetComponent<game::CarStopper>();
      // Device 1 runs the car and shows the local effect; the two followers show the remote one,
      // never both.
      EXPECT_EQ(stopper.localEffect->activeSelf(), i == 1);
      EXPECT_EQ(stopper.remoteEffect->activeSelf(), i != 1);
      int sounds = 0;
      // The play log still lists a sound that has ended, so the count does not depend on when it
      // is read. Exactly one play means that the clip is not started once per effect.
      for (const engine::audio::PlayRecord& play : engine::audio::AudioSystem::Current().playLog()) {
        if (play.clip == stopper.audioClip.refName() && play.oneShot) ++sounds;
      }
      EXPECT_EQ(sounds, 1);
    });
  }
  // The engine is read on device 1 because the car is driven there.
  EXPECT_FALSE(On(1, [&] { return Car(1)->Car.controller->engineRunning; }));
  // 2.5 s after the call the effects must be gone and the engine running again.
  harness_.RunFor(2.0);
  for (int i = 0; i < 3; ++i) {
    On(i, [&] {
      const game::CarStopper& stopper = *Car(i)->GetComponent<game::CarStopper>();
      EXPECT_FALSE(stopper.localEffect->activeSelf() || stopper.remoteEffect->activeSelf()) << "device " << i;
    });
  }
  EXPECT_TRUE(On(1, [&] { return Car(1)->Car.controller->engineRunning; })) << "a standing car restarts";
}

TEST_F(CarHealthScenario, TheKillVolumeWrecksACarOnlyWhereItIsRun) {
  Start(3);
  Enter(1);
  harness_.RunFor(1.0);
  // Hands the car's collider straight to a new volume on device i, so the car need not really fall
  // and one device at a time can report the contact.
  auto fall = [&](int i) {
    On(i, [&] {
      game::Brisk::Korvane::Destroyer* volume =
          engine::GameObject::Create("KillVolume")->AddComponent<game::Brisk::Korvane::Destroyer>();
      volume->TriggerEnterStep(Car(i)->gameObject().GetComponent<engine::physics::BoxCollider>());
    });
  };
  // The followers go first: once device 1's contact has wrecked the car, nothing would show
  // whether theirs had been ignored.
  fall(0);
  fall(2);
  harness_.RunFor(1.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(On(i, [&] { return Health(i).Health; }), 200) << "device " << i;
  fall(1);
  harness_.RunFor(1.0);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("device " + std::to_string(i));
    EXPECT_FALSE(On(i, [&] { return Car(i)->gameObject().activeSelf(); }));
    EXPECT_TRUE(On(i, [&] { return PlayerOf(i, 1)->components.PlayerDamage->IsDead(); }));
  }
}

TEST_F(CarHealthScenario, ForgedCallsAreRefusedAndHonestOnesApplied) {
  Start(3);
  Enter(1);
  harness_.RunFor(1.0);
  // Comparing NaN with anything gives false, so a NaN that got stored would also fail the equality
  // checks below.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    // The name as the refusal prints it. kSetTimeRemote and kSetTimeRemoteSync both appear as
    // "SetTimeRemote", so their rows share it.
    const char* call;
    int sender;
    // Receives the sender's own view of the car. The last row ignores it and goes through
    // DamageUpgrade, the regular way to make that call.
    std::function<void(engine::net::NetView&)> send;
    bool applied;
    std::function<bool()> took;  // on device 0
  };
  auto health = [this](int expected) {
    // `expected` is captured by value because the returned check runs long after this call has
    // ended.
    return [this, expected] { return On(0, [&] { return Health(0).Health == expected; }); };
  };
  auto upgrade = [this](float expected) {
    // Exact comparison works here, since 90 and 150 are stored as given and both are exact as
    // floats.
    return [this, expected] { return On(0, [&] { return Car(0)->Car.vehicleCollision->currentDamage == expected; }); };
  };
  auto timerOn = [this](bool on) {
    return [this, on] { return On(0, [&] { return Timer(0).isActive == on; }); };
  };
  using V = engine::net::NetView;
  using namespace game::cars_calls;
  const std::int32_t a0 = actor_[0], a2 = actor_[2];
  const std::uint8_t rifle = 5, none = 0;
  const CallOptions all(Target::All);
  const CallOptions ordered(Target::AllInServiceOrder);
  // The signed change that a hit of 100 makes to health, asked of the car itself so that the rows
  // need not repeat its damage rule.
  const int change = On(1, [&] { return Health(1).ChangeFor(100); });
  // The order matters, as each row starts from what the earlier ones left. Health stays 200 while
  // device 2 names another actor as shooter or sends negative damage, becomes 200 + change with
  // its honest hit, and 220 + change once device 1, which runs the car, adds 20. The timer and
  // upgrade rows likewise expect the old value until device 1 sends a valid one.
  const Row rows[] = {
      {"OnCarDamage", 2, [&](V& v) { v.Call(kOnCarDamage, all, 100, a0, rifle); }, false, health(200)},
      {"OnCarDamage", 2, [&](V& v) { v.Call(kOnCarDamage, all, -100, a2, rifle); }, false, health(200)},
      {"OnCarDamage", 2, [&](V& v) { v.Call(kOnCarDamage, all, 100, a2, rifle); }, true, health(200 + change)},
      {"SetVehicleHealth", 2, [&](V& v) { v.Call(kSetVehicleHealth, ordered, -100, a2, none); }, false,
       health(200 + change)},
      {"SetVehicleHealth", 1, [&](V& v) { v.Call(kSetVehicleHealth, ordered, 20, -1, none); }, true,
       health(220 + change)},
      {"SyncHealth", 2, [&](V& v) { v.Call(kSyncHealth, CallOptions(Target::Others), 5); }, false, health(220 + change)},
      {"SetTimeRemote", 2, [&](V& v) { v.Call(kSetTimeRemote, all, true, C(2).Time()); }, false, timerOn(false)},
      {"SetTimeRemote", 2, [&](V& v) { v.Call(kSetTimeRemoteSync, all, true, C(2).Time(), true); }, false,
       timerOn(false)},
      {"SetTimeRemote", 1, [&](V& v) { v.Call(kSetTimeRemote, all, true, nan); }, false, timerOn(false)},
      {"SetTimeRemote", 1, [&](V& v) { v.Call(kSetTimeRemote, all, true, C(1).Time()); }, true, timerOn(true)},
      {"OnDamageUpgrade", 2, [&](V& v) { v.Call(kOnDamageUpgrade, all, true, 5000.0f); }, false, upgrade(90.0f)},
      {"OnDamageUpgrade", 1, [&](V& v) { v.Call(kOnDamageUpgrade, all, true, static_cast<float>(nan)); }, false,
       upgrade(90.0f)},
      {"OnDamageUpgrade", 1, [&](V&) { Car(1)->Car.vehicleCollision->DamageUpgrade(true, 150.0f); }, true,
       upgrade(150.0f)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.call) + " from device " + std::to_string(row.sender) + (row.applied ? "" : ", forged"));
    // Without clearing, the refusals of the first two OnCarDamage rows would still be found when
    // the third, honest one is checked.
    D(0).log().ClearRecent();
    On(row.sender, [&] { row.send(*Car(row.sender)->view()); });
    harness_.RunFor(0.8);
    EXPECT_TRUE(row.took());
    // A refused call must leave a warning and an applied one must not, so a call that is dropped
    // silently fails as well.
    EXPECT_EQ(Refused(0, row.call, row.sender), !row.applied);
  }

  // A copy that does not run the car computes no collision damage.
  On(0, [&] {
    // The hit is built by hand and fed to device 0, which only follows the car. Health is then
    // read on device 1 after 0.8 s, long enough for any damage sent from here to have arrived.
    game::kz_VehicleCollision& ram = *Car(0)->Car.vehicleCollision;
    Car(0)->gameObject().SetTag("Police");
    engine::physics::Collision hit;
    engine::GameObject* wall = engine::GameObject::Create("Wall");
    hit.collider = wall->AddComponent<engine::physics::BoxCollider>();
    hit.relativeVelocity = {0.0f, 0.0f, 60.0f};
    engine::physics::ContactPoint contact;
    contact.normal = engine::Vector3::right;
    hit.contacts.push_back(contact);
    ram.LastTime = 0.0;
    ram.CollisionEnterStep(hit);
  });
  harness_.RunFor(0.8);
  EXPECT_EQ(On(1, [&] { return Health(1).Health; }), 220 + change);
}

}  // namespace
}  // namespace cars_test
