#pragma once
// Length limits for text that arrives from peers.

#include <cstddef>
#include <string>

namespace game {

// The first `limit` characters of UTF-8 text, never splitting a character.
inline std::string CutToCharacters(const std::string& text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u;
    if (starts && characters++ == limit) return text.substr(0, i);
  }
  return text;
}

}  // namespace game
