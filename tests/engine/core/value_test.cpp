/*
 * Checks a value type that holds one of a fixed set of kinds, from construction through reading to
 * comparison. The kind follows from the C++ type passed in and is never converted on reading.
 * Equality looks at the kind and then at the exact content, nested arrays and tables included.
 */
#include "engine/core/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace engine;

TEST(ValueTest, EachConstructorGivesItsKind) {
  struct Case {
    Value value;
    ValueKind kind;
    // Kind and text are checked separately because the text alone is ambiguous: 0.1f and 0.1 both
    // print as 0.1.
    const char* text;
  };
  const Case cases[] = {
      {Value(), ValueKind::Null, "null"},
      {Value(true), ValueKind::Bool, "True"},
      {Value(std::uint8_t{7}), ValueKind::Byte, "7"},
      {Value(-3), ValueKind::Int, "-3"},
      {Value(std::int64_t{1} << 40), ValueKind::Long, "1099511627776"},
      {Value(0.1f), ValueKind::Float, "0.1"},
      {Value(0.1), ValueKind::Double, "0.1"},
      {Value("pistol"), ValueKind::Text, "\"pistol\""},  // a literal is text, not bool
      {Value(Vector2{1, 2}), ValueKind::Vector2, "(1, 2)"},
      {Value(Vector3{1, 2, 3.5f}), ValueKind::Vector3, "(1, 2, 3.5)"},
      {Value(Vector4{1, 2, 3, 4}), ValueKind::Vector4, "(1, 2, 3, 4)"},
      {Value(Quaternion{}), ValueKind::Quaternion, "(0, 0, 0, 1)"},
      {Value(Color{1, 0, 0}), ValueKind::Color, "RGBA(1, 0, 0, 1)"},
      {Value(ValueArray{1, "a"}), ValueKind::Array, "[1, \"a\"]"},
      {Value(ValueByteTable{{1, 2.5f}}), ValueKind::ByteTable, "{1: 2.5}"},
      {Value(ValueTextTable{{"hp", ValueArray{}}}), ValueKind::TextTable, "{\"hp\": []}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value.kind(), c.kind);
    EXPECT_EQ(c.value.ToString(), c.text);
  }
}

TEST(ValueTest, ReadsOnlyAsItsOwnKind) {
  Value v(3);
  EXPECT_TRUE(v.Is<std::int32_t>());
  EXPECT_FALSE(v.Is<float>());
  EXPECT_EQ(v.Get<std::int32_t>(), 3);
  // The -1 shows that a refused TryGet doesn't touch its target, not even to zero it.
  float f = -1.0f;
  EXPECT_FALSE(v.TryGet(f));
  EXPECT_EQ(f, -1.0f);
  std::int32_t i = 0;
  EXPECT_TRUE(v.TryGet(i));
  EXPECT_EQ(i, 3);
  // Get with the wrong type ends the process, so the call runs in a child process, whose error
  // output must match this message. Use TryGet where the kind is uncertain.
  EXPECT_DEATH((void)v.Get<std::string>(), "Value of kind int read as text");
}

TEST(ValueTest, EqualityIsKindAndExactContent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Value(1), Value(1));
  EXPECT_NE(Value(1), Value(std::int64_t{1}));
  EXPECT_NE(Value(1.0f), Value(1.0));
  // The built-in == would call 0 and -0 equal and NaN unequal to itself; both answers are reversed
  // here.
  EXPECT_NE(Value(0.0f), Value(-0.0f));  // what goes on the wire differs
  EXPECT_EQ(Value(nan), Value(nan));
  EXPECT_NE(Value(Vector3{0, 0, 1e-7f}), Value(Vector3{0, 0, 0}));  // no closeness here
  EXPECT_EQ(Value(ValueTextTable{{"a", ValueArray{1, 2}}}), Value(ValueTextTable{{"a", ValueArray{1, 2}}}));
  EXPECT_NE(Value(ValueArray{1, 2}), Value(ValueArray{2, 1}));
}

}  // namespace
