#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"
#include "engine/ui/canvas.h"

namespace engine::ui {

namespace {

// U+200B, zero width: placed after '<' it keeps a tag from being read as one.
constexpr std::string_view kZeroWidth = "\xE2\x80\x8B";

bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// The length of the style tag starting at `at`, or 0 when there is none.
std::size_t TagLength(std::string_view text, std::size_t at) {
  static constexpr std::string_view kPlain[] = {"<b>", "</b>", "<i>", "</i>", "</size>", "</color>"};
  for (std::string_view tag : kPlain) {
    if (StartsWith(text, at, tag)) return tag.size();
  }
  for (std::string_view open : {std::string_view("<size="), std::string_view("<color=")}) {
    if (!StartsWith(text, at, open)) continue;
    const std::size_t close = text.find('>', at + open.size());
    const std::size_t next = text.find('<', at + 1);
    if (close == std::string_view::npos || close == at + open.size() || next < close) return 0;
    return close - at + 1;
  }
  return 0;
}

// Visible characters per line (code points, zero-width ones not counted).
std::vector<int> LineLengths(std::string_view text) {
  std::vector<int> lines;
  if (text.empty()) return lines;
  lines.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      lines.push_back(0);
      continue;
    }
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    if (StartsWith(text, i, kZeroWidth)) continue;
    ++lines.back();
  }
  return lines;
}

}  // namespace

// --- Graphic -------------------------------------------------------------------------------

void Graphic::RegisterMethods(MethodBuilder<Graphic>& m) { m.Method("SetColor", &Graphic::SetColor); }

Color Graphic::drawnColor() const {
  Color c = color_ * tint_;
  c.a = Mathf::Clamp01(c.a) * Mathf::Clamp01(fadeAlpha_) * Mathf::Clamp01(CanvasGroup::Of(gameObject()).alpha);
  return c;
}

RectTransform& Graphic::rectTransform() { return RectOf(gameObject()); }

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

bool Graphic::Raycast(Vector2 screenPoint, const render::Camera* camera) {
  const RectTransform* rect = GetComponent<RectTransform>();
  return rect != nullptr && RectTransformUtility::RectangleContainsScreenPoint(*rect, screenPoint, camera);
}

// --- Image ----------------------------------------------------------------------------------

void Image::SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

float Image::preferredWidth() const { return sprite_ ? sprite_->width : -1.0f; }
float Image::preferredHeight() const { return sprite_ ? sprite_->height : -1.0f; }

// --- Text ------------------------------------------------------------------------------------

std::string Text::StripMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      if (const std::size_t n = TagLength(text, i)) {
        i += n;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string Text::EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out.push_back(c);
    if (c == '<') out.append(kZeroWidth);
  }
  return out;
}

std::string Text::VisibleText() const { return richText_ ? StripMarkup(text_) : text_; }

float Text::preferredWidth() const {
  const std::vector<int> lines = LineLengths(VisibleText());
  const int longest = lines.empty() ? 0 : *std::max_element(lines.begin(), lines.end());
  return 0.5f * static_cast<float>(fontSize_) * static_cast<float>(longest);
}

float Text::preferredHeight() const {
  const std::vector<int> lines = LineLengths(VisibleText());
  const float charWidth = 0.5f * static_cast<float>(fontSize_);
  const RectTransform* rect = GetComponent<RectTransform>();
  const float width = rect == nullptr ? 0.0f : rect->rect().width;
  float count = 0.0f;
  for (int chars : lines) {
    if (horizontalOverflow_ == Overflow::Wrap && width > 0.0f && chars > 0) {
      count += std::max(1.0f, std::ceil(charWidth * static_cast<float>(chars) / width));
    } else {
      count += 1.0f;
    }
  }
  return count * 1.15f * static_cast<float>(fontSize_) * lineSpacing_;
}

}  // namespace engine::ui
