/*
 * Tests the room filter in two stages: which texts Parse accepts, and which rooms a parsed filter
 * matches. The first test pins the grammar and its size limits, the second evaluates filters
 * against one fixed property table.
 */
#include <gtest/gtest.h>

#include "netservice/service/filter.h"

namespace netservice {
namespace {

using engine::Value;

TEST(RoomFilter, GrammarAndLimits) {
  struct Case {
    std::string text;
    bool ok;
  };
  // The limits sit in neighbouring pairs. "C0 = 1" has 6 characters, so 250 spaces make 256, which
  // is accepted, and 251 make 257, which is not.
  const std::vector<Case> cases = {
      {"C0 < 2 AND C1 = 0", true},
      {"c0 = 1", false},
      {"C0 = 1 and C1 <> 2 Or (C2 != 'it''s' AND C3 >= -9223372036854775808)", true},
      {"C0 = 9223372036854775807", true},
      {"C0 = 9223372036854775808", false},
      {"C0 = 0; DROP TABLE x", false},
      {"C10 = 1", false},
      {"name = 'x'", false},
      {"C0 = 1 AND", false},
      {"C0 == 1", false},
      {"C0 = 'unterminated", false},
      {"C0 = '" + std::string(64, 'a') + "'", true},
      {"C0 = '" + std::string(65, 'a') + "'", false},
      {"C0 = 1 ANDC1 = 2", false},
      {"C0 = 1" + std::string(250, ' '), true},
      {"C0 = 1" + std::string(251, ' '), false},
      {"((((C0 = 1))))", true},
      {"(((((C0 = 1)))))", false},
      {"(C0 = 1", false},
      {"C0 = 1)", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RoomFilter::Parse(c.text).has_value(), c.ok) << c.text;

  // Sixteen comparisons are allowed and a seventeenth is not. The longer text has only 166
  // characters, so the length limit plays no part.
  std::string sixteen = "C0 = 1";
  for (int i = 1; i < 16; ++i) sixteen += " OR C0 = 1";
  EXPECT_TRUE(RoomFilter::Parse(sixteen));
  EXPECT_FALSE(RoomFilter::Parse(sixteen + " OR C0 = 1"));
}

TEST(RoomFilter, ComparesIntegersAndTextsAndNothingElse) {
  const engine::ValueTextTable room = {{"C0", Value(std::uint8_t{1})},
                                       {"C1", Value(0)},
                                       {"C2", Value(std::int64_t{-5})},
                                       {"C3", Value("b'c")},
                                       {"C4", Value(1.0f)},
                                       {"C5", Value(true)}};
  struct Case {
    const char* text;
    bool matches;
  };
  // A comparison with a missing property or one of another type is false, even with <>, so "C9 <>
  // 0" does not match. It does not spoil the rest: in the last case C1 = 0 still makes the bracket
  // true.
  const std::vector<Case> cases = {
      {"C0 < 2 AND C1 = 0", true},  {"C0 >= 2 OR C1 <> 0", false}, {"C2 <= -5", true},
      {"C2 > -5", false},           {"C3 = 'b''c'", true},         {"C3 > 'a'", true},
      {"C3 = 1", false},            {"C1 = '0'", false},           {"C4 = 1", false},
      {"C5 = 1", false},            {"C9 = 0", false},             {"C9 <> 0", false},
      {"(C9 = 0 OR C1 = 0) AND (C0 = 1)", true},
  };
  for (const Case& c : cases) {
    auto filter = RoomFilter::Parse(c.text);
    ASSERT_TRUE(filter) << c.text;
    EXPECT_EQ(filter->Matches(room), c.matches) << c.text;
  }
}

}  // namespace
}  // namespace netservice
