// A hit received through "ApplyDamageNetwork" reaches the victim's damage with the kind of the
// shooter's gun, looked up in the victim's own level catalogue.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/foundation/event_manager.h"
#include "game/match/kz_log_info.h"
#include "game/players/qek_player_behaviour.h"
#include "tests/game/players/player_fixture.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {
namespace {

using players_test::CopyOf;
using players_test::CreatePlayer;

constexpr int kA = 0, kB = 1;

class DamageTypeScenario : public net_test::HarnessTest {
 protected:
  void SetUp() override {
    auto app = ArenaContent();
    // The harness opens "Level" before the room exists; the arena follows once joined.
    app->AddScene("Level", [] { GameObject::Create("Waiting"); });
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.1, 0.03, 0.0};
    net_test::HarnessTest::Start(2, options, app);
    JoinAll(2);
    for (int i = 0; i < 2; ++i) {
      On(i, [&] {
        game::GameData::Init();
        players_test::WriteChoice(0, i == kA ? game::Team::Police : game::Team::Gang);
        engine::SceneManager::LoadScene("WeaponsArena");
        game::EventManager::onLogMessage().Subscribe([this, i](const game::kz_LogInfo& line) {
          lines[i].push_back(line.m_Message);
        });
      });
    }
    RunFor(0.5);
    for (int i = 0; i < 2; ++i) On(i, [&] { ASSERT_NE(CreatePlayer({6.0f * i, 0, 0}, 1), nullptr); });
    Until([&] {
      for (int d = 0; d < 2; ++d) {
        if (!On(d, [&] { return engine::FindAll<game::HumanPlayer>().size() == 2u; })) return false;
      }
      return true;
    });
    RunFor(0.5);
  }
  // `shooter` hits `victim`'s player for 100 with gun `gun`, as a weapon of his would.
  void Hit(int shooter, int victim, int gun) {
    On(shooter, [&] {
      game::HumanPlayer* target = CopyOf(C(victim).localActor());
      ASSERT_NE(target, nullptr);
      target->GetComponent<game::Qek_PlayerBehaviour>()->LocalDamage(100.0f, gun, {}, {0, 0, 1}, 0.0f, {}, 0,
                                                                     C(shooter).localActor());
    });
  }
  bool Saw(int device, const std::string& line) {
    for (const std::string& l : lines[device]) {
      if (l == line) return true;
    }
    return false;
  }
  std::vector<std::string> lines[2];
};

TEST_F(DamageTypeScenario, TheVictimsDeviceNamesTheGunKind) {
  Hit(kA, kB, 1);
  Until([&] { return Saw(kB, "p0 Kill p1 by Rifle"); });
  Hit(kB, kA, 999);
  Until([&] { return Saw(kA, "p1 Kill p0"); });
}

}  // namespace
}  // namespace weapons_test
