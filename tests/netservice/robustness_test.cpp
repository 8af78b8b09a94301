// Mutated requests of every kind from a player in a room: the service answers or refuses,
// never crashes or sends what does not decode, and the room plays on.

#include "service_fixture.h"

#include "netservice/transport/inproc.h"

namespace netservice::testing {
namespace {

using engine::Value;

// Sends 40000 messages, valid ones and ones with up to two bytes overwritten, from one player,
// then checks that the other two can still talk. The recorder asserts that each answer decodes, so
// a broken answer fails the test too.
TEST_F(ServiceTest, MutatedRequestsNeverBreakTheRoom) {
  RoomOptions options;
  // A player who leaves for a while keeps the seat for a second, so returning to a held seat gets
  // exercised as well.
  options.playerTtl = 1;
  const PeerId master = Create("r", options);
  const PeerId other = Join("r");
  PeerId fuzzer = Join("r");
  // Gives the requests on 100001 and 100002 real objects to act on.
  Send(master, CreateObject{{100001, 100002}, "Car", {}, {}, 0, {}, true, 0});
  // Written from the view of actor 3, the number the fuzzer gets first; after a rejoin with a new
  // client the same ids belong to someone else.
  const std::vector<ClientMessage> corpus = {
      JoinLobby{1, {"x", LobbyType::Sql}},
      CreateRoom{1, "other", {}, {}, {}},
      JoinRoom{1, "r", "", {}},
      LeaveRoom{1, true},
      SetProperties{1, 3, {{"k", Value(1)}, {"n", Value()}}, true, {{"k", Value()}}},
      SetProperties{1, 0, {{"k", Value(engine::ValueArray{Value(1)})}}, false, {}},
      SetRoomFlags{true, false, true, true},
      SetNickname{"n"},
      Kick{1},
      CreateObject{{300001, 300002}, "Player", {}, {}, 0, {Value(1)}, false, 0},
      DestroyObject{300001},
      DestroyObject{100001},
      DestroyObjectsOf{3},
      DestroyAllObjects{},
      TakeOwnership{100002},
      TakeOwnership{1001},
      Call{100001, "M", CallTarget::All, 0, true, 0, {Value(1)}},
      Call{1001, "M", CallTarget::Player, 1, false, 0, {}},
      ForgetKeptCalls{100001, "M"},
      RaiseEvent{1, Value(1), EventReceivers::Actors, {1, 2}, EventCache::WhileSenderStays, false, 0},
      RaiseEvent{1, Value(), EventReceivers::All, {}, EventCache::Remove, true, 0},
      StreamPacket{100002, 1, 0, Bytes{1, 2}},
      Ping{1, 1},
      LookUpFriends{1, {"a", "b"}},
  };
  JoinRandomRoom random;
  random.expectedProperties = {{"C0", Value(1)}};
  random.mode = MatchmakingMode::Serial;
  random.filter = "C0 = 1";
  std::vector<Bytes> encoded = {Encode(ClientMessage(random))};
  for (const auto& m : corpus) encoded.push_back(Encode(m));
  LinkRandom draw(99);
  int accepted = 0;
  for (int i = 0; i < 40000; ++i) {
    Bytes bytes = encoded[draw.Next() % encoded.size()];
    // 0, 1 or 2 edits. Messages left unedited keep reaching the code behind the decoder.
    const std::uint64_t edits = draw.Next() % 3;
    for (std::uint64_t e = 0; e < edits && !bytes.empty(); ++e) {
      bytes[draw.Next() % bytes.size()] = static_cast<std::uint8_t>(draw.Next());
    }
    accepted += DecodeClientMessage(bytes).has_value();
    // 0.002 seconds apart is 500 messages a second, below the 600 allowed; a faster clock step
    // isn't needed, but a smaller one would get the fuzzer dropped for flooding.
    now += 0.002;  // within the message rate
    if (i % 100 == 0) service.Update(now);
    service.OnReceived(fuzzer, bytes, now);
    // The closed set outlives Clear, so it shows a disconnect even though the messages about it
    // are thrown away.
    if (out.closed.count(fuzzer) != 0) fuzzer = Join("r");  // it may well kick itself out
    out.sent.clear();
    // Keep the fuzzer in the room when it leaves.
    if (i % 50 == 0) Send(fuzzer, JoinRoom{1, "r", "", {}});
  }
  // Decoding is repeated above just for this count: more than a quarter must get past the decoder,
  // or the test would exercise little else.
  EXPECT_GT(accepted, 10000);
  Clear();
  Send(other, Call{1001, "StillHere", CallTarget::Others, 0, false, 0, {}});
  const auto calls = TakeAll<CallRelayed>(master);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].sender, 2);
}

}  // namespace
}  // namespace netservice::testing
