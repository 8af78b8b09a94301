// The player hub across three devices A (master, police), B and C (gang): hits reach the
// victim's owner as one message each and are checked there, movement calls are taken only from
// the player's owner, and the hub's stream part reads back on the other copies.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/foundation/game_data.h"
#include "game/players/kz_player_damage.h"
#include "game/players/players_calls.h"
#include "tests/game/players/hub_fixture.h"

namespace players_test {
namespace {

using game::Qek_PlayerBehaviour;
using game::Team;

// Records every "ApplyDamageNetwork" its copy receives.
class DamageProbe : public engine::Behaviour {
  BC_COMPONENT(DamageProbe, engine::Behaviour)

 public:
  struct Hit {
    float dmg;
    int idWhoShot;
    int gunID;
    Vector3 shotPos, forward;
    float force;
    Vector3 hitPos;
    int id;
  };
  // Holds every message that arrives, including those the hub then refuses, so its size tells a
  // test when a message is in and the outcome can be checked.
  std::vector<Hit> hits;
  // The parameters follow the order and types of the call's arguments; they have to change
  // together with it.
  void ApplyDamageNetwork(float dmg, std::int32_t idWhoShot, std::int32_t gunID, Vector3 shotPos, Vector3 forward,
                          float force, Vector3 hitPos, std::int32_t id) {
    hits.push_back({dmg, idWhoShot, gunID, shotPos, forward, force, hitPos, id});
  }
  static void RegisterMethods(engine::MethodBuilder<DamageProbe>& m) {
    m.Method(game::players_calls::kApplyDamageNetwork, &DamageProbe::ApplyDamageNetwork);
  }
};

struct Choice {
  Team team;
  Vector3 point;
};
// Indexed by the device constants below. B stands at x = 6, which is why the hits in the first
// test land at {6, 1, 0}.
const Choice kChoices[] = {{Team::Police, {0, 0, 0}}, {Team::Gang, {6, 0, 0}}, {Team::Gang, {-6, 0, 6}}};
// These are device indexes, not actor numbers; Actor() turns one into the other.
constexpr int kA = 0, kB = 1, kC = 2;

class HubScenario : public net_test::HarnessTest {
 protected:
  void SetUp() override {
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.05, 0.01, 0.0};
    net_test::HarnessTest::Start(3, options, HubContent(true));
    // The resolvers are in place before any player is created, so the names in the template
    // already lead to recorders when a hub first needs them.
    for (int i = 0; i < 3; ++i) UseRecorders(D(i), rec[i]);
    JoinAll(3);
    for (int i = 0; i < 3; ++i) {
      On(i, [&] {
        game::GameData::Init();
        WriteChoice(0, kChoices[i].team);
      });
    }
    RunFor(0.5);
    for (int i = 0; i < 3; ++i) On(i, [&] { ASSERT_NE(CreatePlayer(kChoices[i].point, 3), nullptr); });
    // Each device must hold three players, its own and two remote copies, before Hub(d, p) can
    // find every pairing.
    Until([&] {
      for (int d = 0; d < 3; ++d) {
        if (!On(d, [&] { return engine::FindAll<game::HumanPlayer>().size() == 3u; })) return false;
      }
      return true;
    });
    RunFor(0.5);
  }
  int Actor(int i) { return C(i).localActor(); }
  // Device d's copy of the hub of device p's player.
  Qek_PlayerBehaviour* Hub(int d, int p) {
    // The lookup runs as device d, since each device has its own set of copies. The result is null
    // when d has no copy of that player.
    return On(d, [&] {
      game::HumanPlayer* h = CopyOf(Actor(p));
      return h == nullptr ? nullptr : h->components.behaviour.get();
    });
  }
  bool Logged(int d, const std::string& text) { return D(d).log().Contains(text); }

  // One set per device, so calls made on B's copies can be told from those made on A's.
  std::array<Recorders, 3> rec;
};

TEST_F(HubScenario, HitsReachTheVictimsOwnerInMessageOrderAndAreCheckedThere) {
  Qek_PlayerBehaviour* victim = Hub(kB, kB);
  ASSERT_NE(victim, nullptr);
  // The probe sits on B's own copy of its player, the one that decides about a hit, and so sees
  // each message as it arrives there.
  DamageProbe* probe = On(kB, [&] { return victim->gameObject().AddComponent<DamageProbe>(); });

  const int shooter = Actor(kA);
  On(kA, [&] {
    Qek_PlayerBehaviour* copy = Hub(kA, kB);
    // The two hits differ in damage, direction, force and last id, so a swapped order would show
    // in the values below.
    copy->LocalDamage(25, 4, {1, 2, 3}, {0, 0, 1}, 40, {6, 1, 0}, 2, shooter);
    copy->LocalDamage(30, 4, {1, 2, 3}, {1, 0, 0}, 50, {6, 1.5f, 0}, 5, shooter);
    // The shooter's copy takes over the ragdoll id at once, before anything has come back from B.
    EXPECT_EQ(copy->ragdollId, 5);
  });
  Until([&] { return probe->hits.size() == 2; });
  const DamageProbe::Hit& first = probe->hits[0];
  EXPECT_EQ(first.dmg, 25);
  EXPECT_EQ(first.idWhoShot, shooter);
  EXPECT_EQ(first.gunID, 4);
  EXPECT_EQ(first.shotPos, (Vector3{1, 2, 3}));
  EXPECT_EQ(first.forward, (Vector3{0, 0, 1}));
  EXPECT_EQ(first.force, 40);
  EXPECT_EQ(first.hitPos, (Vector3{6, 1, 0}));
  EXPECT_EQ(first.id, 2);
  // The later hit wins: 5, {1, 0, 0} and 50 replace the values of the first.
  EXPECT_EQ(victim->ragdollId, 5);
  EXPECT_EQ(victim->ragdollForward, (Vector3{1, 0, 0}));
  EXPECT_EQ(victim->ragdollForce, 50);
  // The two hits went on to the damage of B's player.
  game::kz_PlayerDamage* health = victim->player->components.PlayerDamage.get();
  // The hits take 25 + 30 = 55 together, which leaves 45.
  Until([&] { return health->health == 45; });
  EXPECT_EQ(health->health, 45);

  struct Refused {
    const char* name;
    int from;
    float dmg;
  };
  // Each row breaks one rule. The shooter passed below is A's actor in all three, so only the row
  // sent by C has a sender that doesn't match it.
  const Refused refused[] = {{"C naming A as the shooter", kC, 10},
                             {"NaN damage", kA, std::numeric_limits<float>::quiet_NaN()},
                             {"negative damage", kA, -5}};
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    const std::size_t before = probe->hits.size();
    const int ragdoll = victim->ragdollId;
    // Passes ragdoll id 7, so a hit that was wrongly accepted would change the victim's id from 5
    // to 7.
    On(r.from, [&] { Hub(r.from, kB)->LocalDamage(r.dmg, 4, {}, {0, 0, 1}, 1, {}, 7, shooter); });
    Until([&] { return probe->hits.size() == before + 1; });
    EXPECT_EQ(victim->ragdollId, ragdoll);
    EXPECT_TRUE(Logged(kB, "ApplyDamageNetwork from actor " + std::to_string(Actor(r.from)) + " refused"));
  }

  const std::size_t before = probe->hits.size();
  // This damage is huge but finite and positive, and comes from the shooter it names, so it is
  // accepted and its id 3 replaces 5.
  On(kA, [&] { Hub(kA, kB)->LocalDamage(1e9f, 4, {}, {0, 0, 1}, 1, {}, 3, shooter); });
  Until([&] { return probe->hits.size() == before + 1; });
  // Capped, and still lethal.
  Until([&] { return health->IsDead(); });
  EXPECT_TRUE(health->IsDead());
  EXPECT_EQ(victim->ragdollId, 3);
}

TEST_F(HubScenario, MovementCallsComeOnlyFromTheOwnerAndTheStreamPartReadsBack) {
  // C calls on its copy of A's player, which it doesn't own, while A makes the second call on its
  // own. Both go to all devices, so only the receivers' check can tell them apart.
  On(kC, [&] { Hub(kC, kA)->NetworkView()->Call(game::players_calls::kMovementPlayAnimation, engine::net::Target::All, 1, 2); });
  On(kA, [&] {
    Hub(kA, kA)->NetworkView()->Call(game::players_calls::kMovementPlaySound, engine::net::Target::All, 3, 4, 5);
  });
  Until([&] { return !rec[kB].movement.relayed.empty(); });
  // The calls come from two senders, so either may arrive first. The extra time lets a late
  // animation call turn up before the list is compared.
  RunFor(0.5);
  EXPECT_EQ(rec[kB].movement.relayed, std::vector<std::string>{"sound 3 4 5"});
  EXPECT_TRUE(Logged(kB, "MovementPlayAnimation from actor " + std::to_string(Actor(kC)) + " refused"));

  Qek_PlayerBehaviour* remote = Hub(kB, kA);
  ASSERT_NE(remote, nullptr);
  // The pointer is null unless the hub holds this very type, which RecordingMovement creates when
  // it reads a piece.
  const auto* movement = remote->customMovementData.As<game::BootsOnGroundSyncRuntimeData>();
  ASSERT_NE(movement, nullptr);
  EXPECT_EQ(movement->velocity, (Vector3{1, 2, 3}));
  EXPECT_TRUE(movement->isGrounded);
  EXPECT_EQ(movement->state, 1);
  EXPECT_EQ(movement->currentMaterial, "Grass");
  EXPECT_TRUE(movement->playSlowWalkAnimation);
  const auto* look = remote->customMouseLookData.As<game::BasicMouseLookOthersRuntimeData>();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->mouseY, 12.5f);

  // A remote copy shows its body in third person and only plays footsteps.
  auto* body = dynamic_cast<FakeBody*>(remote->thirdPersonPlayerModel.get());
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(On(kB, [&] { return body->gameObject().activeInHierarchy(); }));
  EXPECT_EQ(body->calls, (std::vector<std::string>{"SetupModel", "ThirdPerson"}));
  // This loop would also pass on an empty list; the check after it makes sure that something was
  // recorded.
  for (const std::string& call : rec[kB].log.Of(Actor(kA))) EXPECT_EQ(call, "footsteps");
  EXPECT_FALSE(rec[kB].log.Of(Actor(kA)).empty());
}

}  // namespace
}  // namespace players_test
