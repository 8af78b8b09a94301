// One RefreshMap of a map with many registered markers, the HUD's main cost per frame, since
// every marker is placed again at every refresh: a minimap (DYNAMIC) with 50, 200 and 1000
// markers, half of them held on the rim, and a full map (STATIC) with 200. The markers stand
// on a grid over the whole city, so most held ones lie outside the minimap's window. The time
// per marker is reported as the counter "per_marker" (seconds). Nothing is asserted.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "content/thumb_templates.h"
#include "engine/core/device.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/render_content.h"
#include "engine/ui/ui_system.h"
#include "game/foundation/foundation_content.h"
#include "tests/game/hud/map_rig.h"

namespace {

namespace fs = std::filesystem;
using game::InteractiveMap;

fs::path TempDir() {
  std::string pattern = (fs::temp_directory_path() / "hud-bench-XXXXXX").string();
  return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

void RefreshWithMarkers(benchmark::State& state, InteractiveMap::MapType type) {
  const int markers = static_cast<int>(state.range(0));
  const fs::path dir = TempDir();
  {
    auto content = std::make_shared<engine::AppContent>();
    engine::physics::RegisterPhysicsContent(*content);
    engine::render::RegisterRenderContent(*content);
    engine::ui::RegisterUiContent(*content);
    game::RegisterFoundationContent(*content);
    content::AddThumbTemplates(*content);
    engine::DeviceSettings settings;
    settings.dataDir = dir;
    engine::Device device(settings, content);
    engine::Device::Scope scope(device);

    hud_map_test::MapRig rig = hud_map_test::BuildMap(type);
    rig.player->transform().SetPosition({0, 0, 100});
    for (int i = 0; i < markers; ++i) {
      const engine::Vector3 at{-500.0f + 31.0f * static_cast<float>(i % 33), 0.0f,
                               -400.0f + 29.0f * static_cast<float>((i / 33) % 35)};
      game::MapProjectable* marker = hud_map_test::AddMarker("Marker" + std::to_string(i), at, *rig.map);
      marker->holdInMap = i % 2 == 0;
      marker->calculateRotation = i % 3 == 0;
      marker->Project();
    }
    device.Frame(1.0 / 60.0);
    for (auto _ : state) rig.map->RefreshMap();
    state.counters["per_marker"] =
        benchmark::Counter(static_cast<double>(markers), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  }
  fs::remove_all(dir);
}

void BM_MinimapRefresh(benchmark::State& state) { RefreshWithMarkers(state, InteractiveMap::MapType::DYNAMIC); }
BENCHMARK(BM_MinimapRefresh)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FullMapRefresh(benchmark::State& state) { RefreshWithMarkers(state, InteractiveMap::MapType::STATIC); }
BENCHMARK(BM_FullMapRefresh)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
