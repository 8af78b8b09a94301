// The death and spectator cameras in a city level on the in-process service: a player killed
// with no life left sees his death camera through the countdown, then watches the living
// players, follows them through deaths, respawns and departures, and goes back to the room
// camera once nobody is left.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/input/input_state.h"
#include "engine/net/client.h"
#include "engine/ui/canvas.h"
#include "game/foundation/game_data.h"
#include "game/hud/death_camera.h"
#include "game/hud/ghost_camera.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_ui_manager.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_damage.h"
#include "game/players/mock_player.h"
#include "game/players/qek_player_behaviour.h"
#include "tests/game/match/game_controller_fixture.h"

namespace hud_spectator_scenario {
namespace {

using engine::GameObject;
using engine::Vector2;
using game::HumanPlayer;

constexpr int kFinger = 3;

game::GhostCamera* Ghost(match_test::MatchRoom& room, int d) {
  return room.On(d, [&] { return room.Controller(d)->GhostCamera->GetComponent<game::GhostCamera>(); });
}

game::Player* Followed(match_test::MatchRoom& room, int d) {
  return room.On(d, [&] { return Ghost(room, d)->Target(); });
}

// Device d's copy of the player object owned by device `owner`, or null.
HumanPlayer* CopyOf(match_test::MatchRoom& room, int d, int owner) {
  const int actor = room.client(owner).localActor();
  return room.On(d, [&]() -> HumanPlayer* {
    for (HumanPlayer* p : engine::FindAll<HumanPlayer>()) {
      if (p->NetView() != nullptr && p->NetView()->ownerActor() == actor) return p;
    }
    return nullptr;
  });
}

// Device d kills its own player outright.
void Kill(match_test::MatchRoom& room, int d) {
  room.On(d, [&] {
    HumanPlayer* p = room.Controller(d)->m_Player()->GetComponent<HumanPlayer>();
    p->components.behaviour->LocalDamage(200, 0, {}, {0, 0, 1}, 1, {}, 0, room.client(d).localActor());
  });
}

bool Shown(match_test::MatchRoom& room, int d, const engine::Ref<GameObject>& object) {
  return room.On(d, [&] { return object && object->activeSelf(); });
}

// A tap on the spectator overlay's button `name` of device d.
void Tap(match_test::MatchRoom& room, int d, const char* name) {
  const Vector2 at = room.On(d, [&] {
    engine::Transform* button = room.Hud(d)->GhostLayer->transform().Find(name);
    const auto corners = engine::ui::RectOf(button->gameObject()).GetWorldCorners();
    return Vector2{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  });
  engine::input::InputState& input = engine::input::DeviceInput::Of(room.device(d));
  input.InjectTouchBegin(kFinger, at);
  room.Run(0.1);
  input.InjectTouchEnd(kFinger, at);
  room.Run(0.1);
}

TEST(SpectatorScenario, DeathCameraThenTheLivingThroughRespawnsAndDepartures) {
  match_test::RoomSetup setup;
  setup.timeRoom = 600;
  setup.maxLives = 3;
  match_test::MatchRoom room(setup);
  for (int i = 0; i < 3; ++i) room.AddPlayer();
  room.MakeRoom();
  room.Join(1);
  room.Join(2);
  // Devices 0 and 1 on one side, so that device 0's last death ends no round.
  const game::Team teams[] = {game::Team::Police, game::Team::Police, game::Team::Gang};
  for (int i = 0; i < 3; ++i) {
    room.On(i, [&] {
      game::GameData::SetQuickPlay(false);
      game::GameData::SetTeam(teams[i]);
    });
    room.EnterLevel(i);
  }
  room.RunUntil("everybody spawned", [&] {
    for (int d = 0; d < 3; ++d) {
      for (int owner = 0; owner < 3; ++owner) {
        if (CopyOf(room, d, owner) == nullptr) return false;
      }
    }
    return true;
  }, 40.0);
  room.Run(1.0);

  // Device 0 is killed with no life left: the death camera, still for 2 s, then following.
  room.On(0, [&] { game::kz_NetExtensions::SendLives(room.client(0).LocalPlayer(), 0); });
  room.Run(0.5);
  const engine::Ref<game::DeathCamera> death =
      room.On(0, [&] { return engine::Ref<game::DeathCamera>(CopyOf(room, 0, 0)->components.PlayerDamage->deathCamera); });
  Kill(room, 0);
  room.Run(1.0);
  room.On(0, [&] {
    ASSERT_TRUE(death);
    EXPECT_TRUE(death->gameObject().activeInHierarchy());
    EXPECT_FALSE(death->enabled());
    EXPECT_NE(death->target.get(), nullptr);
    EXPECT_FALSE(CopyOf(room, 0, 0)->FPSObject->gameObject().activeSelf());
  });
  room.Run(1.5);
  EXPECT_TRUE(room.On(0, [&] { return death && death->enabled(); }));

  // After the countdown the spectator camera follows a living remote player.
  room.RunUntil("spectating", [&] { return Shown(room, 0, room.Controller(0)->GhostCamera); }, 15.0);
  room.Run(0.5);
  EXPECT_TRUE(room.On(0, [&] { return room.Hud(0)->GhostLayer->gameObject().activeSelf(); }));
  EXPECT_FALSE(Shown(room, 0, room.Controller(0)->RoomCamera));
  game::Player* first = Followed(room, 0);
  EXPECT_TRUE(first == CopyOf(room, 0, 1) || first == CopyOf(room, 0, 2));

  // The overlay's "Next" goes on to device 2's player.
  for (int tap = 0; tap < 2 && Followed(room, 0) != CopyOf(room, 0, 2); ++tap) Tap(room, 0, "Next");
  ASSERT_EQ(Followed(room, 0), CopyOf(room, 0, 2));

  // Device 1's player, with lives left, dies and comes back as a new object.
  const engine::Ref<HumanPlayer> oldOne = room.On(0, [&] { return engine::Ref<HumanPlayer>(CopyOf(room, 0, 1)); });
  Kill(room, 1);
  room.RunUntil("respawned", [&] {
    HumanPlayer* now = CopyOf(room, 0, 1);
    return now != nullptr && room.On(0, [&] { return !oldOne; });
  }, 30.0);
  room.Run(1.0);
  EXPECT_EQ(Followed(room, 0), CopyOf(room, 0, 2));

  // Device 2 leaves: device 0 moves on to device 1's new object instead of stopping.
  room.On(2, [&] { room.client(2).LeaveRoom(); });
  room.RunUntil("device 2's player gone", [&] { return CopyOf(room, 0, 2) == nullptr; }, 10.0);
  room.Run(0.2);
  ASSERT_NE(CopyOf(room, 0, 1), nullptr);
  EXPECT_EQ(Followed(room, 0), CopyOf(room, 0, 1));
  EXPECT_TRUE(Shown(room, 0, room.Controller(0)->GhostCamera));
}

TEST(SpectatorScenario, TheLastLivingBotsDeathEndsSpectating) {
  match_test::RoomSetup setup;
  setup.timeRoom = 600;
  setup.maxLives = 0;
  match_test::MatchRoom room(setup);
  room.StartMatch(1);
  room.RunUntil("spawned", [&] { return room.Controller(0)->m_Player() != nullptr; }, 30.0);
  room.Run(1.0);
  // The lone master's bot, at the wheel of its car on the other side.
  room.RunUntil("the bot at its wheel", [&] {
    return room.On(0, [&] {
      for (game::MockPlayer* p : engine::FindAll<game::MockPlayer>()) {
        if (p->IsInsideVehicle()) return true;
      }
      return false;
    });
  }, 10.0);
  const engine::Ref<game::MockPlayer> bot = room.On(0, [&] {
    auto bots = engine::FindAll<game::MockPlayer>();
    return engine::Ref<game::MockPlayer>(bots.size() == 1 ? bots.front() : nullptr);
  });
  ASSERT_TRUE(bot) << "one bot in the room";
  EXPECT_NE(room.On(0, [&] { return bot->team; }), room.On(0, [&] { return game::GameData::Team(); }));
  Kill(room, 0);
  room.RunUntil("spectating", [&] { return Shown(room, 0, room.Controller(0)->GhostCamera); }, 15.0);
  room.Run(0.5);
  EXPECT_EQ(Followed(room, 0), room.On(0, [&] { return bot.get(); }));
  EXPECT_TRUE(room.On(0, [&] { return room.Hud(0)->GhostLayer->gameObject().activeSelf(); }));

  // The bot is busted: the event leaves no target, the next frame ends spectating.
  room.On(0, [&] {
    bot->Busted();
    EXPECT_EQ(Ghost(room, 0)->Target(), nullptr);
    EXPECT_TRUE(room.Controller(0)->GhostCamera->activeSelf());
    room.device(0).Frame(0.02);
    EXPECT_FALSE(room.Controller(0)->GhostCamera->activeSelf());
    EXPECT_TRUE(room.Controller(0)->RoomCamera->activeSelf());
    EXPECT_FALSE(room.Hud(0)->GhostLayer->gameObject().activeSelf());
    EXPECT_TRUE(room.Hud(0)->PlayerList->activeSelf());
  });
}

}  // namespace
}  // namespace hud_spectator_scenario
