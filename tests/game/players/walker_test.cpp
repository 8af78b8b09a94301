// The keyboard-and-mouse walker and its companions on one device in an offline room. The walker
// drives the owner's player object, switched on, with the hub switched off; keys go in through
// the device's input. Fall damage, crouching under a ceiling, the second jump's delay, the run
// and aim speeds, a force area's lift and the ladder; then the bob curve, the head's landing
// spring, the tilt, the mouse look's limits and sensitivity, the camera identity and the hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "game/match/kz_game_controller.h"
#include "game/players/kz_player_damage.h"
#include "game/players/kz_player_movement.h"
#include "game/players/kz_walker_companions.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using engine::input::KeyCode;
using game::kz_PlayerMovement;
using game::PlayerState;

// StandAt begins most cases from rest on the floor, Press and In feed the keys, and the checks
// read the walker's fields or the distance the player object covered.
class WalkerTest : public OfflineYardTest {
 protected:
  // The order matters: the choice is written before the player is created, the new components get
  // two frames, and only then is the hub switched off and the walker on, so that the two do not
  // drive the same object. The last second lets the player settle on the floor.
  WalkerTest() {
    WriteChoice(0, game::Team::Police);
    player = CreatePlayer({0, 0, 0}, 3);
    Frames(2);
    player->components.behaviour->SetEnabled(false);
    walker = player->GetComponent<kz_PlayerMovement>();
    walker->SetEnabled(true);
    engine::ui::Cursor::SetLockState(engine::ui::CursorLockMode::Locked);
    Seconds(1.0);
  }
  engine::input::InputState& In() { return engine::input::DeviceInput::Of(device()); }
  // The test device's frames are 0.02 s long. Adding 0.5 rounds to the nearest count, so a
  // quotient slightly under a whole number does not lose a frame.
  void Seconds(double s) { Frames(static_cast<int>(s / 0.02 + 0.5)); }
  // The key is down for exactly one frame. The release is seen in the next one, so the caller has
  // to let a frame pass before pressing the same key again.
  void Press(KeyCode key) {
    In().InjectKeyDown(key);
    Frames(1);
    In().InjectKeyUp(key);
  }
  Vector3 At() const { return player->transform().position(); }
  // Places the walker at rest on the floor at (x, z).
  void StandAt(float x, float z) {
    player->transform().SetPosition({x, 1.1f, z});
    // Moving the object does not clear the speed left from the previous case, so it is zeroed here
    // before the half second of settling.
    walker->moveDirection = Vector3::zero;
    Seconds(0.5);
  }
  // The mean speed on the straight line between start and end, with height left out.
  float HorizontalSpeedOver(double seconds) {
    const Vector3 from = At();
    Seconds(seconds);
    const Vector3 d = At() - from;
    return std::sqrt(d.x * d.x + d.z * d.z) / static_cast<float>(seconds);
  }

  game::HumanPlayer* player = nullptr;
  kz_PlayerMovement* walker = nullptr;
};

TEST_F(WalkerTest, ALongFallHurtsByTheTruncatedDistance) {
  struct Case {
    float height;
    int damage;
  };
  // A fall of 10 m costs nothing and one of 10.5 m already 24, so the damage starts with a step
  // and does not grow from zero above the limit.
  const Case cases[] = {{12.0f, 27}, {10.0f, 0}, {10.5f, 24}};
  auto& damage = *player->components.PlayerDamage;
  for (const Case& c : cases) {
    StandAt(0, 0);
    // The drop is added to the measured resting height, so the case's height is the distance
    // really fallen.
    const float rest = At().y;
    // Refilled for each case, so that the difference from 100 is this fall's damage alone.
    damage.health = 100;
    // Off a ledge: airborne from the start, so the fall is measured from there.
    player->transform().SetPosition({0, rest + c.height, 0});
    walker->moveDirection = Vector3::zero;
    walker->grounded = false;
    Seconds(2.0);
    EXPECT_EQ(100 - damage.health, c.damage) << c.height << " m";
  }
}

TEST_F(WalkerTest, CrouchingStaysUnderALowCeilingAndStandsUpInTheOpen) {
  // Centred at 1.6 m and 0.2 m thick, its underside is 1.5 m above the floor.
  Box("LowCeiling", {-12, 1.6f, -12}, {3, 0.2f, 3});
  Frames(2);
  Press(KeyCode::C);
  ASSERT_EQ(walker->m_PlayerState, PlayerState::Crouch);
  struct Case {
    const char* where;
    float x, z;
    PlayerState after;
  };
  // The order matters, as the walker crouches only once, before the loop. The first case must
  // leave it crouched, and the second then shows that the same key lets it stand up.
  const Case cases[] = {{"under the ceiling", -12, -12, PlayerState::Crouch}, {"in the open", 0, 0, PlayerState::Stand}};
  for (const Case& c : cases) {
    StandAt(c.x, c.z);
    Press(KeyCode::C);
    EXPECT_EQ(walker->m_PlayerState, c.after) << c.where;
  }
}

TEST_F(WalkerTest, TheSecondJumpWaitsForTheFirstToBeOldEnough) {
  struct Case {
    double after;
    PlayerState state;
  };
  const Case cases[] = {{0.1, PlayerState::Jump}, {0.3, PlayerState::SuperJump}};
  for (const Case& c : cases) {
    StandAt(0, 0);
    Press(KeyCode::Space);
    ASSERT_EQ(walker->m_PlayerState, PlayerState::Jump);
    // The first Press has already run one frame of 0.02 s, so that is taken off. For 0.1 s, four
    // more frames pass and the second key goes down five frames after the first.
    Seconds(c.after - 0.02);
    Press(KeyCode::Space);
    EXPECT_EQ(walker->m_PlayerState, c.state) << c.after << " s";
    // Time to land, so that the next case's jump is a first jump again.
    Seconds(2.0);
  }
}

TEST_F(WalkerTest, RunningAndAimingSetTheSpeed) {
  struct Case {
    const char* what;
    bool shift, aim;
    float speed;
  };
  // The last case shows that aiming wins over running: 2 m/s and not 11.
  const Case cases[] = {{"walk", false, false, 6.0f}, {"run", true, false, 11.0f}, {"aim", false, true, 2.0f},
                        {"run while aiming", true, true, 2.0f}};
  for (const Case& c : cases) {
    // Starts away from the middle to have room, since the run covers up to 6.6 m in its 0.6 s.
    StandAt(0, -10);
    In().InjectKeyDown(KeyCode::W);
    if (c.shift) In().InjectKeyDown(KeyCode::LeftShift);
    if (c.aim) In().InjectMouseButtonDown(1);
    // Lets the walker reach its speed before the measurement begins.
    Seconds(0.1);
    EXPECT_NEAR(HorizontalSpeedOver(0.5), c.speed, 0.1f) << c.what;
    // Everything is released whether or not this case pressed it, and one frame passes so that
    // nothing carries over into the next case.
    In().InjectKeyUp(KeyCode::W);
    In().InjectKeyUp(KeyCode::LeftShift);
    In().InjectMouseButtonUp(1);
    Frames(1);
  }
}

TEST_F(WalkerTest, AForceAreaLiftsAndALadderHoldsAndThrows) {
  StandAt(0, 0);
  const float rest = At().y;
  for (int i = 0; i < 10; ++i) {
    // The factor is set anew before each of the ten frames, 0.2 s in all, and is switched off
    // below before the ladder part.
    walker->SetFactor(true, Vector3::up, 1.0f, 1.0f);
    Frames(1);
  }
  EXPECT_GT(At().y - rest, 0.15f);
  walker->SetFactor(false, Vector3::zero, 1.0f, 1.0f);
  StandAt(0, 0);

  walker->OnLadder();
  In().InjectKeyDown(KeyCode::W);
  EXPECT_NEAR(HorizontalSpeedOver(0.3), 0.0f, 1e-4f);
  // Released before the throw, so that the speed measured afterwards comes from the jump off the
  // ladder and not from walking.
  In().InjectKeyUp(KeyCode::W);
  walker->JumpOffLadder();
  EXPECT_NEAR(HorizontalSpeedOver(0.1), walker->ladderJumpSpeed, 0.3f);
}

// --- Companions -----------------------------------------------------------------------------

TEST(CurveBob, TheCycleFollowsTheCurveKeysTimesTheRanges) {
  game::kz_CurveControllerBob bob;
  struct Case {
    float cycle, x;
  };
  // The expected values swing to 0.33 on one side at 0.5 and to the same on the other side at 1.5.
  // Both axes get the same cycle and must give the same offset.
  const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.33f}, {1.5f, -0.33f}};
  for (const Case& c : cases) {
    bob.m_CyclePositionX = bob.m_CyclePositionY = c.cycle;
    const Vector3 p = bob.DoHeadBob(0.0f);
    EXPECT_NEAR(p.x, c.x, 1e-5f) << c.cycle;
    EXPECT_NEAR(p.y, c.x, 1e-5f) << c.cycle;
  }
}

// No player is created here. Each test builds just the objects its companion needs.
class CompanionTest : public OfflineYardTest {
 protected:
  void Seconds(double s) { Frames(static_cast<int>(s / 0.02 + 0.5)); }
  engine::input::InputState& In() { return engine::input::DeviceInput::Of(device()); }
};

TEST_F(CompanionTest, TheHeadSpringSettlesAfterALanding) {
  GameObject* body = GameObject::Create("Body");
  GameObject* head = GameObject::Create("Head");
  head->transform().SetParent(&body->transform(), false);
  head->transform().SetLocalPosition({0, 0.7f, 0});
  auto* bob = body->AddComponent<game::kz_HeadBob>();
  // Set before the first frames, so the component has its head by the time it runs.
  bob->head = &head->transform();
  Frames(2);
  // A fall at 10 m/s that stops at once.
  for (int i = 0; i < 10; ++i) {
    body->transform().SetPosition(body->transform().position() + Vector3{0, -0.2f, 0});
    Frames(1);
  }
  // The first frame without movement is the landing: the sudden change of speed sets the spring
  // going.
  Frames(1);
  EXPECT_NE(bob->springPos, 0.0f);
  Seconds(3.0);
  // Exactly zero is expected, so the spring must come fully to rest and not just fade. The head is
  // then back at its 0.7 m.
  EXPECT_EQ(bob->springPos, 0.0f);
  EXPECT_EQ(bob->springVelocity, 0.0f);
  EXPECT_NEAR(head->transform().localPosition().y, 0.7f, 1e-5f);
}

TEST_F(CompanionTest, TheTiltRollsAgainstTheMouseClampedAndHalvedWhileAiming) {
  engine::ui::Cursor::SetLockState(engine::ui::CursorLockMode::Locked);
  auto* tilt = GameObject::Create("Tilt")->AddComponent<game::kz_TilHead>();
  struct Case {
    float mouseX;
    bool aim;
    float roll;
  };
  // The roll is -6 times the mouse axis, held within 6 degrees: 2.0 would give -12 and stays at
  // -6. Aiming halves 0.5's -3 to -1.5.
  const Case cases[] = {{0.5f, false, -3.0f}, {2.0f, false, -6.0f}, {-0.5f, false, 3.0f}, {0.5f, true, -1.5f}};
  for (const Case& c : cases) {
    if (c.aim) In().InjectMouseButtonDown(1);
    // Three seconds with the axis set again each frame, so the roll has settled when it is
    // compared.
    for (int i = 0; i < 150; ++i) {
      engine::input::VirtualInput::SetAxis("Mouse X", c.mouseX);
      Frames(1);
    }
    float roll = tilt->transform().localEulerAngles().z;
    // Euler angles are read back from 0 to 360, so a roll of -3 arrives as 357.
    if (roll > 180.0f) roll -= 360.0f;
    EXPECT_NEAR(roll, c.roll, 0.01f) << "mouse " << c.mouseX << (c.aim ? ", aiming" : "");
    In().InjectMouseButtonUp(1);
    Frames(1);
  }
}

TEST_F(CompanionTest, TheMouseLookTakesItsSensitivityFromTheSettingsAndLimitsThePitch) {
  engine::ui::Cursor::SetLockState(engine::ui::CursorLockMode::Locked);
  GameObject* eye = GameObject::Create("Eye");
  eye->AddComponent<engine::render::Camera>()->SetFieldOfView(60.0f);
  eye->SetTag("MainCamera");
  struct Case {
    bool saved;
    float sensitivity;
  };
  // The case without a saved value has to come first, because the setting written by the second
  // one would still be there.
  for (const Case& c : {Case{false, 6.0f}, Case{true, 2.5f}}) {
    if (c.saved) engine::prefs::Prefs::SetFloat("sensitive", 2.5f);
    // Created after the setting is written, so that it finds the value when it starts.
    auto* look = GameObject::Create("Look")->AddComponent<game::kz_MouseLook>();
    Frames(2);
    EXPECT_FLOAT_EQ(look->sensitivityX, c.sensitivity);
    engine::input::VirtualInput::SetAxis("Mouse X", 1.0f);
    Frames(1);
    // One frame with the axis at 1 turns by the sensitivity itself, 6 or 2.5 degrees, with no
    // factor for the frame time.
    EXPECT_NEAR(look->rotationX, c.sensitivity, 1e-4f);
    // Even at 2.5 a frame, 60 frames add up to 150 degrees, so the result of 60 has to come from
    // the limit.
    for (int i = 0; i < 60; ++i) {
      engine::input::VirtualInput::SetAxis("Mouse Y", 1.0f);
      Frames(1);
    }
    EXPECT_FLOAT_EQ(look->rotationY, 60.0f);
    engine::Destroy(look->gameObject());
    Frames(1);
  }
}

TEST_F(CompanionTest, TheCameraIdentityRegistersACameraThatIsNotLower) {
  GameObject* controllerObject = GameObject::Create("GameController");
  auto* controller = controllerObject->AddComponent<game::kz_GameController>();
  Frames(1);
  auto camera = [](const char* name, float depth) {
    GameObject* go = GameObject::Create(name);
    // Inactive while it is put together, so that the identity registers only at SetActive, when
    // the camera's depth is already set.
    go->SetActive(false);
    go->AddComponent<engine::render::Camera>()->SetDepth(depth);
    go->AddComponent<game::kz_CameraIdentity>();
    return go;
  };
  GameObject* first = camera("First", 1.0f);
  GameObject* lower = camera("Lower", 0.0f);
  GameObject* same = camera("Same", 1.0f);
  // The cases build on each other: First registers, Lower leaves it in place, and Same replaces it
  // because an equal depth is enough.
  for (auto [go, expected] : {std::pair{first, first}, std::pair{lower, first}, std::pair{same, same}}) {
    go->SetActive(true);
    Frames(1);
    EXPECT_EQ(&controller->CameraRendered()->gameObject(), expected) << go->name();
  }
}

TEST_F(CompanionTest, TheLeftHandGoesToItsPointWithFullWeight) {
  GameObject* body = GameObject::Create("Body");
  auto* animator = body->AddComponent<engine::anim::Animator>();
  GameObject* point = GameObject::Create("Grip");
  point->transform().SetPosition({1, 2, 3});
  auto* hand = body->AddComponent<game::LeftHandAnim>();
  hand->animator = animator;
  hand->SetHandPosition(&point->transform());
  // The IK step is called directly and no frame runs, so the goals read below are just what this
  // call set.
  hand->AnimatorIKStep(0);
  using engine::anim::AvatarIKGoal;
  EXPECT_TRUE(animator->GetIKPosition(AvatarIKGoal::LeftHand) == Vector3(1, 2, 3));
  EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
  EXPECT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::LeftHand), 1.0f);
}

}  // namespace
}  // namespace players_test
