#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

struct StringExtensions {
  // True for none, for the empty text and for a text of white space only (UTF-8).
  static bool IsNullOrWhiteSpace(std::string_view text);
  static bool IsNullOrWhiteSpace(const std::optional<std::string>& text) {
    return !text.has_value() || IsNullOrWhiteSpace(std::string_view(*text));
  }
  static bool IsNullOrWhiteSpace(const std::string& text) { return IsNullOrWhiteSpace(std::string_view(text)); }
  static bool IsNullOrWhiteSpace(const char* text) {
    return text == nullptr || IsNullOrWhiteSpace(std::string_view(text));
  }
};

}  // namespace game
