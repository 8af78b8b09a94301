// The platform and the sync cube across three devices: the master drives the platform and the
// copies keep close to it; when the master is lost the next one drives on from where the
// platform stands and takes the cube over; the cube follows its owner and is silent at rest;
// the local player on foot rides the platform and a remote copy never does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "engine/core/device.h"
#include "game/players/human_player.h"
#include "tests/game/world/world_fixture.h"

namespace world_test {
namespace {

using game::kz_MovePlatform;
using game::kz_SyncObject;

// Counts the stream parts its view delivers to it (observed after the cube's own part).
class StreamSpy : public engine::net::NetComponent {
  BC_COMPONENT(StreamSpy, engine::net::NetComponent)

 public:
  int reads = 0;
  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) override {
    (void)info;
    if (stream.isReading()) ++reads;
  }
};

class PlatformScenario : public YardScenario {
 protected:
  Vector3 Platform(int d) { return PositionOf(d, "Platform"); }
  // Steps the harness for `seconds`, calling `check` after every step.
  template <class F>
  void Watch(double seconds, F&& check) {
    const double end = h().now() + seconds;
    while (h().now() < end) {
      h().Step();
      check();
    }
  }
};

TEST_F(PlatformScenario, TheMasterDrivesAndTheCopiesKeepCloseWithBoundedSteps) {
  EXPECT_TRUE(C(kA).IsMasterClient());
  // A view added in the creation step has the same id everywhere; so has the placed one.
  for (const char* name : {"SyncCube", "Platform"}) {
    const int id = On(kA, [&] { return GameObject::Find(name)->GetComponent<engine::net::NetView>()->id(); });
    EXPECT_NE(id, 0) << name;
    for (int d : {kB, kC}) {
      EXPECT_EQ(On(d, [&] { return GameObject::Find(name)->GetComponent<engine::net::NetView>()->id(); }), id) << name;
    }
  }
  // A copy shows A's platform as it was one link delay, a stream interval and its walk ago:
  // 0.35 s on these links. It keeps within 0.5 m of that pose of A's, and never leaves A's
  // live pose by more than 1 m (0.5 s at 2 m/s).
  constexpr double kTrail = 0.35;
  std::deque<std::pair<double, Vector3>> pathOfA;
  float worst = 0.0f, worstLive = 0.0f;
  int frames = 0;
  Vector3 before[3];
  for (int d : {kB, kC}) before[d] = Platform(d);
  Watch(12.0, [&] {
    const Vector3 a = Platform(kA);
    pathOfA.emplace_back(h().now(), a);
    while (pathOfA.size() > 1 && pathOfA[1].first <= h().now() - kTrail) pathOfA.pop_front();
    const bool trailed = pathOfA.front().first <= h().now() - kTrail + 0.02;
    for (int d : {kB, kC}) {
      const Vector3 now = Platform(d);
      if (trailed) worst = std::max(worst, Vector3::Distance(now, pathOfA.front().second));
      worstLive = std::max(worstLive, Vector3::Distance(now, a));
      // A copy moves at most the last message's distance over the serialization rate a frame.
      const kz_MovePlatform& p = Get<kz_MovePlatform>(d, "Platform");
      const float bound = static_cast<float>(p.m_Distance / C(d).serializationRate());
      if (Vector3::Distance(now, before[d]) > bound + 1e-4f) ++frames;
      before[d] = now;
    }
  });
  EXPECT_LT(worst, 0.5f);
  EXPECT_LT(worstLive, 1.0f);
  EXPECT_EQ(frames, 0);
  // A has been round: out to (10, 0, 0) and up.
  EXPECT_GT(Get<kz_MovePlatform>(kA, "Platform").CurrentPosition, 0);
  EXPECT_GT(Platform(kA).y, 0.5f);
}

TEST_F(PlatformScenario, WhenTheMasterIsLostTheNextDrivesOnFromWhereItStands) {
  RunFor(3.0);  // on the way to (10, 0, 0)
  EXPECT_FALSE(Get<kz_SyncObject>(kB, "SyncCube").isMine());
  h().KillDevice(kA);
  Vector3 lastB = Platform(kB), lastC = Platform(kC);
  float jumpB = 0.0f, jumpC = 0.0f;
  const auto step = [&] {
    const Vector3 b = Platform(kB), c = Platform(kC);
    jumpB = std::max(jumpB, Vector3::Distance(b, lastB));
    jumpC = std::max(jumpC, Vector3::Distance(c, lastC));
    lastB = b;
    lastC = c;
  };
  while (!C(kB).IsMasterClient()) {
    ASSERT_LT(h().now(), 60.0);
    h().Step();
    step();
  }
  const Vector3 switched = Platform(kB);
  Watch(4.0, step);
  EXPECT_GT(Vector3::Distance(Platform(kB), switched), 1.0f) << "B drives it";
  EXPECT_LT(jumpB, 0.5f);
  EXPECT_LT(jumpC, 0.5f);
  // The cube, a TakeMaster object, belongs to the new master.
  for (int d : {kB, kC}) {
    EXPECT_EQ(On(d, [] { return GameObject::Find("SyncCube")->GetComponent<engine::net::NetView>()->ownerActor(); }),
              Actor(kB));
  }
}

TEST_F(PlatformScenario, TheCubeFollowsItsOwnerAndIsSilentAtRest) {
  for (int d = 0; d < 3; ++d) {
    On(d, [] {
      GameObject* cube = GameObject::Find("SyncCube");
      cube->GetComponent<engine::net::NetView>()->Observe(*cube->AddComponent<StreamSpy>());
    });
  }
  // A slides the cube 3 m over 1 s and turns it, then lets it rest.
  const Vector3 to = kCubeStart + Vector3{3, 0, 0};
  Watch(1.0, [&] {
    On(kA, [&] {
      engine::Transform& t = GameObject::Find("SyncCube")->transform();
      t.SetPosition(Vector3::MoveTowards(t.position(), to, 3.0f * static_cast<float>(engine::Device::Current()->time().dt)));
      t.SetRotation(engine::Quaternion::Euler({0, 90.0f * (t.position().x - kCubeStart.x) / 3.0f, 0}));
    });
  });
  On(kA, [&] { GameObject::Find("SyncCube")->transform().SetPosition(to); });
  RunFor(0.5);
  for (int d : {kB, kC}) {
    EXPECT_LT(Vector3::Distance(PositionOf(d, "SyncCube"), to), 0.1f) << "device " << d;
    EXPECT_TRUE(Get<kz_SyncObject>(d, "SyncCube").ReceiveData);
  }
  RunFor(0.5);
  int before[3];
  for (int d : {kB, kC}) before[d] = Get<StreamSpy>(d, "SyncCube").reads;
  RunFor(2.0);
  for (int d : {kB, kC}) EXPECT_EQ(Get<StreamSpy>(d, "SyncCube").reads, before[d]) << "device " << d;
}

// The local player rides; another device's copy of him is never parented.
TEST_F(PlatformScenario, TheLocalPlayerRidesAndARemoteCopyNeverDoes) {
  for (int d : {kA, kB}) {
    On(d, [] {
      players_test::WriteChoice(0, game::Team::Police);
      ASSERT_NE(players_test::CreatePlayer({0, 0, -8}, 3), nullptr);
    });
  }
  RunFor(1.5);
  const auto player = [&](int d, int owner) {
    return On(d, [&] { return &players_test::CopyOf(Actor(owner))->transform(); });
  };
  engine::Transform* mine = player(kA, kA);
  engine::Transform* platformA = On(kA, [] { return &GameObject::Find("Platform")->transform(); });
  On(kA, [&] { mine->SetPosition(platformA->position() + Vector3{0, 0.3f, 0}); });
  RunFor(0.2);
  ASSERT_EQ(mine->parent(), platformA);
  const float offset = On(kA, [&] { return mine->position().x - platformA->position().x; });
  const float startX = On(kA, [&] { return platformA->position().x; });
  // B's copy of A's player, put on B's platform, stays a root object.
  engine::Transform* copy = player(kB, kA);
  float copyParented = 0.0f;
  On(kB, [&] { copy->SetPosition(GameObject::Find("Platform")->transform().position() + Vector3{0, 0.3f, 0}); });
  Watch(1.0, [&] {
    if (On(kB, [&] { return copy->parent() != nullptr; })) copyParented += 1.0f;
  });
  EXPECT_EQ(copyParented, 0.0f);
  // Carried along x with the platform.
  On(kA, [&] {
    EXPECT_GT(platformA->position().x, startX + 1.0f);
    EXPECT_NEAR(mine->position().x - platformA->position().x, offset, 0.05f);
  });
  // Stepping off returns him to the scene root.
  On(kA, [&] { mine->SetPosition({0, 0, -8}); });
  RunFor(0.2);
  EXPECT_EQ(mine->parent(), nullptr);
  EXPECT_FALSE(Get<kz_MovePlatform>(kA, "Platform").CurrentLocalPlayer);
}

}  // namespace
}  // namespace world_test
