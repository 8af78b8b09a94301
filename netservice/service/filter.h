#pragma once
// The matchmaking filter of SQL lobbies: a small grammar read by our own recursive-descent
// parser into a typed tree. Nothing but comparisons of room properties can run.
//
//   or   := and (OR and)*
//   and  := unit (AND unit)*
//   unit := "(" or ")" | key op literal
//   key  := C0 .. C9            op := = <> != < <= > >=
//   literal := signed 64-bit integer | 'text' ('' is a quote, at most 64 characters)
//
// Keywords in any case; at most 256 characters, 16 comparisons and 4 levels of parentheses.
// A missing property, or one of another kind than the literal, compares false.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/value.h"

namespace netservice {

class RoomFilter {
 public:
  // The parsed filter, or nullopt when the text is not in the grammar or over a limit.
  static std::optional<RoomFilter> Parse(std::string_view text);

  bool Matches(const engine::ValueTextTable& properties) const;

  enum class Op : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };
  struct Node {
    enum class Kind : std::uint8_t { Or, And, Compare } kind = Kind::Compare;
    std::vector<Node> children;  // Or, And
    std::string key;             // Compare: "C0".."C9"
    Op op = Op::Equal;
    bool textLiteral = false;
    std::int64_t number = 0;
    std::string text;
  };

  const Node& root() const { return root_; }

 private:
  Node root_;
};

}  // namespace netservice
