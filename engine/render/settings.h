#pragma once
// Scene lighting and fog (per scene; the active scene's are in effect), the device's quality
// levels, and the draw settings of a terrain.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/render/light.h"
#include "engine/render/material.h"

namespace engine::render {

enum class FogMode { Linear, Exponential, ExponentialSquared };
enum class AmbientMode { Skybox, Trilight, Flat };

// What a scene sets for its lighting; each scene starts from these defaults.
struct RenderSettings {
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0.0f;
  float fogEndDistance = 300.0f;
  AmbientMode ambientMode = AmbientMode::Skybox;
  Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};  // the sky colour in trilight mode
  Color ambientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
  Color ambientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
  float ambientIntensity = 1.0f;
  float reflectionIntensity = 1.0f;
  std::shared_ptr<Material> skybox;
  Ref<Light> sun;

  // The settings in effect on the current device: those of the scene being built while a
  // builder runs, else the active scene's.
  static RenderSettings& Current();
  // A scene's settings on the current device.
  static RenderSettings& Of(Scene& scene);
};

enum class ShadowQuality { Disable, HardOnly, All };

struct QualityLevel {
  std::string name;
  float lodBias = 1.0f;
  ShadowQuality shadows = ShadowQuality::All;
  float shadowDistance = 150.0f;
  template <class V> void Fields(V& v) {
    v("name", name); v("lodBias", lodBias); v("shadows", shadows); v("shadowDistance", shadowDistance);
  }
};

// The quality levels a build ships (resource "QualitySettings").
class QualityLevels : public Asset {
 public:
  std::vector<QualityLevel> levels;
  int defaultLevel = 0;
  template <class V> void Fields(V& v) { v("levels", levels); v("defaultLevel", defaultLevel); }
  // Six levels from "Very Low" to "Ultra", starting at "High".
  static QualityLevels BuiltIn();
};

// The device's quality state. Setting a level applies its row; the values may then be
// changed one by one until the next level is set.
class QualitySettings {
 public:
  // From the resource "QualitySettings" when the app registers that type, else built in.
  explicit QualitySettings(Device& device);
  static QualitySettings& Current();
  static QualitySettings& Of(Device& device) { return device.Local<QualitySettings>(); }

  int GetQualityLevel() const { return level_; }
  // Clamped to the levels there are.
  void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  int count() const { return static_cast<int>(levels_.levels.size()); }
  std::vector<std::string> names() const;
  const std::vector<QualityLevel>& levels() const { return levels_.levels; }
  // Replaces the levels and applies `current`.
  void SetLevels(QualityLevels levels);

  float lodBias() const { return lodBias_; }
  void SetLodBias(float bias) { lodBias_ = bias; }
  ShadowQuality shadows() const { return shadows_; }
  void SetShadows(ShadowQuality shadows) { shadows_ = shadows; }
  float shadowDistance() const { return shadowDistance_; }
  void SetShadowDistance(float distance) { shadowDistance_ = distance; }

 private:
  QualityLevels levels_;
  int level_ = 0;
  float lodBias_ = 1.0f;
  ShadowQuality shadows_ = ShadowQuality::All;
  float shadowDistance_ = 150.0f;
};

// How a terrain is drawn (its heights belong to physics): stored for the game to set.
class TerrainDrawSettings : public Component {
  BC_COMPONENT(TerrainDrawSettings, Component)

 public:
  int heightmapPixelError() const { return pixelError_; }
  void SetHeightmapPixelError(int error) { pixelError_ = error; }
  float basemapDistance() const { return basemapDistance_; }
  void SetBasemapDistance(float distance) { basemapDistance_ = distance; }
  float treeDistance() const { return treeDistance_; }
  void SetTreeDistance(float distance) { treeDistance_ = distance; }
  float detailObjectDistance() const { return detailDistance_; }
  void SetDetailObjectDistance(float distance) { detailDistance_ = distance; }
  float detailObjectDensity() const { return detailDensity_; }
  // Clamped to [0, 1].
  void SetDetailObjectDensity(float density) { detailDensity_ = Mathf::Clamp01(density); }

 private:
  int pixelError_ = 5;
  float basemapDistance_ = 1000.0f;
  float treeDistance_ = 5000.0f;
  float detailDistance_ = 80.0f;
  float detailDensity_ = 1.0f;
};

}  // namespace engine::render
