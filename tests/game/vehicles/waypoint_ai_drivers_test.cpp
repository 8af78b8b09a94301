// The waypoint-or-chase driver (its detector, chase, registry entry and siren) and the
// sweeping driver (its rays, navigation, laps, failures and hand-back), on the test track.

#include <gtest/gtest.h>

#include <string>

#include "car_fixture.h"
#include "engine/render/light.h"
#include "game/vehicles/tyx_ai_car_controller.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_ai_car_controller_v2.h"
#include "game/vehicles/tyx_lights.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::Tyx_AICarController;
using game::Tyx_AICarControllerV2;
using game::Tyx_CarControllerV3;

class WaypointDriversTest : public CarTest {
 protected:
  static content::TrackPose At(float x, float z, float yaw = 0.0f) {
    return {{x, 0.05f, z}, Quaternion::Euler(0.0f, yaw, 0.0f)};
  }
  // A test-body car whose engine runs, with a chasing driver hunting cars tagged "Player".
  Tyx_AICarController* Chaser(const content::TrackPose& pose) {
    car_ = BuildTestCar(pose, true, "Chaser");
    car_->StartEngine(true);
    auto* d = car_->gameObject().AddComponent<Tyx_AICarController>();
    d->_AIType = Tyx_AICarController::AIType::ChaseTarget;
    return d;
  }
  Tyx_CarControllerV3* Target(float x, float z, bool tagged = true) {
    Tyx_CarControllerV3* car = BuildTestCar(At(x, z), true, "Target");
    if (tagged) car->gameObject().SetTag("Player");
    return car;
  }
  Tyx_AICarControllerV2* Sweeper(const content::TrackPose& pose) {
    car_ = BuildTestCar(pose, true, "Sweeper");
    car_->StartEngine(true);
    return car_->gameObject().AddComponent<Tyx_AICarControllerV2>();
  }
  // A solid wall piece whose near face is `distance` from `origin` along `direction`.
  static GameObject* Wall(Vector3 origin, Vector3 direction, float distance) {
    GameObject* box = GameObject::Create("Wall");
    box->transform().SetPositionAndRotation(origin + direction * (distance + 0.05f),
                                            Quaternion::LookRotation(direction, Vector3::up));
    box->AddComponent<engine::physics::BoxCollider>()->SetSize({0.4f, 4.0f, 0.1f});
    return box;
  }
  // A brake zone of `speed` round `at`.
  static game::Tyx_AIBrakeZone* Zone(Vector3 at, float speed) {
    GameObject* zone = GameObject::Create("Stop Zone");
    zone->transform().SetPosition(at);
    auto* box = zone->AddComponent<engine::physics::BoxCollider>();
    box->SetSize({20.0f, 6.0f, 20.0f});
    box->SetIsTrigger(true);
    auto* component = zone->AddComponent<game::Tyx_AIBrakeZone>();
    component->targetSpeed = speed;
    return component;
  }
  // The chaser's car held where it stands (its body kinematic) while its driver works.
  void Parked() { car_->GetComponent<engine::physics::Rigidbody>()->SetIsKinematic(true); }
  static float Distance(const engine::Component& a, const engine::Component& b) {
    return (a.transform().position() - b.transform().position()).magnitude();
  }

  Tyx_CarControllerV3* car_ = nullptr;
};

// Cars placed at distances, one frame at a time.
TEST_F(WaypointDriversTest, DetectorHoldsTaggedCarsBetweenItsRadiusAndAQuarterMore) {
  Tyx_AICarController* d = Chaser(At(0.0f, -300.0f));
  Parked();
  Frames(2);
  ASSERT_TRUE(d->detector);
  EXPECT_FALSE(d->targetChase);

  Tyx_CarControllerV3* far = Target(-80.0f, -300.0f);  // 80 m
  Tyx_CarControllerV3* near = Target(0.0f, -260.0f);   // 40 m
  Frames(2);
  EXPECT_EQ(d->targetsInZone.size(), 2u);
  EXPECT_EQ(d->targetChase.get(), &near->transform());

  // Out to 110 m it stays, now behind the other; beyond 125 m it is dropped.
  near->transform().SetPosition({0.0f, 0.05f, -190.0f});
  Frames(2);
  EXPECT_EQ(d->targetsInZone.size(), 2u);
  EXPECT_EQ(d->targetChase.get(), &far->transform());
  near->transform().SetPosition({0.0f, 0.05f, -174.0f});
  Frames(1);
  EXPECT_EQ(d->targetsInZone.size(), 1u);
  // Back inside the sphere it is found again.
  near->transform().SetPosition({0.0f, 0.05f, -270.0f});
  Frames(2);
  EXPECT_EQ(d->targetChase.get(), &near->transform());

  // Deactivated, then destroyed: each leaves the list the next frame.
  near->gameObject().SetActive(false);
  Frames(1);
  EXPECT_EQ(d->targetChase.get(), &far->transform());
  engine::Destroy(&far->gameObject());
  Frames(2);
  EXPECT_TRUE(d->targetsInZone.empty());
  EXPECT_FALSE(d->targetChase);
}

TEST_F(WaypointDriversTest, DetectorIgnoresUntaggedCarsBodilessCollidersAndItsOwnCar) {
  Tyx_AICarController* d = Chaser(At(0.0f, -300.0f));
  car_->gameObject().SetTag("Player");
  Target(20.0f, -300.0f, false);
  GameObject* post = GameObject::Create("Post");
  post->SetTag("Player");
  post->transform().SetPosition({-20.0f, 1.0f, -300.0f});
  post->AddComponent<engine::physics::BoxCollider>();
  Frames(3);
  EXPECT_TRUE(d->targetsInZone.empty());
  EXPECT_FALSE(d->targetChase);
}

TEST_F(WaypointDriversTest, BrakeZoneCountsOnlyWhenTheCarItselfIsInIt) {
  // The track's zone spans z 220 .. 280 on x = -50; the car stands 60 m before it, well
  // inside its detector's reach.
  Tyx_AICarController* d = Chaser(At(-50.0f, 160.0f));
  car_->canControl = false;  // parked: only the trigger hooks run
  Frames(3);
  EXPECT_FALSE(d->inBrakeZone);
  car_->transform().SetPosition({-50.0f, 0.05f, 250.0f});
  Frames(3);
  EXPECT_TRUE(d->inBrakeZone);
  EXPECT_EQ(d->maximumSpeedInBrakeZone, 50.0f);
}

TEST_F(WaypointDriversTest, ChaserDrivesToATaggedCarWithoutTouchingTheHandbrake) {
  Tyx_AICarController* d = Chaser(At(0.0f, -300.0f));
  Tyx_CarControllerV3* target = Target(-30.0f, -210.0f);
  Frames(1);
  EXPECT_TRUE(car_->externalController);
  // The handbrake is left to whoever set it.
  car_->handbrakeInput = 0.5f;
  d->FeedTyx();
  EXPECT_EQ(car_->handbrakeInput, 0.5f);
  car_->handbrakeInput = 0.0f;
  bool reached = false;
  for (int i = 0; i < 1500 && !reached; ++i) {
    Frames(1);
    reached = Distance(*d, *target) < 10.0f;
  }
  EXPECT_TRUE(reached) << "at " << d->transform().position();

  // The detector travels with the car: a tagged car 150 m from where the chase began, but
  // near the car now, is found once the first target is gone.
  const Vector3 here = d->transform().position();
  Tyx_CarControllerV3* next = Target(here.x - 50.0f, -150.0f);
  engine::Destroy(&target->gameObject());
  Frames(3);
  EXPECT_EQ(d->targetChase.get(), &next->transform()) << "at " << here;
}

TEST_F(WaypointDriversTest, ChaserSharesTheTeamDriversRaysAndStuckRecovery) {
  Tyx_AICarController* d = Chaser(content::VehicleTestTrackSpawn(0));
  Frames(1);
  const engine::Transform& t = d->transform();
  const Vector3 origin = t.position() + t.forward() * car_->FrontLeftWheelCollider->transform().localPosition().z;
  Wall(origin, Quaternion::AngleAxis(7.0f, t.up()) * t.forward(), 5.0f);
  Frames(1);
  d->FixedRaycasts();
  EXPECT_NEAR(d->rayInput, -0.75f, 0.01f);
  EXPECT_TRUE(d->ignoreWaypointNow);

  car_->direction = 1;
  for (int i = 0; i < 102; ++i) {
    car_->speed = 4.0f;
    d->Resetting();
  }
  EXPECT_EQ(car_->direction, -1);
}

TEST_F(WaypointDriversTest, RegistryListsTheDriversCarWhileTheDriverLives) {
  game::Tyx_SceneManager& r = registry();
  const auto listed = [&](const Tyx_CarControllerV3* car) {
    for (const auto& v : r.allVehicles) {
      if (v.get() == car) return true;
    }
    return false;
  };
  // Twice: the second time after the registry was switched off and on.
  for (int round = 0; round < 2; ++round) {
    car_ = BuildTestCar(At(10.0f * static_cast<float>(round), -300.0f), true, "Listed");
    r.allVehicles.clear();  // the car announced itself; only the driver's events count here
    auto* d = car_->gameObject().AddComponent<Tyx_AICarController>();
    EXPECT_TRUE(listed(car_)) << round;
    engine::Destroy(d);
    Frames(1);
    EXPECT_FALSE(listed(car_)) << round;
    r.SetEnabled(false);
    r.SetEnabled(true);
  }
}

TEST_F(WaypointDriversTest, SirenFlashesExactlyWhileTheDriverChases) {
  Tyx_AICarController* d = Chaser(At(0.0f, -300.0f));
  Parked();
  GameObject* bar = GameObject::Create("Siren");
  bar->transform().SetParent(&car_->transform(), false);
  auto* siren = bar->AddComponent<game::Tyx_PoliceSiren>();
  for (int i = 0; i < 4; ++i) {
    GameObject* lamp = GameObject::Create(i < 2 ? "Red" : "Blue");
    lamp->transform().SetParent(&bar->transform(), false);
    (i < 2 ? siren->redLights : siren->blueLights).emplace_back(lamp->AddComponent<engine::render::Light>());
  }
  Frames(2);
  EXPECT_EQ(siren->AI.get(), d);
  EXPECT_EQ(siren->sirenMode, game::Tyx_PoliceSiren::SirenMode::Off);
  Tyx_CarControllerV3* target = Target(0.0f, -250.0f);
  Frames(2);
  EXPECT_EQ(siren->sirenMode, game::Tyx_PoliceSiren::SirenMode::On);
  target->transform().SetPosition({0.0f, 0.05f, -150.0f});
  Frames(2);
  EXPECT_FALSE(d->targetChase);
  EXPECT_EQ(siren->sirenMode, game::Tyx_PoliceSiren::SirenMode::Off);
}

TEST_F(WaypointDriversTest, SweepCrossesFromTheSidesToTheNoseFasterWithSpeed) {
  Tyx_AICarControllerV2* v = Sweeper(At(0.0f, -300.0f));
  Frames(1);
  v->SetEnabled(false);  // the test runs its frame step
  for (auto [speed, frames] : {std::pair{0.0f, 100}, {50.0f, 50}, {100.0f, 50}}) {
    v->rayAngleDot = 0.0f;
    int n = 0;
    while (v->rayAngleDot < 1.0f - 1e-4f && n < 500) {
      car_->speed = speed;
      v->FrameStep();
      ++n;
    }
    EXPECT_EQ(n, frames) << speed;
  }
  // Past 1 the sweep starts again.
  v->rayAngleDot = 1.01f;
  v->FrameStep();
  EXPECT_LT(v->rayAngleDot, 0.1f);

  // Half way the rays point 41.5 degrees off the nose and reach 15 m; a wall 6 m along one
  // gives (1 - 6 / 15) x 0.5, pushing away from its side.
  for (const float side : {-1.0f, 1.0f}) {
    v->rayAngleDot = 0.5f;
    v->FrameStep();  // places the rays
    const Vector3 direction = Quaternion::AngleAxis(side * 41.5f, v->up) * v->forward;
    GameObject* wall = Wall(v->rayPosition, direction, 6.0f);
    v->rayAngleDot = 0.5f;
    v->FrameStep();
    EXPECT_NEAR(v->dynamicRayWidth, 15.0f, 1e-4f);
    EXPECT_NEAR(v->steerInputOffset, -side * 0.3f, 0.01f) << side;
    engine::Destroy(wall);
    Frames(1);
  }
}

TEST_F(WaypointDriversTest, SweeperNavigationTable) {
  // Facing +x on the oval's front straight: waypoint 0 lies hard left.
  Tyx_AICarControllerV2* v = Sweeper(At(50.0f, 150.0f, 90.0f));
  car_->canControl = false;
  Frames(1);
  v->Navigation();
  Frames(2);
  struct Case {
    int direction;
    float speed;
    bool changingGear;
    float steer, gas, brake;
  };
  for (const Case& c : {Case{1, 5, false, -1, 1, 0}, Case{-1, 5, false, 1, 1, 0}, Case{1, 15, false, -1, 0.9f, 0},
                        Case{1, 30, false, -1, 0.9f, 0.85f}, Case{1, 30, true, -1, 0, 0.85f}}) {
    car_->direction = c.direction;
    car_->speed = c.speed;
    car_->changingGear = c.changingGear;
    v->Navigation();
    EXPECT_NEAR(v->steerInput, c.steer, 0.02f) << c.direction << " " << c.speed;
    EXPECT_NEAR(v->gasInput, c.gas, 0.02f) << c.speed;
    EXPECT_NEAR(v->brakeInput, c.brake, 0.02f) << c.speed;
  }
  car_->changingGear = false;
  car_->direction = 1;
  v->inBrakeZone = true;
  v->maximumSpeedInBrakeZone = 50.0f;
  for (auto [speed, gas, brake] : {std::tuple{25.0f, 0.5f, 0.0f}, {75.0f, 0.0f, 0.5f}}) {
    car_->speed = speed;
    v->Navigation();
    EXPECT_NEAR(v->gasInput, gas, 1e-4f) << speed;
    EXPECT_NEAR(v->brakeInput, brake, 1e-4f) << speed;
  }

  // Stuck: back after 2 s, forward again at 20 km/h.
  v->rigid = {};
  for (int i = 0; i < 102; ++i) {
    car_->speed = 4.0f;
    v->Resetting();
  }
  EXPECT_EQ(car_->direction, -1);
  car_->speed = 20.0f;
  v->Resetting();
  EXPECT_EQ(car_->direction, 1);
  EXPECT_EQ(v->resetTime, 0.0f);
}

TEST_F(WaypointDriversTest, SweeperPassesTheOvalsWaypoints) {
  Tyx_AICarControllerV2* v = Sweeper(content::VehicleTestTrackOvalStart());
  // The oval's bends suit about 60 km/h.
  v->limitSpeed = true;
  v->maximumSpeed = 60.0f;
  for (int i = 0; i < 12000 && v->lap < 2; ++i) Frames(1);
  EXPECT_EQ(v->lap, 2) << "waypoint " << v->currentWaypoint << " at " << v->transform().position();
  EXPECT_EQ(v->currentWaypoint, 0);
  EXPECT_EQ(v->totalWaypointPassed, 2 * content::kTrackWaypoints);
}

TEST_F(WaypointDriversTest, SweeperSwitchesItselfOffWithoutWaypointsOrTarget) {
  auto* empty = GameObject::Create("Empty Loop")->AddComponent<game::Tyx_AIWaypointsContainer>();
  struct Case {
    Tyx_AICarControllerV2::AIType mode;
    game::Tyx_AIWaypointsContainer* container;
    const char* error;
  };
  int spawn = 0;
  for (const Case& c : {Case{Tyx_AICarControllerV2::AIType::FollowWaypoints, nullptr, "Waypoints Container Couldn't Found!"},
                        Case{Tyx_AICarControllerV2::AIType::FollowWaypoints, empty,
                             "Waypoints Container Doesn't Have Any Waypoints!"},
                        Case{Tyx_AICarControllerV2::AIType::ChasePlayer, nullptr, "Target Chase Couldn't Found!"}}) {
    Tyx_AICarControllerV2* v = Sweeper(content::VehicleTestTrackSpawn(spawn++));
    v->_AIType = c.mode;
    v->waypointsContainer = c.container;
    Frames(2);
    EXPECT_FALSE(v->enabled()) << c.error;
    EXPECT_TRUE(device().log().Contains(engine::LogLevel::Error, c.error)) << c.error;
  }
}

TEST_F(WaypointDriversTest, SweeperHandsTheCarBackToTheKeyboard) {
  settings().controllerType = game::Tyx_Settings::ControllerType::Keyboard;
  Tyx_AICarControllerV2* v = Sweeper(content::VehicleTestTrackSpawn(0));
  Frames(2);
  EXPECT_TRUE(car_->externalController);
  v->ControlCar = false;
  Frames(1);
  EXPECT_FALSE(car_->externalController);
  input().InjectKeyDown(engine::input::KeyCode::W);
  Frames(2);
  EXPECT_FLOAT_EQ(car_->gasInput, 1.0f);
  input().InjectKeyUp(engine::input::KeyCode::W);
}

TEST_F(WaypointDriversTest, StopZoneHoldsEitherDriverAndWarnsOnce) {
  Tyx_AICarController* d = Chaser(At(-30.0f, -300.0f));
  d->_AIType = Tyx_AICarController::AIType::FollowWaypoints;
  game::Tyx_AIBrakeZone* first = Zone({-30.0f, 1.0f, -300.0f}, 0.0f);
  Tyx_AICarControllerV2* v = Sweeper(At(30.0f, -300.0f));
  game::Tyx_AIBrakeZone* second = Zone({30.0f, 1.0f, -300.0f}, 0.0f);
  const std::size_t warnings = device().log().Count(engine::LogLevel::Warning);
  Frames(20);
  EXPECT_TRUE(first->warned);
  EXPECT_TRUE(second->warned);
  EXPECT_EQ(device().log().Count(engine::LogLevel::Warning), warnings + 2);
  EXPECT_EQ(d->gasInput, 0.0f);
  EXPECT_EQ(d->brakeInput, 1.0f);
  EXPECT_EQ(v->gasInput, 0.0f);
  EXPECT_EQ(v->brakeInput, 1.0f);
  EXPECT_LT(car_->speed, 2.0f);
}

}  // namespace
}  // namespace vehicles_test
