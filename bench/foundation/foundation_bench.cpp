// The save store and the pool: the time of one GameData::Save of a progress record with 200
// keys (written and committed to the device's settings file), and pooled take-and-return
// cycles of one template.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "game/foundation/game_data.h"
#include "game/foundation/prefab_pool.h"

namespace {

namespace fs = std::filesystem;

fs::path TempDir() {
  std::string pattern = (fs::temp_directory_path() / "foundation-bench-XXXXXX").string();
  return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

void BM_GameDataSave200Keys(benchmark::State& state) {
  const fs::path dir = TempDir();
  {
    engine::DeviceSettings settings;
    settings.dataDir = dir;
    engine::Device device(settings, std::make_shared<engine::AppContent>());
    engine::Device::Scope scope(device);
    game::GameData::Init();
    // A record as the game fills it: ints, hashed unlock keys, texts and a long.
    for (int i = 0; i < 200; ++i) {
      switch (i % 4) {
        case 0: game::GameData::SetInt("hint_" + std::to_string(i) + "_viewed", 1); break;
        case 1: game::GameData::SetInt(game::GameData::HashedKey("gun_available_" + std::to_string(i)), 1); break;
        case 2: game::GameData::SetString(game::GameData::HashedKey("car_" + std::to_string(i)),
                                          R"({"chassis":3,"wheels":1,"tone":"5F9DF5"})"); break;
        default: game::GameData::SetLong("DailyBonus" + std::to_string(i), 638000000000000000LL + i); break;
      }
    }
    int coins = 0;
    for (auto _ : state) {
      game::GameData::SetInt("Coins", ++coins);
      game::GameData::Save();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_GameDataSave200Keys)->Unit(benchmark::kMicrosecond);

void BM_PrefabPoolCycle(benchmark::State& state) {
  auto content = std::make_shared<engine::AppContent>();
  content->AddTemplate("Bullet", [] { return engine::GameObject::Create("Bullet"); });
  engine::Device device(engine::DeviceSettings{}, content);
  engine::Device::Scope scope(device);
  const engine::TemplateRef bullet("Bullet");
  // Eight copies in use beside the one cycled, as bullets in flight would be.
  for (int i = 0; i < 8; ++i) game::PrefabPool::Instantiate(bullet);
  for (auto _ : state) {
    engine::GameObject* copy = game::PrefabPool::Instantiate(bullet, {1, 2, 3}, engine::Quaternion::identity, nullptr);
    game::PrefabPool::Destroy(bullet, *copy);
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefabPoolCycle);

}  // namespace

BENCHMARK_MAIN();
