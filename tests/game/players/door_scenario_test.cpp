// A networked rotating door across devices A (master), B and C: any member asks the master to
// toggle it, the master runs it and every copy follows without passing the received progress;
// a player in the sensor on its way stops it, a kinematic body does not; the sound starts once
// per change of target everywhere; and when the master leaves, the new master runs it on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/audio/audio.h"
#include "engine/physics/physics.h"
#include "game/players/qek_door.h"
#include "tests/game/players/zone_yard.h"

namespace players_test {
namespace {

constexpr int kA = 0, kB = 1, kC = 2;

// Counts the "ChangeState" calls that reach the door's object on its device.
class ChangeStateSpy : public engine::Behaviour {
  BC_COMPONENT(ChangeStateSpy, engine::Behaviour)

 public:
  int calls = 0;
  void ChangeState() { ++calls; }
  static void RegisterMethods(engine::MethodBuilder<ChangeStateSpy>& m) {
    m.Method(game::door_calls::kChangeState, &ChangeStateSpy::ChangeState);
  }
};

class DoorScenario : public net_test::HarnessTest {
 protected:
  void SetUp() override {
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.05, 0.01, 0.0};
    Start(3, options, ZoneContent());
    JoinAll(3);
    for (int d = 0; d < 3; ++d) {
      On(d, [] {
        game::GameData::Init();
        engine::SceneManager::LoadScene("DoorYard");
      });
    }
    RunFor(0.5);
    for (int d = 0; d < 3; ++d) On(d, [] { GameObject::Find("RotatingDoor")->AddComponent<ChangeStateSpy>(); });
    RunFor(0.2);
  }
  game::Qek_Door& Door(int d) {
    return *On(d, [] { return GameObject::Find("RotatingDoor")->GetComponent<game::Qek_Door>(); });
  }
  int Calls(int d) {
    return On(d, [] { return GameObject::Find("RotatingDoor")->GetComponent<ChangeStateSpy>()->calls; });
  }
  int Starts(int d, const std::string& clip) {
    return On(d, [&] {
      const auto& log = engine::audio::AudioSystem::Current().playLog();
      return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const auto& r) { return r.clip == clip; }));
    });
  }
  // Runs until every copy is at `progress`, checking that none passes what it received.
  void RunUntilAll(float progress, double seconds = 3.0) {
    Until(
        [&] {
          for (int d : {kB, kC}) {
            game::Qek_Door& door = Door(d);
            const bool opening = door.isOpen;
            if (opening ? door.progress > door.syncProgress + 1e-6f : door.progress < door.syncProgress - 1e-6f) {
              ADD_FAILURE() << "device " << d << " passed the received progress";
            }
          }
          for (int d = 0; d < 3; ++d) {
            if (C(d).IsInRoom() && Door(d).progress != progress) return false;
          }
          return true;
        },
        seconds);
  }
};

TEST_F(DoorScenario, AMembersRequestOpensTheDoorOnTheMasterAndEveryCopyFollows) {
  const double asked = h().now();
  On(kB, [&] { Door(kB).Interact(nullptr); });
  Until([&] { return Door(kA).isOpen; });
  const double arrived = h().now();
  EXPECT_EQ(Calls(kA), 1);
  EXPECT_EQ(Calls(kB), 0);
  EXPECT_EQ(Calls(kC), 0);
  Until([&] { return Door(kA).progress == 1.0f; });
  EXPECT_NEAR(h().now() - arrived, 1.0, 0.1);
  EXPECT_GT(arrived, asked);
  EXPECT_NEAR(On(kA, [&] { return Door(kA).transformToRotate->localEulerAngles().y; }), 90.0f, 0.01f);
  RunUntilAll(1.0f);
  // The opening clip started once on every copy, the closing clip not at all.
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(Starts(d, "Step_Concrete_1"), 1) << "device " << d;
    EXPECT_EQ(Starts(d, "Step_Concrete_2"), 0) << "device " << d;
  }

  // Two requests in a row: the door goes back to where it was.
  On(kC, [&] {
    Door(kC).Interact(nullptr);
    Door(kC).Interact(nullptr);
  });
  RunFor(1.0);
  EXPECT_TRUE(Door(kA).isOpen);
  EXPECT_EQ(Calls(kA), 3);
  RunUntilAll(1.0f);

  // Closing starts the closing clip once more on every copy, and no opening clip.
  int opened[3], closed[3];
  for (int d = 0; d < 3; ++d) {
    opened[d] = Starts(d, "Step_Concrete_1");
    closed[d] = Starts(d, "Step_Concrete_2");
  }
  On(kA, [&] { Door(kA).Interact(nullptr); });
  RunUntilAll(0.0f);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(Starts(d, "Step_Concrete_1"), opened[d]) << "device " << d;
    EXPECT_EQ(Starts(d, "Step_Concrete_2"), closed[d] + 1) << "device " << d;
  }
}

TEST_F(DoorScenario, APlayerInTheWayStopsTheDoorAndAKinematicBodyDoesNot) {
  On(kA, [&] {
    WriteChoice(0, game::Team::Police);
    ASSERT_NE(CreatePlayer({5, 0, 0}, 3), nullptr);
  });
  RunFor(1.0);
  game::HumanPlayer* player = On(kA, [&] { return CopyOf(C(kA).localActor()); });
  ASSERT_NE(player, nullptr);

  On(kA, [&] { Door(kA).Interact(nullptr); });
  Until([&] { return Door(kA).progress >= 0.5f; });
  On(kA, [&] { player->transform().SetPosition({0, 0.05f, 6.0f}); });
  RunFor(0.1);
  const float stopped = Door(kA).progress;
  RunFor(0.5);
  EXPECT_EQ(Door(kA).progress, stopped);
  EXPECT_LT(stopped, 0.75f);
  On(kA, [&] { player->transform().SetPosition({5, 0.05f, 0}); });
  Until([&] { return Door(kA).progress == 1.0f; }, 1.0);

  // Closing with a kinematic body in the closing side's sensor.
  On(kA, [&] {
    GameObject* crate = Box("Crate", {0, 1, 4}, {0.4f, 0.4f, 0.4f});
    crate->AddComponent<engine::physics::Rigidbody>()->SetIsKinematic(true);
  });
  RunFor(0.2);
  On(kA, [&] { Door(kA).Interact(nullptr); });
  Until([&] { return Door(kA).progress == 0.0f; }, 1.5);
  EXPECT_FALSE(Door(kA).doorColliderClosing->somethingInWay());
}

TEST_F(DoorScenario, TheNextMasterRunsTheDoorOnFromItsProgress) {
  On(kC, [&] { Door(kC).Interact(nullptr); });
  Until([&] { return Door(kA).progress >= 0.4f; });
  On(kA, [&] { C(kA).LeaveRoom(); });
  Until([&] { return C(kB).IsMasterClient(); });
  const float from = Door(kB).progress;
  EXPECT_GT(from, 0.2f);
  EXPECT_LT(from, 1.0f);
  Until([&] { return Door(kB).progress == 1.0f; }, 2.0);
  // C follows what B now writes.
  Until([&] { return Door(kC).progress == 1.0f; }, 2.0);
  EXPECT_TRUE(Door(kC).isOpen);
}

}  // namespace
}  // namespace players_test
