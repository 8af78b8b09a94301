#pragma once
// kz_ColorHelper: the match framework's accent colour and "RRGGBB" colour texts.

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace game {

struct kz_ColorHelper {
  static constexpr engine::Color PelmColor{0.145f, 0.43857f, 0.9325f, 0.91f};
  static constexpr engine::Color32 PelmColor32{44, 134, 238, 240};
  static constexpr const char* HexColor = "#1D99F2";

  // PelmColor's red, green and blue with the given alpha.
  static engine::Color VoskColorWihtAlpha(float alpha);
  // "RRGGBB" in upper case, without "#" and without alpha.
  static std::string ColorToHex(engine::Color32 color);
  // Exactly six hexadecimal digits, optionally after one "#", as an opaque colour; opaque
  // white for any other text (a peer may send anything).
  static engine::Color HexToColor(std::string_view text);
  // The same, telling whether the text was read; `out` is opaque white when it was not.
  static bool HexToColor(std::string_view text, engine::Color& out);
};

}  // namespace game
