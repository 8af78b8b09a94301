#pragma once
// Textures, render textures and sprites. No pixels are kept (nothing is drawn but the level
// picture); a texture knows its name and size, a render texture whether it exists and which
// frame a camera last rendered into it, a sprite its part of a texture.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace engine::render {

class Texture : public Asset {
 public:
  Texture() = default;
  Texture(std::string name, int width, int height) : name(std::move(name)), width_(width), height_(height) {}
  virtual ~Texture() = default;

  std::string name;

  int width() const { return width_; }
  int height() const { return height_; }

  // The device's texture by name (content/resources), shared.
  static std::shared_ptr<Texture> Find(const std::string& name);

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("width", width_);
    v("height", height_);
  }

 protected:
  int width_ = 0;
  int height_ = 0;
};

// A texture a camera renders into (a mirror, the pause backdrop).
class RenderTexture : public Texture {
 public:
  // Sizes below 1 pixel become 1; depth is 0, 16 or 24 bits.
  RenderTexture(int width, int height, int depth);

  int depth() const { return depth_; }
  bool IsCreated() const { return created_; }
  // Creating happens on the first render at the latest; false when it already exists.
  bool Create();
  void Release() { created_ = false; }
  // The frame count of the last camera render into it; -1 before any.
  std::int64_t renderedFrame() const { return renderedFrame_; }
  void MarkRendered(std::int64_t frame) {
    created_ = true;
    renderedFrame_ = frame;
  }

 private:
  int depth_ = 0;
  bool created_ = false;
  std::int64_t renderedFrame_ = -1;
};

// A rectangle of a texture drawn as a flat picture; its world size is rect / pixelsPerUnit.
class Sprite : public Asset {
 public:
  Sprite() = default;
  Sprite(std::string name, Rect rect, Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);

  std::string name;
  std::string texture;  // texture name
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;  // pixels in the texture
  Vector2 pivot{0.5f, 0.5f};  // normalised within the rect
  float pixelsPerUnit = 100.0f;

  Rect rect() const { return {x, y, width, height}; }
  // Local bounds of the drawn quad in world units around the pivot (z extent 0).
  Bounds bounds() const;

  static std::shared_ptr<Sprite> Find(const std::string& name);

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("texture", texture);
    v("x", x);
    v("y", y);
    v("width", width);
    v("height", height);
    v("pivot", pivot);
    v("pixelsPerUnit", pixelsPerUnit);
  }
};

// A screen-size texture standing for the screen's picture after the last camera render; its
// content is undefined (no pixels are drawn).
std::shared_ptr<Texture> CaptureScreenshotAsTexture();

}  // namespace engine::render
