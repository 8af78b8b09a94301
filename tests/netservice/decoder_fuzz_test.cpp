// Seeded random and mutated messages: every one decodes or is rejected, never crashes (the
// sanitizers watch), and whatever decodes encodes again.

#include <gtest/gtest.h>

#include "netservice/protocol/codec.h"
#include "netservice/transport/inproc.h"

namespace netservice {
namespace {

using engine::Value;

// Builds the valid messages that the test mutates. Between them they nest arrays, byte tables and
// text tables, and mix client with service messages, so that edits land in many different decoding
// paths.
std::vector<Bytes> Corpus() {
  Call call{100001, "RpcFire", CallTarget::All, 0, true, 1.5,
            {Value(std::uint8_t{1}), Value(engine::Vector3{1, 2, 3}), Value(engine::ValueArray{Value(1), Value(2)})}};
  // A text table inside a byte table, so a damaged header can upset the reading of an outer level
  // as well as its own.
  RaiseEvent event{3, Value(engine::ValueByteTable{{1, Value("a")}, {2, Value(engine::ValueTextTable{{"k", Value(2.0)}})}}),
                   EventReceivers::Actors, {1, 2}, EventCache::Room, true, 2.0};
  CreateObject create{{100001, 100002}, "Car", {1, 2, 3}, {0, 0, 0, 1}, 0,
                      {Value(engine::ValueArray{Value(1.5f), Value(2.5f)}), Value(std::int64_t{5})}, false, 0};
  JoinRandomRoom random;
  random.request = 1;
  random.lobby.name = "Lobby_team";
  random.lobby.type = LobbyType::Sql;
  random.expectedProperties = {{"C0", Value(1)}};
  random.expectedMaxPlayers = 8;
  random.mode = MatchmakingMode::Serial;
  random.filter = "C0 < 2 AND C1 = 0";
  random.playerProperties = {{"team", Value(std::uint8_t{1})}};
  RoomJoined joined;
  joined.players = {PlayerInfo{1, "a", "u", false, {{"x", Value(engine::Color{1, 1, 1, 1})}}}};
  joined.properties = {{"LevelName", Value("City")}};
  return {
      Encode(ClientMessage(call)),
      Encode(ClientMessage(event)),
      Encode(ClientMessage(create)),
      Encode(ClientMessage(random)),
      Encode(ClientMessage(StreamPacket{100001, 7, 1.0, Bytes(40, 9)})),
      Encode(ClientMessage(SetProperties{1, 1, {{"Lives", Value(3)}, {"gone", Value()}}, true, {{"Lives", Value(2)}}})),
      Encode(ServiceMessage(joined)),
      Encode(ServiceMessage(ObjectCreated{})),
      Encode(ServiceMessage(PlayerLeft{2, false, 1, {200001}, {5}})),
  };
}

TEST(DecoderRobustness, RandomAndMutatedMessagesNeverBreakTheDecoder) {
  const std::vector<Bytes> corpus = Corpus();
  // The fixed seed makes each run produce the same messages, so a failure can be repeated. Adding
  // or removing a call to Next() changes every message after it.
  LinkRandom random(20261227);
  int decoded = 0;
  constexpr int kMessages = 200000;
  for (int i = 0; i < kMessages; ++i) {
    Bytes bytes;
    // About one message in eight is pure noise; the others are edited copies of corpus entries,
    // which stay close enough to valid to get deep into the decoder.
    const std::uint64_t kind = random.Next() % 8;
    if (kind == 0) {
      // Random bytes, mostly starting like a message list.
      bytes.resize(random.Next() % 64);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random.Next());
      // 0x90 to 0x9f are the headers of lists with 0 to 15 entries. Without one of them, noise
      // would rarely get past the first byte.
      if (!bytes.empty() && random.Next() % 2 == 0) bytes[0] = static_cast<std::uint8_t>(0x90 + random.Next() % 16);
    } else {
      // A copy, so the edits never build up in the corpus itself.
      bytes = corpus[random.Next() % corpus.size()];
      const std::uint64_t edits = 1 + random.Next() % 4;
      // An erase or a cut can leave nothing, and the check for empty then ends the edits before
      // the modulo by size would divide by zero.
      for (std::uint64_t e = 0; e < edits && !bytes.empty(); ++e) {
        const std::size_t at = random.Next() % bytes.size();
        switch (random.Next() % 6) {
          case 0: bytes[at] = static_cast<std::uint8_t>(random.Next()); break;
          // Flips exactly one bit.
          case 1: bytes[at] ^= static_cast<std::uint8_t>(1u << (random.Next() % 8)); break;
          case 2: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at)); break;
          case 3: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random.Next())); break;
          // Cuts the message off before `at`; with `at` 0 nothing is left.
          case 4: bytes.resize(at); break;
          case 5: {
            // Lengths and headers that claim the most.
            static constexpr std::uint8_t kBig[] = {0xdd, 0xdf, 0xdb, 0xc6, 0xc9, 0xff};
            bytes[at] = kBig[random.Next() % 6];
            break;
          }
        }
      }
    }
    // The same bytes go to both decoders, whichever direction they came from, so one message can
    // add two to the count. Whatever a decoder accepts must encode to something it accepts again;
    // the two results are not compared for equality.
    if (auto m = DecodeClientMessage(bytes)) {
      ++decoded;
      EXPECT_TRUE(DecodeClientMessage(Encode(*m)).has_value());
    }
    if (auto m = DecodeServiceMessage(bytes)) {
      ++decoded;
      EXPECT_TRUE(DecodeServiceMessage(Encode(*m)).has_value());
    }
  }
  RecordProperty("decoded", decoded);
  // If nothing had decoded, the checks on encoding again would never have run and the test would
  // pass without proving them.
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace netservice
