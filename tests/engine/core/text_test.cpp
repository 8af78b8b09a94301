/*
 * Runs the text helpers on known inputs and compares the results: placeholder formatting, Base64,
 * UTF-8 to UTF-16 and back, and hex colors. The helpers are plain function calls, so no test needs
 * set-up or depends on another. Much of what is pinned down is the answer to bad input, which
 * differs by helper: Format keeps the placeholder as text, the Unicode conversions put in U+FFFD,
 * and the Base64 and color parsers return false.
 */
#include "engine/core/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace engine {
namespace {

TEST(FormatTest, ClockText) { EXPECT_EQ(Format("{0}:{1:00}", 0, 5), "0:05"); }

// Rounding works on the decimal digits, not on the exact binary value: 1.005 is stored slightly
// below that number, yet two decimals must give 1.01. Without a spec, 1e7f turns to exponent form
// because its eight whole digits exceed the seven a float shows, while 123456.7f just fits. In the
// last row, width 5 pads on the left and -4 on the right.
TEST(FormatTest, NumberSpecs) {
  struct Case { std::string got, expected; };
  const Case cases[] = {
      // Zero-padded integer widths; the sign comes first.
      {Format("{0:00}", -5), "-05"},
      {Format("{0:00}", 123), "123"},
      {Format("{0:000}", 5), "005"},
      {Format("{0:000000000}", 1234), "000001234"},
      {Format("{0:00}", 5.6f), "06"},
      // Fixed decimals from patterns; halves round away from zero; "-0.0" loses its sign.
      {Format("{0:0.0}", 2.25f), "2.3"},
      {Format("{0:0.0}", -2.25f), "-2.3"},
      {Format("{0:0.00}", 1.005), "1.01"},
      {Format("{0:0.0}", 7), "7.0"},
      {Format("{0:0.0}", -0.04), "0.0"},
      {Format("{0:0.00}", 0.999), "1.00"},
      {Format("{0:0.##}", 2.0), "2"},
      {Format("{0:0.##}", 2.345), "2.35"},
      {Format("{0:#.##}", 0.5), ".5"},
      {Format("{0:#,##0}", 1234567), "1,234,567"},
      {Format("{0:00s}", 7), "07s"},
      {Format("{0:0'%'}", 50), "50%"},
      // Standard specs.
      {Format("{0:F0}", 2.5f), "3"},
      {Format("{0:F0}", -2.5), "-3"},
      {Format("{0:F0}", 0.4f), "0"},
      {Format("{0:F1}", 0.05f), "0.1"},
      {Format("{0:F2}", 3.14159), "3.14"},
      {Format("{0:F3}", 42), "42.000"},
      {Format("{0:F9}", 0.5), "0.500000000"},
      {Format("{0:F}", 1.5), "1.50"},
      {Format("{0:f1}", 9.96f), "10.0"},
      {Format("{0:D}", 42), "42"},
      {Format("{0:D4}", -42), "-0042"},
      {Format("{0:D2}", std::uint64_t{7}), "07"},
      {Format("{0:G3}", 1234.5), "1.23E+03"},
      // Default texts: up to 7 significant digits for floats, 15 for doubles.
      {Format("{0}", 0.1f), "0.1"},
      {Format("{0}", 1.0f / 3.0f), "0.3333333"},
      {Format("{0}", 1.0 / 3.0), "0.333333333333333"},
      {Format("{0}", 100.0f), "100"},
      {Format("{0}", 123456.7f), "123456.7"},
      {Format("{0}", 1e7f), "1E+07"},
      {Format("{0}", 1.5e-5), "1.5E-05"},
      {Format("{0}", 0.0001), "0.0001"},
      {Format("{0}", -0.0f), "0"},
      {Format("{0}", -12.5), "-12.5"},
      {Format("{0} {1}", std::numeric_limits<float>::infinity(), std::nan("")), "Infinity NaN"},
      {Format("{0}", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Format("{0}", std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Format("{0} {1}", std::int8_t{-5}, std::uint8_t{200}), "-5 200"},
      {Format("{0,5:0.0}|{1,-4}|", 1.25, 12), "  1.3|12  |"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(FormatTest, TextsBoolsAndBraces) {
  const std::string s = "str";
  EXPECT_EQ(Format("{0}/{1}/{2}/{3}", s, std::string_view("view"), "lit", 'c'), "str/view/lit/c");
  EXPECT_EQ(Format("{0} {1}", true, false), "True False");
  EXPECT_EQ(Format("{0:00}", "text"), "text");  // texts ignore the format
  EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
  // Doubled braces become single ones and are not read as a placeholder, so {{0}} comes out as the
  // text {0} while the later {0} is filled with 1.
  EXPECT_EQ(Format("{{0}} is {0}", 1), "{0} is 1");
  EXPECT_EQ(Format("a}}b{{"), "a}b{");
  EXPECT_EQ(Format("no placeholders"), "no placeholders");
  EXPECT_EQ(Format("Room {0}", 17), "Room 17");
}

// A placeholder that can't be filled is copied through whole, spec included, and the rest of the
// pattern is still formatted.
TEST(FormatTest, BadPlaceholdersStayAsTheyAre) {
  struct Case { std::string got, expected; };
  const Case cases[] = {
      {Format("{0} and {1}", 1), "1 and {1}"},     // no argument 1
      {Format("{0:Q}", 1), "{0:Q}"},               // unknown standard spec
      {Format("{0:D2}", 1.5f), "{0:D2}"},          // D takes integers only
      {Format("{0:F100}", 1.5), "{0:F100}"},       // precision too large
      {Format("{x} {0}", 3), "{x} 3"},             // not an index
      {Format("{0:0.0%}", 0.5), "{0:0.0%}"},       // percent is not supported
      {Format("tail {0", 3), "tail {0"},           // never closed
      {Format("a } b {0}", 3), "a } b 3"},         // a lone closing brace is kept
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Base64Test, KnownVectorsAndRoundTrip) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(plain), encoded);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Base64Decode(encoded, out)) << encoded;
    EXPECT_EQ(std::string(out.begin(), out.end()), plain);
  }
  // The soft-currency default: 5000 as four little-endian bytes.
  const std::vector<std::uint8_t> balance{0x88, 0x13, 0x00, 0x00};
  EXPECT_EQ(Base64Encode(balance), "iBMAAA==");

  // Counting down from 255 puts FF FE FD first, which split into the six-bit values 63, 63, 59 and
  // 61 and so reach the end of the alphabet; the short texts above stop at 61. Sizes 254, 255 and
  // 256 leave two, no and one byte over after groups of three.
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(255 - i));
  for (std::size_t n : {254u, 255u, 256u}) {
    const std::vector<std::uint8_t> part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(Base64Decode(Base64Encode(part), back));
    EXPECT_EQ(back, part);
  }
}

// Input must come in whole groups of four, with padding only at the very end. Zh== is refused for
// its spare bits: h is 33, binary 100001, and the low four bits belong to no byte, so they must be
// zero as they are in g (32).
TEST(Base64Test, RejectsInvalidInput) {
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "Zh==", "Zm9 v", "=Zm9", "Zm=v", "Zm9v\n",
                          "Zm8=Zm9v"}) {
    // Starting with three bytes makes the empty check below prove that a failed decode clears the
    // vector instead of leaving old or half-decoded bytes.
    std::vector<std::uint8_t> out{1, 2, 3};
    EXPECT_FALSE(Base64Decode(bad, out)) << bad;
    EXPECT_TRUE(out.empty()) << bad;
  }
}

TEST(UnicodeTest, Utf8ToUtf16AndBack) {
  // Latin, BMP and a character beyond it (a surrogate pair in UTF-16).
  const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::u16string utf16 = Utf8ToUtf16(utf8);
  // The last character is U+1F600. Less 0x10000 that is 0xF600, whose upper ten bits (0x3D) are
  // added to 0xD800 and lower ten (0x200) to 0xDC00.
  EXPECT_EQ(utf16, (std::u16string{u'A', u'\u00E9', u'\u20AC', char16_t(0xD83D), char16_t(0xDE00)}));
  EXPECT_EQ(utf16.size(), 5u);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDBFF), char16_t(0xDFFF)}), "\xF4\x8F\xBF\xBF");  // U+10FFFF
}

// A sequence that starts well but is cut short gives one U+FFFD, and decoding resumes at the byte
// that broke it, so the A after E2 82 survives. Bytes that can't be part of a valid sequence give
// one each: ED A0 80 gives three, because A0 may not follow ED.
TEST(UnicodeTest, InvalidSequencesBecomeReplacementCharacters) {
  struct Case { std::string in; std::u16string out; };
  const Case cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},                              // cut short at the end
      {"\xE2\x82" "A", u"\uFFFDA"},                       // cut short before ASCII
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\x80x", u"\uFFFDx"},                              // a stray continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out);
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', char16_t(0xD800)}), "a\xEF\xBF\xBD");
  // The literal is split because b is a hex digit and would otherwise be read as part of the \xBD
  // escape.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'b'}), "\xEF\xBF\xBD" "b");
}

TEST(ColorTextTest, HexRoundTripAndParseFailures) {
  const Color killFeed = Color32{44, 134, 238, 240};
  EXPECT_EQ(ColorToHex(killFeed), "2C86EE");
  EXPECT_EQ(ColorToHex(Color::red), "FF0000");
  // 2 is clamped to FF and -1 to 00; 0.5 * 255 = 127.5 rounds up to 128, hex 80.
  EXPECT_EQ(ColorToHex(Color{2.0f, -1.0f, 0.5f}), "FF0080");  // clamped, rounded

  struct Case { const char* text; Color32 expected; };
  const Case good[] = {{"2C86EE", {44, 134, 238, 255}}, {"#2C86EE", {44, 134, 238, 255}},
                       {"2c86eeF0", {44, 134, 238, 240}}, {"#00000080", {0, 0, 0, 128}}};
  for (const Case& c : good) {
    Color out;
    ASSERT_TRUE(TryParseHexColor(c.text, out)) << c.text;
    EXPECT_EQ(Color32::FromColor(out), c.expected) << c.text;
  }
  // Six digits carry no alpha, so the 240 of killFeed is lost here and only the color channels
  // survive the round trip.
  Color parsed;
  ASSERT_TRUE(TryParseHexColor(ColorToHex(killFeed), parsed));
  EXPECT_EQ(ColorToHex(parsed), "2C86EE");

  // After one optional # there must be exactly six or eight hex digits. 0x2C86EE has eight
  // characters, so its length passes and the x is what fails it.
  for (const char* bad : {"", "#", "2C86E", "2C86EE0", "#GG0000", "0x2C86EE", "2C86EE##", " 2C86EE"}) {
    // Unlike Base64Decode, a failed parse leaves the output as it was, so a default put there
    // beforehand survives.
    Color out = Color::green;
    EXPECT_FALSE(TryParseHexColor(bad, out)) << bad;
    EXPECT_EQ(out, Color::green) << bad;
  }
}

}  // namespace
}  // namespace engine
