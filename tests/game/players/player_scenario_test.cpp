// Player objects on devices joined through the in-process service: one copy per human on every
// device, owner's and remote copies told apart, team triggers where pursuit needs them, late
// joiners, and the leave event when a player object goes.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/foundation/event_manager.h"
#include "game/foundation/game_data.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using engine::LayerMask;
using game::Team;

struct Choice {
  int model;
  Team team;
  Vector3 point;
};
// A, B and C; A is the master.
const Choice kChoices[] = {{1, Team::Police, {0, 0, 0}}, {2, Team::Gang, {6, 0, 0}}, {3, Team::Gang, {-6, 0, 6}}};

// Counts the trigger enters its object sees.
class Probe : public engine::Behaviour {
  BC_COMPONENT(Probe, engine::Behaviour)

 public:
  int enters = 0;
  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>&) override { ++enters; }
};

// Counts the player objects that leave, on its device.
class LeaveCounter : public engine::Behaviour {
  BC_COMPONENT(LeaveCounter, engine::Behaviour)

 public:
  int count = 0;
  void CreationStep() override { game::EventManager::onLeavePlayer().Subscribe(this, &LeaveCounter::Left); }
  void Left(game::Player*) { ++count; }
};

class PlayerScenario : public YardHarnessTest {
 protected:
  void SpawnAll(int devices) {
    Start(devices);
    JoinAll(devices);
    for (int i = 0; i < devices; ++i) {
      On(i, [&] {
        game::GameData::Init();
        game::GameData::SetLocalPlayerModel(kChoices[i].model);
        WriteChoice(kChoices[i].model, kChoices[i].team);
      });
    }
    RunFor(0.5);
    for (int i = 0; i < devices; ++i) On(i, [&] { ASSERT_NE(CreatePlayer(kChoices[i].point, 3), nullptr); });
    Until([&] {
      for (int d = 0; d < devices; ++d) {
        if (!On(d, [&] { return engine::FindAll<game::HumanPlayer>().size() == static_cast<std::size_t>(devices); }))
          return false;
      }
      return true;
    });
  }
  int Actor(int i) { return C(i).localActor(); }

  // The table every device shows for every copy.
  void ExpectCopies(int device, int players) {
    On(device, [&] {
      for (int i = 0; i < players; ++i) {
        SCOPED_TRACE("device " + std::to_string(device) + ", player of device " + std::to_string(i));
        game::HumanPlayer* p = CopyOf(Actor(i));
        ASSERT_NE(p, nullptr);
        const bool own = i == device;
        EXPECT_EQ(p->IsLocal(), own);
        EXPECT_EQ(p->gameObject().tag(), own ? "Player" : "NetworkPlayer");
        if (own) {
          EXPECT_EQ(p->gameObject().name(), "p" + std::to_string(i));
        }
        EXPECT_EQ(p->gameObject().layer(), LayerMask::NameToLayer("Player"));
        EXPECT_EQ(ActiveSelf(*p, "FPS"), own);
        EXPECT_FALSE(ActiveSelf(*p, "CarBody"));
        EXPECT_EQ(p->team, kChoices[i].team);
        const auto& animator = *p->components.Animator;
        EXPECT_EQ(animator.ModelId(), kChoices[i].model);
        EXPECT_TRUE(animator.ActualPlayerModel->gameObject().activeSelf());
        EXPECT_EQ(animator.ActualPlayerModel->transform().parent()->name(), "CarBody");
        EXPECT_EQ(p->playerModel.get(), animator.ActualPlayerModel.get());
        EXPECT_EQ(p->GetComponent<OwnerOnlyScript>() != nullptr, own) << "remote-only list";
        // Made 2 m above the point; the owner's movement lets his copy fall onto the floor, and
        // the others' copies follow his stream down.
        EXPECT_NEAR(p->transform().position().y, 0.0f, 0.05f);
      }
    });
  }
};

TEST_F(PlayerScenario, EveryDeviceHoldsTheOwnersCopyAndRemoteCopiesOfTheOthers) {
  SpawnAll(3);
  RunFor(1.5);  // the owners land, and their streams bring the other copies down after them
  for (int d = 0; d < 3; ++d) ExpectCopies(d, 3);

  // Out of the match is the owner's "Dead" on every copy.
  On(1, [&] { game::kz_NetExtensions::SendDead(C(1).LocalPlayer(), true); });
  // Each device hears of it at its own time (its link's jitter).
  Until([&] {
    for (int d = 0; d < 3; ++d) {
      if (!On(d, [&] { return CopyOf(Actor(1))->IsDead(); })) return false;
    }
    return true;
  });
  for (int d = 0; d < 3; ++d) {
    On(d, [&] {
      EXPECT_TRUE(CopyOf(Actor(1))->IsDead()) << d;
      EXPECT_FALSE(CopyOf(Actor(0))->IsDead()) << d;
    });
  }

  // A late joiner builds the same copies from the kept creations and properties.
  const int late = AddDevice();
  Connect(late);
  ASSERT_TRUE(C(late).JoinRoom("room"));
  Until([&] { return C(late).IsInRoom() && On(late, [] { return engine::FindAll<game::HumanPlayer>().size() == 3u; }); });
  RunFor(1.0);  // the owners' streams reach the late joiner's copies
  ExpectCopies(late, 3);

  // A's object destroyed over the network leaves once on every device.
  std::vector<LeaveCounter*> leaves;
  for (int d = 0; d < 4; ++d) {
    leaves.push_back(On(d, [] { return GameObject::Create("Leaves")->AddComponent<LeaveCounter>(); }));
  }
  On(0, [&] { C(0).Destroy(CopyOf(Actor(0))->gameObject()); });
  Until([&] {
    for (int d = 0; d < 4; ++d) {
      if (leaves[d]->count == 0) return false;
    }
    return true;
  });
  RunFor(1.0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(leaves[d]->count, 1) << d;
    On(d, [&] { EXPECT_EQ(CopyOf(Actor(0)), nullptr) << d; });
  }
}

// A remote copy's team trigger stands under its root, so pursuit finds a player on foot; the
// owner's stays in the hidden car body and his first-person trigger works instead.
TEST_F(PlayerScenario, TeamTriggersStandWherePursuitLooksForThem) {
  SpawnAll(2);
  RunFor(1.0);  // B lands and his copy on A follows, so the probe below stays over it
  const int b = Actor(1);
  On(0, [&] {
    game::HumanPlayer* copy = CopyOf(b);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->TPSTriggerObject);
    EXPECT_EQ(copy->TPSTriggerObject->transform().parent(), &copy->transform());
    EXPECT_TRUE(copy->TPSTriggerObject->activeInHierarchy());
    EXPECT_EQ(copy->TPSTriggerObject->layer(), LayerMask::NameToLayer("GangTrigger"));
    EXPECT_EQ(copy->TPSTriggerObject->transform().localPosition(), (Vector3{0, 1, 0}));
  });
  On(1, [&] {
    game::HumanPlayer* own = CopyOf(b);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->TPSTriggerObject);
    EXPECT_TRUE(own->TPSTriggerObject->transform().IsChildOf(own->transform().Find("CarBody")->transform()));
    EXPECT_FALSE(own->TPSTriggerObject->activeInHierarchy());
    EXPECT_TRUE(own->FPSTrigger->activeInHierarchy());
  });

  // A police trigger over B's copy on A meets B's team trigger, and only it.
  Probe* probe = On(0, [&] {
    GameObject* go = GameObject::Create("PoliceProbe");
    go->SetLayer(LayerMask::NameToLayer("PoliceTrigger"));
    go->transform().SetPosition(CopyOf(b)->transform().position() + Vector3{0, 1, 0});
    go->AddComponent<engine::physics::Rigidbody>()->SetIsKinematic(true);
    auto* sphere = go->AddComponent<engine::physics::SphereCollider>();
    sphere->SetRadius(0.5f);
    sphere->SetIsTrigger(true);
    return go->AddComponent<Probe>();
  });
  RunFor(1.0);
  EXPECT_EQ(probe->enters, 1);
}

}  // namespace
}  // namespace players_test
