#pragma once
// Graphics: what a canvas draws and what pointers hit. Colours are stored unclamped; the drawn
// colour multiplies the colour, the selectable tint and the fade alpha, with the alpha clamped
// to [0, 1] and multiplied by the canvas groups above.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/layout.h"

namespace engine::render {
class Camera;
class Sprite;
class Texture;
}  // namespace engine::render

namespace engine::ui {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
  BC_COMPONENT(Graphic, Behaviour)

 public:
  static void RegisterMethods(MethodBuilder<Graphic>& m);

  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  // The tint a selectable applies for its state, kept apart from the colour.
  Color tint() const { return tint_; }
  void SetTint(Color tint) { tint_ = tint; }
  // The fade alpha (a toggle's check mark fades with it).
  float fadeAlpha() const { return fadeAlpha_; }
  void SetFadeAlpha(float alpha) { fadeAlpha_ = alpha; }
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool value);

  // Colour x tint, alpha clamped to [0, 1] and multiplied by the fade and the group chain.
  Color drawnColor() const;

  RectTransform& rectTransform();
  Canvas* canvas() const;

  // True when a pointer at `screenPoint` hits this graphic's rect through `camera`.
  virtual bool Raycast(Vector2 screenPoint, const render::Camera* camera);

  void EnableStep() override;
  void DisableStep() override;

 private:
  Color color_ = Color::white;
  Color tint_ = Color::white;
  float fadeAlpha_ = 1.0f;
  bool raycastTarget_ = true;
};

class Image : public Graphic, public ILayoutElement {
  BC_COMPONENT(Image, Graphic)

 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  const std::shared_ptr<render::Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<render::Sprite> sprite) { sprite_ = std::move(sprite); }
  Type type() const { return type_; }
  void SetType(Type type) { type_ = type; }
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod method) { fillMethod_ = method; }
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int origin) { fillOrigin_ = origin; }
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool value) { fillClockwise_ = value; }
  // Kept in [0, 1].
  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float amount);
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool value) { preserveAspect_ = value; }

  // The sprite's size in pixels; -1 without a sprite.
  float preferredWidth() const override;
  float preferredHeight() const override;

 private:
  std::shared_ptr<render::Sprite> sprite_;
  Type type_ = Type::Simple;
  FillMethod fillMethod_ = FillMethod::Radial360;
  int fillOrigin_ = 0;
  bool fillClockwise_ = true;
  float fillAmount_ = 1.0f;
  bool preserveAspect_ = false;
};

class RawImage : public Graphic {
  BC_COMPONENT(RawImage, Graphic)

 public:
  const std::shared_ptr<render::Texture>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<render::Texture> texture) { texture_ = std::move(texture); }
  Rect uvRect() const { return uvRect_; }
  void SetUvRect(Rect rect) { uvRect_ = rect; }

 private:
  std::shared_ptr<render::Texture> texture_;
  Rect uvRect_{0.0f, 0.0f, 1.0f, 1.0f};
};

// Text drawn headless: it measures 0.5 x font size per visible character and
// 1.15 x font size per line (times the line spacing).
class Text : public Graphic, public ILayoutElement {
  BC_COMPONENT(Text, Graphic)

 public:
  enum class Overflow { Wrap, Overflow };

  Text() { SetColor(Color{0.196f, 0.196f, 0.196f, 1.0f}); }
  Text(const Text& other) = default;

  // As written, rich-text tags included.
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size) { fontSize_ = size; }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool value) { richText_ = value; }
  Overflow horizontalOverflow() const { return horizontalOverflow_; }
  void SetHorizontalOverflow(Overflow overflow) { horizontalOverflow_ = overflow; }
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }

  // The text without the b, i, size= and color= tags (when rich text is on).
  std::string VisibleText() const;
  // The tags of `text` made inert: it shows as written and changes no style.
  static std::string EscapeMarkup(std::string_view text);
  // `text` without the b, i, size= and color= tags.
  static std::string StripMarkup(std::string_view text);

  float preferredWidth() const override;
  float preferredHeight() const override;

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool richText_ = true;
  Overflow horizontalOverflow_ = Overflow::Wrap;
  float lineSpacing_ = 1.0f;
};

}  // namespace engine::ui
