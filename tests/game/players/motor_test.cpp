// The character motor on a capsule in the test yard (one physics step of 0.02 s per frame),
// moved by fixture movers where the hub's movement would move it, and the motor as the player
// template carries it under the hub's own walking.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "game/players/character_motor.h"
#include "tests/game/players/hub_fixture.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using engine::physics::CharacterController;
using game::CharacterMotor;
using game::PlayerState;

float Now() { return static_cast<float>(engine::Device::Current()->time().time); }

// Records the motor's messages with the game time they came at.
class MotorListener : public engine::Behaviour {
  BC_COMPONENT(MotorListener, engine::Behaviour)

 public:
  std::vector<std::string> heard;
  std::optional<float> landedAt;
  static void RegisterMethods(engine::MethodBuilder<MotorListener>& m) {
    m.Method("OnFall", &MotorListener::OnFall);
    m.Method("OnLand", &MotorListener::OnLand);
    m.Method("OnJump", &MotorListener::OnJump);
  }
  void OnFall() { heard.push_back("fall"); }
  void OnLand() {
    heard.push_back("land");
    if (!landedAt) landedAt = Now();
  }
  void OnJump() { heard.push_back("jump"); }
};

// Moves the controller at a constant speed in each physics step, before the motor's step,
// until the motor leaves the ground (when `untilAirborne`).
class FixtureMover : public engine::Behaviour {
  BC_COMPONENT(FixtureMover, engine::Behaviour)

 public:
  Vector3 speed = Vector3::zero;
  bool untilAirborne = false;
  void PhysicsStep() override {
    auto* motor = GetComponent<CharacterMotor>();
    if (untilAirborne && motor != nullptr && !motor->grounded) speed = Vector3::zero;
    if (speed != Vector3::zero) {
      GetComponent<CharacterController>()->Move(speed * static_cast<float>(engine::Device::Current()->time().dt));
    }
  }
};

// A box that slides along at a constant speed.
class MovingPlatform : public engine::Behaviour {
  BC_COMPONENT(MovingPlatform, engine::Behaviour)

 public:
  Vector3 speed = Vector3::zero;
  void PhysicsStep() override {
    transform().SetPosition(transform().position() + speed * static_cast<float>(engine::Device::Current()->time().dt));
  }
};

class MotorTest : public test_support::DeviceFixture {
 protected:
  MotorTest() { Restart(); }
  void Restart() {
    Start({}, YardContent());
    engine::SceneManager::LoadScene("Level");
    Frames(1);
  }
  // A capsule shaped as the player's with a mover, a listener and an enabled motor.
  CharacterMotor& Walker(Vector3 feet) {
    GameObject* go = GameObject::Create("Walker");
    go->transform().SetPosition(feet);
    auto* cc = go->AddComponent<CharacterController>();
    cc->SetHeight(1.8f);
    cc->SetCenter({0, 0.9f, 0});
    cc->SetRadius(0.35f);
    cc->SetStepOffset(0.3f);
    cc->SetSlopeLimit(45.0f);
    mover = go->AddComponent<FixtureMover>();
    listener = go->AddComponent<MotorListener>();
    return *go->AddComponent<CharacterMotor>();
  }
  float Y(const CharacterMotor& m) const { return m.transform().position().y; }

  FixtureMover* mover = nullptr;
  MotorListener* listener = nullptr;
};

TEST_F(MotorTest, GroundedWithoutInputItStandsStillAndHugsTheGroundDownASmallStep) {
  CharacterMotor& motor = Walker({-8, 0.25f, 8});  // on the 0.25 m step
  Frames(30);
  EXPECT_EQ(motor.m_PlayerState, PlayerState::Stand);
  EXPECT_TRUE(motor.grounded);
  EXPECT_NEAR(motor.vel.x, 0.0f, 1e-5f);
  EXPECT_NEAR(motor.vel.z, 0.0f, 1e-5f);
  EXPECT_NEAR(Y(motor), 0.25f, 0.02f);
  EXPECT_TRUE(listener->heard.empty());

  // Walked off the step: pressed down by at least the step offset, it stays on the ground.
  mover->speed = {2, 0, 0};
  float lowest = Y(motor);
  for (int i = 0; i < 60; ++i) {
    Frames(1);
    EXPECT_TRUE(motor.grounded) << i;
    EXPECT_EQ(motor.m_PlayerState, PlayerState::Stand) << i;
    lowest = std::min(lowest, Y(motor));
  }
  EXPECT_NEAR(lowest, 0.0f, 0.02f);
  EXPECT_TRUE(listener->heard.empty());
}

TEST_F(MotorTest, OffTheLedgeItFallsWithDoubleGravityAndLands) {
  CharacterMotor& motor = Walker({-8, 1.0f, -8});  // on the 1 m ledge
  Frames(5);
  mover->speed = {2, 0, 0};
  mover->untilAirborne = true;
  float before = Y(motor);
  while (motor.grounded && Now() < 5.0f) {
    before = Y(motor);
    Frames(1);
  }
  ASSERT_FALSE(motor.grounded);
  EXPECT_EQ(motor.m_PlayerState, PlayerState::Jump);
  ASSERT_EQ(listener->heard, std::vector<std::string>{"fall"});
  // The push toward the ground is undone: only the step's own fall remains.
  EXPECT_NEAR(Y(motor), before, 0.02f);

  float lastSpeed = motor.vel.y;
  int steps = 0;
  while (!motor.grounded && steps < 200) {
    Frames(1);
    ++steps;
    if (!motor.grounded && steps > 1) {
      EXPECT_NEAR(motor.vel.y - lastSpeed, -20.0f * 0.02f, 0.01f) << steps;
    }
    lastSpeed = motor.vel.y;
  }
  EXPECT_TRUE(motor.grounded);
  EXPECT_EQ(motor.m_PlayerState, PlayerState::Stand);
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"fall", "land"}));
  EXPECT_NEAR(Y(motor), 0.0f, 0.03f);
}

TEST_F(MotorTest, TheFallSpeedStopsAtTheTerminalSpeed) {
  CharacterMotor& motor = Walker({0, 30, 0});
  Frames(60);  // 1.2 s in the air
  ASSERT_FALSE(motor.grounded);
  EXPECT_NEAR(motor.vel.y, -20.0f, 1e-3f);
  EXPECT_EQ(listener->heard, std::vector<std::string>{"fall"});
}

TEST_F(MotorTest, APlatformCarriesItAndItsSpeedStaysInTheAirAfterSteppingOff) {
  GameObject* platform = Box("Platform", {0, 1.0f, 5}, {3, 0.2f, 3});
  platform->AddComponent<MovingPlatform>()->speed = {2, 0, 0};
  CharacterMotor& motor = Walker({0, 1.1f, 5});
  Frames(50);
  ASSERT_TRUE(motor.grounded);
  EXPECT_EQ(motor.movingPlatform.activePlatform.get(), &platform->transform());
  EXPECT_NEAR(motor.transform().position().x - platform->transform().position().x, 0.0f, 0.05f);
  EXPECT_NEAR(motor.movingPlatform.platformVelocity.x, 2.0f, 1e-3f);

  mover->speed = {0, 0, 3};
  mover->untilAirborne = true;
  ASSERT_TRUE(FramesUntil([&] { return !motor.grounded; }, 100));
  Frames(5);
  ASSERT_FALSE(motor.grounded);
  EXPECT_EQ(motor.movingPlatform.movementTransfer, CharacterMotor::MovementTransferOnJump::PermaTransfer);
  EXPECT_NEAR(motor.movement.frameVelocity.x, 2.0f, 1e-3f);
  EXPECT_NEAR(motor.vel.x, 2.0f, 0.01f);
  EXPECT_NEAR(motor.vel.z, 0.0f, 0.01f);
}

// The ground counts when its normal's height is above 0.01 as a double: a float 0.01 is not.
TEST(MotorGround, ANormalOfHeightExactlyOneHundredthIsNoGround) {
  struct Case {
    float y;
    bool ground;
  };
  for (const Case c : {Case{0.0f, false}, Case{0.01f, false}, Case{0.0101f, true}, Case{1.0f, true}}) {
    EXPECT_EQ(CharacterMotor::IsGroundNormal({0.0f, c.y, 1.0f}), c.ground) << c.y;
  }
}

// A jump held from before landing counts for 0.2 s.
TEST_F(MotorTest, AJumpRequestShortlyBeforeLandingJumpsOnLanding) {
  const Vector3 start{0, 3, 0};
  Walker(start);
  ASSERT_TRUE(FramesUntil([&] { return listener->landedAt.has_value(); }, 200));
  const float landing = *listener->landedAt;

  struct Case {
    float early;
    bool jumps;
  };
  for (const Case c : {Case{0.15f, true}, Case{0.25f, false}}) {
    Restart();
    CharacterMotor& motor = Walker(start);
    ASSERT_TRUE(FramesUntil([&] { return Now() >= landing - c.early - 1e-4f; }, 200));
    motor.inputJump = true;
    Frames(30);
    const bool jumped = std::find(listener->heard.begin(), listener->heard.end(), "jump") != listener->heard.end();
    EXPECT_EQ(jumped, c.jumps) << c.early;
  }
}

TEST_F(MotorTest, MaxSpeedInDirectionIsOnTheEllipseOfTheThreeLimits) {
  CharacterMotor& motor = Walker({0, 0, 0});
  motor.maxForwardSpeed = 5;
  motor.maxBackwardsSpeed = 3;
  motor.maxSidewaysSpeed = 4;
  const float diagonal = 1.0f / std::sqrt(2.0f);
  // The distance along (1, 0, 1) to the ellipse x^2/4^2 + z^2/5^2 = 1.
  const float ellipse = 1.0f / std::sqrt(0.5f / 16.0f + 0.5f / 25.0f);
  struct Case {
    Vector3 direction;
    float speed;
  };
  const Case cases[] = {
      {{0, 0, 1}, 5}, {{0, 0, -1}, 3}, {{1, 0, 0}, 4}, {{-1, 0, 0}, 4}, {{diagonal, 0, diagonal}, ellipse},
      {{0, 0, 0}, 0},
  };
  for (float boost : {1.0f, 2.0f}) {
    motor.boostMults = boost;
    for (const Case& c : cases) {
      EXPECT_NEAR(motor.MaxSpeedInDirection(c.direction), c.speed * boost, 1e-4f)
          << c.direction.x << "," << c.direction.z << " boost " << boost;
    }
  }
}

// --- The motor on the player template -------------------------------------------------------

// The template's player with an input manager that writes nothing: the test presses jump in the
// hub's input record, and the hub's own walking movement makes the jump.
class TemplateMotorTest : public OfflineYardTest {
 protected:
  void SetUp() override {
    engine::Resources::SetResolver<game::Qek_InputManagerBase>(device(), [this](const std::string& name) {
      return name == "Test/Input" ? &recorders.input : engine::Resources::Load<game::Qek_InputManagerBase>(device(), name);
    });
  }
  Recorders recorders;
};

TEST_F(TemplateMotorTest, TheMotorIsOffSoTheHubsJumpLeavesTheGroundAndWouldBeHeldIfItWereOn) {
  struct Case {
    bool motorOn;
    float minHeight;
    float maxHeight;
  };
  for (const Case c : {Case{false, 3.0f, 4.0f}, Case{true, -1.0f, 0.2f}}) {
    game::HumanPlayer* player = CreatePlayer({static_cast<float>(c.motorOn) * 4.0f, 0, 0}, 0);
    ASSERT_NE(player, nullptr);
    auto* motor = player->GetComponent<CharacterMotor>();
    ASSERT_NE(motor, nullptr);
    EXPECT_FALSE(motor->enabled());
    game::Qek_PlayerBehaviour* hub = player->components.behaviour.get();
    hub->inputManager = engine::AssetRef<game::Qek_InputManagerBase>("Test/Input");
    auto* cc = player->components.CharacterController.get();
    ASSERT_TRUE(FramesUntil([&] { return cc->isGrounded(); }, 200)) << c.motorOn;
    Frames(5);
    const float ground = player->transform().position().y;
    motor->SetEnabled(c.motorOn);
    Frames(2);
    hub->input->jump = true;
    Frames(1);
    hub->input->jump = false;
    float highest = player->transform().position().y;
    for (int i = 0; i < 150; ++i) {
      Frames(1);
      highest = std::max(highest, player->transform().position().y);
    }
    EXPECT_GT(highest - ground, c.minHeight) << c.motorOn;
    EXPECT_LT(highest - ground, c.maxHeight) << c.motorOn;
    EXPECT_TRUE(cc->isGrounded()) << c.motorOn << ": landed again";
  }
}

}  // namespace
}  // namespace players_test
