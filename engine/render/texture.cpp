#include "engine/render/texture.h"

#include <algorithm>

#include "engine/render/library.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"

namespace engine::render {

std::shared_ptr<Texture> Texture::Find(const std::string& name) { return Library<Texture>::Find(name); }

// Depth rounds down to a supported value: 32 gives 24, 20 gives 16 and 8 gives 0.
RenderTexture::RenderTexture(int width, int height, int depth)
    : Texture("RenderTexture", std::max(1, width), std::max(1, height)),
      depth_(depth >= 24 ? 24 : (depth >= 16 ? 16 : 0)) {}

bool RenderTexture::Create() {
  if (created_) return false;
  created_ = true;
  return true;
}

Sprite::Sprite(std::string name, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : name(std::move(name)),
      x(rect.x),
      y(rect.y),
      width(rect.width),
      height(rect.height),
      pivot(pivot),
      pixelsPerUnit(pixelsPerUnit) {}

// A 200 x 100 sprite at 100 pixels per unit measures 2 x 1; with pivot (0, 0) its centre is (1,
// 0.5). A scale of zero or less counts as 100.
Bounds Sprite::bounds() const {
  const float ppu = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
  const Vector2 size{width / ppu, height / ppu};
  const Vector3 center{(0.5f - pivot.x) * size.x, (0.5f - pivot.y) * size.y, 0.0f};
  return Bounds(center, Vector3{size.x, size.y, 0.0f});
}

std::shared_ptr<Sprite> Sprite::Find(const std::string& name) { return Library<Sprite>::Find(name); }

std::shared_ptr<Texture> CaptureScreenshotAsTexture() {
  const Screen& screen = Screen::Current();
  return std::make_shared<Texture>("Screenshot", screen.width(), screen.height());
}

}  // namespace engine::render
