// The position stream between devices on the harness: records fed to a remote copy with
// chosen sent times, what the owner writes, the body animator on a remote copy, the model
// announcement, and a walk seen by three devices over a lossy network.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/net/stream.h"
#include "game/foundation/game_data.h"
#include "game/players/kz_player_animator.h"
#include "game/players/kz_player_sync.h"
#include "tests/game/players/player_fixture.h"

namespace players_test {
namespace {

using engine::net::MessageInfo;
using engine::net::NetStream;
using game::kz_PlayerSync;
using game::PlayerState;
using game::Team;

// The frame time these tests reckon with, used both to step about one frame and as slack where a
// check may fall a frame early or late.
constexpr double kFrame = 1.0 / 60.0;

// The six values of one position packet, in the order the stream carries them. The defaults make a
// finite, motionless record, so a test names only the fields it cares about.
struct Record {
  Vector3 position;
  Vector3 movement = Vector3::zero;
  Vector3 headPos = Vector3::zero;
  Quaternion headRot = Quaternion::identity;
  std::int32_t state = 0;
  Vector3 velocity = Vector3::zero;
};

// Device 0 is A, the owner, and device 1 is B, whose copy of A is examined. SpawnA must come
// first, because the other helpers look up A's player. Tests that feed records by hand call
// SilenceA before the first Feed, or A's own packets would overwrite what was fed.
class SyncScenario : public YardHarnessTest {
 protected:
  // Devices 0..n-1 joined; device 0 (A) spawns at the yard's middle with model choice 1 and
  // the saved character `saved`.
  void SpawnA(int devices, int saved = 1, sim::HarnessOptions options = Links(0.0)) {
    // The qualified name picks the harness's Start that takes link conditions and content.
    net_test::HarnessTest::Start(devices, options, YardContent());
    JoinAll(devices);
    // Init runs on each device before the saved character is set on device 0 and before anything
    // is spawned.
    for (int i = 0; i < devices; ++i) On(i, [&] { game::GameData::Init(); });
    On(0, [&] {
      game::GameData::SetLocalPlayerModel(saved);
      WriteChoice(1, Team::Police);
    });
    RunFor(0.5);
    On(0, [&] { ASSERT_NE(CreatePlayer(Vector3::zero, 3), nullptr); });
    // Only A creates the player. The others get their copies over the delayed links, so the wait
    // is for the object itself and not for a fixed time.
    for (int i = 1; i < devices; ++i) Until([&] { return Copy(i) != nullptr; });
  }
  // Both directions get the same conditions and only the loss differs between tests: 0 by default,
  // 0.05 in the walk at the end.
  static sim::HarnessOptions Links(double loss) {
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.1, 0.03, loss};
    return options;
  }
  // Gives the given device's own object for A's actor. It is null until the copy has arrived and
  // again once it has been destroyed, which the Until loops and the death test rely on.
  game::HumanPlayer* Copy(int device) {
    return On(device, [&] { return CopyOf(C(0).localActor()); });
  }
  // Does not check for null, so call it only while the copy exists.
  kz_PlayerSync* SyncOf(int device) { return Copy(device)->GetComponent<kz_PlayerSync>(); }
  // A stops streaming, so that only the records a test feeds reach B's copy.
  void SilenceA() {
    // The mode is changed on the owner's view, since the owner is the one who sends. The half
    // second after it lets packets already under way arrive before a test takes its starting
    // values.
    On(0, [&] { Copy(0)->NetView()->sync = engine::net::SyncMode::Off; });
    RunFor(0.5);
  }
  // Feeds B's copy one record sent `age` seconds ago by A.
  void Feed(const Record& r, double age) {
    On(1, [&] {
      // A stream built from values is read by ExchangeState, while the empty one in the owner's
      // test is written. The order here must match the order the owner writes, which that test
      // checks.
      NetStream stream({{engine::Value(r.position), engine::Value(r.movement), engine::Value(r.headPos),
                         engine::Value(r.headRot), engine::Value(r.state), engine::Value(r.velocity)}});
      stream.BeginPart(0);
      MessageInfo info;
      info.senderActor = C(0).localActor();
      // The sent time is set back from B's own clock, so an age of 0.2 is exactly 0.2 s at the
      // moment of reading and no link delay is added to it.
      info.sentTime = C(1).Time() - age;
      SyncOf(1)->ExchangeState(stream, info);
    });
  }
  // Steps until device `device` has run `n` more frames.
  void StepFrames(int device, int n) {
    // Counts the device's own frames instead of seconds, for checks that depend on how many
    // animator updates have run.
    const std::int64_t until = D(device).time().frameCount + n;
    Until([&] { return D(device).time().frameCount >= until; });
  }
  Vector3 PositionOn(int device) {
    return On(device, [&] { return Copy(device)->transform().position(); });
  }
};

TEST_F(SyncScenario, AReceivedPositionIsPlacedAheadByThePacketsAge) {
  SpawnA(2);
  SilenceA();
  const Vector3 p{3, 0.5f, -2};
  struct Case {
    double age;
    Vector3 expected;
  };
  // A claimed age beyond the service's 2 s counts as 2 s.
  for (const Case c : {Case{0.2, p + Vector3{0.2f, 0, 0}}, Case{5.0, p + Vector3{2, 0, 0}}}) {
    // The movement of 1 along x is multiplied by the age: 0.2 s puts the target 0.2 m ahead, and 5
    // s is cut to 2 s and so gives 2 m. The target is read straight after the feed, before the
    // copy starts gliding to it.
    Feed({p, {1, 0, 0}}, c.age);
    const Vector3 network = SyncOf(1)->m_NetworkPosition;
    EXPECT_NEAR(network.x, c.expected.x, 1e-3f) << c.age;
    EXPECT_NEAR(network.y, c.expected.y, 1e-3f) << c.age;
    EXPECT_NEAR(network.z, c.expected.z, 1e-3f) << c.age;
  }
}

TEST_F(SyncScenario, ACopyGlidesAtConstantSpeedAndTakesTheHeightAtOnce) {
  SpawnA(2);
  SilenceA();
  const Vector3 start = PositionOn(1);
  // A head target 10 m ahead keeps the body's turning small while the copy slides sideways.
  const Vector3 ahead = start + On(1, [&] { return Copy(1)->transform().forward(); }) * 10.0f;
  // 2 m sideways: 16 m/s, there after 1/8 s.
  Feed({start + Vector3{2, 0, 0}, Vector3::zero, ahead}, 0.0);
  // Half of the 1/8 s should cover half of the 2 m. The tolerance is one frame of travel, 16 / 60
  // or about 0.27 m, plus a centimetre.
  RunFor(0.0625);
  EXPECT_NEAR(PositionOn(1).x - start.x, 1.0f, 16.0f * kFrame + 0.01f);
  // One frame short of 1/8 s the copy must still be on its way, and two frames later it must have
  // arrived. Motion that slowed down near the target would miss the second check.
  RunFor(0.0625 - kFrame);
  EXPECT_GT(Vector3::Distance(PositionOn(1), start + Vector3{2, 0, 0}), 1e-3f);
  RunFor(2 * kFrame);
  EXPECT_NEAR(Vector3::Distance(PositionOn(1), start + Vector3{2, 0, 0}), 0.0f, 1e-3f);

  // 1 m higher: the height comes in the first frame.
  const Vector3 here = PositionOn(1);
  // The head target rises together with the body, so the direction to it stays level.
  Feed({here + Vector3{0, 1, 0}, Vector3::zero, ahead + Vector3{0, 1, 0}}, 0.0);
  RunFor(kFrame);
  EXPECT_NEAR(PositionOn(1).y, here.y + 1.0f, 1e-4f);
}

TEST_F(SyncScenario, TheBodyTurnsTowardTheHeadTargetByEightTimesTheRemainingAnglePerSecond) {
  SpawnA(2);
  SilenceA();
  const Vector3 start = PositionOn(1);
  const Vector3 right = On(1, [&] { return Copy(1)->transform().right(); });
  // Despite its name this holds the degrees allowed in the last step, not per second. It starts at
  // infinity so that the final check cannot pass unless the loop has set it.
  float lastTurnRate = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 240; ++i) {
    // The target stays 10 m to the body's original right, so the turn begins at 90 degrees. The
    // same record is fed before each step to keep the copy supplied with fresh packets.
    Feed({start, Vector3::zero, start + right * 10.0f}, 0.0);
    const Quaternion before = On(1, [&] { return Copy(1)->transform().rotation(); });
    const double t0 = On(1, [&] { return engine::Device::Current()->time().time; });
    RunFor(kFrame);
    On(1, [&] {
      // The elapsed time comes from the device's clock, so the bound follows the frames that
      // really ran. With 90 degrees left and 1/60 s, the allowance is 8 * 90 / 60 = 12 degrees.
      const double dt = engine::Device::Current()->time().time - t0;
      const float turned = Quaternion::Angle(before, Copy(1)->transform().rotation());
      const float allowed = 8.0f * SyncOf(1)->m_Angle * static_cast<float>(dt);
      EXPECT_LE(turned, allowed + 1e-2f) << i;
      // Above one degree the turn must also match the allowance within 5 percent. Below that only
      // the upper bound is checked.
      if (SyncOf(1)->m_Angle > 1.0f) {
        EXPECT_NEAR(turned, allowed, 0.05f * allowed + 1e-2f) << i;
      }
      lastTurnRate = allowed;
    });
  }
  // It ends facing the head target.
  On(1, [&] { EXPECT_LT(Vector3::Angle(Copy(1)->transform().forward(), right), 1.0f); });
  EXPECT_LT(lastTurnRate, 0.5f);
}

TEST_F(SyncScenario, ARecordWithANonFiniteNumberIsDroppedWithOneWarning) {
  SpawnA(2);
  SilenceA();
  const Vector3 start = PositionOn(1);
  // Counted before the feeding, because the setup may have logged warnings of its own.
  const std::size_t before = On(1, [&] { return engine::Device::Current()->log().Count(engine::LogLevel::Warning); });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Vector3 network = SyncOf(1)->m_NetworkPosition;
  // Each record spoils one field: position, movement, head position, head rotation, velocity, and
  // last the state, which is a finite number but 7.
  const Record bad[] = {
      {{nan, 0, 0}},
      {start, {0, inf, 0}},
      {start, Vector3::zero, {0, 0, nan}},
      {start, Vector3::zero, Vector3::zero, Quaternion{nan, 0, 0, 1}},
      {start, Vector3::zero, Vector3::zero, Quaternion::identity, 0, {nan, 0, 0}},
      {start, Vector3::zero, Vector3::zero, Quaternion::identity, 7},
  };
  for (const Record& r : bad) Feed(r, 0.0);
  RunFor(0.5);
  EXPECT_EQ(PositionOn(1), start);
  EXPECT_EQ(SyncOf(1)->m_NetworkPosition, network);
  On(1, [&] {
    // Six bad records in a row must add a single warning, so a stream of them does not fill the
    // log.
    EXPECT_EQ(engine::Device::Current()->log().Count(engine::LogLevel::Warning) - before, 1u);
    EXPECT_TRUE(engine::Device::Current()->log().Contains(engine::LogLevel::Warning, "is dropped"));
  });
}

TEST_F(SyncScenario, TheOwnerWritesItsMovementSinceThePreviousPacketAndTheHeadPose) {
  SpawnA(2);
  SilenceA();
  On(0, [&] {
    game::HumanPlayer* a = Copy(0);
    auto* sync = a->GetComponent<kz_PlayerSync>();
    // The head target is a descendant of the player, so moving and turning the root below also
    // changes the pose that must be written.
    engine::Transform* head = a->transform().Find("FPS/Pitch/HeadTarget");
    ASSERT_NE(head, nullptr);
    // The movement is the way since the last packet: the first one also holds the fall from
    // the spawn height that the owner's walking made while his stream was silent.
    Vector3 previous = sync->m_StoredPosition;
    // With the stream silent and everything inside one On call, no frame and no packet comes
    // between the steps. The second movement is therefore exactly (0, 0, 2), whatever the first
    // one included.
    const Vector3 moves[] = {{1, 0, 0}, {0, 0, 2}};
    Vector3 at = a->transform().position();
    for (const Vector3& step : moves) {
      at += step;
      const Vector3 move = at - previous;
      previous = at;
      a->transform().SetPosition(at);
      a->transform().SetRotation(Quaternion::Euler(0, 30, 0));
      NetStream stream;
      stream.BeginPart(0);
      sync->ExchangeState(stream, MessageInfo{});
      const engine::ValueList& part = stream.parts()[0];
      // Must hold before the parts are indexed. The six are the ones Feed packs, in the same
      // order.
      ASSERT_EQ(part.size(), 6u);
      EXPECT_EQ(part[0].Get<Vector3>(), at);
      EXPECT_EQ(part[1].Get<Vector3>(), move);
      EXPECT_EQ(part[2].Get<Vector3>(), head->position());
      EXPECT_LT(Quaternion::Angle(part[3].Get<Quaternion>(), head->rotation()), 1e-3f);
      // The state and velocity stay at zero although the object was just moved by metres, so the
      // velocity is not worked out from the change of position.
      EXPECT_EQ(part[4].Get<std::int32_t>(), 0);
      EXPECT_EQ(part[5].Get<Vector3>(), Vector3::zero);
    }
  });
}

TEST_F(SyncScenario, ARemoteBodyAnimatesTheReceivedMotionButNeverJumps) {
  SpawnA(2);
  SilenceA();
  const Vector3 start = PositionOn(1);
  // The three parts differ so that the parameters can be told apart: the length is the root of 29,
  // about 5.39, and the 2 upward must count in "Speed" but must not set "Jump".
  const Vector3 velocity{3, 2, 4};
  Record r{start, Vector3::zero, start + Vector3{10, 0, 0}, Quaternion::identity,
           static_cast<std::int32_t>(PlayerState::Crouch), velocity};
  auto anim = [&] { return Copy(1)->components.Animator->ModelAnimator(); };
  Feed(r, 0.0);
  StepFrames(1, 2);
  On(1, [&] {
    ASSERT_NE(anim(), nullptr);
    EXPECT_FALSE(anim()->GetBool("Jump"));
    EXPECT_TRUE(anim()->GetBool("Crouch"));
    // "Speed" eases toward the speed by 8 x dt of the way each frame.
    const float before = anim()->GetFloat("Speed");
    EXPECT_GT(before, 0.0f);
    EXPECT_LT(before, velocity.magnitude());
  });
  for (int i = 0; i < 3; ++i) {
    const float before = On(1, [&] { return anim()->GetFloat("Speed"); });
    StepFrames(1, 1);
    On(1, [&] {
      // With a frame of 1/60 s, 8 * dt is about 0.13, so each frame closes about 13 percent of the
      // gap. Stepping exactly one frame lets dt be read from the device afterwards.
      const float dt = static_cast<float>(engine::Device::Current()->time().dt);
      EXPECT_NEAR(anim()->GetFloat("Speed"), before + (velocity.magnitude() - before) * 8.0f * dt, 1e-4f) << i;
    });
  }
  // About 3 s at 60 frames a second, enough for both the eased parameters and the turn toward +x
  // to settle before the exact values are compared.
  for (int i = 0; i < 180; ++i) {
    Feed(r, 0.0);
    StepFrames(1, 1);
  }
  On(1, [&] {
    const engine::Transform& root = Copy(1)->transform();
    EXPECT_NEAR(anim()->GetFloat("Speed"), velocity.magnitude(), 1e-2f);
    EXPECT_NEAR(anim()->GetFloat("Z"), Vector3::Dot(velocity, root.forward()), 1e-2f);
    EXPECT_NEAR(anim()->GetFloat("X"), Vector3::Dot(velocity, root.right()), 1e-2f);
    EXPECT_NEAR(std::fabs(anim()->GetFloat("Z")), 3.0f, 0.05f);  // facing +x: no height in it
    EXPECT_FALSE(anim()->GetBool("Jump"));
  });

  // Standing again: "Crouch" follows the state.
  r.state = static_cast<std::int32_t>(PlayerState::Stand);
  Feed(r, 0.0);
  StepFrames(1, 2);
  On(1, [&] { EXPECT_FALSE(anim()->GetBool("Crouch")); });

  // Death: "Death" plays on layer 0 and the parameters stand still.
  On(1, [&] { Copy(1)->components.Animator->OnLocalDeath(); });
  // Taken after the death and before the velocity drops to zero. If the easing still ran, 30
  // frames would bring "Speed" close to 0, so an unchanged value shows that it has stopped.
  const float speed = On(1, [&] { return anim()->GetFloat("Speed"); });
  r.velocity = Vector3::zero;
  for (int i = 0; i < 30; ++i) {
    Feed(r, 0.0);
    StepFrames(1, 1);
  }
  On(1, [&] {
    EXPECT_TRUE(anim()->GetCurrentAnimatorStateInfo(0).IsName("Death"));
    EXPECT_EQ(anim()->GetFloat("Speed"), speed);
  });
}

TEST_F(SyncScenario, ARemoteDeathRemovesTheBodyAfterItsTime) {
  SpawnA(2);
  // The argument is the delay in seconds. The checks at 6.9 s and 7.1 s enclose the 7 s.
  On(1, [&] { Copy(1)->components.Animator->OnRemoteDeath(7); });
  RunFor(6.9);
  EXPECT_NE(Copy(1), nullptr);
  RunFor(0.2);
  EXPECT_EQ(Copy(1), nullptr);
}

TEST_F(SyncScenario, TheOwnersAnnouncedModelReachesEveryCopyAndNobodyElsesDoes) {
  // The saved character 2 differs from the model choice 1 that SpawnA writes, so a copy showing 2
  // must have taken it from the announcement.
  SpawnA(3, /*saved=*/2);
  auto model = [&](int device) { return On(device, [&] { return Copy(device)->components.Animator->ModelId(); }); };
  Until([&] { return model(1) == 2 && model(2) == 2; });

  // Another member's announcement is dropped; the owner's out of range is ignored.
  auto warnings = [&](int device) {
    return On(device, [&] { return engine::Device::Current()->log().Count(engine::LogLevel::Warning); });
  };
  const std::size_t before = warnings(2);
  On(1, [&] {
    // B calls through its own copy of A's view, so the sender is not the owner. Model 3 is sent
    // because it differs from the current 2 and would show if it were accepted.
    Copy(1)->NetView()->Call(game::sync_calls::kSetPlayerModel,
                             engine::net::CallOptions(engine::net::Target::Others), 3);
  });
  RunFor(1.0);
  EXPECT_EQ(model(2), 2);
  EXPECT_EQ(warnings(2) - before, 1u);
  On(2, [&] { EXPECT_TRUE(engine::Device::Current()->log().Contains(engine::LogLevel::Warning, "does not own")); });
  On(0, [&] {
    // This call comes from the owner and so passes the ownership check, which leaves the number 9
    // as the only reason to refuse it.
    Copy(0)->NetView()->Call(game::sync_calls::kSetPlayerModel,
                             engine::net::CallOptions(engine::net::Target::Others), 9);
  });
  RunFor(1.0);
  EXPECT_EQ(model(1), 2);
  On(1, [&] { EXPECT_TRUE(engine::Device::Current()->log().Contains(engine::LogLevel::Warning, "no model 9")); });

  // A late joiner's copy shows the announced model, not "ModelNumber"'s 1.
  const int late = AddDevice();
  Connect(late);
  ASSERT_TRUE(C(late).JoinRoom("room"));
  Until([&] { return C(late).IsInRoom() && Copy(late) != nullptr; });
  RunFor(1.0);
  EXPECT_EQ(model(late), 2);
}

// A walks a 20 m square at 6 m/s, facing where he goes, then stops facing 45 degrees.
class SquareWalker : public engine::Behaviour {
  BC_COMPONENT(SquareWalker, engine::Behaviour)

 public:
  // Metres walked so far, capped at length, so that the last step ends exactly on the path's end
  // whatever dt was.
  float walked = 0.0f;
  float length = 180.0f;  // 30 s at 6 m/s
  bool stopped = false;
  void FrameStep() override {
    if (stopped) return;
    const float dt = static_cast<float>(engine::Device::Current()->time().dt);
    walked = std::min(walked + 6.0f * dt, length);
    // One lap is 80 m. At 130 m walked, side is 50, leg is 2 and along is 10, which is (0, 0, 10),
    // the middle of the third side. The full 180 m are two laps and one side, so the walk ends at
    // (10, 0, -10).
    const float side = std::fmod(walked, 80.0f);
    const int leg = static_cast<int>(side / 20.0f);
    const float along = side - 20.0f * static_cast<float>(leg);
    const Vector3 corners[] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    const Vector3 from = corners[leg];
    // The remainder leads the fourth side back to the first corner.
    const Vector3 to = corners[(leg + 1) % 4];
    const Vector3 dir = (to - from).normalized();
    transform().SetPositionAndRotation(from + dir * along, Quaternion::LookRotation(dir));
    // Comes after the placing, because that has just turned the walker along its leg and would
    // overwrite the 45 degrees. From the next frame on, stopped keeps the pose untouched.
    if (walked >= length) {
      stopped = true;
      transform().SetRotation(Quaternion::Euler(0, 45, 0));
    }
  }
};

TEST_F(SyncScenario, AWalkSeenOverALossyNetworkStaysCloseAndComesToRest) {
  SpawnA(3, 1, Links(0.05));
  // Moves A to the walk's first corner in advance. The second that follows lets the copies catch
  // up, so this jump does not count as error.
  On(0, [&] { Copy(0)->transform().SetPosition({-10, 0, -10}); });
  RunFor(1.0);
  On(0, [&] { Copy(0)->gameObject().AddComponent<SquareWalker>(); });
  auto walker = [&] { return On(0, [&] { return Copy(0)->GetComponent<SquareWalker>(); }); };

  struct Seen {
    float worst = 0.0f;
    double sum = 0.0;
    int samples = 0;
  };
  // Indexed by device: 0 is A itself and stays unused, 1 and 2 are there from the start, and 3 is
  // the late joiner.
  std::vector<Seen> seen(4);
  int late = -1;
  double t = 0.0;
  while (!walker()->stopped) {
    RunFor(0.1);
    t += 0.1;
    if (late < 0 && t >= 10.0) {
      late = AddDevice();
      Connect(late);
      ASSERT_TRUE(C(late).JoinRoom("room"));
    }
    const Vector3 truth = PositionOn(0);
    for (int d = 1; d < static_cast<int>(seen.size()); ++d) {
      // The late joiner counts from 2 s after it joined.
      if (d == 3 && (late < 0 || t < 12.0 || Copy(d) == nullptr)) continue;
      const float error = Vector3::Distance(PositionOn(d), truth);
      seen[d].worst = std::max(seen[d].worst, error);
      seen[d].sum += error;
      ++seen[d].samples;
    }
  }
  ASSERT_GT(late, 0);
  for (int d = 1; d < 4; ++d) {
    SCOPED_TRACE("device " + std::to_string(d));
    // Samples are 0.1 s apart, so this asks for more than 10 s of observation. The late joiner,
    // counted from 12 s of a 30 s walk, has about 180.
    ASSERT_GT(seen[d].samples, 100);
    // At 6 m/s, 3.5 m is a lag of about 0.6 s and the mean of 2 m about a third of a second.
    EXPECT_LT(seen[d].worst, 3.5f);
    EXPECT_LT(seen[d].sum / seen[d].samples, 2.0);
  }

  RunFor(0.5);
  const Vector3 rest = PositionOn(0);
  for (int d = 1; d < 4; ++d) EXPECT_LT(Vector3::Distance(PositionOn(d), rest), 0.05f) << d;
  // The facing gets more time than the position, since the turn slows down as the remaining angle
  // shrinks.
  RunFor(2.0);
  const Vector3 look = On(0, [&] { return Copy(0)->transform().forward(); });
  for (int d = 1; d < 4; ++d) {
    On(d, [&] {
      game::HumanPlayer* copy = CopyOf(C(0).localActor());
      EXPECT_LT(Vector3::Angle(copy->transform().forward(), look), 3.0f) << d;
      EXPECT_EQ(copy->gameObject().name(), "p0") << d;
    });
  }
}

}  // namespace
}  // namespace players_test
