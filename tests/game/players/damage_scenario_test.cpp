// Damage across devices A (master), B and C, with D joining late: every copy applies the same
// "RpcDoDamage" messages in one order, refuses those a sender may not send, credits one killer,
// and in a city level the death runs its whole road: the line, the life, the point, the drop,
// the ragdolls, the respawn and the spectator.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_net_extensions.h"
#include "game/players/kz_player_damage.h"
#include "game/players/players_calls.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/third_person_body.h"
#include "tests/game/match/game_controller_fixture.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using game::DamageType;
using game::kz_PlayerDamage;

constexpr int kA = 0, kB = 1, kC = 2;

class DamageScenario : public YardHarnessTest {
 protected:
  void SetUp() override {
    Start(3);
    JoinAll(3);
    for (int i = 0; i < 3; ++i) {
      On(i, [&] {
        game::GameData::Init();
        WriteChoice(0, i == kA ? game::Team::Police : game::Team::Gang);
      });
    }
    RunFor(0.5);
    for (int i = 0; i < 3; ++i) On(i, [&] { ASSERT_NE(CreatePlayer({6.0f * i, 0, 0}, 3), nullptr); });
    Until([&] {
      for (int d = 0; d < 3; ++d) {
        if (!On(d, [&] { return engine::FindAll<game::HumanPlayer>().size() == 3u; })) return false;
      }
      return true;
    });
    RunFor(0.5);
  }
  int Actor(int i) { return C(i).localActor(); }
  // Device d's copy of the damage of B's player.
  kz_PlayerDamage* Victim(int d) {
    return On(d, [&] {
      game::HumanPlayer* h = CopyOf(Actor(kB));
      return h == nullptr ? nullptr : h->components.PlayerDamage.get();
    });
  }
  void Send(int from, int damage, int type, int damager) {
    On(from, [&] {
      Victim(from)->view->Call(game::players_calls::kRpcDoDamage,
                               engine::net::CallOptions(engine::net::Target::AllInServiceOrder, 0, true),
                               static_cast<std::int32_t>(damage), static_cast<std::uint8_t>(type),
                               static_cast<std::int32_t>(damager));
    });
  }
};

// Lines of the kill feed shown on a device.
int Shown(const std::string& text) {
  int n = 0;
  for (engine::ui::Text* t : engine::FindAll<engine::ui::Text>()) n += t->text() == text ? 1 : 0;
  return n;
}

std::vector<engine::GameObject*> Drops() {
  std::vector<engine::GameObject*> out;
  for (engine::net::NetView* v : engine::FindAll<engine::net::NetView>()) {
    if (v->templateName() == "AmmoDrop") out.push_back(&v->gameObject());
  }
  return out;
}

// Bodies left loose in the scene: car bodies and ragdolls that outlived their player.
int LooseBodies() {
  int n = 0;
  for (engine::Transform* t : engine::FindAll<engine::Transform>()) {
    if (t->parent() == nullptr && t->gameObject().name() == "CarBody") ++n;
  }
  for (auto* body : engine::FindAll<game::Qek_ThirdPersonModernPlayerModel>()) {
    if (body->transform().parent() == nullptr) ++n;
  }
  return n;
}

TEST_F(DamageScenario, OnlyAllowedSendersChangeHealthOnEveryCopyAndOnALateJoiner) {
  struct Row {
    const char* name;
    int from, damage, type, damager;  // damager: -2 the sender himself, -3 another member
    bool applied;
  };
  const Row rows[] = {{"owner, any values", kB, -5, 5, -3, true},
                      {"master naming another", kA, 10, 5, -3, true},
                      {"member naming himself", kC, 10, 4, -2, true},
                      {"member naming nobody", kC, 10, 0, -1, true},
                      {"member naming another", kC, 10, 4, -3, false},
                      {"member healing", kC, -10, 0, -2, false},
                      {"master with type 9", kA, 10, 9, -1, false},
                      {"owner with type 9", kB, 10, 9, -1, false}};
  int health = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int damager = row.damager == -2 ? Actor(row.from) : row.damager == -3 ? Actor(row.from == kA ? kC : kA) : row.damager;
    Send(row.from, row.damage, row.type, damager);
    RunFor(0.6);
    if (row.applied) health = std::clamp(health - row.damage, 0, 100);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(Victim(d)->health, health) << "device " << d;
    if (!row.applied) {
      EXPECT_TRUE(D(kB).log().Contains("\"RpcDoDamage\" from actor " + std::to_string(Actor(row.from)) + " refused"));
    }
  }
  EXPECT_EQ(health, 70);

  const int late = AddDevice();
  Connect(late);
  ASSERT_TRUE(On(late, [&] { return C(late).JoinRoom("room"); }));
  Until([&] { return C(late).IsInRoom() && Victim(late) != nullptr; });
  RunFor(0.5);
  EXPECT_EQ(Victim(late)->health, 70);
  EXPECT_FALSE(Victim(late)->IsDead());
}

TEST_F(DamageScenario, TwoKillersInOneFrameCreditOneOnEveryDevice) {
  std::array<int, 3> kills{};
  for (int d = 0; d < 3; ++d) {
    On(d, [&, d] { game::EventManager::onKillRemote().Subscribe([&kills, d] { ++kills[d]; }); });
  }
  std::vector<std::string> lines;
  On(kB, [&] { game::EventManager::onLogMessage().Subscribe([&](const game::kz_LogInfo& l) { lines.push_back(l.m_Message); }); });
  for (int d : {kA, kC}) {
    On(d, [&] { Victim(d)->DoDamage(100, Actor(d), DamageType::Rifle); });
  }
  RunFor(1.0);
  for (int d = 0; d < 3; ++d) EXPECT_TRUE(Victim(d)->IsDead()) << "device " << d;
  EXPECT_EQ(kills[kA] + kills[kC], 1);
  EXPECT_EQ(kills[kB], 0);
  ASSERT_EQ(lines.size(), 1u);
  const std::string name = C(kills[kA] == 1 ? kA : kC).nickname();
  EXPECT_EQ(lines[0], name + " Kill " + C(kB).nickname() + " by Rifle");
  On(kA, [&] { EXPECT_EQ(Drops().size(), 1u); });

  // A late joiner, 2 s after the death: B's copy replays it dead, and no second drop comes.
  RunFor(1.0);
  const int late = AddDevice();
  Connect(late);
  ASSERT_TRUE(On(late, [&] { return C(late).JoinRoom("room"); }));
  Until([&] { return C(late).IsInRoom() && Victim(late) != nullptr; });
  RunFor(1.0);
  EXPECT_TRUE(Victim(late)->IsDead());
  EXPECT_EQ(Victim(late)->health, 0);
  for (int d : {kA, kB, kC, late}) On(d, [&] { EXPECT_EQ(Drops().size(), 1u) << "device " << d; });
}

TEST(DamageMatchScenario, ALethalHitRunsTheDeathRoadOnEveryDevice) {
  match_test::RoomSetup setup;
  setup.timeRoom = 600;
  setup.maxLives = 1;
  match_test::MatchRoom room(setup);
  room.StartMatch(3);
  auto copies = [&](int d) { return room.On(d, [] { return engine::FindAll<game::HumanPlayer>().size(); }); };
  room.RunUntil("spawned", [&] { return copies(0) == 3u && copies(1) == 3u && copies(2) == 3u; }, 30.0);
  room.Run(1.0);
  const int a = room.client(kA).localActor(), b = room.client(kB).localActor();
  auto victim = [&](int d) { return room.On(d, [&] { return CopyOf(b); }); };
  const auto [police0, gang0] = game::kz_NetExtensions::GetScores(room.Room(kA));
  const game::Team bTeam = victim(kB)->team;
  const engine::Vector3 stands = room.On(kA, [&] { return victim(kA)->transform().position(); });

  for (int hit = 1; hit <= 4; ++hit) {
    room.On(kA, [&] { victim(kA)->components.behaviour->LocalDamage(30, 0, {}, {0, 0, 1}, 1, {}, 0, a); });
    room.Run(1.0);
    const int expected = std::max(0, 100 - 30 * hit);
    for (int d = 0; d < 3; ++d) {
      EXPECT_EQ(room.On(d, [&] { return victim(d)->components.PlayerDamage->health; }), expected)
          << "hit " << hit << ", device " << d;
    }
  }
  // About 2.5 s after the death.
  // Gun 0 is the level catalogue's pistol.
  const std::string line = room.client(kA).nickname() + " Kill " + room.client(kB).nickname() + " by Pistol";
  engine::Ref<game::HumanPlayer> old[3];
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE("device " + std::to_string(d));
    old[d] = victim(d);
    room.On(d, [&] {
      EXPECT_EQ(Shown(line), 1);
      const auto drops = Drops();
      ASSERT_EQ(drops.size(), 1u);
      EXPECT_LT((drops[0]->transform().position() - (stands + engine::Vector3{0, 0.5f, 0})).magnitude(), 0.3f);
      if (d != kB) {
        EXPECT_GE(LooseBodies(), 1);
      }
    });
  }
  EXPECT_EQ(game::kz_NetExtensions::GetLives(room.client(kA).GetPlayer(b)), 0);
  const auto [police1, gang1] = game::kz_NetExtensions::GetScores(room.Room(kA));
  EXPECT_EQ(bTeam == game::Team::Police ? gang1 - gang0 : police1 - police0, 1);
  EXPECT_EQ(bTeam == game::Team::Police ? police1 - police0 : gang1 - gang0, 0);

  // 13 s after the death no old body is left anywhere; the spawn then brings B's new object
  // (its own waits come after the 7 s countdown) and the old copies go.
  room.Run(12.6);
  for (int d = 0; d < 3; ++d) room.On(d, [&] { EXPECT_EQ(LooseBodies(), 0) << "device " << d; });
  room.RunUntil("respawn", [&] { return victim(kB) != nullptr && victim(kB) != old[kB].get(); }, 20.0);
  room.Run(1.0);
  for (int d = 0; d < 3; ++d) {
    room.On(d, [&] {
      EXPECT_FALSE(old[d]) << "device " << d;
      EXPECT_NE(victim(d), nullptr) << "device " << d;
      EXPECT_EQ(Drops().size(), 1u) << "device " << d;
    });
  }

  // With no life left the next death is final: a spectator with "Dead" set.
  room.On(kA, [&] { victim(kA)->components.behaviour->LocalDamage(200, 0, {}, {0, 0, 1}, 1, {}, 0, a); });
  room.Run(12.0);
  EXPECT_TRUE(room.On(kB, [] { return game::kz_GameController::Instance()->IsDead; }));
  EXPECT_TRUE(game::kz_NetExtensions::GetDead(room.client(kA).GetPlayer(b)));
  for (int d = 0; d < 3; ++d) EXPECT_EQ(victim(d), nullptr) << "device " << d;
}

}  // namespace
}  // namespace players_test
