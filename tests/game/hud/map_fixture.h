#pragma once
// The maps' tests: the canvas content and resources with the marker's sprite, and the map rig.

#include <filesystem>

#include "tests/game/hud/canvas_content.h"
#include "tests/game/hud/map_rig.h"

namespace hud_map_test {

// The canvas resources with the marker's sprite.
inline std::filesystem::path MapResources(const char* tag) {
  namespace fs = std::filesystem;
  const fs::path dir = hud_test::CanvasResources(tag);
  fs::copy_file("content/resources/marker_dot.json", dir / "resources" / "marker_dot.json");
  return dir;
}

}  // namespace hud_map_test
