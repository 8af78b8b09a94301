#pragma once
// Text helpers: the composite format of the game's texts, UTF-8 <-> UTF-16, Base64 and
// colour <-> "RRGGBB".

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// One argument of Format. It only refers to text arguments, so it lives no longer than the
// Format call that it is made for.
class FormatArg {
 public:
  enum class Kind { Int, UInt, Float, Double, Bool, Text };

  FormatArg(bool v) : kind_(Kind::Bool), i_(v ? 1 : 0) {}
  FormatArg(char c) : kind_(Kind::Text), char_(c) { text_ = std::string_view(&char_, 1); }
  template <std::signed_integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
  FormatArg(T v) : kind_(Kind::Int), i_(static_cast<std::int64_t>(v)) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
  FormatArg(T v) : kind_(Kind::UInt), u_(static_cast<std::uint64_t>(v)) {}
  FormatArg(float v) : kind_(Kind::Float), d_(v) {}
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}
  FormatArg(const char* s) : kind_(Kind::Text), text_(s ? std::string_view(s) : std::string_view()) {}
  FormatArg(char* s) : FormatArg(static_cast<const char*>(s)) {}
  // Other pointers would silently become bools.
  template <class T>
  FormatArg(T*) = delete;
  FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
  FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
  FormatArg(const FormatArg& other) { *this = other; }
  FormatArg& operator=(const FormatArg& other) {
    kind_ = other.kind_;
    i_ = other.i_;
    u_ = other.u_;
    d_ = other.d_;
    char_ = other.char_;
    text_ = other.text_.data() == &other.char_ ? std::string_view(&char_, 1) : other.text_;
    return *this;
  }

  Kind kind() const { return kind_; }
  std::int64_t intValue() const { return i_; }
  std::uint64_t uintValue() const { return u_; }
  double floatValue() const { return d_; }
  bool boolValue() const { return i_ != 0; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_ = Kind::Int;
  std::int64_t i_ = 0;
  std::uint64_t u_ = 0;
  double d_ = 0.0;
  std::string_view text_;
  char char_ = 0;  // storage for a char argument, so that text_ can point at it
};

// Composite format: "{index[,alignment][:spec]}" with "{{" and "}}" for braces.
// Specs for numbers: "F0".."F99" (fixed decimals), "D" / "Dn" (integers, at least n
// digits), "G" / "Gn", and custom patterns of '0' (digit, zero-padded), '#' (digit when
// significant), '.' and ',' (grouping), e.g. "00", "0.0", "000". The sign comes before the
// padding, the decimal point is always '.', and halves round away from zero. Bools print
// "True" / "False"; floats print with up to 7 significant digits, doubles with up to 15.
// A placeholder whose index has no argument, or whose spec is not understood, is logged as
// a warning and left in the text as it is.
std::string FormatArgs(std::string_view format, std::span<const FormatArg> args);

template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  const std::initializer_list<FormatArg> list{FormatArg(args)...};
  return FormatArgs(format, std::span<const FormatArg>(list.begin(), list.size()));
}

// Invalid UTF-8 (bad bytes, overlong forms, surrogates, values past U+10FFFF) becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Standard alphabet with '=' padding.
std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);
// False (and `out` empty) for any invalid input: a bad character, a bad length or bad padding.
bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

// "RRGGBB", upper case, channels clamped to [0, 1]; alpha is not written.
std::string ColorToHex(Color c);
// Reads "RRGGBB", "#RRGGBB", "RRGGBBAA" or "#RRGGBBAA" (either case; alpha 1 when absent).
// False, with `out` unchanged, for anything else.
bool TryParseHexColor(std::string_view text, Color& out);

}  // namespace engine
