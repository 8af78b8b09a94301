/*
 * Sends requests the service has to refuse, drop or limit, then checks the error code and that the
 * rest of the room is undisturbed. The main fixture seats a master as actor 1 and a second client
 * as actor 2, and the expected codes depend on those numbers and on who made which object. Raw or
 * broken bytes go straight to OnReceived, since the shared Send takes typed messages. The smaller
 * fixtures start the service with tiny limits, so that a few messages reach a bound.
 */
#include "service_fixture.h"

namespace netservice::testing {
namespace {

using engine::Value;

class Refusals : public ServiceTest {
 protected:
  void SetUp() override {
    master = Create("r", {}, "m");
    other = Join("r", "o");
    // 100001 belongs to its player; the flag on the next one makes 100002 the room's own object,
    // which is under the master's control.
    Send(master, CreateObject{{100001}, "Player", {}, {}, 0, {}, false, 0});
    Send(master, CreateObject{{100002}, "Car", {}, {}, 0, {}, true, 0});
    // Drops the join and creation traffic, so a test reads just what it caused itself.
    Clear();
  }
  // The room plays on: a call from the other player still reaches the master.
  void ExpectRoomPlaysOn() {
    // 1001 is a scene view, so the call needs no created object and works even after objects are
    // gone.
    Send(other, Call{1001, "StillHere", CallTarget::Others, 0, false, 0, {}});
    const auto calls = TakeAll<CallRelayed>(master);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "StillHere");
  }
  PeerId master = 0;
  PeerId other = 0;
};

TEST_F(Refusals, WhatANonMasterOrNonOwnerMayNotDo) {
  struct Case {
    const char* name;
    ClientMessage message;
    ErrorCode code;
  };
  // Actor 2 sends all of these. View ids come in blocks of 100000 per actor, so 100005 lies in
  // actor 1's block while 200001 is the sender's own. The "in use" case repeats an id within a
  // single request. In SetProperties the second number is the actor, so the long key is tried on
  // the sender's own player and is not stopped by the ownership check.
  const std::vector<Case> cases = {
      {"kick", Kick{1}, ErrorCode::NotMaster},
      {"room object", CreateObject{{200001}, "Car", {}, {}, 0, {}, true, 0}, ErrorCode::NotMaster},
      {"destroy all", DestroyAllObjects{}, ErrorCode::NotMaster},
      {"destroy another's object", DestroyObject{100001}, ErrorCode::NotOwner},
      {"destroy a room object", DestroyObject{100002}, ErrorCode::NotMaster},
      {"destroy another's objects", DestroyObjectsOf{1}, ErrorCode::NotMaster},
      {"room cache add", RaiseEvent{3, Value(1), EventReceivers::Others, {}, EventCache::Room, true, 0}, ErrorCode::NotMaster},
      {"service event code", RaiseEvent{250, Value(1), EventReceivers::Others, {}, EventCache::None, true, 0}, ErrorCode::ReservedEventCode},
      {"view id in another's block", CreateObject{{100005}, "Player", {}, {}, 0, {}, false, 0}, ErrorCode::InvalidViewId},
      {"view id in use", CreateObject{{200001, 200001}, "Player", {}, {}, 0, {}, false, 0}, ErrorCode::InvalidViewId},
      {"owner of a player-owned view", TakeOwnership{100001}, ErrorCode::PlayerOwnedView},
      {"forget another's kept calls", ForgetKeptCalls{100001, ""}, ErrorCode::NotOwner},
      {"another's properties", SetProperties{1, 1, {{"x", Value(1)}}, false, {}}, ErrorCode::NotOwnPlayer},
      {"long key", SetProperties{1, 2, {{std::string(65, 'k'), Value(1)}}, false, {}}, ErrorCode::KeyTooLong},
      {"long nickname", SetNickname{std::string(65, 'n')}, ErrorCode::NicknameTooLong},
  };
  for (const Case& c : cases) {
    Send(other, c.message);
    const auto got = Take(other);
    bool refused = false;
    for (const auto& m : got) {
      if (auto* r = std::get_if<Refused>(&m)) {
        refused = true;
        EXPECT_EQ(r->code, c.code) << c.name;
        // The refusal names the message type it answers, which tells a client which of its
        // requests failed.
        EXPECT_EQ(r->refusedType, TypeOf(c.message)) << c.name;
        EXPECT_FALSE(r->text.empty()) << c.name;
      }
    }
    EXPECT_TRUE(refused) << c.name;
    // Reading the master's messages also empties them, so a leak is blamed on the case that caused
    // it.
    const auto masterGot = Take(master);
    for (const auto& m : masterGot) {
      EXPECT_FALSE(std::holds_alternative<ObjectsDestroyed>(m) || std::holds_alternative<ObjectCreated>(m) ||
                   std::holds_alternative<EventRelayed>(m) || std::holds_alternative<Disconnecting>(m))
          << c.name;
    }
  }
  ExpectRoomPlaysOn();
}

TEST_F(Refusals, OversizedAndMalformedMessagesAreRefusedAndCounted) {
  // 7 strings of 15000 characters make 105000 bytes plus framing; the assertion below confirms
  // that the message is past 100000.
  Call big{1001, "Big", CallTarget::Others, 0, false, 0, {Value(engine::ValueArray(7, Value(std::string(15000, 'a'))))}};
  const Bytes bigBytes = Encode(ClientMessage(big));
  ASSERT_GT(bigBytes.size(), 100u * 1000u);
  service.OnReceived(other, bigBytes, now);
  EXPECT_EQ(Last<Refused>(other).code, ErrorCode::MessageTooLarge);
  service.OnReceived(other, Bytes{0x93, 17, 0xff, 0xc1}, now);
  EXPECT_EQ(Last<Refused>(other).code, ErrorCode::Malformed);
  // The oversized message counts as malformed as well: one for it and one for the broken bytes.
  EXPECT_EQ(service.counters().malformed, 2u);
  EXPECT_TRUE(TakeAll<CallRelayed>(master).empty());
  ExpectRoomPlaysOn();
}

TEST_F(Refusals, TooManyMalformedMessagesEndTheLink) {
  // Sends exactly as many as the setting names, with the clock standing still, so the last of them
  // must already end the link.
  for (std::size_t i = 0; i < service.settings().malformedBeforeDisconnect; ++i) {
    service.OnReceived(other, Bytes{0xc1}, now);
  }
  EXPECT_EQ(Last<Disconnecting>(other).cause, DisconnectCause::ProtocolError);
  EXPECT_EQ(Last<PlayerLeft>(master).actor, 2);
}

TEST_F(Refusals, FloodingIsDroppedThenDisconnected) {
  // 1000 messages a second against 600 with a burst of 1200.
  int relayed = 0;
  bool disconnected = false;
  std::vector<PlayerLeft> left;
  // At 0.01 seconds a tick this gives up after 15 simulated seconds, so a missing disconnect fails
  // the test instead of hanging it.
  for (int tick = 0; tick < 1500 && !disconnected; ++tick) {
    now += 0.01;
    // 10 messages per 0.01 seconds are 1000 a second, 400 more than the rate allows. The burst of
    // 1200 therefore lasts 1200 / 400 = 3 seconds.
    for (int i = 0; i < 10; ++i) Send(other, Call{1001, "Spam", CallTarget::Others, 0, false, 0, {}});
    for (const auto& m : Take(master)) {
      relayed += std::holds_alternative<CallRelayed>(m);
      if (auto* l = std::get_if<PlayerLeft>(&m)) left.push_back(*l);
    }
    for (const auto& d : TakeAll<Disconnecting>(other)) {
      EXPECT_EQ(d.cause, DisconnectCause::Flooding);
      disconnected = true;
    }
  }
  EXPECT_TRUE(disconnected);
  // Three seconds of burst, then ten of dropping before the link goes.
  EXPECT_GT(now, 12.5);
  EXPECT_LT(now, 13.5);
  // The burst of 1200 plus a margin of 100. At 13 seconds the bound is 7800 + 1300 = 9100, against
  // some 13000 messages sent.
  EXPECT_LT(relayed, static_cast<int>(now * 600) + 1300);
  EXPECT_GT(service.counters().dropped, 0u);
  bool logged = false;
  for (const auto& line : out.logs) logged |= line.find("over the message rate") != std::string::npos;
  EXPECT_TRUE(logged);
  // Messages of the same tick may still follow the one that ended the link; they must not make the
  // player leave twice.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].actor, 2);
}

TEST_F(Refusals, MatchmakingRequestsAreLimited) {
  const PeerId p = Client();
  int limited = 0;
  // The clock doesn't move, so no allowance comes back: 20 of the 25 requests are looked up and 5
  // are turned away.
  for (int i = 0; i < 25; ++i) {
    Send(p, JoinRoom{static_cast<std::uint32_t>(i), "missing", "", {}});
    // A missing room also answers with JoinFailed, so the code has to be compared.
    for (const auto& f : TakeAll<JoinFailed>(p)) limited += f.code == ErrorCode::TooManyRequests;
  }
  EXPECT_EQ(limited, 5);
}

// An empty room kept alive, so one guest can use up its actor numbers.
TEST_F(ServiceTest, ARoomSeatsAsManyActorsAsViewIdsFitAnInt) {
  RoomOptions kept;
  // The guest is alone, so the room is empty between a leave and the next join and has to outlive
  // that gap.
  kept.emptyRoomTtl = 1e6;
  const PeerId guest = Client();
  Send(guest, CreateRoom{2, "r", kept, {}, {}});
  // Creating the room gave actor 1 and each pass gives the next number, so 21473 passes end at
  // actor 21474.
  for (int actor = 1; actor < 21474; ++actor) {
    Send(guest, LeaveRoom{4, false});
    // Without this step the joins would run into the request limit and be refused.
    now += 0.05;
    Send(guest, JoinRoom{3, "r", "", {}});
    // The recorder keeps all answers, so they are thrown away now and then. The last clearing is
    // at 21000, which leaves the final RoomJoined to be read.
    if (actor % 1000 == 0) Clear();
  }
  ASSERT_EQ(Last<RoomJoined>(guest).localActor, 21474);
  // Actor 21474's block starts at 2147400000 and is cut short by the largest 32-bit id,
  // 2147483647, which is still accepted.
  Send(guest, CreateObject{{2147483647}, "Player", {}, engine::Quaternion::identity, 0, {}, false, 0});
  EXPECT_TRUE(TakeAll<Refused>(guest).empty());
  // Actor 21475 would start at 2147500000, past what a 32-bit id can hold, so the join fails
  // although the room has a single player.
  const PeerId late = Client();
  Send(late, JoinRoom{5, "r", "", {}});
  EXPECT_EQ(Last<JoinFailed>(late).code, ErrorCode::RoomActorLimit);
}

class SmallCache : public ServiceTest {
 protected:
  // Static, because it is called to build the base class, before this object exists.
  static ServiceSettings Settings() {
    ServiceSettings s;
    s.roomCacheEntries = 3;
    return s;
  }
  SmallCache() : ServiceTest(Settings()) {}
};

TEST_F(SmallCache, PastTheCacheLimitMessagesAreDeliveredButNotCached) {
  const PeerId master = Create("r");
  const PeerId other = Join("r");
  // Five events against three cache entries: all five reach the player present, and three are left
  // for a later joiner.
  for (int i = 0; i < 5; ++i) {
    Send(master, RaiseEvent{1, Value(i), EventReceivers::Others, {}, EventCache::WhileSenderStays, true, 0});
  }
  EXPECT_EQ(TakeAll<EventRelayed>(other).size(), 5u);
  const PeerId late = Join("r");
  EXPECT_EQ(TakeAll<EventRelayed>(late).size(), 3u);
  bool logged = false;
  for (const auto& line : out.logs) logged |= line.find("cache is full") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace netservice::testing

namespace netservice::testing {
namespace {

class SmallLimits : public ServiceTest {
 protected:
  static ServiceSettings Settings() {
    ServiceSettings s;
    // Counts connected clients, in a room or not.
    s.maxClients = 4;
    s.maxRoomKeys = 2;
    s.maxPlayerKeys = 1;
    // Bounds the numbers handed out, not the players present.
    s.maxActorsPerRoom = 3;
    return s;
  }
  SmallLimits() : ServiceTest(Settings()) {}
};

TEST_F(SmallLimits, KeyCountsActorNumbersAndClientsAreBounded) {
  RoomOptions options;
  options.properties = {{"a", Value(1)}};
  const PeerId host = Create("r", options);
  Send(host, SetProperties{1, 0, {{"b", Value(1)}}, false, {}});
  EXPECT_EQ(TakeAll<Refused>(host).size(), 0u);
  // Removals and additions are counted together: {a, b} becomes {b, c}, which is still two keys.
  Send(host, SetProperties{2, 0, {{"a", Value()}, {"c", Value(1)}}, false, {}});  // replaces: fits
  EXPECT_EQ(TakeAll<Refused>(host).size(), 0u);
  // {b, c, d} would be three keys, so the whole change is refused.
  Send(host, SetProperties{3, 0, {{"d", Value(1)}}, false, {}});
  EXPECT_EQ(Last<Refused>(host).code, ErrorCode::TooManyKeys);
  // The host's own player, with two keys against a limit of one.
  Send(host, SetProperties{4, 1, {{"x", Value(1)}, {"y", Value(1)}}, false, {}});
  EXPECT_EQ(Last<Refused>(host).code, ErrorCode::TooManyKeys);

  // Actor numbers are never reused, so a room runs out of them.
  const PeerId second = Join("r");
  // Leaving gives back the seat but not number 2, and the client stays connected and still counts
  // towards the four.
  Send(second, LeaveRoom{1, false});
  const PeerId third = Join("r");
  EXPECT_EQ(Last<RoomJoined>(third).localActor, 3);
  const PeerId fourth = Client();  // the fourth client: the last the service takes
  Send(fourth, JoinRoom{5, "r", "", {}});
  // Two players are in the room, yet numbers 1 to 3 are spent.
  EXPECT_EQ(Last<JoinFailed>(fourth).code, ErrorCode::RoomActorLimit);

  const PeerId fifth = Client();
  // The refused client is told the reason before its link is closed.
  EXPECT_EQ(Last<Disconnecting>(fifth).cause, DisconnectCause::ServerFull);
  EXPECT_TRUE(out.closed.count(fifth));
}

}  // namespace
}  // namespace netservice::testing
