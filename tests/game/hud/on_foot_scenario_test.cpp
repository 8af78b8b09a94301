// The on-foot layer in a city level on one device of the in-process service: touches injected
// on the device's input reach the stick and the buttons through the event system, and the
// layer follows the local player through his spawn, death and respawn.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/object.h"
#include "engine/input/input.h"
#include "engine/input/input_state.h"
#include "engine/ui/canvas.h"
#include "game/hud/fps_canvas.h"
#include "game/match/kz_game_controller.h"
#include "game/players/fps_input_controller.h"
#include "game/players/human_player.h"
#include "game/players/qek_player_behaviour.h"
#include "game/players/virtual_joistick_v2.h"
#include "tests/game/match/game_controller_fixture.h"

namespace hud_on_foot_scenario {
namespace {

using engine::Vector2;

constexpr int kStickFinger = 0;
constexpr int kButtonFinger = 1;

Vector2 CentreOf(engine::GameObject& control) {
  const auto corners = engine::ui::RectOf(control).GetWorldCorners();
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

TEST(OnFootLayerScenario, FollowsTheLocalPlayerAndItsTouchesReachHisInput) {
  match_test::RoomSetup setup;
  setup.timeRoom = 600;
  setup.maxLives = 3;
  match_test::MatchRoom room(setup);
  room.StartMatch(1);
  room.RunUntil("spawned", [&] { return room.Controller(0) != nullptr && room.Controller(0)->m_Player() != nullptr; },
                30.0);
  room.Run(1.0);
  engine::input::InputState& input = engine::input::DeviceInput::Of(room.device(0));
  auto layer = [&] { return room.On(0, [&] { return room.Controller(0)->FPSCanvas.get(); }); };
  auto controllerOfPlayer = [&] {
    return room.On(0, [&] { return room.Controller(0)->m_Player()->GetComponent<game::FPSInputController>(); });
  };
  auto held = [&](const char* name) { return room.On(0, [&] { return engine::input::VirtualInput::GetButton(name); }); };

  ASSERT_NE(layer(), nullptr);
  EXPECT_TRUE(room.On(0, [&] { return layer()->gameObject().activeInHierarchy(); }));
  const engine::Ref<game::FPSInputController> first =
      room.On(0, [&] { return engine::Ref<game::FPSInputController>(controllerOfPlayer()); });
  ASSERT_TRUE(room.On(0, [&] { return static_cast<bool>(first); }));
  EXPECT_TRUE(room.On(0, [&] { return layer()->FpsInput() == first.get(); }));
  auto move = [&] { return room.On(0, [&] { return first->moveDirection; }); };

  // A drag far past the stick's range moves the player at full deflection to the right.
  const Vector2 stick = room.On(0, [&] {
    auto* joystick = layer()->gameObject().GetComponentInChildren<game::VirtualJoistickV2>();
    return CentreOf(joystick->JoystickBase->gameObject());
  });
  input.InjectTouchBegin(kStickFinger, stick);
  room.Run(0.1);
  input.InjectTouchMove(kStickFinger, stick + Vector2{300.0f, 0.0f});
  room.Run(0.1);
  EXPECT_NEAR(move().x, 1.0f, 0.01f);
  EXPECT_NEAR(move().y, 0.0f, 0.01f);
  input.InjectTouchEnd(kStickFinger, stick + Vector2{300.0f, 0.0f});
  room.Run(0.1);
  EXPECT_EQ(move(), engine::Vector3::zero);

  // Killed while "Aim" is held: the layer goes and takes the press with it.
  const Vector2 aim = room.On(0, [&] {
    return CentreOf(layer()->gameObject().transform().Find("AimButton")->gameObject());
  });
  input.InjectTouchBegin(kButtonFinger, aim);
  room.Run(0.2);
  ASSERT_TRUE(held("Aim"));
  const engine::Ref<engine::GameObject> old = room.On(0, [&] {
    engine::GameObject* player = room.Controller(0)->m_Player();
    player->GetComponent<game::HumanPlayer>()->components.behaviour->LocalDamage(200, 0, {}, {0, 0, 1}, 1, {}, 0,
                                                                                  room.client(0).localActor());
    return engine::Ref<engine::GameObject>(player);
  });
  room.Run(1.0);
  EXPECT_FALSE(room.On(0, [&] { return layer()->gameObject().activeInHierarchy(); }));
  EXPECT_FALSE(held("Aim"));
  input.InjectTouchEnd(kButtonFinger, aim);

  // The respawn brings the layer back with the new object's controller.
  room.RunUntil("respawned", [&] {
    return room.On(0, [&] {
      engine::GameObject* player = room.Controller(0)->m_Player();
      return player != nullptr && player != old.get() && layer()->gameObject().activeInHierarchy();
    });
  }, 30.0);
  game::FPSInputController* second = controllerOfPlayer();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(room.On(0, [&] { return !first && layer()->FpsInput() == second; }));  // the old one went
  EXPECT_FALSE(held("Aim"));
}

}  // namespace
}  // namespace hud_on_foot_scenario
