// The save store and the pool: the time of one GameData::Save of a progress record with 200
// keys (written and committed to the device's settings file), pooled take-and-return cycles
// of one template, and single takes and returns in a city-sized pool (1,000 copies of 20
// templates, as pedestrians and traffic cars would fill it).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// A city's pool: 20 templates of 50 copies each, every copy in use but the last of each list,
// so a take that walks its list and a return that searches every list do their most work.
// Each iteration takes the free copy of one template and gives it back; only the operation
// named by the benchmark is timed.
enum class CityOp { Take, ReturnToTemplate, ReturnBySearch };

void BM_PrefabPoolCity(benchmark::State& state, CityOp op) {
  constexpr int kTemplates = 20;
  constexpr int kCopies = 50;
  auto content = std::make_shared<engine::AppContent>();
  for (int t = 0; t < kTemplates; ++t) {
    const std::string name = "Citizen" + std::to_string(t);
    content->AddTemplate(name, [name] { return engine::GameObject::Create(name); });
  }
  engine::Device device(engine::DeviceSettings{}, content);
  engine::Device::Scope scope(device);
  std::vector<engine::TemplateRef> templates;
  std::vector<engine::GameObject*> last;
  for (int t = 0; t < kTemplates; ++t) {
    templates.emplace_back("Citizen" + std::to_string(t));
    engine::GameObject* copy = nullptr;
    for (int i = 0; i < kCopies; ++i) copy = game::PrefabPool::Instantiate(templates.back());
    last.push_back(copy);
  }
  for (engine::GameObject* copy : last) game::PrefabPool::Destroy(*copy);
  using Clock = std::chrono::steady_clock;
  int t = 0;
  for (auto _ : state) {
    const engine::TemplateRef& prefab = templates[static_cast<std::size_t>(t)];
    t = (t + 1) % kTemplates;
    const Clock::time_point takeStart = Clock::now();
    engine::GameObject* copy = game::PrefabPool::Instantiate(prefab, {1, 2, 3}, engine::Quaternion::identity, nullptr);
    const Clock::time_point returnStart = Clock::now();
    if (op == CityOp::ReturnBySearch) {
      game::PrefabPool::Destroy(*copy);
    } else {
      game::PrefabPool::Destroy(prefab, *copy);
    }
    const Clock::time_point end = Clock::now();
    const auto timed = op == CityOp::Take ? returnStart - takeStart : end - returnStart;
    state.SetIterationTime(std::chrono::duration<double>(timed).count());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_PrefabPoolCity, Take, CityOp::Take)->UseManualTime();
BENCHMARK_CAPTURE(BM_PrefabPoolCity, ReturnToTemplate, CityOp::ReturnToTemplate)->UseManualTime();
BENCHMARK_CAPTURE(BM_PrefabPoolCity, ReturnBySearch, CityOp::ReturnBySearch)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
