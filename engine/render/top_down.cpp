/*
 * Draws a level from above into an RGBA buffer on the CPU and saves it as a PNG. RenderTopDown
 * checks the size, fills the background, has DrawScene paint the scene, then adds the caller's
 * circles, polylines and labels. Canvas turns world positions into pixels, and its shapes end in
 * Blend, which does the final clipping and mixing. Later shapes cover earlier ones, so the order
 * of the calls is the stacking order. EncodePng and DrawTopDown turn the finished buffer into
 * bytes and a file.
 */
#include "engine/render/top_down.h"

#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/gui_library.h"
#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace engine::render {

namespace {

// The GUI library's built-in font, rasterised once per device.
struct LabelFont {
  LabelFont() {
    // Building and freeing the atlas both happen under the GUI library's lock, as the library is
    // shared with other users of that lock.
    std::lock_guard<std::mutex> turn(GuiLibraryLock());
    atlas = std::make_unique<ImFontAtlas>();
    font = atlas->AddFontDefault();
    atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
  }
  ~LabelFont() {
    std::lock_guard<std::mutex> turn(GuiLibraryLock());
    // Freed by hand while the lock is held; left to the member's own destructor, it would go only
    // after the guard had been released.
    atlas.reset();
  }
  LabelFont(const LabelFont&) = delete;
  LabelFont& operator=(const LabelFont&) = delete;
  std::unique_ptr<ImFontAtlas> atlas;
  // The font and the pixels belong to the atlas and are valid only as long as it lives.
  ImFont* font = nullptr;
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
};

// Holds a reference to the image, which must outlive it and be sized before anything is drawn.
class Canvas {
 public:
  Canvas(TopDownImage& image, const Rect& area, float ppm) : image_(image), area_(area), ppm_(ppm) {}

  // World XZ to pixel coordinates (x right, y down).
  Vector2 ToPixel(Vector3 world) const {
    // The z axis is flipped because rows run from the top. With an area at (10, 20) of 100 x 50 m
    // and 2 pixels per metre, world x 15, z 30 becomes pixel (10, 80).
    return {(world.x - area_.x) * ppm_, (area_.y + area_.height - world.z) * ppm_};
  }
  float ppm() const { return ppm_; }

  void Fill(Color c) {
    // Alpha is set to 255 here and Blend leaves it alone, so the finished picture is opaque
    // whatever the background's alpha.
    const Color32 p = Color32::FromColor(c);
    for (std::size_t i = 0; i < image_.rgba.size(); i += 4) {
      image_.rgba[i] = p.r, image_.rgba[i + 1] = p.g, image_.rgba[i + 2] = p.b, image_.rgba[i + 3] = 255;
    }
  }

  // Source-over with the colour's alpha clamped to [0, 1] (coverage scales it further).
  void Blend(int x, int y, Color c, float coverage = 1.0f) {
    // Callers such as Dot, Line and Text pass unclipped coordinates and rely on this test.
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    const float a = Mathf::Clamp01(c.a) * Mathf::Clamp01(coverage);
    if (a <= 0.0f) return;
    std::uint8_t* p = &image_.rgba[(static_cast<std::size_t>(y) * image_.width + x) * 4];
    const float src[3] = {Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b)};
    for (int i = 0; i < 3; ++i) {
      // White at alpha 0.5 over a channel value of 31 gives 127.5 + 15.5 = 143.
      const float mixed = src[i] * 255.0f * a + p[i] * (1.0f - a);
      p[i] = static_cast<std::uint8_t>(std::lround(Mathf::Clamp(mixed, 0.0f, 255.0f)));
    }
  }

  // Pixels whose centres lie inside [x0, x1) x [y0, y1); at least one pixel.
  void FillRect(float x0, float y0, float x1, float y1, Color c) {
    // The corners may come in either order: the larger world z has the smaller pixel y, so a box's
    // minimum and maximum arrive flipped.
    int ix0 = static_cast<int>(std::lround(std::min(x0, x1))), ix1 = static_cast<int>(std::lround(std::max(x0, x1)));
    int iy0 = static_cast<int>(std::lround(std::min(y0, y1))), iy1 = static_cast<int>(std::lround(std::max(y0, y1)));
    // A thin object stays visible: edges at 2.4 and 2.45 both round to 2 and are widened to cover
    // pixel 2. Widening comes before clipping, so a box outside the picture still draws nothing.
    if (ix1 == ix0) ++ix1;
    if (iy1 == iy0) ++iy1;
    ix0 = std::max(ix0, 0), iy0 = std::max(iy0, 0);
    ix1 = std::min(ix1, image_.width), iy1 = std::min(iy1, image_.height);
    for (int y = iy0; y < iy1; ++y) {
      for (int x = ix0; x < ix1; ++x) Blend(x, y, c);
    }
  }

  // Radius 0 paints one pixel; radius 2 paints a 13-pixel disc. The radius is in pixels, so dots
  // keep their size at any scale.
  void Dot(Vector2 p, int radius, Color c) {
    const int cx = static_cast<int>(std::floor(p.x)), cy = static_cast<int>(std::floor(p.y));
    for (int y = -radius; y <= radius; ++y) {
      for (int x = -radius; x <= radius; ++x) {
        if (x * x + y * y <= radius * radius) Blend(cx + x, cy + y, c);
      }
    }
  }

  void Line(Vector2 a, Vector2 b, Color c) {
    // One step per pixel of the longer axis leaves no gaps: from (0.5, 0.5) to (4.5, 2.5) there
    // are 4 steps, visiting x 0 to 4 with y 0, 1, 1, 2, 2.
    const float length = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    // Infinite or NaN ends are dropped, since they cannot be converted to a step count.
    if (!std::isfinite(length)) return;
    const int steps = std::min(static_cast<int>(std::ceil(length)), 4 * kTopDownMaxSide);
    int lastX = INT32_MIN, lastY = INT32_MIN;
    for (int i = 0; i <= steps; ++i) {
      // Equal ends give zero steps; t is then fixed at 0, which avoids dividing by zero and paints
      // a single pixel.
      const float t = steps == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(steps);
      const int x = static_cast<int>(std::floor(a.x + (b.x - a.x) * t));
      const int y = static_cast<int>(std::floor(a.y + (b.y - a.y) * t));
      // Skipping a repeated pixel keeps a translucent colour from being blended twice on it.
      if (x == lastX && y == lastY) continue;
      Blend(x, y, c);
      lastX = x, lastY = y;
    }
  }

  void Polyline(const std::vector<Vector3>& points, Color c, bool closed) {
    for (std::size_t i = 1; i < points.size(); ++i) Line(ToPixel(points[i - 1]), ToPixel(points[i]), c);
    // Closing two points would only retrace their one segment, so at least three are needed. A
    // single point draws nothing.
    if (closed && points.size() > 2) Line(ToPixel(points.back()), ToPixel(points.front()), c);
  }

  void Triangle(Vector2 a, Vector2 b, Vector2 c, Color color) {
    // The bounding box is cut to the picture first, so a large triangle costs no more than the
    // visible pixels.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(image_.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(image_.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    // Twice the signed area of the triangle p, q, r; the sign tells on which side of the line p-q
    // the point r lies.
    auto edge = [](Vector2 p, Vector2 q, Vector2 r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
    const float area = edge(a, b, c);
    // Corners on one line enclose nothing, and the divisions below need a non-zero area.
    if (area == 0.0f) return;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const Vector2 p{x + 0.5f, y + 0.5f};
        // Dividing by the whole area cancels the winding: with area -8 and an edge value of -2 the
        // weight is 0.25, positive as for the opposite order. Three non-negative weights mean the
        // pixel's centre is inside or on an edge.
        const float w0 = edge(b, c, p) / area, w1 = edge(c, a, p) / area, w2 = edge(a, b, p) / area;
        if (w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f) Blend(x, y, color);
      }
    }
  }

  void Circle(Vector2 center, float radius, Color c, bool filled) {
    const int x0 = std::max(0, static_cast<int>(std::floor(center.x - radius)));
    const int x1 = std::min(image_.width - 1, static_cast<int>(std::ceil(center.x + radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(center.y - radius)));
    const int y1 = std::min(image_.height - 1, static_cast<int>(std::ceil(center.y + radius)));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const float d = Vector2::Distance({x + 0.5f, y + 0.5f}, center);
        // An outline is one pixel wide: for radius 10 it takes centres 9.5 to 10.5 pixels from the
        // middle.
        if (filled ? d <= radius : std::fabs(d - radius) <= 0.5f) Blend(x, y, c);
      }
    }
  }

  void Text(const LabelFont& font, Vector2 origin, const std::string& text, Color c, int scale) {
    scale = std::clamp(scale, 1, 16);
    // The pen starts on a whole pixel so that glyph texels map onto whole pixels.
    float penX = std::floor(origin.x);
    float penY = std::floor(origin.y);
    // The unsigned type keeps bytes from 128 upwards from turning negative before the glyph
    // lookup.
    for (unsigned char ch : text) {
      if (ch == '\n') {
        penX = std::floor(origin.x);
        // With the 13-pixel font, scale 2 moves the pen down 26 pixels and back to the left edge.
        penY += font.font->FontSize * static_cast<float>(scale);
        continue;
      }
      const ImFontGlyph* g = font.font->FindGlyph(static_cast<ImWchar>(ch));
      if (g == nullptr) continue;
      // Glyph texture coordinates are fractions of the atlas; multiplying by its size gives the
      // glyph's rectangle in texels.
      const int gw = static_cast<int>(std::lround((g->U1 - g->U0) * font.width));
      const int gh = static_cast<int>(std::lround((g->V1 - g->V0) * font.height));
      const int u0 = static_cast<int>(std::lround(g->U0 * font.width));
      const int v0 = static_cast<int>(std::lround(g->V0 * font.height));
      for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) {
          const float coverage = font.pixels[(v0 + gy) * font.width + (u0 + gx)] / 255.0f;
          if (coverage <= 0.0f) continue;
          // Each texel becomes a block of scale x scale pixels with the same coverage, so enlarged
          // text keeps the font's edge shading without interpolation.
          for (int sy = 0; sy < scale; ++sy) {
            for (int sx = 0; sx < scale; ++sx) {
              Blend(static_cast<int>(penX + g->X0 * scale) + gx * scale + sx,
                    static_cast<int>(penY + g->Y0 * scale) + gy * scale + sy, c, coverage);
            }
          }
        }
      }
      penX += g->AdvanceX * static_cast<float>(scale);
    }
  }

 private:
  TopDownImage& image_;
  Rect area_;
  float ppm_;
};

// Mask 5 is binary 101, so layers 0 and 2 pass and layer 1 does not; -1 passes all 32 bits. The
// unsigned cast makes the shift bring in zeros.
bool OnMask(int mask, const GameObject& go) { return (static_cast<std::uint32_t>(mask) >> go.layer() & 1u) != 0; }

// A sprite's own colour wins over its material. Grey stands in when there is no material or it has
// no "_Color".
Color FootprintColor(Renderer& r) {
  if (auto* sprite = dynamic_cast<SpriteRenderer*>(&r)) return sprite->color();
  std::shared_ptr<Material> m = r.sharedMaterial();
  if (m != nullptr && m->HasProperty("_Color")) return m->color();
  return Color::grey;
}

// Needs the device to be current, because FindAll and Camera::main take no device; RenderTopDown
// opens that scope.
void DrawScene(Device& device, Canvas& canvas, const TopDownOptions& options) {
  RenderSystem& system = RenderSystem::Of(device);

  // Footprints: lower tops first, then scene order, so a roof covers the street below it.
  struct Footprint {
    Renderer* renderer;
    Bounds bounds;
  };
  std::vector<Footprint> footprints;
  std::vector<Renderer*> strokes;  // lines and trails
  for (const Ref<Renderer>& ref : system.renderers()) {
    Renderer* r = ref.get();
    // The reference can be null, so it is tested before the renderer is used.
    if (r == nullptr || !r->isActiveAndEnabled() || !OnMask(options.cullingMask, r->gameObject())) continue;
    if (dynamic_cast<StrokeRenderer*>(r) != nullptr) {
      strokes.push_back(r);
    } else if (dynamic_cast<ParticleSystemRenderer*>(r) == nullptr) {  // particles are dots
      footprints.push_back({r, r->bounds()});
    }
  }
  // std::sort does not keep the order of equal elements, so ties on height are settled by sequence
  // number. Without that, overlapping boxes of equal height could swap colours between runs.
  std::sort(footprints.begin(), footprints.end(), [](const Footprint& a, const Footprint& b) {
    const float ta = a.bounds.max().y, tb = b.bounds.max().y;
    if (ta != tb) return ta < tb;
    return a.renderer->sequence() < b.renderer->sequence();
  });
  for (const Footprint& f : footprints) {
    const Vector2 a = canvas.ToPixel(f.bounds.min()), b = canvas.ToPixel(f.bounds.max());
    canvas.FillRect(a.x, a.y, b.x, b.y, FootprintColor(*f.renderer));
  }

  for (Light* light : FindAll<Light>()) {
    if (!light->isActiveAndEnabled() || !OnMask(options.cullingMask, light->gameObject())) continue;
    canvas.Dot(canvas.ToPixel(light->transform().position()), 2, light->color());
  }

  std::vector<ParticleSystem*> systems;
  for (const Ref<ParticleSystem>& ref : system.particleSystems()) {
    if (ParticleSystem* s = ref.get(); s != nullptr && OnMask(options.cullingMask, s->gameObject())) systems.push_back(s);
  }
  // Sorted by sequence so that overlapping particles do not depend on the order in which systems
  // are registered.
  std::sort(systems.begin(), systems.end(), [](auto* a, auto* b) { return a->sequence() < b->sequence(); });
  for (ParticleSystem* s : systems) {
    for (const ParticleSystem::Particle& p : s->particles()) canvas.Dot(canvas.ToPixel(p.position), 0, p.color);
  }

  std::sort(strokes.begin(), strokes.end(), [](auto* a, auto* b) { return a->sequence() < b->sequence(); });
  for (Renderer* r : strokes) {
    if (auto* line = dynamic_cast<LineRenderer*>(r)) {
      // The whole stroke takes its start colour; a gradient along it is not drawn.
      canvas.Polyline(line->WorldPositions(), line->startColor(), false);
    } else if (auto* trail = dynamic_cast<TrailRenderer*>(r)) {
      std::vector<Vector3> points;
      for (int i = 0; i < trail->positionCount(); ++i) points.push_back(trail->GetPosition(i));
      canvas.Polyline(points, trail->startColor(), false);
    }
  }

  if (Camera* cam = Camera::main()) {
    // A wedge from the camera along its view on the ground, opening with its field of view.
    Vector3 forward = cam->transform().forward();
    forward.y = 0.0f;
    // A camera looking straight down has no direction on the ground, so its up vector, which
    // points to the top of its view, is used instead.
    if (forward.sqrMagnitude() < 1e-8f) forward = cam->transform().up(), forward.y = 0.0f;
    forward = forward.normalized();
    // If the up vector is flat zero as well, no wedge is drawn.
    if (forward.sqrMagnitude() > 0.0f) {
      const Vector3 eye = cam->transform().position();
      // Dividing by the scale makes the wedge 24 pixels long at any zoom: 12 m at 2 pixels per
      // metre. The vertical field of view is then widened by the aspect: 60 degrees at 16:9 gives
      // a half angle of about 46 degrees. Its clamp keeps the wedge from closing to a line or
      // opening flat.
      const float length = 24.0f / canvas.ppm();
      // Half the horizontal field of view.
      const float half = Mathf::Clamp(
          std::atan(std::tan(cam->fieldOfView() * 0.5f * Mathf::Deg2Rad) * cam->aspect()), 0.05f, 1.4f);
      // The forward vector turned a quarter to the right: (0, 0, 1) gives (1, 0, 0).
      const Vector3 side{forward.z, 0.0f, -forward.x};
      const Vector3 reach = forward * (length * std::cos(half));
      const Vector3 spread = side * (length * std::sin(half));
      canvas.Triangle(canvas.ToPixel(eye), canvas.ToPixel(eye + reach + spread), canvas.ToPixel(eye + reach - spread),
                      Color{1.0f, 1.0f, 1.0f, 0.8f});
    }
  }
}

}  // namespace

Color32 TopDownImage::At(int x, int y) const {
  // Coordinates outside the picture, or any on an empty one, read as transparent black instead of
  // indexing the buffer.
  if (x < 0 || y < 0 || x >= width || y >= height) return Color32{0, 0, 0, 0};
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return Color32{p[0], p[1], p[2], p[3]};
}

TopDownImage RenderTopDown(Device& device, const Rect& area, const TopDownOptions& options) {
  Device::Scope scope(device);
  TopDownImage image;
  const float ppm = options.pixelsPerMetre;
  // Part pixels round up, so 25.25 m at 2 pixels per metre gives 51. The small subtraction keeps
  // rounding noise just above a whole number from adding a pixel. Doubles are used so the range
  // check comes before any conversion to int.
  const double w = std::ceil(static_cast<double>(area.width) * ppm - 1e-6);
  const double h = std::ceil(static_cast<double>(area.height) * ppm - 1e-6);
  // Written as negated comparisons so that NaN, which fails every comparison, is refused too. The
  // returned image keeps width 0, which DrawTopDown takes as failure.
  if (!(ppm > 0.0f) || !std::isfinite(ppm) || !(w >= 1.0) || !(h >= 1.0) || w > kTopDownMaxSide ||
      h > kTopDownMaxSide || !std::isfinite(area.x) || !std::isfinite(area.y)) {
    Log::Error("DrawTopDown: the picture must be 1 to " + std::to_string(kTopDownMaxSide) +
               " pixels a side; got " + std::to_string(w) + " x " + std::to_string(h));
    return image;
  }
  image.width = static_cast<int>(w);
  image.height = static_cast<int>(h);
  image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);

  Canvas canvas(image, area, ppm);
  canvas.Fill(options.background);
  DrawScene(device, canvas, options);

  for (const TopDownCircle& c : options.circles) {
    // The radius is given in metres, whereas Circle works in pixels.
    canvas.Circle(canvas.ToPixel(c.center), c.radius * ppm, c.color, c.filled);
  }
  for (const TopDownPolyline& p : options.polylines) canvas.Polyline(p.points, p.color, p.closed);
  // The font is fetched only when there is text, so pictures without labels do not build an atlas.
  if (!options.labels.empty()) {
    const LabelFont& font = device.Local<LabelFont>();
    for (const TopDownLabel& l : options.labels) canvas.Text(font, canvas.ToPixel(l.position), l.text, l.color, l.scale);
  }
  return image;
}

std::vector<std::uint8_t> EncodePng(const TopDownImage& image) {
  std::vector<std::uint8_t> out;
  if (image.width <= 0 || image.height <= 0) return out;
  // The encoder hands over its output through this callback; the context pointer is the vector
  // `out`.
  auto append = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
  };
  // Four bytes per pixel and rows packed without padding. A zero result means failure, and
  // clearing the output keeps the rule that empty bytes mean no picture.
  if (stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
    out.clear();
  }
  return out;
}

bool DrawTopDown(Device& device, const Rect& area, const TopDownOptions& options) {
  const TopDownImage image = RenderTopDown(device, area, options);
  // RenderTopDown has already logged the reason, so nothing is added here.
  if (image.width == 0) return false;
  const std::vector<std::uint8_t> png = EncodePng(image);
  if (png.empty()) {
    // The scope opened by RenderTopDown has ended by now, so the message goes straight to this
    // device's log.
    device.log().Write(LogLevel::Error, "DrawTopDown: the picture could not be encoded");
    return false;
  }
  std::ofstream file(options.path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // If the file could not be opened the stream is already failed and the write does nothing, so
  // one test covers both steps.
  if (!file) {
    device.log().Write(LogLevel::Error, "DrawTopDown: cannot write " + options.path.string());
    return false;
  }
  return true;
}

}  // namespace engine::render
