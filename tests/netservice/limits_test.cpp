// What one client can make the service hold: room times to live, rooms created, rooms per
// partition, and the bytes of room caches per partition and for the whole service.

#include <cmath>
#include <limits>

#include "service_fixture.h"

namespace netservice::testing {
namespace {

using engine::Value;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Name(std::string prefix, std::size_t n) {
  prefix += std::to_string(n);
  return prefix;
}

TEST_F(ServiceTest, RoomTimesToLiveAreRefusedClampedOrKept) {
  struct Case {
    double emptyRoomTtl;
    double playerTtl;
    bool refused;
    double emptyKept;  // what the room keeps, when created
    double playerKept;
  };
  const double max = service.settings().maxRoomTtl;
  const std::vector<Case> cases = {
      {0, 0, false, 0, 0},
      {60, 30, false, 60, 30},
      {max, max, false, max, max},
      {1e12, 10, false, max, 10},
      {10, std::numeric_limits<double>::max(), false, 10, max},
      {kNaN, 0, true, 0, 0},
      {0, kNaN, true, 0, 0},
      {kInf, 0, true, 0, 0},
      {0, kInf, true, 0, 0},
      {-kInf, 0, true, 0, 0},
      {-1, 0, true, 0, 0},
      {0, -0.5, true, 0, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    RoomOptions options;
    options.emptyRoomTtl = c.emptyRoomTtl;
    options.playerTtl = c.playerTtl;
    const PeerId peer = Create(Name("r", i), options);
    const auto messages = Take(peer);
    const RoomJoined* joined = nullptr;
    const JoinFailed* failed = nullptr;
    for (const auto& m : messages) {
      if (const auto* j = std::get_if<RoomJoined>(&m)) joined = j;
      if (const auto* f = std::get_if<JoinFailed>(&m)) failed = f;
    }
    if (c.refused) {
      ASSERT_NE(failed, nullptr);
      EXPECT_EQ(failed->code, ErrorCode::InvalidTimeToLive);
      EXPECT_FALSE(failed->text.empty());
      EXPECT_EQ(joined, nullptr);
    } else {
      ASSERT_NE(joined, nullptr);
      EXPECT_EQ(joined->emptyRoomTtl, c.emptyKept);
      EXPECT_EQ(joined->playerTtl, c.playerKept);
    }
  }
  // Only the created rooms exist: refused ones left nothing behind.
  EXPECT_EQ(service.roomCount(), 5u);
}

TEST_F(ServiceTest, ARoomWithAHugeTimeToLiveGoesWhenTheClampedOneEnds) {
  RoomOptions options;
  options.emptyRoomTtl = 1e300;
  options.cleanupCache = false;
  const PeerId peer = Create("r", options);
  Send(peer, RaiseEvent{1, Value("kept"), EventReceivers::Others, {}, EventCache::WhileSenderStays, true, 0});
  Send(peer, LeaveRoom{4, false});
  EXPECT_GT(service.cachedBytes(), 0u);
  Advance(service.settings().maxRoomTtl - 1);
  EXPECT_EQ(service.roomCount(), 1u);
  Advance(2);
  EXPECT_EQ(service.roomCount(), 0u);
  EXPECT_EQ(service.cachedBytes(), 0u);
}

class Budgets : public ServiceTest {
 protected:
  static ServiceSettings Settings() {
    ServiceSettings s;
    s.partitionCacheBytes = 6000;
    s.serviceCacheBytes = 9000;
    s.roomsCreatedPerMinute = 1000;
    s.matchmakingPerSecond = 1000;
    return s;
  }
  Budgets() : ServiceTest(Settings()) {}

  // Creates an invisible room that outlives its creator, fills its cache with `events` events
  // of `size` bytes each and leaves. Returns the codes of the refusals it met.
  std::vector<ErrorCode> FillRoom(PeerId peer, int n, int events, std::size_t size) {
    RoomOptions options;
    options.visible = false;
    options.emptyRoomTtl = 120;
    options.cleanupCache = false;
    Send(peer, CreateRoom{2, Name("hidden-", n), options, {}, {}});
    for (int i = 0; i < events; ++i) {
      Send(peer, RaiseEvent{1, Value(std::string(size, 'x')), EventReceivers::Others, {}, EventCache::WhileSenderStays,
                            true, 0});
      EXPECT_LE(service.cachedBytes(), service.settings().serviceCacheBytes);
    }
    Send(peer, LeaveRoom{4, false});
    std::vector<ErrorCode> codes;
    for (const auto& r : TakeAll<Refused>(peer)) codes.push_back(r.code);
    return codes;
  }
};

TEST_F(Budgets, RoomsFullOfCachedEventsHitThePartitionThenTheServiceBudget) {
  const PeerId peer = Client();
  std::vector<ErrorCode> codes;
  for (int n = 0; n < 20 && codes.empty(); ++n) codes = FillRoom(peer, n, 5, 200);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), ErrorCode::PartitionCacheFull);
  const std::size_t partitionFull = service.cachedBytes();
  EXPECT_LE(partitionFull, 6000u);
  EXPECT_GT(partitionFull, 5000u);

  // A refused event went nowhere, and what was cached is still there for a joiner.
  const PeerId joiner = Client();
  Send(joiner, JoinRoom{3, "hidden-0", "", {}});
  EXPECT_EQ(TakeAll<EventRelayed>(joiner).size(), 5u);
  Send(joiner, LeaveRoom{4, false});

  // Another partition fills the service's budget.
  const PeerId other = Client("q", "2.0");
  codes.clear();
  for (int n = 0; n < 20 && codes.empty(); ++n) codes = FillRoom(other, n, 5, 200);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), ErrorCode::ServiceCacheFull);
  EXPECT_LE(service.cachedBytes(), 9000u);
  EXPECT_GT(service.cachedBytes(), 8000u);

  // Statistics and the log show the budgets fill.
  Send(other, JoinLobby{5, {}});
  const Statistics s = Last<Statistics>(other);
  EXPECT_EQ(s.peers, 3);
  EXPECT_EQ(s.cachedBytes + partitionFull, service.cachedBytes());
  bool logged = false;
  for (const auto& line : out.logs) logged |= line.find("cached requests refused") != std::string::npos;
  EXPECT_TRUE(logged);
  Advance(service.settings().statisticsLogInterval);
  EXPECT_NE(out.logs.back().find(Name("3 of 2048 peers, ", service.roomCount()) += " rooms"), std::string::npos)
      << out.logs.back();

  // Once the rooms' time is up everything is given back, and caching works again.
  Advance(121);
  EXPECT_EQ(service.roomCount(), 0u);
  EXPECT_EQ(service.cachedBytes(), 0u);
  EXPECT_TRUE(FillRoom(peer, 100, 5, 200).empty());
}

class RoomCaps : public ServiceTest {
 protected:
  static ServiceSettings Settings() {
    ServiceSettings s;
    s.roomsCreatedPerMinute = 3;
    s.maxRoomsPerPartition = 4;
    return s;
  }
  RoomCaps() : ServiceTest(Settings()) {}

  ErrorCode CreateAndLeave(PeerId peer, const std::string& name, double emptyRoomTtl) {
    RoomOptions options;
    options.emptyRoomTtl = emptyRoomTtl;
    Send(peer, CreateRoom{2, name, options, {}, {}});
    const auto failed = TakeAll<JoinFailed>(peer);
    Send(peer, LeaveRoom{4, false});
    return failed.empty() ? ErrorCode::Ok : failed.back().code;
  }
};

TEST_F(RoomCaps, RoomsPerClientPerMinuteAndPerPartitionAreCapped) {
  const PeerId peer = Client();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CreateAndLeave(peer, Name("a", i), 0), ErrorCode::Ok);
  EXPECT_EQ(CreateAndLeave(peer, "a3", 0), ErrorCode::RoomCreationRate);
  Advance(20);  // one creation back
  EXPECT_EQ(CreateAndLeave(peer, "a4", 0), ErrorCode::Ok);
  EXPECT_EQ(CreateAndLeave(peer, "a5", 0), ErrorCode::RoomCreationRate);

  // Rooms that stay count against the partition, whoever made them; another partition is apart.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CreateAndLeave(Client(), Name("b", i), 60), ErrorCode::Ok);
  EXPECT_EQ(CreateAndLeave(Client(), "b4", 60), ErrorCode::PartitionRoomLimit);
  EXPECT_EQ(CreateAndLeave(Client("q", "2.0"), "b4", 60), ErrorCode::Ok);
  Advance(61);
  EXPECT_EQ(CreateAndLeave(Client(), "b5", 60), ErrorCode::Ok);
}

}  // namespace
}  // namespace netservice::testing
