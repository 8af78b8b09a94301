// Walking and look seen from another device: A walks for 2 s and jumps once; B's copy of A
// plays footsteps from the received motion only while it moves on the ground, A's body there
// plays the jump once and looks up and down with A's pitch.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio.h"
#include "game/foundation/game_data.h"
#include "game/players/boots_on_ground.h"
#include "game/players/third_person_body.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

constexpr int kA = 0;
constexpr int kB = 1;

class MotionScenario : public YardHarnessTest {
 protected:
  void SetUp() override {
    Start(2);
    JoinAll(2);
    for (int i = 0; i < 2; ++i) {
      On(i, [&] {
        game::GameData::Init();
        WriteChoice(i, i == kA ? game::Team::Police : game::Team::Gang);
      });
    }
    RunFor(0.5);
    for (int i = 0; i < 2; ++i) On(i, [&] { ASSERT_NE(CreatePlayer({i * 8.0f - 4.0f, 0, -6}, 3), nullptr); });
    Until([&] {
      for (int d = 0; d < 2; ++d) {
        if (!On(d, [] { return engine::FindAll<game::HumanPlayer>().size() == 2u; })) return false;
      }
      return true;
    });
    On(kA, [&] {
      hubA = CopyOf(C(kA).localActor())->components.behaviour.get();
      // An input manager that writes nothing: the test holds the stick and the buttons.
      hubA->inputManager = engine::AssetRef<game::Qek_InputManagerBase>("Players/DefaultInputManager");
    });
    RunFor(1.0);  // landed
    On(kB, [&] { copyOfA = CopyOf(C(kA).localActor())->components.behaviour.get(); });
  }
  game::Qek_PlayerInput& InputA() { return *hubA->input.get(); }
  // B's received motion of A says "moving on the ground".
  bool MovingOnB() {
    return On(kB, [&] {
      const auto* s = copyOfA->customMovementData.As<game::BootsOnGroundSyncRuntimeData>();
      return s != nullptr && s->velocity.magnitude() > 0.5f && s->isGrounded;
    });
  }
  std::size_t StepsOnB() {
    return On(kB, [&] {
      std::size_t n = 0;
      for (const auto& r : engine::audio::AudioSystem::Of(D(kB)).playLog()) {
        n += r.object == copyOfA->gameObject().name() && r.clip.rfind("Step_", 0) == 0 ? 1 : 0;
      }
      return n;
    });
  }
  engine::anim::Animator& BodyOfAOnB() { return *copyOfA->thirdPersonPlayerModel->anim; }

  game::Qek_PlayerBehaviour* hubA = nullptr;
  game::Qek_PlayerBehaviour* copyOfA = nullptr;
};

TEST_F(MotionScenario, FootstepsJumpAndPitchFollowTheOwnerOnTheOtherDevice) {
  ASSERT_NE(copyOfA, nullptr);
  On(kB, [&] { engine::audio::AudioSystem::Of(D(kB)).ClearPlayLog(); });
  On(kA, [&] {
    InputA().ver = 1;
    InputA().desiredRotation.y = 30;
  });
  int jumps = 0;
  bool wasJumping = false;
  std::size_t steps = 0;
  bool stepWhileStill = false;
  for (int frame = 0; frame < 150; ++frame) {
    if (frame == 60) On(kA, [&] { InputA().jump = true; });
    if (frame == 62) On(kA, [&] { InputA().jump = false; });
    if (frame == 120) On(kA, [&] { InputA().ver = 0; });
    const bool movingBefore = MovingOnB();
    RunFor(1.0 / 60.0);
    const std::size_t now = StepsOnB();
    if (now > steps && !movingBefore && !MovingOnB()) stepWhileStill = true;
    steps = now;
    const bool jumping = On(kB, [&] {
      return BodyOfAOnB().GetCurrentAnimatorStateInfo(0).IsName("Jump") ||
             BodyOfAOnB().GetNextAnimatorStateInfo(0).IsName("Jump");
    });
    jumps += jumping && !wasJumping ? 1 : 0;
    wasJumping = jumping;
  }
  EXPECT_GE(steps, 3u);
  EXPECT_FALSE(stepWhileStill);
  EXPECT_EQ(jumps, 1);
  RunFor(1.0);
  EXPECT_FALSE(MovingOnB());
  const std::size_t still = StepsOnB();
  RunFor(1.0);
  EXPECT_EQ(StepsOnB(), still) << "standing still is silent";
  On(kB, [&] { EXPECT_NEAR(BodyOfAOnB().GetFloat("lookY"), 30.0f, 0.5f); });
}

}  // namespace
}  // namespace players_test
