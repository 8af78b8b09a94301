// The match's network layer on two and three devices joined through the in-process service.

#include <gtest/gtest.h>

#include "game/match/kz_net_callbacks.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_net_helper.h"
#include "match_fixture.h"

namespace match_test {
namespace {

using engine::Value;
using engine::ValueTextTable;
using game::kz_NetCallbacks;
using game::kz_NetExtensions;
using game::kz_NetHelper;
using game::Team;

TEST_F(HarnessTest, TwoPointsScoredInTheSameFrameBothCount) {
  Start(2);
  JoinAll(2);
  // Both devices read 0 and write 1 on condition; the loser retries from the current value.
  for (int i = 0; i < 2; ++i) On(i, [&] { kz_NetExtensions::AddScore(C(i).room(), Team::Police); });
  Until([&] {
    for (int i = 0; i < 2; ++i) {
      if (kz_NetExtensions::GetScores(C(i).room()).first != 2) return false;
    }
    return true;
  });
  harness_->RunFor(1.0);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(kz_NetExtensions::GetScores(C(i).room()), std::make_pair(2, 0)) << i;

  // Three each in one frame from both sides, and a point for the other team among them.
  for (int i = 0; i < 2; ++i) {
    On(i, [&] {
      for (int n = 0; n < 3; ++n) kz_NetExtensions::AddScore(C(i).room(), Team::Police);
      kz_NetExtensions::AddScore(C(i).room(), Team::Gang);
    });
  }
  Until([&] { return kz_NetExtensions::GetScores(C(1).room()) == std::make_pair(8, 2); });
  harness_->RunFor(1.0);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(kz_NetExtensions::GetScores(C(i).room()), std::make_pair(8, 2)) << i;
}

// The service passes on only the keys whose values changed, so the other device hears the
// three start keys in one change and keeps the earlier ones.
TEST_F(HarnessTest, StartSettingsArriveAsOneChange) {
  Start(2);
  JoinAll(2);
  On(1, [&] {
    kz_NetExtensions::SendLives(C(1).LocalPlayer(), 3);
    kz_NetExtensions::SendModelNumber(C(1).LocalPlayer(), 5);
  });
  Until([&] { return kz_NetExtensions::GetLives(C(0).GetPlayer(C(1).localActor())) == 3; });

  PlayerWatch* watch = On(0, [] { return GameObject::Create("Watch")->AddComponent<PlayerWatch>(); });
  On(1, [&] { kz_NetExtensions::SendPlayerStartSettings(C(1).LocalPlayer(), false, true); });
  Until([&] { return !watch->changes.empty(); });
  harness_->RunFor(0.5);
  ASSERT_EQ(watch->changes.size(), 1u);
  EXPECT_EQ(watch->changes[0],
            (ValueTextTable{{"Dead", Value(false)}, {"Ready", Value("True")}, {"MatchStart", Value(true)}}));
  EXPECT_EQ(C(0).GetPlayer(C(1).localActor())->properties, (ValueTextTable{{"Lives", Value(3)},
                                                                          {"ModelNumber", Value(5)},
                                                                          {"Dead", Value(false)},
                                                                          {"Ready", Value("True")},
                                                                          {"MatchStart", Value(true)}}));
}

TEST_F(HarnessTest, RoomSwitchReachesTheOtherDevice) {
  Start(2);
  JoinAll(2);
  On(0, [] { kz_NetHelper::SetRoomActive(false); });
  Until([&] { return !C(1).room()->isOpen && !C(1).room()->isVisible; });
  On(0, [] { kz_NetHelper::SetRoomActive(true); });
  Until([&] { return C(1).room()->isOpen && C(1).room()->isVisible; });
}

TEST_F(HarnessTest, WhoRunsWhichObject) {
  Start(3);
  JoinAll(3);
  // A player's car runs on its owner; a room car on the master, then on the next master.
  const int playerCar = On(1, [&] {
    return C(1).Create("Car", {0, 0, 0}, engine::Quaternion::identity)->GetComponent<NetView>()->id();
  });
  const int roomCar = On(0, [&] {
    return C(0).CreateRoomObject("Car", {5, 0, 0}, engine::Quaternion::identity)->GetComponent<NetView>()->id();
  });
  auto mine = [&](int device, int id) {
    return On(device, [&] {
      NetView* view = NetView::Find(id);
      return view == nullptr ? -1 : view->GetComponent<CarPart>()->isMine() ? 1 : 0;
    });
  };
  Until([&] { return mine(2, playerCar) >= 0 && mine(2, roomCar) >= 0 && mine(1, roomCar) >= 0 && mine(0, playerCar) >= 0; });
  EXPECT_EQ((std::vector<int>{mine(0, playerCar), mine(1, playerCar), mine(2, playerCar)}), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ((std::vector<int>{mine(0, roomCar), mine(1, roomCar), mine(2, roomCar)}), (std::vector<int>{1, 0, 0}));
  // An object without a view runs on every device.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(On(i, [] { return GameObject::Create("Plain")->AddComponent<CarPart>()->isMine(); })) << i;
  }

  HubLog heard;
  heard.Listen(Hub(2));
  On(0, [&] { C(0).Disconnect(); });
  Until([&] { return C(1).IsMasterClient() && heard.Has("left p0"); });
  EXPECT_TRUE(heard.Has("master p1"));
  EXPECT_EQ(mine(1, roomCar), 1);
  EXPECT_EQ(mine(2, roomCar), 0);
}

TEST_F(HarnessTest, TheNineCallbacksReachTheHubsEvents) {
  Start(2);
  HubLog heard;
  heard.Listen(Hub(1));
  auto hears = [&](HubLog& log, const std::string& line) {
    auto r = harness_->RunUntil([&] { return log.Has(line); }, 10.0);
    ASSERT_TRUE(r) << line << ": " << r.message << " " << testing::PrintToString(log.lines);
  };
  Connect(0);
  Connect(1);
  ASSERT_TRUE(C(1).JoinLobby());
  hears(heard, "joined lobby");
  // A failed join by name: the service's code and message.
  ASSERT_TRUE(C(1).JoinRoom("nowhere"));
  hears(heard, "join failed 30 room not found");

  ASSERT_TRUE(C(1).CreateRoom("room"));
  hears(heard, "joined room");
  ASSERT_TRUE(C(0).JoinRoom("room"));
  hears(heard, "enter p0");
  Until([&] { return C(0).IsInRoom(); });
  On(0, [&] { kz_NetExtensions::SetSealed(C(0).room(), 1); });
  hears(heard, "properties C1=1");

  // The master leaves: the other member hears who left and who leads now.
  HubLog other;
  other.Listen(Hub(0));
  ASSERT_TRUE(On(1, [&] { return C(1).LeaveRoom(); }));
  hears(heard, "left room");
  hears(other, "left p1");
  hears(other, "master p0");

  On(1, [&] { C(1).Disconnect(); });
  hears(heard, "disconnected Requested");
}

}  // namespace
}  // namespace match_test
