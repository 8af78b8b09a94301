// The walker on the player template across two devices: switched off, it still tells the
// owner's copy from the others; switched on, a copy that is not the owner's turns it off again.

#include <gtest/gtest.h>

#include "game/players/kz_player_movement.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

class WalkerScenario : public YardHarnessTest {};

TEST_F(WalkerScenario, TheTemplatesWalkerKnowsTheLocalPlayerAndLeavesOthersAlone) {
  Start(2);
  JoinAll(2);
  for (int d = 0; d < 2; ++d) {
    On(d, [&] {
      game::GameData::Init();
      WriteChoice(0, d == 0 ? game::Team::Police : game::Team::Gang);
    });
  }
  RunFor(0.5);
  for (int d = 0; d < 2; ++d) On(d, [&] { ASSERT_NE(CreatePlayer({4.0f * d, 0, 0}, 3), nullptr); });
  Until([&] {
    return On(0, [] { return engine::FindAll<game::HumanPlayer>().size() == 2u; }) &&
           On(1, [] { return engine::FindAll<game::HumanPlayer>().size() == 2u; });
  });
  for (int d = 0; d < 2; ++d) {
    for (int whose = 0; whose < 2; ++whose) {
      On(d, [&] {
        auto* walker = CopyOf(C(whose).localActor())->GetComponent<game::kz_PlayerMovement>();
        EXPECT_FALSE(walker->enabled());
        EXPECT_EQ(walker->IsLocalPlayer(), d == whose) << "device " << d << ", player " << whose;
      });
    }
  }
  auto* remote = On(0, [&] { return CopyOf(C(1).localActor())->GetComponent<game::kz_PlayerMovement>(); });
  On(0, [&] { remote->SetEnabled(true); });
  RunFor(0.2);
  EXPECT_FALSE(On(0, [&] { return remote->enabled(); }));
}

}  // namespace
}  // namespace players_test
