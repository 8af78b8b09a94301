// The player object spawned by the match in the game's own city level: the spawn announces the
// new local player, the match controller and the HUD take him, and the model he shows is one
// of his team's, the same on every device.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_ui_manager.h"
#include "game/players/human_player.h"
#include "tests/game/match/game_controller_fixture.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using game::Team;

// The local players a device has announced, kept across the level load.
class SpawnLog : public engine::Behaviour {
  BC_COMPONENT(SpawnLog, engine::Behaviour)

 public:
  std::vector<engine::Ref<game::HumanPlayer>> spawned;
  void CreationStep() override { game::EventManager::onLocalPlayerSpawn().Subscribe(this, &SpawnLog::Spawned); }
  void Spawned(game::HumanPlayer* player) { spawned.emplace_back(player); }
};

TEST(PlayerSpawnScenario, TheSpawnAnnouncesThePlayerAndTheMatchTakesHim) {
  match_test::MatchRoom room;
  std::vector<SpawnLog*> logs;
  for (const char* name : {"Bob", "Ann"}) {
    const int i = room.harness().AddDevice();
    room.On(i, [&] {
      room.client(i).SetNickname(name);
      room.client(i).Connect("eu");
      GameObject* go = GameObject::Create("SpawnLog");
      engine::KeepAcrossLoads(*go);
      logs.push_back(go->AddComponent<SpawnLog>());
    });
  }
  room.RunUntil("connected", [&] { return room.client(0).IsReady() && room.client(1).IsReady(); });
  room.MakeRoom();
  room.Join(1);
  for (int i = 0; i < 2; ++i) room.EnterLevel(i);
  room.RunUntil("spawned", [&] {
    for (int d = 0; d < 2; ++d) {
      if (!room.On(d, [&] { return engine::FindAll<game::HumanPlayer>().size() == 2u; })) return false;
    }
    return true;
  }, 30.0);
  room.Run(1.0);

  for (int d = 0; d < 2; ++d) {
    SCOPED_TRACE("device " + std::to_string(d));
    room.On(d, [&] {
      game::HumanPlayer* own = CopyOf(room.client(d).localActor());
      ASSERT_NE(own, nullptr);
      ASSERT_EQ(logs[d]->spawned.size(), 1u);
      EXPECT_EQ(logs[d]->spawned[0].get(), own);
      game::kz_GameController* controller = game::kz_GameController::Instance();
      ASSERT_NE(controller, nullptr);
      EXPECT_EQ(controller->m_Player(), &own->gameObject());
      game::kz_UIManager* hud = game::kz_UIManager::Instance();
      ASSERT_NE(hud, nullptr);
      ASSERT_TRUE(hud->WorldCanvas);
      EXPECT_EQ(hud->WorldCanvas->worldCamera(), own->components.PlayerNet->PlayerCamera.get());

      // Nothing saved for the team: a random model of the team, shown alike on every copy.
      for (int owner = 0; owner < 2; ++owner) {
        const engine::net::Player* member = room.client(d).GetPlayer(room.client(owner).localActor());
        ASSERT_NE(member, nullptr);
        const int model = member->Get<int>("ModelNumber").value_or(-1);
        const Team team = static_cast<Team>(member->Get<int>("team").value_or(0));
        const std::set<int> teamModels = team == Team::Police ? std::set<int>{0, 1} : std::set<int>{2, 3};
        EXPECT_TRUE(teamModels.contains(model)) << "model " << model << " of team " << static_cast<int>(team);
        game::HumanPlayer* copy = CopyOf(member->actor);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->team, team);
        EXPECT_EQ(copy->components.Animator->ModelId(), model);
      }
    });
  }
}

}  // namespace
}  // namespace players_test
