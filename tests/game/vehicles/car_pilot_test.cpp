// The car pilot on the test track: it drives the player's car through the touch canvas to a
// goal behind the wall, lets go when the player is not at the wheel, and one seed gives one
// drive.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "car_fixture.h"
#include "engine/physics/physics.h"
#include "game/foundation/autopilot.h"
#include "game/vehicles/car_pilot.h"

namespace vehicles_test {
namespace {

using engine::Vector3;
using game::CarPilot;
using game::Tyx_CarControllerV3;

// 300 m before the goal, the track's wall between them.
const content::TrackPose kStart{{-60.0f, 0.05f, -390.0f}, engine::Quaternion::identity};
// The height is zero because the distance to the goal is measured on the ground plane.
const Vector3 kGoal{-60.0f, 0.0f, -90.0f};

// Seats a player's car, sets a pilot on it and asks the touch layer whether fingers are down, so
// the tests judge the pilot by the touches and the drive it produces.
class CarPilotTest : public CarTest {
 protected:
  // The player's car at the start, seated: registered, controllable, its engine running.
  Tyx_CarControllerV3* Seat() {
    Tyx_CarControllerV3* car = BuildTestCar(kStart);
    registry().RegisterPlayer(car, true);
    car->StartEngine(true);
    return car;
  }
  CarPilot& Pilot() {
    // Install is called again later to reach the same pilot, so it also serves as the lookup.
    CarPilot& pilot = CarPilot::Install(device());
    pilot.SetGoal(kGoal);
    return pilot;
  }
  bool Holds() {
    const game::Autopilot& hands = game::Autopilot::Install(device());
    // One finger is enough: a pilot that let go of the pedal but still steered counts as holding.
    return hands.IsFingerDown(CarPilot::kPedalFinger) || hands.IsFingerDown(CarPilot::kSteerFinger);
  }
};

TEST_F(CarPilotTest, DrivesRoundTheWallToTheGoalWithoutHittingItFast) {
  Tyx_CarControllerV3* car = Seat();
  Pilot();
  engine::GameObject* wallObject = engine::GameObject::Find("Concrete Wall");
  ASSERT_NE(wallObject, nullptr);
  // Stays at -1 if the wall is not touched, which then passes the speed limit below.
  float fastestAtTheWall = -1.0f;
  // The handler refers to locals of this test, so it must be unsubscribed before they go. For that
  // reason no fatal assertion stands between here and the Unsubscribe call.
  const engine::EventToken token = Tyx_CarControllerV3::OnTyxPlayerCollision().Subscribe(
      [&](Tyx_CarControllerV3* hit, const engine::physics::Collision& collision) {
        const engine::physics::Collider* other = collision.collider.get();
        if (hit == car && other != nullptr && &other->gameObject() == wallObject) {
          fastestAtTheWall = std::max(fastestAtTheWall, car->speed);
        }
      });
  float nearest = 1.0e9f;
  // 3000 frames of 0.02 s give the drive at most 60 s, and it ends early within 10 m of the goal.
  for (int frame = 0; frame < 3000 && nearest > 10.0f; ++frame) {
    Frames(1);
    const Vector3 at = car->transform().position();
    nearest = std::min(nearest, Vector3::Distance({at.x, 0.0f, at.z}, kGoal));
  }
  Tyx_CarControllerV3::OnTyxPlayerCollision().Unsubscribe(token);
  EXPECT_LT(nearest, 10.0f);
  EXPECT_LT(fastestAtTheWall, 20.0f) << "hit the wall at this speed";
}

TEST_F(CarPilotTest, HoldsNoFingerUnlessThePlayerIsAtTheWheel) {
  Tyx_CarControllerV3* car = Seat();
  Pilot();
  Seconds(1.0);
  EXPECT_TRUE(Holds());
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture and receive the car and the registry
    // as arguments.
    void (*set)(Tyx_CarControllerV3&, game::Tyx_SceneManager&);
  };
  const Case cases[] = {
      {"not controllable", [](Tyx_CarControllerV3& c, game::Tyx_SceneManager&) { c.canControl = false; }},
      {"driven from outside", [](Tyx_CarControllerV3& c, game::Tyx_SceneManager&) { c.externalController = true; }},
      {"out of the car", [](Tyx_CarControllerV3&, game::Tyx_SceneManager& r) { r.DeRegisterPlayer(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(*car, registry());
    Frames(2);
    EXPECT_FALSE(Holds());
    // Undoes all three changes whichever one the case made, so the pilot must take hold again and
    // the next case starts seated.
    car->canControl = true;
    car->externalController = false;
    registry().RegisterPlayer(car, true);
    Seconds(0.5);
    EXPECT_TRUE(Holds());
  }
}

TEST_F(CarPilotTest, OneSeedGivesOneDrive) {
  const auto drive = [this] {
    Seat();
    Pilot();
    Seconds(20.0);
    // The lambda returns the path by value, so the first copy outlives the restart.
    return CarPilot::Install(device()).path();
  };
  const std::vector<Vector3> first = drive();
  // Repeats the steps of the fixture's constructor, so both drives begin from the same state.
  Restart();
  ASSERT_TRUE(engine::SceneManager::LoadScene(kTrackScene));
  Frames(1);
  const std::vector<Vector3> second = drive();
  ASSERT_GE(first.size(), 15u);
  // Rules out two equal paths of a car that hardly moved.
  EXPECT_GT(Vector3::Distance(first.front(), first.back()), 50.0f);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace vehicles_test
