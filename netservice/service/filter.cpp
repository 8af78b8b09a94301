/*
 * Turns a filter text into a tree of typed nodes and tests that tree against a table of room
 * properties. Parsing is one pass from left to right over a shared cursor: OR lists call AND
 * lists, AND lists call units, and a unit is a bracketed OR list or one comparison, so AND binds
 * tighter than OR. The first rule that fails ends the whole parse; nothing is retried from an
 * earlier position. Evaluate then walks the finished tree, stopping in each list as soon as the
 * outcome is settled.
 */
#include "netservice/service/filter.h"

#include <cctype>
#include <limits>

namespace netservice {
namespace {

// Counted in bytes of the raw text, spaces and quotes included.
constexpr std::size_t kMaxLength = 256;
constexpr int kMaxComparisons = 16;
// The outermost list has depth 0 and a bracket is refused at depth 4, so ((((C0=1)))) parses and a
// fifth opening bracket fails. This also bounds the recursion of Evaluate.
constexpr int kMaxNesting = 4;
// Counted after a doubled quote has become one: 'it''s' counts as 4.
constexpr std::size_t kMaxTextLiteral = 64;

// The cursor `at` only moves forward and never passes text.size(); the size subtractions and
// substr calls below rely on that. `text` is a view, so the caller's string must outlive the
// parser, while the nodes hold copies.
struct Parser {
  std::string_view text;
  std::size_t at = 0;
  int comparisons = 0;

  void SkipSpace() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  }
  static bool IsWordChar(char c) {
    // The cast matters: isalnum is undefined for negative char values, which bytes above 127 can
    // be.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  }
  // A keyword (any case) followed by a non-word character.
  bool Keyword(std::string_view word) {
    // The spaces stay skipped when the word does not match, which costs nothing because whatever
    // is read next skips spaces too.
    SkipSpace();
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      // Only the text is folded, so `word` must be given in upper case.
      if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    }
    // Keeps "ORC1" from being read as OR followed by C1, while "OR(C1=2)" is accepted.
    if (at + word.size() < text.size() && IsWordChar(text[at + word.size()])) return false;
    at += word.size();
    return true;
  }

  using Rule = bool (Parser::*)(RoomFilter::Node&, int);

  // part (KEYWORD part)*: a single part stands for itself, more make a node of `kind`.
  bool ParseList(RoomFilter::Node& out, int depth, std::string_view keyword, RoomFilter::Node::Kind kind,
                 Rule part) {
    // Parsed aside, because whether a list node is needed is known only once a keyword follows.
    RoomFilter::Node first;
    if (!(this->*part)(first, depth)) return false;
    if (!Keyword(keyword)) {
      out = std::move(first);
      return true;
    }
    // C0=1 AND C1=2 AND C2=3 becomes one And node with three children, not nested pairs.
    out.kind = kind;
    out.children.push_back(std::move(first));
    do {
      RoomFilter::Node next;
      if (!(this->*part)(next, depth)) return false;
      out.children.push_back(std::move(next));
    } while (Keyword(keyword));
    return true;
  }

  bool ParseOr(RoomFilter::Node& out, int depth) {
    return ParseList(out, depth, "OR", RoomFilter::Node::Kind::Or, &Parser::ParseAnd);
  }
  bool ParseAnd(RoomFilter::Node& out, int depth) {
    return ParseList(out, depth, "AND", RoomFilter::Node::Kind::And, &Parser::ParseUnit);
  }

  bool ParseUnit(RoomFilter::Node& out, int depth) {
    SkipSpace();
    if (at < text.size() && text[at] == '(') {
      if (depth >= kMaxNesting) return false;
      ++at;
      // Only a bracket raises the depth; the lists pass it on unchanged.
      if (!ParseOr(out, depth + 1)) return false;
      SkipSpace();
      if (at >= text.size() || text[at] != ')') return false;
      ++at;
      return true;
    }
    return ParseComparison(out);
  }

  bool ParseComparison(RoomFilter::Node& out) {
    // The key needs an upper-case C and exactly one digit: C10 fails because its third character
    // still belongs to the word.
    SkipSpace();
    // key: C0..C9, a whole word
    if (at + 2 > text.size() || text[at] != 'C' || std::isdigit(static_cast<unsigned char>(text[at + 1])) == 0 ||
        (at + 2 < text.size() && IsWordChar(text[at + 2]))) {
      return false;
    }
    out.kind = RoomFilter::Node::Kind::Compare;
    out.key = std::string(text.substr(at, 2));
    at += 2;
    // Counted over the whole text, not per list, so the seventeenth comparison fails wherever it
    // stands.
    if (++comparisons > kMaxComparisons) return false;
    SkipSpace();
    auto take = [&](std::string_view op) {
      if (text.substr(at, op.size()) != op) return false;
      at += op.size();
      return true;
    };
    using Op = RoomFilter::Op;
    // The two-character operators are tried first. Were "<" tried before "<=", C0<=5 would leave
    // "=5" behind and the literal would fail.
    if (take("<>") || take("!=")) out.op = Op::NotEqual;
    else if (take("<=")) out.op = Op::LessEqual;
    else if (take(">=")) out.op = Op::GreaterEqual;
    else if (take("=")) out.op = Op::Equal;
    else if (take("<")) out.op = Op::Less;
    else if (take(">")) out.op = Op::Greater;
    else return false;
    SkipSpace();
    return ParseLiteral(out);
  }

  bool ParseLiteral(RoomFilter::Node& out) {
    if (at >= text.size()) return false;
    if (text[at] == '\'') {
      ++at;
      std::string value;
      for (;;) {
        if (at >= text.size()) return false;
        if (text[at] == '\'') {
          // A doubled quote is one quote inside the text and does not end it: 'a''b' reads as a'b.
          if (at + 1 < text.size() && text[at + 1] == '\'') {
            value.push_back('\'');
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        value.push_back(text[at++]);
      }
      if (value.size() > kMaxTextLiteral) return false;
      out.textLiteral = true;
      out.text = std::move(value);
      return true;
    }
    bool negative = false;
    if (text[at] == '-' || text[at] == '+') {
      negative = text[at] == '-';
      ++at;
    }
    // A sign must be followed directly by a digit; "- 5" is refused.
    if (at >= text.size() || std::isdigit(static_cast<unsigned char>(text[at])) == 0) return false;
    // Accumulate as a negative number so the most negative value fits.
    std::int64_t value = 0;
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
      const int digit = text[at++] - '0';
      // Tests that the next step stays within 64 bits; the division rounds towards zero. With
      // value -922337203685477580, digit 8 passes and gives the lowest number, while digit 9 moves
      // the bound to -922337203685477579 and is refused.
      if (value < (kMin + digit) / 10) return false;
      value = value * 10 - digit;
    }
    if (at < text.size() && IsWordChar(text[at])) return false;
    if (!negative) {
      // The lowest number has no positive counterpart, so 9223372036854775808 without a minus is
      // out of range.
      if (value == kMin) return false;
      value = -value;
    }
    out.number = value;
    return true;
  }
};

// Texts are ordered byte by byte, so '10' is less than '9'.
template <class T>
bool Compare(const T& a, const T& b, RoomFilter::Op op) {
  switch (op) {
    case RoomFilter::Op::Equal: return a == b;
    case RoomFilter::Op::NotEqual: return a != b;
    case RoomFilter::Op::Less: return a < b;
    case RoomFilter::Op::LessEqual: return a <= b;
    case RoomFilter::Op::Greater: return a > b;
    case RoomFilter::Op::GreaterEqual: return a >= b;
  }
  return false;
}

// An empty Or would be false and an empty And true, but the parser builds lists of two or more
// children only.
bool Evaluate(const RoomFilter::Node& node, const engine::ValueTextTable& properties) {
  using Kind = RoomFilter::Node::Kind;
  switch (node.kind) {
    case Kind::Or:
      for (const auto& child : node.children) {
        if (Evaluate(child, properties)) return true;
      }
      return false;
    case Kind::And:
      for (const auto& child : node.children) {
        if (!Evaluate(child, properties)) return false;
      }
      return true;
    case Kind::Compare: {
      auto it = properties.find(node.key);
      // This holds for <> as well: C0 <> 5 does not match a room that has no C0.
      if (it == properties.end()) return false;
      const engine::Value& v = it->second;
      if (node.textLiteral) {
        return v.Is<std::string>() && Compare(v.Get<std::string>(), node.text, node.op);
      }
      // The three integer kinds are widened to 64 bits, so a byte 5 equals the literal 5. A float
      // property matches no number.
      std::int64_t number = 0;
      if (v.Is<std::uint8_t>()) number = v.Get<std::uint8_t>();
      else if (v.Is<std::int32_t>()) number = v.Get<std::int32_t>();
      else if (v.Is<std::int64_t>()) number = v.Get<std::int64_t>();
      else return false;
      return Compare(number, node.number, node.op);
    }
  }
  return false;
}

}  // namespace

std::optional<RoomFilter> RoomFilter::Parse(std::string_view text) {
  if (text.size() > kMaxLength) return std::nullopt;
  Parser parser{text};
  RoomFilter filter;
  if (!parser.ParseOr(filter.root_, 0)) return std::nullopt;
  parser.SkipSpace();
  // Leftover text is an error: in "C0=1 C1=2" the list ends after the first comparison because no
  // keyword follows.
  if (parser.at != text.size()) return std::nullopt;
  return filter;
}

bool RoomFilter::Matches(const engine::ValueTextTable& properties) const {
  return Evaluate(root_, properties);
}

}  // namespace netservice
