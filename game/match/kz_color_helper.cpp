/*
 * Converts between colours and six-digit texts, and lends the accent colour with another alpha.
 */
#include "game/match/kz_color_helper.h"

#include "engine/core/text.h"

namespace game {

engine::Color kz_ColorHelper::VoskColorWihtAlpha(float alpha) {
  return engine::Color{PelmColor.r, PelmColor.g, PelmColor.b, alpha};
}

std::string kz_ColorHelper::ColorToHex(engine::Color32 color) {
  // Colours that differ only in transparency give the same text.
  color.a = 255;
  return engine::ColorToHex(static_cast<engine::Color>(color));
}

bool kz_ColorHelper::HexToColor(std::string_view text, engine::Color& out) {
  out = engine::Color::white;
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  // Counted after one "#" is gone: "#1D99F2" passes, while "1D99F2FF" with its eight digits is
  // refused and leaves the white set above.
  if (digits.size() != 6) return false;
  engine::Color parsed;
  if (!engine::TryParseHexColor(digits, parsed)) return false;
  parsed.a = 1.0f;
  out = parsed;
  return true;
}

engine::Color kz_ColorHelper::HexToColor(std::string_view text) {
  engine::Color out;
  HexToColor(text, out);
  return out;
}

}  // namespace game
