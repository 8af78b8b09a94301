// The third-person bodies on two devices: each device sets up the other player's body and shows
// it in full, while a player's own body casts only its shadow.

#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "game/foundation/game_data.h"
#include "game/players/third_person_body.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using engine::render::ShadowCastingMode;

class BodyScenario : public YardHarnessTest {
 protected:
  void SpawnTwo() {
    Start(2);
    JoinAll(2);
    for (int i = 0; i < 2; ++i) {
      On(i, [&] {
        game::GameData::Init();
        WriteChoice(i, i == 0 ? game::Team::Police : game::Team::Gang);
      });
    }
    RunFor(0.5);
    for (int i = 0; i < 2; ++i) {
      On(i, [&] { ASSERT_NE(CreatePlayer({i * 6.0f, 0, 0}, 3), nullptr); });
    }
    Until([&] {
      for (int d = 0; d < 2; ++d) {
        if (!On(d, [] { return engine::FindAll<game::HumanPlayer>().size() == 2u; })) return false;
      }
      return true;
    });
    RunFor(0.5);
  }
  // The body `device` shows for the player of device `owner`.
  game::Qek_ThirdPersonModernPlayerModel* BodyOf(int device, int owner) {
    return On(device, [&]() -> game::Qek_ThirdPersonModernPlayerModel* {
      game::HumanPlayer* p = CopyOf(C(owner).localActor());
      if (p == nullptr || !p->components.behaviour) return nullptr;
      return dynamic_cast<game::Qek_ThirdPersonModernPlayerModel*>(
          p->components.behaviour->thirdPersonPlayerModel.get());
    });
  }
};

TEST_F(BodyScenario, RemoteBodiesShowInFullAndTheOwnBodyCastsOnlyItsShadow) {
  SpawnTwo();
  game::Qek_ThirdPersonModernPlayerModel* remote = BodyOf(1, 0);
  ASSERT_NE(remote, nullptr);
  On(1, [&] {
    EXPECT_TRUE(remote->enabled());
    EXPECT_TRUE(remote->gameObject().activeInHierarchy());
    EXPECT_EQ(remote->kpb.get(), CopyOf(C(0).localActor())->components.behaviour.get());
    EXPECT_EQ(remote->fpShadowOnlyRenderers.at(0)->shadowCastingMode(), ShadowCastingMode::On);
  });
  game::Qek_ThirdPersonModernPlayerModel* own = BodyOf(0, 0);
  ASSERT_NE(own, nullptr);
  On(0, [&] { EXPECT_EQ(own->fpShadowOnlyRenderers.at(0)->shadowCastingMode(), ShadowCastingMode::ShadowsOnly); });
}

}  // namespace
}  // namespace players_test
