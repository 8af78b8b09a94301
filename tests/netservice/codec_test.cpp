/*
 * Checks the wire codec in both directions: values and messages that are encoded must decode to
 * equal ones, and bytes that break a limit or a type rule must be turned down. The value tests go
 * through EncodeValue and DecodeValue, the message tests through Encode and the decoder for one
 * direction, client or service. Oversized input is built by encoding real values, while malformed
 * input is largely written by hand as MessagePack bytes. The tests share no state, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "netservice/protocol/codec.h"

namespace netservice {
namespace {

using engine::Value;
using engine::ValueArray;
using engine::ValueByteTable;
using engine::ValueKind;
using engine::ValueTextTable;

// Decodes with default limits. A failed decode is reported here and replaced by a text value, so
// the caller's comparisons go on without reading an empty optional.
Value RoundTrip(const Value& v) {
  std::string error;
  auto back = DecodeValue(EncodeValue(v), {}, &error);
  EXPECT_TRUE(back.has_value()) << error;
  return back.value_or(Value("decode failed"));
}

TEST(WireValue, EveryKindComesBackWithItsDeclaredKind) {
  // The same number appears as byte, int, 64-bit int, float and double, because the kind has to
  // survive as well as the amount: a byte 7 that came back as int 7 is a failure. The smallest int
  // is written as -2147483647 - 1 since 2147483648 does not fit an int literal.
  const std::vector<Value> cases = {
      Value(),
      Value(true),
      Value(std::uint8_t{7}),
      Value(std::uint8_t{255}),
      Value(std::int32_t{7}),
      Value(std::int32_t{-2147483647 - 1}),
      Value(std::int64_t{7}),
      Value(std::int64_t{std::numeric_limits<std::int64_t>::min()}),
      Value(7.0f),
      Value(-0.0f),
      Value(std::numeric_limits<float>::infinity()),
      Value(7.0),
      Value("text"),
      Value(""),
      Value(engine::Vector2{1, 2}),
      Value(engine::Vector3{1, -2, 3.5f}),
      Value(engine::Vector4{1, 2, 3, 4}),
      Value(engine::Quaternion{0, 0.7f, 0, 0.7f}),
      Value(engine::Color{1, 0.5f, 0, 1}),
      Value(ValueArray{}),
      Value(ValueArray{Value(std::uint8_t{1})}),
      Value(ValueArray{Value(std::uint8_t{1}), Value(std::uint8_t{2})}),  // packed bytes
      Value(ValueArray{Value(1), Value(2), Value(-3)}),                   // packed ints
      Value(ValueArray{Value(1.5f), Value(-0.0f)}),                       // packed floats
      Value(ValueArray{Value(1), Value(std::uint8_t{2}), Value("x"), Value()}),
      Value(ValueByteTable{}),
      Value(ValueByteTable{{0, Value(1)}, {255, Value("x")}}),
      Value(ValueTextTable{}),
      Value(ValueTextTable{{"a", Value(std::int64_t{1})}, {"b", Value(ValueArray{Value(2.0)})}}),
  };
  for (const Value& v : cases) {
    const Value back = RoundTrip(v);
    EXPECT_EQ(back.kind(), v.kind()) << v.ToString();
    EXPECT_TRUE(back == v) << v.ToString() << " came back as " << back.ToString();
  }
  // NaN is unequal even to itself, so it cannot go through the equality check in the loop and is
  // tested by kind and isnan instead.
  const Value nan = RoundTrip(Value(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(nan.Is<double>() && std::isnan(nan.Get<double>()));
}

// Wraps the int 1 in `depth` arrays, one per pass: Nested(0) is a bare 1 and Nested(2) is [[1]].
Value Nested(int depth) {
  Value v(1);
  for (int i = 0; i < depth; ++i) v = Value(ValueArray{v});
  return v;
}

TEST(WireValue, DecoderRejectsWhatIsOverItsBounds) {
  WireLimits limits;
  struct Case {
    const char* name;
    Bytes bytes;
    bool ok;
  };
  // One entry over the limit. Each "x" takes two bytes, so the whole is about 8 KiB, far below 64
  // KiB, and only the entry count can cause the refusal.
  ValueArray many(4097, Value(std::string("x")));
  ValueArray enough(4096, Value(std::string("x")));
  // The header still announces six characters but only five follow.
  Bytes truncated = EncodeValue(Value("abcdef"));
  truncated.pop_back();
  // The extra byte is a valid small integer by itself, so the decoder has to notice that input is
  // left over after the first value.
  Bytes trailing = EncodeValue(Value(1));
  trailing.push_back(0x01);
  // Limits are tested in pairs where possible, the largest accepted size next to the first refused
  // one. The "over 64 KiB" case holds five texts of 16000 characters, 80000 in all: each text and
  // the entry count are within bounds, so the total size alone is at fault.
  const std::vector<Case> cases = {
      {"16 levels", EncodeValue(Nested(16)), true},
      {"17 levels", EncodeValue(Nested(17)), false},
      {"4096 entries", EncodeValue(Value(enough)), true},
      {"4097 entries", EncodeValue(Value(many)), false},
      {"16 KiB text", EncodeValue(Value(std::string(16 * 1024, 'a'))), true},
      {"text over 16 KiB", EncodeValue(Value(std::string(16 * 1024 + 1, 'a'))), false},
      {"over 64 KiB", EncodeValue(Value(ValueArray(5, Value(std::string(16000, 'a'))))), false},
      {"truncated", truncated, false},
      {"trailing bytes", trailing, false},
      {"empty", Bytes{}, false},
      {"int over 32 bits", Bytes{0xce, 0xff, 0xff, 0xff, 0xff}, false},
      {"unknown extension", Bytes{0xd4, 0x63, 0x00}, false},
      {"byte extension of two bytes", Bytes{0xd5, 0x01, 0x00, 0x00}, false},
      {"map with a float key", Bytes{0x81, 0xca, 0, 0, 0, 0, 0x01}, false},
      {"byte table key 256", Bytes{0x81, 0xcd, 0x01, 0x00, 0x01}, false},
      {"duplicate keys", Bytes{0x82, 0xa1, 'a', 0x01, 0xa1, 'a', 0x02}, false},
      {"mixed keys", Bytes{0x82, 0xa1, 'a', 0x01, 0x01, 0x02}, false},
      {"binary is no value", Bytes{0xc4, 0x01, 0x00}, false},
      {"array header past the end", Bytes{0xdd, 0xff, 0xff, 0xff, 0xff}, false},
  };
  // The decoder's error text is printed only when the outcome differs from the expected one.
  for (const Case& c : cases) {
    std::string error;
    const auto v = DecodeValue(c.bytes, limits, &error);
    EXPECT_EQ(v.has_value(), c.ok) << c.name << ": " << error;
  }
}

TEST(Codec, MessagesRoundTripFieldForField) {
  // The target is Player and not Others, which is what a missing target decodes to, so a target
  // lost on the way would show.
  Call call;
  call.viewId = 100001;
  call.method = "SetTimeRemote";
  call.target = CallTarget::Player;
  call.actor = 3;
  call.keep = true;
  call.sentTime = 12.25;
  call.args = {Value(std::uint8_t{2}), Value(engine::Vector3{1, 2, 3}), Value("x")};
  const auto back = DecodeClientMessage(Encode(ClientMessage(call)));
  // Stops the test unless the decoded variant holds a Call, since std::get on another alternative
  // throws.
  ASSERT_TRUE(back && std::holds_alternative<Call>(*back));
  const Call& c = std::get<Call>(*back);
  EXPECT_EQ(c.viewId, call.viewId);
  EXPECT_EQ(c.method, call.method);
  EXPECT_EQ(c.target, call.target);
  EXPECT_EQ(c.actor, 3);
  EXPECT_TRUE(c.keep);
  EXPECT_EQ(c.sentTime, 12.25);
  EXPECT_EQ(c.args, call.args);

  RoomJoined joined;
  joined.name = "r";
  // One player has properties and the other has none, so the second player is read correctly only
  // if the empty table takes up its own place in the list.
  joined.players = {PlayerInfo{1, "a", "u1", false, {{"team", Value(std::uint8_t{1})}}},
                    PlayerInfo{2, "b", "u2", false, {}}};
  joined.properties = {{"LevelName", Value("City")}};
  joined.masterActor = 1;
  const auto joinedBack = DecodeServiceMessage(Encode(ServiceMessage(joined)));
  ASSERT_TRUE(joinedBack && std::holds_alternative<RoomJoined>(*joinedBack));
  const RoomJoined& j = std::get<RoomJoined>(*joinedBack);
  ASSERT_EQ(j.players.size(), 2u);
  EXPECT_EQ(j.players[0].properties.at("team"), Value(std::uint8_t{1}));
  EXPECT_EQ(j.players[1].nickname, "b");
  EXPECT_EQ(j.properties.at("LevelName"), Value("City"));

  // The payload has a 0 in the middle and ends in 255, so it survives only if it is carried by
  // length and as raw bytes.
  StreamRelayed stream{4, 100001, 9, 1.5, Bytes{1, 2, 3, 0, 255}};
  const auto streamBack = DecodeServiceMessage(Encode(ServiceMessage(stream)));
  ASSERT_TRUE(streamBack && std::holds_alternative<StreamRelayed>(*streamBack));
  EXPECT_EQ(std::get<StreamRelayed>(*streamBack).payload, stream.payload);
  EXPECT_EQ(ChannelFor(ServiceMessage(stream)), Channel::Unsequenced);
}

TEST(Codec, MissingTrailingFieldsTakeDefaultsAndWrongKindsFail) {
  // [17 (Call), 100001, "Fire"]: an older sender that knew two fields.
  const Bytes shortCall = {0x93, 17, 0xce, 0x00, 0x01, 0x86, 0xa1, 0xa4, 'F', 'i', 'r', 'e'};
  // The list holds just the type, the view id (0x000186a1 is 100001) and the method. Decoding must
  // succeed and leave the other fields at their defaults, which is why new fields can only be
  // added at the end.
  const auto c = DecodeClientMessage(shortCall);
  ASSERT_TRUE(c && std::holds_alternative<Call>(*c));
  EXPECT_EQ(std::get<Call>(*c).viewId, 100001);
  EXPECT_EQ(std::get<Call>(*c).target, CallTarget::Others);
  EXPECT_TRUE(std::get<Call>(*c).args.empty());

  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Unlike a missing field, a field that is present with the wrong kind fails the whole message.
  // In "args not a list" the seven entries before the last are well formed, so decoding gets as
  // far as the arguments and fails on the int 1 found there.
  const std::vector<Case> bad = {
      {"not a list", {0x11}},
      {"empty list", {0x90}},
      {"unknown type", {0x91, 0x63}},
      {"service message to the service", Encode(ServiceMessage(Pong{}))},
      {"text for an int", {0x92, 17, 0xa1, 'x'}},
      {"int for the method", {0x93, 17, 0x01, 0x02}},
      {"args not a list", {0x98, 17, 1, 0xa1, 'x', 0, 0, 0xc2, 0xcb, 0, 0, 0, 0, 0, 0, 0, 0, 0x01}},
      {"negative request", {0x92, 2, 0xff}},
  };
  for (const Case& b : bad) EXPECT_FALSE(DecodeClientMessage(b.bytes)) << b.name;
}

}  // namespace
}  // namespace netservice
