#pragma once
// The top-down picture of a level: what a person would see from straight above, drawn on
// request into a PNG. Orthographic over a world XZ rectangle (+X to the right, +Z up), at a
// given number of pixels per metre. In drawing order: renderer footprints in their main
// colour (lower tops first), enabled lights as dots, particles as dots, lines and trails as
// polylines, the main camera as a wedge, then the caller's circles, polylines and labels.
// The same scene and options give the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/math.h"

namespace engine::render {

struct TopDownCircle {
  Vector3 center;  // x and z are used
  float radius = 1.0f;  // m
  Color color = Color::white;
  bool filled = true;
};

struct TopDownPolyline {
  std::vector<Vector3> points;  // x and z are used
  Color color = Color::white;
  bool closed = false;
};

struct TopDownLabel {
  Vector3 position;  // top-left of the text; x and z are used
  std::string text;
  Color color = Color::white;
  int scale = 1;  // whole multiples of the font's 13-pixel size
};

struct TopDownOptions {
  float pixelsPerMetre = 1.0f;
  int cullingMask = -1;  // layers of renderers, lights and effects drawn
  Color background{0.12f, 0.12f, 0.12f, 1.0f};
  std::vector<TopDownCircle> circles;
  std::vector<TopDownPolyline> polylines;
  std::vector<TopDownLabel> labels;
  std::filesystem::path path;  // where DrawTopDown writes the PNG
};

// An RGBA picture, rows from the top.
struct TopDownImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  Color32 At(int x, int y) const;
};

// The largest side in pixels.
inline constexpr int kTopDownMaxSide = 8192;

// Draws the device's running scenes over `area` (x, y = min X, min Z; size in metres).
// An empty or oversized picture, or a bad scale, gives an empty image and an error.
TopDownImage RenderTopDown(Device& device, const Rect& area, const TopDownOptions& options);
// The picture as PNG bytes (empty on failure).
std::vector<std::uint8_t> EncodePng(const TopDownImage& image);
// Renders and writes options.path; false (with an error) when either fails.
bool DrawTopDown(Device& device, const Rect& area, const TopDownOptions& options);

}  // namespace engine::render
