// The fuel tank and the body stream on one device in an offline room: burning, the empty-car
// limit and refuels; the starting fuel from the creation data; a copy fed packets by hand
// (its smoothing speed, stale packets, the snap, bad packets) and the speed the owner reads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "cars_fixture.h"
#include "engine/audio/audio.h"
#include "engine/net/stream.h"
#include "game/cars/gasoline.h"
#include "game/cars/tyx_network_sync.h"
#include "game/foundation/global_audio_system.h"
#include "game/foundation/timer.h"
#include "game/match/player_triggers.h"
#include "game/match/pursuit_controller.h"
#include "seat_fixture.h"
#include "tests/support/offline_room.h"

namespace cars_test {
namespace {

using engine::Value;
using engine::ValueList;
using game::Gasoline;
using game::Tyx_NetworkSync;

class FuelStreamTest : public CarsTest {
 public:
  FuelStreamTest() {
    LoadTrack();
    EXPECT_TRUE(test_support::JoinOfflineRoom(device()));
    car_ = CreateMatchCar(0);
    Frames(5);
  }
  game::VehicleManager& car() { return *car_; }
  Gasoline& fuel() { return *car_->Car.gasoline; }
  Tyx_NetworkSync& stream() { return *car_->Car.networkSync; }
  game::Tyx_CarControllerV3& controller() { return *car_->Car.controller; }

  // One received packet, as a copy reads it.
  void Feed(Vector3 position, Vector3 velocity, float level, Quaternion rotation = Quaternion::identity) {
    engine::net::NetStream in(std::vector<ValueList>{
        ValueList{Value(position), Value(rotation), Value(velocity), Value(level)}});
    in.BeginPart(0);
    engine::net::MessageInfo info;
    info.senderActor = 7;
    stream().ExchangeState(in, info);
  }

  engine::Ref<game::VehicleManager> car_;
};

TEST_F(FuelStreamTest, FuelBurnsOnlyOnTheDriversCopyAndAnEmptyCarIsHeldBack) {
  const float start = controller().maxspeed;
  ASSERT_GT(start, Gasoline::LowGasolineSpeed);
  EXPECT_FLOAT_EQ(fuel().startSpeed, start);

  // Parked: nothing burns.
  fuel().SetGasolineValue(0.5f);
  Frames(50);
  EXPECT_FLOAT_EQ(fuel().GasolineValue(), 0.5f);

  // Ten seconds driven here at full engine speed cost 0.001.
  controller().engineRunning = true;
  controller().canControl = true;
  for (int i = 0; i < 500; ++i) {
    controller().rpmDot = 1.0f;
    fuel().PhysicsStep();
  }
  EXPECT_NEAR(fuel().GasolineValue(), 0.499f, 1e-5f);

  struct Case {
    const char* name;
    float level;
    bool empty;
  } cases[] = {{"nearly dry", 0.00005f, true}, {"exactly the threshold", 0.0001f, false}, {"half", 0.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller().maxspeed = start;
    fuel().SetGasolineValue(c.level);
    fuel().RefreshEngineState();
    EXPECT_FLOAT_EQ(controller().maxspeed, c.empty ? Gasoline::LowGasolineSpeed : start);
  }

  // A tiny refuel gives the top speed back; the next driven step takes it away again.
  fuel().SetGasolineValue(0.00001f);
  fuel().RefreshEngineState();
  fuel().Refuel(0.00003f, false);
  EXPECT_FLOAT_EQ(controller().maxspeed, start);
  controller().rpmDot = 0.0f;
  fuel().PhysicsStep();
  EXPECT_FLOAT_EQ(controller().maxspeed, Gasoline::LowGasolineSpeed);
  fuel().Refuel(0.2f, false);
  EXPECT_FLOAT_EQ(controller().maxspeed, start);
  fuel().SetGasolineValue(0.9f);
  fuel().Refuel(1.0f, false);
  EXPECT_FLOAT_EQ(fuel().GasolineValue(), 1.0f);
}

TEST_F(FuelStreamTest, ARefuelWithSoundPlaysTheConfiguredClipAsAnInterfaceSound) {
  game::GlobalAudioSystemConfig* config = game::GlobalAudioSystem::Config();
  ASSERT_NE(config, nullptr);
  engine::audio::AudioClip::Create("RefuelTest", 0.5f);
  config->refuelClip.SetRefName("RefuelTest");
  config->refuelVolume = 0.4f;
  fuel().Refuel(0.1f, false);
  game::GlobalAudioSystem* audio = game::GlobalAudioSystem::Instance();
  const int before = audio != nullptr && audio->guiSource ? audio->guiSource->voiceCount() : 0;
  EXPECT_EQ(before, 0) << "a refuel without sound plays nothing";
  fuel().Refuel(0.1f, true);
  audio = game::GlobalAudioSystem::Instance();
  ASSERT_NE(audio, nullptr);
  engine::audio::AudioSource& gui = *audio->guiSource;
  EXPECT_EQ(gui.voiceCount(), 1);
  EXPECT_FLOAT_EQ(gui.AudibleVolume(), 0.4f);

  // A config without the clip plays nothing.
  config->refuelClip.SetRefName("");
  fuel().Refuel(0.1f, true);
  EXPECT_EQ(gui.voiceCount(), 1);
}

TEST_F(FuelStreamTest, TheStartingFuelFollowsTheTeam) {
  struct Case {
    game::Team team;
    float level;
  } cases[] = {{game::Team::Police, 0.75f}, {game::Team::Gang, 0.25f}, {game::Team::Default, 0.25f}};
  for (const Case& c : cases) {
    fuel().SetInitValue(c.team);
    EXPECT_FLOAT_EQ(fuel().GasolineValue(), c.level) << static_cast<int>(c.team);
  }
  // The match car made for nobody as a Police car.
  EXPECT_EQ(car().OriginalOwnerID, -1);
  const std::string name = car().gameObject().name();
  EXPECT_TRUE(name.ends_with(std::to_string(car().view()->id()))) << name;
}

TEST_F(FuelStreamTest, ACopySmoothsTowardTheMovedOnPacketAndStopsOnStaleOnes) {
  struct Case {
    float speed;
    float smoothing;
  } cases[] = {{30.0f, 20.0f}, {0.0f, 4.0f}, {10.0f, 10.0f}};
  for (const Case& c : cases) {
    Feed(car().transform().position(), {0, 0, c.speed}, 0.5f);
    EXPECT_FLOAT_EQ(stream().interpolationSpeed, c.smoothing) << c.speed;
  }
  EXPECT_NEAR(stream().expectedTime, 0.3f, 1e-6f);

  // Stale: the body stays, the fuel still follows.
  Feed(car().transform().position() + Vector3{0, 0, 2}, {0, 0, 10}, 0.4f);
  Frames(16);  // 0.32 s
  const Vector3 before = car().transform().position();
  stream().SmoothRemote();
  Frames(1);
  EXPECT_LT((car().transform().position() - before).magnitude(), 0.05f);
  EXPECT_FLOAT_EQ(fuel().GasolineValue(), 0.4f);

  // Six metres sideways snaps onto the moved-on target at once.
  const Vector3 at = car().transform().position();
  Feed(at + Vector3{6, 0, 0}, Vector3::zero, 0.4f);
  stream().SmoothRemote();
  Frames(1);
  EXPECT_LT((car().transform().position() - (at + Vector3{6, 0, 0})).magnitude(), 0.1f);

  // A packet with a position that is no number is dropped whole.
  const Vector3 kept = stream().networkPos;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Feed({nan, 0, 0}, Vector3::zero, 0.1f);
  EXPECT_EQ(stream().networkPos, kept);
  EXPECT_FLOAT_EQ(stream().currentGasoline, 0.4f);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "is dropped"));
}

TEST_F(FuelStreamTest, AFastCopyNeverFallsBackAlongTheRoad) {
  // A car at 61 m/s whose packets come 0.16 s apart (lost ones between): from about 0.1 s
  // after a packet the moved-on target runs more than the snap distance ahead of it.
  car().Car.rigidbody->SetIsKinematic(true);
  const Vector3 start = car().transform().position();
  const Vector3 road{0, 0, 1};
  float previous = -1e9f;
  for (int step = 0; step < 150; ++step) {
    const float now = 0.02f * static_cast<float>(step);
    if (step % 8 == 0) Feed(start + road * (61.0f * now), road * 61.0f, 0.5f);
    stream().SmoothRemote();
    Frames(1);
    const float along = Vector3::Dot(car().transform().position() - start, road);
    ASSERT_GE(along, previous - 1e-3f) << "step " << step;
    previous = along;
  }
  EXPECT_GT(previous, 150.0f);
}

TEST_F(FuelStreamTest, TheOwnerReadsTheSpeedItLastSentAndACopyTheOneItReceived) {
  engine::physics::Rigidbody& body = *car().Car.rigidbody;
  body.SetIsKinematic(false);
  body.SetVelocity({3, 0, 4});
  EXPECT_LT(stream().SqrSpeed(), 1.0f);  // nothing sent with that speed yet
  engine::net::NetStream out;
  out.BeginPart(0);
  stream().ExchangeState(out, engine::net::MessageInfo{});
  const float sent = body.velocity().sqrMagnitude();
  EXPECT_GT(sent, 0.0f);
  EXPECT_FLOAT_EQ(stream().SqrSpeed(), sent);
  ASSERT_EQ(out.parts().size(), 1u);
  EXPECT_EQ(out.parts()[0].size(), 4u);

  Feed(car().transform().position(), {0, 0, 20}, 0.5f);
  EXPECT_FLOAT_EQ(stream().SqrSpeed(), 400.0f);
}

TEST_F(FuelStreamTest, ACarPursuitTimesOnlyWhileTheGangstersCarIsSlow) {
  // A police trigger already between cars, aimed at this car's stream.
  auto* pursuit = engine::GameObject::Create("Pursuit")->AddComponent<game::PursuitController>();
  game::Timer* timer = engine::GameObject::Create("PursuitTimer")->AddComponent<game::Timer>();
  pursuit->Timer = timer;
  pursuit->PursuitTime = 60.0f;  // long enough never to end here
  auto* gangster = engine::GameObject::Create("Gangster")->AddComponent<StandInBot>();
  gangster->inVehicle = true;
  auto* trigger = engine::GameObject::Create("PoliceTrigger")->AddComponent<game::PoliceTrigger>();
  trigger->pursuitController = pursuit;
  trigger->target = gangster;
  trigger->network = &stream();
  trigger->carPursuit = true;
  const Vector3 at = car().transform().position();

  Feed(at, {0, 0, 5}, 0.5f);  // 25: still slow enough
  Frames(1);
  EXPECT_TRUE(trigger->carPursuitActive);
  EXPECT_EQ(pursuit->pursued.get(), gangster);
  EXPECT_FLOAT_EQ(timer->time, 60.0f);
  Frames(75);  // 1.5 s of the countdown
  EXPECT_LT(timer->time, 60.0f);

  Feed(at, {0, 0, 5.1f}, 0.5f);
  Frames(1);
  EXPECT_FALSE(trigger->carPursuitActive);
  EXPECT_EQ(pursuit->pursued.get(), nullptr);
  EXPECT_EQ(trigger->target.get(), gangster);

  Feed(at, {0, 0, 1}, 0.5f);
  Frames(1);
  EXPECT_TRUE(trigger->carPursuitActive);
  EXPECT_FLOAT_EQ(timer->time, 60.0f);
}

}  // namespace
}  // namespace cars_test
