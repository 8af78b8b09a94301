// The team AI driver on the test track's navigation mesh: the chase round the wall, two laps
// of the waypoint oval through its brake zone, and a chase with nobody to chase.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "car_fixture.h"
#include "engine/core/log.h"
#include "game/players/mock_player.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using game::Tyx_AICarControllerTeam;

std::string Where(const engine::Component& c) {
  const Vector3 p = c.transform().position();
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
}

class TeamDrivingTest : public CarTest {
 protected:
  // A bot car of the test body at `pose`, activated as the master activates a bot's car, its
  // driver in `mode` and enabled.
  Tyx_AICarControllerTeam* Bot(const content::TrackPose& pose, Tyx_AICarControllerTeam::AIType mode) {
    GameObject* root = GameObject::Create("BotCar");
    root->transform().SetPositionAndRotation(pose.position, pose.rotation);
    car_ = content::BuildCarBody(*root, "TestBody", {.bot = true, .botTargetTag = "Gang"});
    EXPECT_NE(car_, nullptr);
    auto* driver = root->GetComponent<Tyx_AICarControllerTeam>();
    EXPECT_NE(driver, nullptr);
    driver->_AIType = mode;
    car_->Activate(true, true, false);
    driver->SetEnabled(true);
    return driver;
  }
  GameObject* Gangster(Vector3 at) {
    GameObject* object = GameObject::Create("Gangster");
    object->transform().SetPosition(at);
    object->AddComponent<game::MockPlayer>()->team = game::Team::Gang;
    return object;
  }
  // Runs frames until `done` or `seconds` of game time; true when done. Tracks the longest
  // stretch the car spent under 5 km/h.
  template <class F>
  bool DriveUntil(F done, double seconds) {
    const int frames = static_cast<int>(seconds / 0.02 + 0.5);
    double slow = 0.0;
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      slow = car_->speed < 5.0f ? slow + 0.02 : 0.0;
      longestStop_ = std::max(longestStop_, slow);
      if (done()) return true;
    }
    return false;
  }

  game::Tyx_CarControllerV3* car_ = nullptr;
  double longestStop_ = 0.0;
};

TEST_F(TeamDrivingTest, ChaseGoesRoundTheWallToAPlayerOfTheTag) {
  // The wall stands across x -75 .. -45 at z = -100; the car and the gangster face each
  // other through it, 150 m apart.
  content::TrackPose start{{-60.0f, 0.05f, -175.0f}, engine::Quaternion::identity};
  Tyx_AICarControllerTeam* d = Bot(start, Tyx_AICarControllerTeam::AIType::ChaseTarget);
  GameObject* target = Gangster({-60.0f, 0.0f, -25.0f});
  const auto near = [&] { return (d->transform().position() - target->transform().position()).magnitude() < 10.0f; };
  EXPECT_TRUE(DriveUntil(near, 40.0)) << "ended at " << Where(*d);
  EXPECT_EQ(d->targetChase.get(), &target->transform());
}

TEST_F(TeamDrivingTest, WaypointLoopIsDrivenTwiceThroughTheBrakeZone) {
  Tyx_AICarControllerTeam* d = Bot(content::VehicleTestTrackOvalStart(), Tyx_AICarControllerTeam::AIType::FollowWaypoints);
  // The bends are 50 m half circles between asphalt edges 50 m away: at the match's 90 km/h
  // the test body runs wide off the track.
  d->maximumSpeed = 60.0f;
  bool braked = false;
  float zoneSpeed = 0.0f;
  const auto twoLaps = [&] {
    if (d->inBrakeZone) {
      braked = true;
      zoneSpeed = d->maximumSpeedInBrakeZone;
    }
    return d->lap >= 2;
  };
  ASSERT_TRUE(DriveUntil(twoLaps, 240.0)) << "lap " << d->lap << ", waypoint " << d->currentWaypoint << " at "
                                          << Where(*d);
  EXPECT_EQ(d->lap, 2);
  EXPECT_EQ(d->currentWaypoint, 0);
  EXPECT_EQ(d->totalWaypointPassed, 2 * content::kTrackWaypoints);
  EXPECT_TRUE(braked);
  EXPECT_EQ(zoneSpeed, 50.0f);
  EXPECT_LE(longestStop_, 4.0);
}

TEST_F(TeamDrivingTest, ChaseWithNobodyOfTheTagHoldsTheCarQuietly) {
  Tyx_AICarControllerTeam* d = Bot(content::VehicleTestTrackSpawn(0), Tyx_AICarControllerTeam::AIType::ChaseTarget);
  GameObject* police = GameObject::Create("Officer");
  police->transform().SetPosition(d->transform().position() + Vector3{0.0f, 0.0f, 30.0f});
  police->AddComponent<game::MockPlayer>()->team = game::Team::Police;
  const std::size_t warnings = device().log().Count(engine::LogLevel::Warning);
  const std::size_t errors = device().log().Count(engine::LogLevel::Error);
  Seconds(2.0);
  EXPECT_FALSE(d->targetChase);
  EXPECT_EQ(car_->brakeInput, 1.0f);
  EXPECT_EQ(car_->gasInput, 0.0f);
  EXPECT_LT(car_->speed, 1.0f);
  EXPECT_EQ(device().log().Count(engine::LogLevel::Warning), warnings);
  EXPECT_EQ(device().log().Count(engine::LogLevel::Error), errors);
}

}  // namespace
}  // namespace vehicles_test
