// The team AI driver: its driving formulas, rays, stuck recovery, the obstacle trigger and
// its hold on the car's enter zone, on test-body cars of the test track.

#include <gtest/gtest.h>

#include "car_fixture.h"
#include "content/car_templates.h"
#include "engine/physics/physics.h"
#include "game/cars/kz_vehicle_enter_trigger.h"
#include "game/players/mock_player.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using game::Tyx_AICarControllerTeam;

class TeamDriverTest : public CarTest {
 protected:
  // A parked test-body car with the bot's (disabled) driver; the tests call its steps.
  Tyx_AICarControllerTeam* Driver(int spawn = 0) {
    GameObject* root = GameObject::Create("BotCar");
    const content::TrackPose pose = content::VehicleTestTrackSpawn(spawn);
    root->transform().SetPositionAndRotation(pose.position, pose.rotation);
    car_ = content::BuildCarBody(*root, "TestBody", {.bot = true, .botTargetTag = "Gang"});
    EXPECT_NE(car_, nullptr);
    auto* driver = root->GetComponent<Tyx_AICarControllerTeam>();
    EXPECT_NE(driver, nullptr);
    return driver;
  }
  // A solid box whose near face lies `distance` along the ray at `angle` from the driver's
  // ray origin.
  GameObject* Obstacle(Tyx_AICarControllerTeam& driver, float angle, float distance, bool trigger = false) {
    const engine::Transform& t = driver.transform();
    const float axle = car_->FrontLeftWheelCollider->transform().localPosition().z;
    const Vector3 origin = t.position() + t.forward() * axle;
    const Quaternion turn = Quaternion::AngleAxis(angle, t.up()) * t.rotation();
    GameObject* box = GameObject::Create("Obstacle");
    box->transform().SetPositionAndRotation(origin + turn * Vector3::forward * (distance + 0.05f), turn);
    auto* collider = box->AddComponent<engine::physics::BoxCollider>();
    collider->SetSize({0.4f, 4.0f, 0.1f});
    collider->SetIsTrigger(trigger);
    return box;
  }

  game::Tyx_CarControllerV3* car_ = nullptr;
};

TEST_F(TeamDriverTest, BrakeZoneGasAndBrakeFollowTheZoneSpeed) {
  Tyx_AICarControllerTeam* d = Driver();
  auto* container = GameObject::Create("Loop")->AddComponent<game::Tyx_AIWaypointsContainer>();
  container->waypoints.push_back(&GameObject::Create("Far")->transform());
  container->waypoints[0]->SetPosition({0.0f, 0.0f, 400.0f});
  d->waypointsContainer = container;
  d->_AIType = Tyx_AICarControllerTeam::AIType::FollowWaypoints;
  d->inBrakeZone = true;
  d->maximumSpeedInBrakeZone = 50.0f;
  struct Case {
    float speed;
    bool changingGear;
    float gas;
    float brake;
  };
  for (const Case& c : {Case{0, false, 1, 0}, Case{25, false, 0.5f, 0}, Case{50, false, 0, 0}, Case{75, false, 0, 0.5f},
                        Case{100, false, 0, 1}, Case{120, false, 0, 1}, Case{25, true, 0, 0}}) {
    car_->speed = c.speed;
    car_->changingGear = c.changingGear;
    d->Navigation();
    EXPECT_NEAR(d->gasInput, c.gas, 1e-4f) << c.speed;
    EXPECT_NEAR(d->brakeInput, c.brake, 1e-4f) << c.speed;
  }
  // A stop zone holds the car.
  d->maximumSpeedInBrakeZone = 0.0f;
  car_->changingGear = false;
  car_->speed = 10.0f;
  d->Navigation();
  EXPECT_EQ(d->gasInput, 0.0f);
  EXPECT_EQ(d->brakeInput, 1.0f);

  // Outside zones: steering by the rays alone, braking with the steer from 25 km/h, the gas
  // floor at 0.75 and none while changing gear.
  d->inBrakeZone = false;
  d->rayInput = -0.75f;
  d->ignoreWaypointNow = true;
  car_->speed = 30.0f;
  car_->direction = -1;
  d->Navigation();
  EXPECT_NEAR(d->steerInput, 0.75f, 1e-5f);
  EXPECT_NEAR(d->brakeInput, 0.25f * 0.75f, 1e-5f);
  EXPECT_NEAR(d->gasInput, 1.0f, 1e-5f);
  car_->changingGear = true;
  car_->speed = 5.0f;
  d->Navigation();
  EXPECT_EQ(d->gasInput, 0.0f);
  EXPECT_EQ(d->brakeInput, 0.0f);
}

TEST_F(TeamDriverTest, ChaseWithoutTargetHoldsTheCar) {
  Tyx_AICarControllerTeam* d = Driver();
  d->_AIType = Tyx_AICarControllerTeam::AIType::ChaseTarget;
  d->gasInput = 1.0f;
  d->Navigation();
  EXPECT_EQ(d->gasInput, 0.0f);
  EXPECT_EQ(d->brakeInput, 1.0f);
  EXPECT_EQ(d->steerInput, 0.0f);
}

TEST_F(TeamDriverTest, ChaseTakesTheNearestPlayerOfTheTagUntilItIsGone) {
  Tyx_AICarControllerTeam* d = Driver();
  const Vector3 at = d->transform().position();
  const auto player = [&](game::Team team, Vector3 offset) {
    GameObject* object = GameObject::Create("Player");
    object->transform().SetPosition(at + offset);
    object->AddComponent<game::MockPlayer>()->team = team;
    return object;
  };
  player(game::Team::Police, {0, 0, 5});
  GameObject* first = player(game::Team::Gang, {30, 0, 0});
  player(game::Team::Gang, {-30, 0, 0});  // as far as the first: the earlier one wins
  player(game::Team::Gang, {0, 0, 50});
  Frames(1);
  d->FrameStep();
  EXPECT_EQ(d->targetChase.get(), &first->transform());
  // A nearer one does not take over a held target.
  player(game::Team::Gang, {0, 0, 10});
  Frames(1);
  d->FrameStep();
  EXPECT_EQ(d->targetChase.get(), &first->transform());
  engine::Destroy(first);
  Frames(1);
  d->FrameStep();
  ASSERT_NE(d->targetChase.get(), nullptr);
  EXPECT_EQ(d->targetChase->position(), at + Vector3(0, 0, 10));
}

TEST_F(TeamDriverTest, RaysCountSolidObstaclesOnly) {
  Tyx_AICarControllerTeam* d = Driver();
  Frames(1);
  // The tight right ray alone, 5 m away.
  GameObject* right = Obstacle(*d, 7.0f, 5.0f);
  Frames(1);
  d->FixedRaycasts();
  EXPECT_NEAR(d->rayInput, -0.75f, 0.01f);
  EXPECT_TRUE(d->raycasting);
  EXPECT_TRUE(d->ignoreWaypointNow);

  // The tight left ray at the same distance cancels it.
  GameObject* left = Obstacle(*d, -7.0f, 5.0f);
  Frames(1);
  d->FixedRaycasts();
  EXPECT_NEAR(d->rayInput, 0.0f, 0.01f);
  EXPECT_TRUE(d->raycasting);
  EXPECT_FALSE(d->ignoreWaypointNow);
  engine::Destroy(left);

  // A trigger volume nearer on the same ray leaves the wall behind it counted.
  Obstacle(*d, 7.0f, 2.0f, true);
  Frames(1);
  d->FixedRaycasts();
  EXPECT_NEAR(d->rayInput, -0.75f, 0.01f);

  // Nothing but the car itself and triggers: no ray counts.
  engine::Destroy(right);
  Frames(1);
  d->FixedRaycasts();
  EXPECT_FALSE(d->raycasting);
  EXPECT_EQ(d->rayInput, 0.0f);
}

TEST_F(TeamDriverTest, FeedTyxHandsTheWishesToTheController) {
  Tyx_AICarControllerTeam* d = Driver();
  d->gasInput = 0.8f;
  d->brakeInput = 0.1f;
  d->steerInput = 1.0f;
  d->smoothedSteer = false;
  car_->handbrakeInput = 1.0f;
  car_->direction = 1;
  d->FeedTyx();
  EXPECT_FLOAT_EQ(car_->gasInput, 0.8f);
  EXPECT_FLOAT_EQ(car_->brakeInput, 0.1f);
  EXPECT_FLOAT_EQ(car_->steerInput, 1.0f);
  EXPECT_EQ(car_->handbrakeInput, 0.0f);

  // Reversing: the gas wish becomes the brake.
  car_->direction = -1;
  d->FeedTyx();
  EXPECT_EQ(car_->gasInput, 0.0f);
  EXPECT_FLOAT_EQ(car_->brakeInput, 0.8f);

  // The speed limit fades the gas over its last tenth.
  car_->direction = 1;
  d->limitSpeed = true;
  d->maximumSpeed = 100.0f;
  for (auto [speed, factor] : {std::pair{50.0f, 1.0f}, {90.0f, 1.0f}, {95.0f, 0.5f}, {100.0f, 0.0f}}) {
    car_->speed = speed;
    d->FeedTyx();
    EXPECT_NEAR(car_->gasInput, 0.8f * factor, 1e-4f) << speed;
  }

  // Smoothed steering moves by the step time x 20.
  d->smoothedSteer = true;
  car_->steerInput = 0.0f;
  d->FeedTyx();
  const float step = static_cast<float>(device().time().dt);
  EXPECT_NEAR(car_->steerInput, std::min(1.0f, step * 20.0f), 1e-4f);
}

TEST_F(TeamDriverTest, StuckCarBacksUpAfterTwoSeconds) {
  Tyx_AICarControllerTeam* d = Driver();
  Frames(1);
  const float step = static_cast<float>(device().time().dt);
  const int twoSeconds = static_cast<int>(2.0f / step + 0.5f);
  car_->speed = 4.0f;
  car_->direction = 1;
  // Steps until the direction changes (the count is of float step times, so within one).
  const auto stepsUntilFlip = [&] {
    const int before = car_->direction;
    int steps = 0;
    while (car_->direction == before && steps < 10 * twoSeconds) {
      d->Resetting();
      ++steps;
    }
    return steps;
  };
  EXPECT_NEAR(stepsUntilFlip(), twoSeconds, 1);
  EXPECT_EQ(car_->direction, -1);
  EXPECT_NEAR(stepsUntilFlip(), twoSeconds, 1);
  EXPECT_EQ(car_->direction, 1);
  EXPECT_EQ(d->resetTime, 0.0f);

  // Reaching 25 km/h ends it too, and the count restarts.
  EXPECT_NEAR(stepsUntilFlip(), twoSeconds, 1);
  car_->speed = 25.0f;
  d->Resetting();
  EXPECT_EQ(car_->direction, 1);
  EXPECT_EQ(d->resetTime, 0.0f);
}

// The obstacle trigger backs the car away from what enters it and ends 1 s after it has
// gone, also when the obstacle is destroyed or deactivated inside.
TEST_F(TeamDriverTest, ObstacleTriggerHoldsOneObstacleUntilItLeaves) {
  Tyx_AICarControllerTeam* d = Driver();
  auto* trigger = d->GetComponentInChildren<game::AIForwardObstacleTrigger>();
  ASSERT_NE(trigger, nullptr);
  const Vector3 ahead = trigger->transform().position();
  const auto block = [&](float x) {
    GameObject* box = GameObject::Create("Block");
    box->transform().SetPosition(ahead + Vector3{x, 0.0f, 0.0f});
    box->AddComponent<engine::physics::BoxCollider>()->SetSize({0.3f, 0.3f, 0.3f});
    return box;
  };
  for (const bool destroy : {true, false}) {
    GameObject* first = block(-0.3f);
    Frames(2);
    ASSERT_TRUE(d->IsBackwardMovement());
    GameObject* second = block(0.3f);
    Frames(2);
    EXPECT_EQ(trigger->target.get(), first->GetComponent<engine::physics::Collider>());
    engine::Destroy(second);
    if (destroy) {
      engine::Destroy(first);
    } else {
      first->SetActive(false);
    }
    Seconds(0.6);
    EXPECT_TRUE(d->IsBackwardMovement()) << destroy;
    Seconds(0.6);
    EXPECT_FALSE(d->IsBackwardMovement()) << destroy;
    EXPECT_FALSE(trigger->target);
  }
}

TEST_F(TeamDriverTest, BotTemplatesHuntTheOtherTeamAndHideTheEnterZone) {
  for (auto [name, tag] : {std::pair{"PoliceSedan", "Gang"}, {"GangHatch", "Police"}}) {
    GameObject* root = content::BuildMatchCar(name, name, true);
    ASSERT_NE(root, nullptr);
    auto* d = root->GetComponent<Tyx_AICarControllerTeam>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->enabled());
    EXPECT_EQ(d->targetTag, tag);
    EXPECT_EQ(d->_AIType, Tyx_AICarControllerTeam::AIType::ChaseTarget);
    ASSERT_TRUE(d->enterTrigger);
    GameObject& zone = d->enterTrigger->gameObject();
    EXPECT_EQ(zone.name(), "EnterZone");
    ASSERT_NE(d->GetComponentInChildren<game::AIForwardObstacleTrigger>(), nullptr);
    d->SetEnabled(true);
    EXPECT_FALSE(zone.activeSelf());
    d->SetEnabled(false);
    EXPECT_TRUE(zone.activeSelf());
    d->SetEnabled(true);
    engine::Destroy(d);
    Frames(1);
    EXPECT_TRUE(zone.activeSelf());
  }
  // The plain versions have no driver.
  GameObject* plain = content::BuildMatchCar("PoliceSedan", "PoliceSedan", false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetComponent<Tyx_AICarControllerTeam>(), nullptr);
}

}  // namespace
}  // namespace vehicles_test
