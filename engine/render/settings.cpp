/*
 * Keeps lighting settings for each scene and the quality state of each device. RenderSettings
 * lookups go through a device-local list that creates an entry on first use and is pruned whenever
 * a scene loads. QualitySettings picks a table of levels at construction and copies the chosen row
 * into its working values, which setters can then override until the next level is applied.
 */
#include "engine/render/settings.h"

#include <algorithm>
#include <utility>

#include "engine/core/scene.h"
#include "engine/render/library.h"

namespace engine::render {

namespace {

// The settings of each scene of one device. Entries of scenes that are gone are dropped at
// every activation, before a later scene could reuse their address.
class SceneRenderSettings {
 public:
  // sceneLoaded() takes no device, so the scope decides whose event is subscribed to. The handler
  // holds `this`, so the object must keep its address while subscribed.
  explicit SceneRenderSettings(Device& device) {
    Device::Scope scope(device);
    SceneManager::sceneLoaded().Subscribe([this](Scene&, LoadSceneMode) { Prune(); });
  }

  // A scene seen for the first time gets default settings. The reference points into a vector: do
  // not hold it across a lookup for another scene or a scene load, as both can move entries.
  RenderSettings& Of(Scene& scene) {
    for (auto& [key, settings] : entries_) {
      if (key == &scene) return settings;
    }
    entries_.emplace_back(&scene, RenderSettings{});
    return entries_.back().second;
  }

 private:
  // The persistent scene has its own test, so it stays even if it is not listed among the loaded
  // scenes.
  void Prune() {
    std::erase_if(entries_, [](const auto& entry) {
      if (entry.first == &SceneManager::PersistentScene()) return false;
      for (int i = 0; i < SceneManager::LoadedSceneCount(); ++i) {
        if (SceneManager::GetLoadedScene(i) == entry.first) return false;
      }
      return true;
    });
  }

  // The pointer is only compared, not followed, so a stale key does no harm before pruning.
  std::vector<std::pair<const Scene*, RenderSettings>> entries_;
};

}  // namespace

RenderSettings& RenderSettings::Current() {
  return CurrentDevice().Local<SceneRenderSettings>().Of(SceneManager::CreationScene());
}

RenderSettings& RenderSettings::Of(Scene& scene) { return CurrentDevice().Local<SceneRenderSettings>().Of(scene); }

QualityLevels QualityLevels::BuiltIn() {
  QualityLevels q;
  q.levels = {
      {"Very Low", 0.3f, ShadowQuality::Disable, 15.0f},
      {"Low", 0.4f, ShadowQuality::Disable, 20.0f},
      {"Medium", 0.7f, ShadowQuality::HardOnly, 20.0f},
      {"High", 1.0f, ShadowQuality::All, 40.0f},
      {"Very High", 1.5f, ShadowQuality::All, 70.0f},
      {"Ultra", 2.0f, ShadowQuality::All, 150.0f},
  };
  q.defaultLevel = 3;
  return q;
}

QualitySettings::QualitySettings(Device& device) {
  QualityLevels levels = QualityLevels::BuiltIn();
  // The type must be registered before the load is tried. A null result or an empty table leaves
  // the built-in levels in place.
  if (device.content().resourceTypes.count("QualitySettings") != 0) {
    if (const QualityLevels* loaded = Resources::Load<QualityLevels>(device, "QualitySettings")) {
      if (!loaded->levels.empty()) levels = *loaded;
    }
  }
  SetLevels(std::move(levels));
}

QualitySettings& QualitySettings::Current() { return DeviceLocal<QualitySettings>::Current(); }

void QualitySettings::SetLevels(QualityLevels levels) {
  // At least one row must exist: SetQualityLevel clamps to count() - 1 and then indexes the table.
  if (levels.levels.empty()) levels.levels.push_back(QualityLevel{"Default"});
  levels_ = std::move(levels);
  SetQualityLevel(levels_.defaultLevel);
}

// With six levels, index 9 becomes 5 and -1 becomes 0. Applying a row overwrites values set one by
// one before.
void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  (void)applyExpensiveChanges;  // nothing is expensive without a GPU
  level_ = std::clamp(index, 0, count() - 1);
  const QualityLevel& row = levels_.levels[static_cast<std::size_t>(level_)];
  lodBias_ = row.lodBias;
  shadows_ = row.shadows;
  shadowDistance_ = row.shadowDistance;
}

std::vector<std::string> QualitySettings::names() const {
  std::vector<std::string> out;
  for (const QualityLevel& row : levels_.levels) out.push_back(row.name);
  return out;
}

}  // namespace engine::render
