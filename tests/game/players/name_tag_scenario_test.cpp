// Name tags across devices A (master), B and C playing a city level: on every device the other
// players' tags float above them, a player far away loses his tag on the others' screens, only a
// police viewer sees marks over gangsters, and a death takes the dead player's tag while his
// next life brings a new one.

#include <gtest/gtest.h>

#include <string>

#include "engine/render/camera.h"
#include "game/match/kz_game_controller.h"
#include "game/players/kz_draw_name.h"
#include "game/players/kz_player_damage.h"
#include "game/players/kz_player_net.h"
#include "tests/game/match/game_controller_fixture.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using game::kz_DrawName;

constexpr int kA = 0, kB = 1, kC = 2;

bool Shown(const kz_DrawName& tag) { return tag.cacheUI && tag.cacheUI->activeSelf() && tag.background->enabled(); }

TEST(NameTagScenario, TagsFollowThePlayersHideFarAwayAndGoWithADeath) {
  match_test::RoomSetup setup;
  setup.timeRoom = 600;
  match_test::MatchRoom room(setup);
  room.StartMatch(3);
  auto copies = [&](int d) { return room.On(d, [] { return engine::FindAll<game::HumanPlayer>().size(); }); };
  room.RunUntil("spawned", [&] { return copies(kA) == 3u && copies(kB) == 3u && copies(kC) == 3u; }, 30.0);
  int actor[3];
  for (int d = 0; d < 3; ++d) actor[d] = room.client(d).localActor();
  // Each device looks through its own player's camera.
  for (int d = 0; d < 3; ++d) {
    room.On(d, [&] {
      game::HumanPlayer* own = CopyOf(actor[d]);
      game::kz_GameController::Instance()->SetCameraRendered(nullptr);
      game::kz_GameController::Instance()->SetCameraRendered(own->components.PlayerNet->PlayerCamera.get());
    });
  }
  // B and C come to stand beside A.
  const engine::Vector3 meet = room.On(kA, [&] { return CopyOf(actor[kA])->transform().position(); });
  room.On(kB, [&] { CopyOf(actor[kB])->transform().SetPosition(meet + engine::Vector3{6, 0.1f, 0}); });
  room.On(kC, [&] { CopyOf(actor[kC])->transform().SetPosition(meet + engine::Vector3{0, 0.1f, 6}); });
  room.Run(1.5);
  auto tagOf = [&](int d, int whose) { return room.On(d, [&] { return CopyOf(actor[whose])->components.DrawName.get(); }); };

  // On A the tags of B and C stand above them.
  for (int whose : {kB, kC}) {
    room.On(kA, [&] {
      kz_DrawName* tag = tagOf(kA, whose);
      ASSERT_TRUE(Shown(*tag)) << "player " << whose;
      const engine::Vector3 above = tag->m_Transform->position() - tag->Target->position();
      EXPECT_NEAR(above.x, 0.0f, 1e-3f);
      EXPECT_NEAR(above.z, 0.0f, 1e-3f);
      EXPECT_GE(above.y, 2.15f - 1e-3f);
      EXPECT_EQ(tag->m_Text->text(), room.client(whose).nickname());
    });
  }

  // Marks: a police viewer over gangsters only.
  game::Team team[3];
  for (int d = 0; d < 3; ++d) team[d] = room.On(d, [&] { return CopyOf(actor[d])->team; });
  for (int viewer = 0; viewer < 3; ++viewer) {
    for (int whose = 0; whose < 3; ++whose) {
      if (viewer == whose) continue;
      const bool expected = team[viewer] == game::Team::Police && team[whose] == game::Team::Gang;
      EXPECT_EQ(room.On(viewer, [&] { return tagOf(viewer, whose)->mark->gameObject().activeSelf(); }), expected)
          << "viewer " << viewer << " over " << whose;
    }
  }

  // B goes 160 m away from A: A loses his tag; back again, it shows.
  const engine::Vector3 home = room.On(kB, [&] { return CopyOf(actor[kB])->transform().position(); });
  const engine::Vector3 eye = room.On(kA, [&] { return CopyOf(actor[kA])->transform().position(); });
  engine::Vector3 away = home + (home - eye).normalized() * 160.0f;
  away.y = home.y;
  room.On(kB, [&] {
    game::HumanPlayer* b = CopyOf(actor[kB]);
    b->components.CharacterController->SetEnabled(false);
    b->transform().SetPosition(away);
  });
  room.Run(1.5);
  EXPECT_FALSE(room.On(kA, [&] { return Shown(*tagOf(kA, kB)); }));
  room.On(kB, [&] { CopyOf(actor[kB])->transform().SetPosition(home); });
  room.Run(1.5);
  EXPECT_TRUE(room.On(kA, [&] { return Shown(*tagOf(kA, kB)); }));
  room.On(kB, [&] { CopyOf(actor[kB])->components.CharacterController->SetEnabled(true); });

  // B's death takes his tag on A and C; his next life brings a new one.
  engine::Ref<game::HumanPlayer> old[3];
  for (int d = 0; d < 3; ++d) old[d] = room.On(d, [&] { return CopyOf(actor[kB]); });
  room.On(kB, [&] { CopyOf(actor[kB])->components.PlayerDamage->Kill(); });
  room.Run(1.0);
  for (int d : {kA, kC}) {
    room.On(d, [&] {
      ASSERT_TRUE(old[d]);
      EXPECT_FALSE(old[d]->components.DrawName->cacheUI) << "device " << d;
      EXPECT_FALSE(old[d]->components.DrawName->enabled()) << "device " << d;
    });
  }
  room.RunUntil("respawn", [&] {
    return room.On(kA, [&] {
      game::HumanPlayer* b = CopyOf(actor[kB]);
      return b != nullptr && b != old[kA].get();
    });
  }, 20.0);
  room.Run(1.0);
  for (int d : {kA, kC}) {
    room.On(d, [&] {
      kz_DrawName* tag = CopyOf(actor[kB])->components.DrawName.get();
      EXPECT_TRUE(tag->cacheUI) << "device " << d;
      EXPECT_TRUE(tag->enabled()) << "device " << d;
    });
  }
}

}  // namespace
}  // namespace players_test
