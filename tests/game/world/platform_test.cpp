// The platform on one device: its stop order, arrival and waits, the reading of its stream,
// a platform without stops, and who boards it (hooks called directly on the local player).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/net/stream.h"
#include "game/foundation/game_data.h"
#include "game/players/human_player.h"
#include "tests/game/world/platform_yard.h"
#include "tests/support/device_fixture.h"
#include "tests/support/offline_room.h"

namespace world_test {
namespace {

using game::kz_MovePlatform;

class PlatformTest : public test_support::DeviceFixture {
 protected:
  PlatformTest() {
    Start({}, WorldContent());
    game::GameData::Init();
    engine::SceneManager::LoadScene("Level");
    Frames(1);
  }
  // A local platform at `at` (no stream), started on the next frame.
  kz_MovePlatform& Platform(Vector3 at, std::vector<kz_MovePlatform::PositionInfo> stops, bool sync = false) {
    GameObject* go = GameObject::Create("Platform");
    go->transform().SetPosition(at);
    auto* p = go->AddComponent<kz_MovePlatform>();
    p->Sync = sync;
    p->Positions = std::move(stops);
    return *p;
  }
};

TEST_F(PlatformTest, StopsFollowInTurnOrBackAndForthWaitingTwiceAtTheLastStop) {
  struct Case {
    bool pingPong;
    std::vector<int> visits;
  };
  const Case cases[] = {
      {true, {1, 2, 2, 1, 0, 1, 2}},
      {false, {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    kz_MovePlatform& p = *GameObject::Create("Stops")->AddComponent<kz_MovePlatform>();
    p.Positions.resize(3);
    p.PingPong = c.pingPong;
    std::vector<int> visits;
    for (std::size_t i = 0; i < c.visits.size(); ++i) {
      p.GoToNext();
      visits.push_back(p.CurrentPosition);
    }
    EXPECT_EQ(visits, c.visits) << (c.pingPong ? "ping-pong" : "round");
  }
}

TEST_F(PlatformTest, StartsFromItsOwnPlaceAndCountsAStopWithinTwoCentimetresAsReached) {
  // Entry 0 becomes the start with the first stop's speed and delay; the first stop lies
  // within 0.02 m, so the platform waits there without moving before it heads on.
  kz_MovePlatform& p = Platform({0, 0, 0}, {{{0.015f, 0, 0}, 1.0f, 0.5f}, {{1, 0, 0}, 1.0f, 0.0f}});
  Frames(1);
  ASSERT_EQ(p.Positions.size(), 3u);
  EXPECT_EQ(p.Positions[0].Position, Vector3(0, 0, 0));
  EXPECT_EQ(p.Positions[0].Speed, 1.0f);
  EXPECT_EQ(p.Positions[0].DelayToNext, 0.5f);
  Frames(44);  // 0.9 s: both waits still running
  EXPECT_EQ(p.transform().position(), Vector3(0, 0, 0));
  EXPECT_EQ(p.CurrentPosition, 1);
  Frames(20);  // 1.3 s: on its way at 1 m/s since 1 s
  EXPECT_EQ(p.CurrentPosition, 2);
  EXPECT_GT(p.transform().position().x, 0.15f);
  EXPECT_LT(p.transform().position().x, 0.4f);
}

TEST_F(PlatformTest, AReceivedMessageIsCarriedOnByItsAgeAndANonFiniteOneIsIgnored) {
  kz_MovePlatform& p = Platform({0, 0, 0}, {{{1, 0, 0}, 1.0f, 0.0f}}, true);
  const auto receive = [&](float x, float dx, double age) {
    const float f[] = {x, 0, 0, dx, 0, 0};
    engine::ValueList part;
    for (float v : f) part.emplace_back(v);
    engine::net::NetStream stream(std::vector<engine::ValueList>{part});
    stream.BeginPart(0);
    engine::net::MessageInfo info;
    info.sentTime = engine::net::Client::Current().Time() - age;
    p.ExchangeState(stream, info);
  };
  receive(3.0f, 0.5f, 0.25);
  EXPECT_NEAR(p.m_NetworkPosition.x, 3.125f, 1e-5f);
  EXPECT_NEAR(p.m_Distance, 3.125f, 1e-5f);
  receive(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.25);
  receive(5.0f, std::numeric_limits<float>::infinity(), 0.25);
  EXPECT_NEAR(p.m_NetworkPosition.x, 3.125f, 1e-5f);
  EXPECT_EQ(p.m_Direction, Vector3(0.5f, 0, 0));
}

TEST_F(PlatformTest, APlatformWithoutStopsWarnsOnceStaysAndStillWritesItsPosition) {
  kz_MovePlatform& p = Platform({1, 2, 3}, {}, true);
  Frames(100);
  EXPECT_EQ(p.transform().position(), Vector3(1, 2, 3));
  EXPECT_EQ(log().Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "has no stop"));
  engine::net::NetStream out;
  out.BeginPart(0);
  p.ExchangeState(out, {});
  ASSERT_EQ(out.parts().size(), 1u);
  ASSERT_EQ(out.parts()[0].size(), 6u);
  EXPECT_EQ(out.parts()[0][1].Get<float>(), 2.0f);
  EXPECT_TRUE(p.view() != nullptr && p.view()->Observes(p));
}

// Boarding, with the hooks called directly: the local player's capsule on his root boards;
// his child triggers do not; a rider put elsewhere before his exit stays there.
class BoardingTest : public PlatformTest {
 protected:
  BoardingTest() {
    engine::net::Client::Current().SetNickname("solo");
    EXPECT_TRUE(test_support::JoinOfflineRoom(device()));
    GameObject* go = players_test::CreatePlayer({0, 0, -10}, 3) != nullptr
                         ? &players_test::CopyOf(engine::net::Client::Current().localActor())->gameObject()
                         : nullptr;
    player = go;
    platform = &Platform({0, 0, 0}, {{{0, 0, 0}, 1.0f, 1.0f}});
    Frames(2);
  }
  engine::Ref<engine::physics::Collider> Capsule() { return player->GetComponent<engine::physics::CharacterController>(); }
  engine::Ref<engine::physics::Collider> ChildTrigger(const char* path) {
    return player->transform().Find(path)->gameObject().GetComponent<engine::physics::Collider>();
  }
  GameObject* player = nullptr;
  kz_MovePlatform* platform = nullptr;
};

TEST_F(BoardingTest, OnlyTheCapsuleBoardsAndTheChildTriggersStayOnThePlayer) {
  ASSERT_NE(player, nullptr);
  engine::Transform* runOver = player->transform().Find("RunOver");
  engine::Transform* fpsTrigger = player->transform().Find("FPS/FPSTrigger");
  platform->TriggerEnterStep(ChildTrigger("RunOver"));
  platform->TriggerEnterStep(ChildTrigger("FPS/FPSTrigger"));
  EXPECT_EQ(runOver->parent(), &player->transform());
  EXPECT_EQ(fpsTrigger->parent()->parent(), &player->transform());
  EXPECT_EQ(player->transform().parent(), nullptr);
  EXPECT_FALSE(platform->CurrentLocalPlayer);

  platform->TriggerEnterStep(Capsule());
  EXPECT_EQ(player->transform().parent(), &platform->transform());
  EXPECT_EQ(platform->CurrentLocalPlayer.get(), &player->transform());
  // A child trigger leaving does not take him off.
  platform->TriggerExitStep(ChildTrigger("RunOver"));
  EXPECT_EQ(player->transform().parent(), &platform->transform());
  platform->TriggerExitStep(Capsule());
  EXPECT_EQ(player->transform().parent(), nullptr);
  EXPECT_FALSE(platform->CurrentLocalPlayer);
}

TEST_F(BoardingTest, ARiderPutElsewhereBeforeHisExitStaysWhereHeWasPut) {
  ASSERT_NE(player, nullptr);
  GameObject* seat = GameObject::Create("Seat");
  platform->TriggerEnterStep(Capsule());
  player->transform().SetParent(&seat->transform(), false);
  platform->TriggerExitStep(Capsule());
  EXPECT_EQ(player->transform().parent(), &seat->transform());
  EXPECT_FALSE(platform->CurrentLocalPlayer);
}

}  // namespace
}  // namespace world_test

namespace world_test {
namespace {

// The creation callbacks of a networked object: a view goes over only on the master's word.
TEST_F(BoardingTest, CreationCallbacksTakeTheViewOnlyForTheMaster) {
  engine::net::Client& client = engine::net::Client::Current();
  game::kz_SyncObject& cube = *GameObject::Create("Cube")->AddComponent<game::kz_SyncObject>();
  Frames(1);
  engine::net::NetView* platformView = platform->view();
  engine::net::NetView* cubeView = cube.view();
  ASSERT_TRUE(platformView != nullptr && cubeView != nullptr);
  ASSERT_EQ(platformView->ownerActor(), 0);
  platform->Sync = false;
  engine::net::MessageInfo anyone;
  anyone.senderActor = client.localActor();
  anyone.view = platformView;
  platform->OnNetInstantiateEvent(anyone);  // an unsynchronised platform takes nothing
  platform->Sync = true;

  engine::net::MessageInfo fromOther;
  fromOther.senderActor = client.localActor() + 1;
  fromOther.view = platformView;
  platform->OnNetInstantiateEvent(fromOther);
  // Made by the master: the cube goes with it; the platform on the master's word.
  engine::net::MessageInfo fromMaster;
  fromMaster.senderActor = client.localActor();
  fromMaster.view = platformView;
  cube.OnNetInstantiate(fromMaster);
  Frames(2);
  EXPECT_EQ(platformView->ownerActor(), 0);
  EXPECT_EQ(cubeView->ownerActor(), 0) << "the platform's view belongs to no player";

  fromMaster.view = player->GetComponent<engine::net::NetView>();
  cube.OnNetInstantiate(fromMaster);
  platform->OnNetInstantiateEvent(fromMaster);
  fromMaster.view = platformView;
  platform->OnNetInstantiateEvent(fromMaster);
  Frames(2);
  EXPECT_EQ(cubeView->ownerActor(), client.localActor());
  EXPECT_EQ(platformView->ownerActor(), client.localActor());
}

}  // namespace
}  // namespace world_test
