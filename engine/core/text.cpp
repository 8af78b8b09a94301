/*
 * Formats values into text and converts between UTF-8 and UTF-16, bytes and Base64, and colours
 * and hex digits. FormatArgs copies literal text and hands each brace item to FormatItem, which
 * reads its index, alignment and spec and asks FormatValue for the text. Numbers pass through
 * Decimal, a digit string with a decimal exponent, so rounding and padding work on decimal digits
 * instead of binary fractions. An item that cannot be formatted is logged and copied through as
 * written. Broken UTF input turns into U+FFFD, while the Base64 and colour parsers return false.
 */
#include "engine/core/text.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/core/log.h"

namespace engine {
namespace {

// --- Decimal digits -----------------------------------------------------------------------

// |value| = 0.d1 d2 d3 ... x 10^exp; zero has no digits. Digits carry no leading or
// trailing zeros.
struct Decimal {
  // Kept even when the value is or rounds to zero; Signed decides whether it shows.
  bool negative = false;
  std::string digits;
  // Counts the places before the decimal point: 123.45 is "12345" with exp 3, and 0.00123 is "123"
  // with exp -2.
  int exp = 0;

  bool zero() const { return digits.empty(); }
};

// Cutting zeros at the end leaves the value alone, because exp counts from the front: "1200" with
// exp 4 becomes "12" with exp 4. When no digit is left, exp must go back to 0, or IntegerPart
// would write zeros for it.
void Trim(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exp = 0;
}

Decimal FromUnsigned(std::uint64_t v, bool negative) {
  Decimal d;
  d.negative = negative;
  // The largest 64-bit value has 20 digits, so the conversion always fits. to_chars writes no
  // terminator, hence the length comes from res.ptr.
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  d.digits.assign(buf, res.ptr);
  // Has to be taken before Trim, while the digit count still equals the number of integer places.
  d.exp = static_cast<int>(d.digits.size());
  if (v == 0) d.digits.clear(), d.exp = 0;
  Trim(d);
  return d;
}

Decimal FromInt(std::int64_t v) {
  // Negating as unsigned gives the right magnitude for the smallest int64 too, where -v would
  // overflow.
  const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  return FromUnsigned(mag, v < 0);
}

// A finite float or double, first rounded to `significant` digits (7 for floats, 15 for
// doubles), so that 0.1f prints as 0.1 and later rounding works on those digits.
Decimal FromFloating(double v, int significant) {
  Decimal d;
  // signbit also sees the sign of -0.0, which a test against zero would miss.
  d.negative = std::signbit(v);
  if (v == 0.0) return d;
  char buf[64];
  // One digit stands before the point, so significant - 1 after it gives `significant` in all:
  // 1234.5 with 7 becomes "1.234500e+03".
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, significant - 1);
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t e = text.find('e');
  for (std::size_t i = 0; i < e; ++i)
    if (text[i] != '.') d.digits += text[i];
  int exponent = 0;
  // from_chars accepts a leading '-' but not a '+', so the plus is stepped over.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  // Moves from the d.ddd form to the 0.dddd form: 1.2345e+03 has exp 4.
  d.exp = exponent + 1;
  Trim(d);
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
void RoundDigits(Decimal& d, int keep) {
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The cut lies at least one place before the first digit, so the value is under half a unit:
  // 0.004 at one decimal has exp -2 and keep -1, giving zero. A keep of 0 goes on below, since
  // 0.06 at one decimal must still become 0.1.
  if (keep < 0) {
    d.digits.clear();
    d.exp = 0;
    return;
  }
  // The first dropped digit alone decides, as halves go up in magnitude and the sign is held
  // apart.
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      // Every kept digit was a 9, or none was kept, so the carry makes a new first digit. 9.996 at
      // two decimals turns "999" into "1000" and exp 1 into 2, which is 10.00.
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    }
  }
  Trim(d);
}

// The digits to keep are those before the point plus the decimals: 12.345 at two decimals keeps 2
// + 2 digits and becomes 12.35.
void RoundToDecimals(Decimal& d, int decimals) { RoundDigits(d, d.exp + decimals); }

// Places outside the stored digits read as '0'. That restores the trailing zeros that Trim cut
// and, for a negative index, the zeros between the point and the first digit.
char DigitAt(const Decimal& d, int index) {
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// Empty when the magnitude is below 1; callers that want a leading "0" add it themselves.
std::string IntegerPart(const Decimal& d) {
  std::string s;
  for (int i = 0; i < d.exp; ++i) s += DigitAt(d, i);
  return s;
}

// Starts at digit exp, which is negative for small values: 0.00123 starts at -2, so five decimals
// give "00123".
std::string FractionPart(const Decimal& d, int decimals) {
  std::string s;
  for (int i = 0; i < decimals; ++i) s += DigitAt(d, d.exp + i);
  return s;
}

// A comma goes before a digit when the count of digits from it to the end is a multiple of three:
// "1234567" gives "1,234,567".
std::string Grouped(const std::string& digits) {
  std::string s;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) s += ',';
    s += digits[i];
  }
  return s;
}

// The sign is written only when a non-zero digit is, so -0.001 at "F2" is "0.00".
std::string Signed(const Decimal& d, std::string body) {
  if (d.negative && !d.zero()) body.insert(0, 1, '-');
  return body;
}

std::string FixedText(Decimal d, int decimals) {
  // Rounding comes before the split so that a carry can reach the integer part: 0.5 with no
  // decimals prints "1".
  RoundToDecimals(d, decimals);
  std::string s = IntegerPart(d);
  if (s.empty()) s.push_back('0');
  if (decimals > 0) {
    s += '.';
    s += FractionPart(d, decimals);
  }
  return Signed(d, s);
}

// Plain notation is used for decimal exponents from -4 up to precision - 1, otherwise scientific:
// 0.0001 stays as it is and 0.00001 becomes "1E-05".
std::string GeneralText(Decimal d, int precision) {
  // Must precede the choice of notation, because a carry can raise the exponent: 99.6 at two
  // digits becomes 100, whose exponent 2 is no longer below the precision, so it prints "1E+02".
  RoundDigits(d, precision);
  if (d.zero()) return "0";
  const int n = static_cast<int>(d.digits.size());
  const int sci = d.exp - 1;
  std::string s;
  if (sci > -5 && sci < precision) {
    if (d.exp <= 0) {
      s += "0.";
      s.append(static_cast<std::size_t>(-d.exp), '0');
      s += d.digits;
    } else {
      s = IntegerPart(d);
      if (n > d.exp) {
        s += '.';
        s.append(d.digits, static_cast<std::size_t>(d.exp));
      }
    }
  } else {
    s = d.digits.substr(0, 1);
    if (n > 1) {
      s += '.';
      s.append(d.digits, 1);
    }
    const int mag = sci < 0 ? -sci : sci;
    s += sci < 0 ? "E-" : "E+";
    // The exponent has at least two digits.
    if (mag < 10) s += '0';
    s += std::to_string(mag);
  }
  return Signed(d, s);
}

// Custom patterns: literal prefix, a run of '0' '#' '.' ',' placeholders, literal suffix.
// Returns nothing for a pattern this formatter does not understand.
std::optional<std::string> CustomText(Decimal d, std::string_view pattern) {
  std::string prefix, suffix;
  // minInt is the least number of integer digits, minFrac and maxFrac the shortest and longest
  // fraction: "00.0#" gives 2, 1 and 2.
  int minInt = 0, minFrac = 0, maxFrac = 0;
  bool grouping = false, seenNumber = false, inNumber = false, afterNumber = false, seenPoint = false;
  bool hasPlaceholder = false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // Literals go to the prefix until the first placeholder is met and to the suffix from then on.
    std::string* literal = seenNumber ? &suffix : &prefix;
    if (c == '0' || c == '#' || c == '.' || c == ',') {
      if (afterNumber) return std::nullopt;  // literals inside the number
      seenNumber = inNumber = true;
      if (c == '.') {
        if (seenPoint) return std::nullopt;
        seenPoint = true;
      } else if (c == ',') {
        // One comma anywhere before the point turns on grouping by threes, wherever it stands;
        // after the point it has no effect.
        if (!seenPoint) grouping = true;
      } else {
        hasPlaceholder = true;
        if (seenPoint) {
          ++maxFrac;
          // A '0' makes every fraction place up to it required, so "0.#0" always shows two
          // decimals.
          if (c == '0') minFrac = maxFrac;
        } else if (c == '0' || minInt > 0) {
          ++minInt;  // a '#' after the first '0' still counts as a digit place
        }
      }
      continue;
    }
    // The first literal after the number closes it. A placeholder after that makes the pattern
    // unsupported, as in "0-0".
    if (inNumber) afterNumber = true;
    inNumber = false;
    if (c == '\'' || c == '"') {
      // Everything up to the matching quote is literal, including characters that would otherwise
      // be placeholders.
      const std::size_t close = pattern.find(c, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      literal->append(pattern.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '\\') {
      if (i + 1 >= pattern.size()) return std::nullopt;
      *literal += pattern[++i];
    } else if (c == '%' || c == ';' || c == 'E' || c == 'e') {
      return std::nullopt;  // percent, sections and exponents are not used by the game
    } else {
      *literal += c;
    }
  }
  // With neither '0' nor '#' there is no place for digits, so only the literals are written,
  // without value or sign.
  if (!hasPlaceholder) return prefix + suffix;

  RoundToDecimals(d, maxFrac);
  std::string integer = IntegerPart(d);
  // Padding comes before grouping so that the added zeros are grouped too: 12 with "0,000" becomes
  // "0012" and then "0,012".
  if (static_cast<int>(integer.size()) < minInt)
    integer.insert(0, static_cast<std::size_t>(minInt) - integer.size(), '0');
  if (grouping) integer = Grouped(integer);
  // The fraction is written at its longest and then loses trailing zeros down to minFrac: 1.5 with
  // "0.0#" goes from "50" to "5".
  std::string fraction = FractionPart(d, maxFrac);
  while (static_cast<int>(fraction.size()) > minFrac && fraction.back() == '0') fraction.pop_back();
  // The integer part may be empty here: 0.5 with "#.##" prints ".5".
  std::string body = prefix + integer;
  if (!fraction.empty()) {
    body += '.';
    body += fraction;
  }
  body += suffix;
  // The sign goes before the prefix too, so -5 with "$0" prints "-$5".
  return Signed(d, body);
}

// --- Values -------------------------------------------------------------------------------

bool ParsePrecision(std::string_view digits, int& out) {
  if (digits.empty() || digits.size() > 2) return false;
  out = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// A letter followed by nothing but digits counts as a standard spec, known or not; everything else
// is treated as a custom pattern. A single unknown letter is therefore refused by FormatValue and
// not printed as a literal.
bool IsStandardSpec(std::string_view spec) {
  if (spec.empty() || !((spec[0] >= 'A' && spec[0] <= 'Z') || (spec[0] >= 'a' && spec[0] <= 'z'))) return false;
  for (std::size_t i = 1; i < spec.size(); ++i)
    if (spec[i] < '0' || spec[i] > '9') return false;
  return true;
}

// An empty result means the spec does not suit the argument; FormatItem turns that into the
// warning text.
std::optional<std::string> FormatValue(const FormatArg& arg, std::string_view spec) {
  using Kind = FormatArg::Kind;
  switch (arg.kind()) {
    case Kind::Text: return std::string(arg.text());  // texts ignore the format
    case Kind::Bool: return std::string(arg.boolValue() ? "True" : "False");
    default: break;
  }
  const bool integral = arg.kind() == Kind::Int || arg.kind() == Kind::UInt;
  const bool isFloat = arg.kind() == Kind::Float;
  const int defaultDigits = isFloat ? 7 : 15;
  // These return before the spec is looked at, and FromFloating needs a finite value.
  if (!integral) {
    const double v = arg.floatValue();
    if (std::isnan(v)) return std::string("NaN");
    if (std::isinf(v)) return std::string(v < 0 ? "-Infinity" : "Infinity");
  }
  // `significant` matters only for floats and doubles. Integers keep all their digits, which is
  // why calls for them pass 0.
  auto decimal = [&](int significant) {
    if (arg.kind() == Kind::Int) return FromInt(arg.intValue());
    if (arg.kind() == Kind::UInt) return FromUnsigned(arg.uintValue(), false);
    return FromFloating(arg.floatValue(), significant);
  };

  // 20 digits hold any 64-bit integer, so integers do not slip into scientific notation here.
  if (spec.empty()) return integral ? GeneralText(decimal(0), 20) : GeneralText(decimal(defaultDigits), defaultDigits);
  if (!IsStandardSpec(spec)) return CustomText(decimal(defaultDigits), spec);

  // Clearing this bit upper-cases an ASCII letter, and IsStandardSpec has just made sure that it
  // is one.
  const char kind = static_cast<char>(spec[0] & ~0x20);  // upper case
  int precision = -1;
  if (spec.size() > 1 && !ParsePrecision(spec.substr(1), precision)) return std::nullopt;
  switch (kind) {
    case 'F': return FixedText(decimal(defaultDigits), precision < 0 ? 2 : precision);
    case 'D': {
      if (!integral) return std::nullopt;
      const Decimal d = decimal(0);
      std::string s = IntegerPart(d);
      if (s.empty()) s.push_back('0');
      // The precision counts digits without the sign: -5 with "D3" is "-005". Without a precision
      // it is -1 and adds nothing.
      if (precision > static_cast<int>(s.size())) s.insert(0, static_cast<std::size_t>(precision) - s.size(), '0');
      return Signed(d, s);
    }
    case 'G': {
      if (integral) return GeneralText(decimal(0), precision <= 0 ? 20 : precision);
      const int cap = isFloat ? 9 : 17;
      const int p = precision <= 0 ? defaultDigits : (precision > cap ? cap : precision);
      // Asking for more than the default digits takes them from the binary value, so 0.1f with
      // "G9" shows 0.100000001. Asking for fewer rounds to the default first and then again, so
      // the double 1.005 with "G3" gives 1.01 although its binary value lies slightly below.
      return GeneralText(decimal(p > defaultDigits ? p : defaultDigits), p);
    }
    default: return std::nullopt;
  }
}

// Parses "index[,alignment][:spec]" and appends the formatted value; false when malformed.
bool FormatItem(std::string_view item, std::span<const FormatArg> args, std::string& out, std::string& why) {
  std::size_t i = 0;
  std::size_t index = 0;
  const std::size_t start = i;
  while (i < item.size() && item[i] >= '0' && item[i] <= '9') {
    index = index * 10 + static_cast<std::size_t>(item[i] - '0');
    // Leaves before the index can overflow. The current digit stays unread, so the item is refused
    // below as unexpected text.
    if (index > 1000000) break;
    ++i;
  }
  if (i == start) {
    why = "not an argument index";
    return false;
  }
  auto skipSpaces = [&] {
    while (i < item.size() && item[i] == ' ') ++i;
  };
  skipSpaces();
  int align = 0;
  if (i < item.size() && item[i] == ',') {
    ++i;
    skipSpaces();
    const bool left = i < item.size() && item[i] == '-';
    if (left) ++i;
    // Remembered to tell a missing number from a zero. The loop stops once align reaches six
    // digits, and a further digit is refused as unexpected text, which keeps the width at 999999
    // or less.
    const std::size_t digits = i;
    while (i < item.size() && item[i] >= '0' && item[i] <= '9' && align < 100000) align = align * 10 + (item[i++] - '0');
    if (i == digits) {
      why = "bad alignment";
      return false;
    }
    if (left) align = -align;
    skipSpaces();
  }
  std::string_view spec;
  if (i < item.size()) {
    if (item[i] != ':') {
      why = "unexpected text";
      return false;
    }
    // Spaces after the colon belong to the spec. "{0:}" leaves it empty and means the default
    // format.
    spec = item.substr(i + 1);
  }
  if (index >= args.size()) {
    why = "no argument " + std::to_string(index);
    return false;
  }
  std::optional<std::string> text = FormatValue(args[index], spec);
  if (!text) {
    why = "spec \"" + std::string(spec) + "\" not understood for this argument";
    return false;
  }
  // The width counts bytes, not characters, and longer text is not cut. 42 becomes "   42" with an
  // alignment of 5 and "42   " with -5.
  const std::size_t width = static_cast<std::size_t>(align < 0 ? -align : align);
  if (text->size() < width) {
    if (align > 0) text->insert(0, width - text->size(), ' ');
    else text->append(width - text->size(), ' ');
  }
  out += *text;
  return true;
}

}  // namespace

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  const std::size_t n = format.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = format[i];
    if (c == '{') {
      if (i + 1 < n && format[i + 1] == '{') {
        out += '{';
        i += 2;
        continue;
      }
      // The first '}' ends the item, even inside a quoted part of a custom pattern.
      const std::size_t close = format.find('}', i + 1);
      if (close == std::string_view::npos) {
        Log::Warning("Format: unclosed '{' in \"" + std::string(format) + "\"");
        // Without a closing brace the rest is copied as it stands and the scan ends.
        out.append(format.substr(i));
        break;
      }
      std::string why;
      if (!FormatItem(format.substr(i + 1, close - i - 1), args, out, why)) {
        Log::Warning("Format: " + why + " in \"" + std::string(format) + "\"");
        out.append(format.substr(i, close - i + 1));
      }
      i = close + 1;
    } else if (c == '}') {
      if (i + 1 < n && format[i + 1] == '}') {
        i += 2;
      } else {
        Log::Warning("Format: lone '}' in \"" + std::string(format) + "\"");
        ++i;
      }
      out += '}';
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// --- UTF-8 / UTF-16 -----------------------------------------------------------------------

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Each UTF-16 unit written uses up at least one input byte, so this capacity is enough.
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
      out += static_cast<char16_t>(b0);
      ++i;
      continue;
    }
    int need;
    // lo and hi bound the next continuation byte. Some lead bytes narrow them for the byte that
    // follows; the loop then sets them back to the full range.
    unsigned lo = 0x80, hi = 0xBF, cp;
    // C0 and C1 are left out because they could only start overlong forms; they fall to the last
    // branch, like stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      need = 1, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      need = 2, cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      need = 3, cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // One U+FFFD replaces the longest valid start of a broken sequence.
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      const unsigned b = j < n ? static_cast<unsigned char>(text[j]) : 0;
      if (j >= n || b < lo || b > hi) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      lo = 0x80, hi = 0xBF;
    }
    // After a failure j stands on the byte that did not fit, and that byte is read again as a new
    // start: E2 82 41 gives U+FFFD and then "A".
    i = j;
    if (!ok) {
      out += u'\uFFFD';
    } else if (cp >= 0x10000) {
      // Splits the 20 bits above 0x10000 into two halves of ten: U+1F600 leaves 0xF600 and becomes
      // D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Only a starting size, since one unit can need up to three bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    // The bounds test comes before the look at the next unit, so a high surrogate at the very end
    // counts as unpaired. The ++i below uses up the low half.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<std::uint32_t>(text[++i]) - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // unpaired surrogate
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// --- Base64 -------------------------------------------------------------------------------

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for characters outside the alphabet, '=' included; Base64Decode relies on that to
// refuse misplaced padding.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Four characters for each group of three bytes, counting a started group as whole.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One or two bytes may remain. They fill the top of the word and the missing places become '=':
  // "M" gives "TQ==" and "Ma" gives "TWE=".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    out += kBase64[(v >> 18) & 63];
    out += kBase64[(v >> 12) & 63];
    out += rest == 2 ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  return Base64Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
  // Cleared first and filled only at the end, so a failure halfway leaves it empty. Empty text
  // succeeds with no bytes.
  out.clear();
  if (text.size() % 4 != 0) return false;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    // Padding is recognised only in the last group. In "A===" pad is 2, so the second '=' place is
    // still looked up as a digit and fails.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    int v[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4 - pad; ++k) {
      v[k] = Base64Value(text[i + static_cast<std::size_t>(k)]);
      if (v[k] < 0) return false;  // includes '=' anywhere but the end
    }
    // Four 6-bit values make 24 bits with the first byte on top, and padded places count as 0.
    // "TQ==" gives 0x4D0000 and so the byte 0x4D; "TR==" gives 0x4D1000, whose leftover bits make
    // it fail.
    const std::uint32_t word = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) | (std::uint32_t(v[2]) << 6) |
                               std::uint32_t(v[3]);
    // Bits that padding drops must be zero, so that every byte string has one text.
    if ((pad == 1 && (word & 0xFF) != 0) || (pad == 2 && (word & 0xFFFF) != 0)) return false;
    bytes.push_back(static_cast<std::uint8_t>(word >> 16));
    if (pad < 2) bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    if (pad < 1) bytes.push_back(static_cast<std::uint8_t>(word));
  }
  out = std::move(bytes);
  return true;
}

// --- Colour text --------------------------------------------------------------------------

std::string ColorToHex(Color c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const Color32 c32 = Color32::FromColor(c);
  std::string s;
  // Each channel gives two digits, high half first: 200 is "C8".
  for (std::uint8_t v : {c32.r, c32.g, c32.b}) {
    s += kHex[v >> 4];
    s += kHex[v & 15];
  }
  return s;
}

bool TryParseHexColor(std::string_view text, Color& out) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  // Also guarantees an even length, so text[i + 1] below stays in range.
  if (text.size() != 6 && text.size() != 8) return false;
  auto nibble = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Alpha starts at 1 and stays so when only six digits are given.
  float channels[4] = {0, 0, 0, 1};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int h = nibble(text[i]);
    const int l = nibble(text[i + 1]);
    if (h < 0 || l < 0) return false;
    channels[i / 2] = static_cast<float>(h * 16 + l) / 255.0f;
  }
  // Written only after all digits have proved valid, so a failure leaves the caller's colour
  // alone.
  out = Color{channels[0], channels[1], channels[2], channels[3]};
  return true;
}

}  // namespace engine
