#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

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

// Calls `visit` with each visible code point's first byte, skipping style tags when `rich`
// (the same scan StripMarkup makes) and zero-width characters. False when nothing but tags
// was left.
template <class F>
bool ForEachVisible(std::string_view text, bool rich, F&& visit) {
  bool any = false;
  for (std::size_t i = 0; i < text.size();) {
    if (rich && text[i] == '<') {
      if (const std::size_t n = TagLength(text, i)) {
        i += n;
        continue;
      }
    }
    any = true;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (StartsWith(text, i, kZeroWidth)) {
      i += kZeroWidth.size();
      continue;
    }
    if ((c & 0xC0) != 0x80) visit(c);  // not a continuation byte
    ++i;
  }
  return any;
}

// Calls `line` with the visible characters of each line (no lines when only tags are left).
template <class F>
void ForEachLine(std::string_view text, bool rich, F&& line) {
  int chars = 0;
  const bool any = ForEachVisible(text, rich, [&](unsigned char c) {
    if (c == '\n') {
      line(chars);
      chars = 0;
    } else {
      ++chars;
    }
  });
  if (any) line(chars);
}

}  // namespace

// --- Graphic -------------------------------------------------------------------------------

// Clip curves write through the setters and read the channels a clip does not key through the
// getters.
void Graphic::RegisterMethods(MethodBuilder<Graphic>& m) {
  m.Method("SetColor", &Graphic::SetColor);
  m.Method("GetColor", &Graphic::color);
}

Color Graphic::drawnColor() const {
  Color c = color_ * tint_;
  c.a = Mathf::Clamp01(c.a) * Mathf::Clamp01(fadeAlpha_) * Mathf::Clamp01(CanvasGroup::Of(gameObject()).alpha);
  return c;
}

void Graphic::SetRaycastTarget(bool value) {
  raycastTarget_ = value;
  UiSystem::NoteEditOnCurrent();
}

// Pointers raycast again once a graphic comes or goes.
void Graphic::EnableStep() { UiSystem::NoteEditOnCurrent(); }
void Graphic::DisableStep() { UiSystem::NoteEditOnCurrent(); }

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
  int longest = 0;
  ForEachLine(text_, richText_, [&longest](int chars) { longest = std::max(longest, chars); });
  return 0.5f * static_cast<float>(fontSize_) * static_cast<float>(longest);
}

float Text::preferredHeight() const {
  const float charWidth = 0.5f * static_cast<float>(fontSize_);
  const RectTransform* rect = GetComponent<RectTransform>();
  const float width = rect == nullptr ? 0.0f : rect->rect().width;
  float count = 0.0f;
  ForEachLine(text_, richText_, [&](int chars) {
    if (horizontalOverflow_ == Overflow::Wrap && width > 0.0f && chars > 0) {
      count += std::max(1.0f, std::ceil(charWidth * static_cast<float>(chars) / width));
    } else {
      count += 1.0f;
    }
  });
  return count * 1.15f * static_cast<float>(fontSize_) * lineSpacing_;
}

}  // namespace engine::ui
