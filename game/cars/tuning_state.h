#pragma once
// A car's visual tuning: the saved state (TuningState, one JSON text per car in the progress
// record), the options a player picks from (BaseConfig and its kinds) and the per-car tuning
// asset that lists them per part family (TuningConfig, "Tuning/<car id>"). Wheel sets are a
// separate asset (WheelsConfig) so that several cars share one.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "game/foundation/selectable_item.h"
#include "game/foundation/team.h"

namespace game {

class Tyx_CarControllerV3;

// The chosen look of one car. Clearance and camber are stored 0..1 across their option's range.
struct TuningState {
  engine::Color chasisColor;
  int chasisMaterial = 0;
  int wheel = 0;
  engine::Color wheelColor;
  float frontClirrens = 0.0f;
  float rearClirrens = 0.0f;
  float frontCamber = 0.0f;
  float rearCamber = 0.0f;
  engine::Color glassColor;
  int door = 0;
  std::string carNumber;
  int improvement = 0;
  int chasisMaterialPolice = -1;
  int chasisMaterialGang = -1;

  template <class V>
  void Fields(V& v) {
    v("chasisColor", chasisColor);
    v("chasisMaterial", chasisMaterial);
    v("wheel", wheel);
    v("wheelColor", wheelColor);
    v("frontClirrens", frontClirrens);
    v("rearClirrens", rearClirrens);
    v("frontCamber", frontCamber);
    v("rearCamber", rearCamber);
    v("glassColor", glassColor);
    v("door", door);
    v("carNumber", carNumber);
    v("improvement", improvement);
    v("chasisMaterialPolice", chasisMaterialPolice);
    v("chasisMaterialGang", chasisMaterialGang);
  }

  // A state with every field zero or empty (the team materials included).
  static TuningState Zero();

  std::string Serialize() const;
  // None (logged with the text) when the text does not parse.
  static std::optional<TuningState> FromJson(const std::string& text);
  TuningState Clone() const;
  // The JSON without its braces.
  std::string ToString() const;
};

// One option of a part family.
class BaseConfig {
 public:
  virtual ~BaseConfig() = default;

  std::string category;  // the family; key of the unlocked-parts map
  int index = 0;         // position in its family; what the unlocked-parts lists hold
  bool localized = false;
  std::string name;
  LockType primaryLock = LockType::NONE;
  LockType secondaryLock = LockType::NONE;  // carried, not read
  int price = 1000;
  std::string missionId;
  engine::AssetRef<engine::render::Sprite> icon;
  engine::Color iconColor = engine::Color::white;
  bool lockedAlways = false;  // can never be unlocked

  // Set by the screen that lists the family on its default option, which counts as unlocked.
  bool IsDefaultConfig = false;
  bool SecondaryUnlocked() const { return true; }

  template <class V>
  void Fields(V& v) {
    v("category", category);
    v("index", index);
    v("localized", localized);
    v("name", name);
    v("primaryLock", primaryLock);
    v("secondaryLock", secondaryLock);
    v("price", price);
    v("missionId", missionId);
    v("icon", icon);
    v("iconColor", iconColor);
    v("lockedAlways", lockedAlways);
  }
};

// A chassis material option; a picker lists it by its index.
class MaterialConfig : public BaseConfig, public ISelectableItem<int> {
 public:
  engine::AssetRef<engine::render::Material> material;
  bool colorable = false;
  game::Team team = game::Team::Default;
  // The car the option belongs to, set by the screen that lists it.
  std::string CarID;

  template <class V>
  void Fields(V& v) {
    BaseConfig::Fields(v);
    v("material", material);
    v("colorable", colorable);
    v("team", team);
  }

  // The hashed save key of "<CarID>_<index>_unlock".
  std::string UnlockKey() const;

  int ID() const override { return index; }
  std::string Name() const override { return std::string(); }
  const engine::render::Sprite* Sprite() const override { return icon.get(); }
  game::Team Team() const override { return team; }
  game::LockType LockType() const override { return primaryLock; }
  // Locked for good, or no non-negative value saved under UnlockKey.
  bool Locked() const override;
  // Saves 1 under UnlockKey and commits the progress record; nothing for a locked-for-good one.
  void Unlock() override;
};

// A model option (wheels, add-on parts): a template placed with an offset and a scale.
class PrefabConfig : public BaseConfig {
 public:
  engine::TemplateRef prefab;
  engine::Vector3 positionOffset = engine::Vector3::zero;
  engine::Vector3 rotationOffset = engine::Vector3::zero;  // Euler angles
  float scale = 1.0f;
  bool colorable = true;

  template <class V>
  void Fields(V& v) {
    BaseConfig::Fields(v);
    v("prefab", prefab);
    v("positionOffset", positionOffset);
    v("rotationOffset", rotationOffset);
    v("scale", scale);
    v("colorable", colorable);
  }
};

// A performance tier. The tiers are carried by the assets and change nothing on the car.
class PerformanceConfig : public BaseConfig {
 public:
  float engineTorque = 0.0f;
  float maxSpeed = 0.0f;
  float engineInertia = 0.0f;
  float maxSoundPitch = 0.0f;
  float brakeTorque = 0.0f;
  bool useExhaustFlame = false;

  template <class V>
  void Fields(V& v) {
    BaseConfig::Fields(v);
    v("engineTorque", engineTorque);
    v("maxSpeed", maxSpeed);
    v("engineInertia", engineInertia);
    v("maxSoundPitch", maxSoundPitch);
    v("brakeTorque", brakeTorque);
    v("useExhaustFlame", useExhaustFlame);
  }

  // A new option whose five float fields are this one's minus `other`'s.
  PerformanceConfig Diff(const PerformanceConfig& other) const;
};

class GearBoxConfig : public PerformanceConfig {
 public:
  int totalGears = 5;
  float gearShiftingDelay = 0.25f;
  float gearShiftingTreshold = 0.9f;

  template <class V>
  void Fields(V& v) {
    PerformanceConfig::Fields(v);
    v("totalGears", totalGears);
    v("gearShiftingDelay", gearShiftingDelay);
    v("gearShiftingTreshold", gearShiftingTreshold);
  }
};

class TurboConfig : public PerformanceConfig {
 public:
  bool useTurbo = false;

  template <class V>
  void Fields(V& v) {
    PerformanceConfig::Fields(v);
    v("useTurbo", useTurbo);
  }
};

class WeightReductionConfig : public PerformanceConfig {
 public:
  int weightReduction = 0;

  template <class V>
  void Fields(V& v) {
    PerformanceConfig::Fields(v);
    v("weightReduction", weightReduction);
  }
};

class ExhaustConfig : public PerformanceConfig {};

class ColorConfig : public BaseConfig {
 public:
  engine::Color color = engine::Color::white;

  template <class V>
  void Fields(V& v) {
    BaseConfig::Fields(v);
    v("color", color);
  }
};

// A door style: how the front doors open (the right door mirrors the left).
class DoorsConfig : public BaseConfig {
 public:
  int partsMask = 1;
  bool rotate = false;
  bool move = false;
  engine::Vector3 position = engine::Vector3::zero;
  engine::Vector3 rotation = engine::Vector3::zero;  // Euler angles

  template <class V>
  void Fields(V& v) {
    BaseConfig::Fields(v);
    v("partsMask", partsMask);
    v("rotate", rotate);
    v("move", move);
    v("position", position);
    v("rotation", rotation);
  }
};

// The suspension distance range, metres.
class ClirrensConfig : public BaseConfig {
 public:
  float min = 0.05f;
  float max = 0.5f;

  template <class V>
  void Fields(V& v) {
    BaseConfig::Fields(v);
    v("min", min);
    v("max", max);
  }
};

// The camber range, degrees.
class WheelCamberConfig : public BaseConfig {
 public:
  float min = -5.0f;
  float max = 2.0f;

  template <class V>
  void Fields(V& v) {
    BaseConfig::Fields(v);
    v("min", min);
    v("max", max);
  }
};

// A wheel set several cars share ("$type": "WheelsConfig").
class WheelsConfig : public engine::Asset {
 public:
  std::vector<PrefabConfig> wheels;

  template <class V>
  void Fields(V& v) {
    v("wheels", wheels);
  }
};

// A car's tuning asset ("$type": "TuningConfig"): per family an enable flag, its options and
// its default.
class TuningConfig : public engine::Asset {
 public:
  static constexpr const char* ID_CHASIS_MAT = "chasis_mat";
  static constexpr const char* ID_WHEEL = "wheel";
  static constexpr const char* ID_DOORS = "doors";
  static constexpr const char* ID_PISTONS = "pistons";
  static constexpr const char* ID_CYLINDERS = "cylinders";
  static constexpr const char* ID_CLUTCH = "clutch";
  static constexpr const char* ID_GEAR_BOX = "gear_box";
  static constexpr const char* ID_EXHAUST = "exhaust";
  static constexpr const char* ID_FUEL_SYSTEM = "fuel_system";
  static constexpr const char* ID_AIR_SYSTEM = "air_system";
  static constexpr const char* ID_TURBO = "turbo";
  static constexpr const char* ID_BRAKES = "brakes";
  static constexpr const char* ID_WEIGHT_REDUCTION = "weight_reduction";
  static constexpr const char* ID_IMPROVEMENTS = "improvements";
  static constexpr const char* PartFormat = "{0}_{1}_unlock";

  BaseConfig repairConfig;

  bool chasisColor = false;
  BaseConfig chasisColorConfig;
  engine::Color defaultChasisColor = engine::Color::white;

  bool chasisMaterial = false;
  std::vector<MaterialConfig> chasisMaterialConfigs;
  int defaultChasisMaterial = 0;

  bool wheels = false;
  engine::AssetRef<WheelsConfig> wheelsConfig;
  float wheelsScale = 1.0f;
  int defaultWheel = 0;

  bool wheelColor = false;
  BaseConfig wheelColorConfig;
  engine::Color defaultWheelColor = engine::Color::white;

  bool glassColor = false;
  BaseConfig glassColorConfig;
  engine::Color defaultGlassColor = engine::Color::clear;

  bool doors = false;
  std::vector<DoorsConfig> doorConfigs;
  int defaultDoor = 0;

  bool clirrens = false;
  ClirrensConfig clirrensConfig;
  float defaultFrontClirrens = 0.2f;
  float defaultReartClirrens = 0.2f;

  bool wheelCamber = false;
  WheelCamberConfig camberConfig;
  float defaultFrontCamber = 0.0f;
  float defaultRearCamber = 0.0f;

  bool carNumber = false;
  BaseConfig carNumberConfig;
  std::string defaultNumber = "PLAYER";

  bool improvements = false;
  std::vector<PrefabConfig> improvementConfigs;
  int defaultImprovement = 0;

  bool pistons = false;
  std::vector<PerformanceConfig> pistonConfigs;
  int defaultPistons = 0;
  bool cylinders = false;
  std::vector<PerformanceConfig> cylinderConfigs;
  int defaultCylinders = 0;
  bool clutch = false;
  std::vector<PerformanceConfig> clutchConfigs;
  int defaultClutch = 0;
  bool exhaust = false;
  std::vector<PerformanceConfig> exhaustConfigs;
  int defaultExhaust = 0;
  bool fuelSystem = false;
  std::vector<PerformanceConfig> fuelSystemConfigs;
  int defaultFuelSystem = 0;
  bool airSystem = false;
  std::vector<PerformanceConfig> airSystemConfigs;
  int defaultAirSystem = 0;
  bool brakes = false;
  std::vector<PerformanceConfig> brakeConfigs;
  int defaultBrakes = 0;
  bool gearbox = false;
  std::vector<GearBoxConfig> gearBoxConfigs;
  int defaultGearBox = 0;
  bool turbo = false;
  std::vector<TurboConfig> turboConfigs;
  int defaultTurbo = 0;
  bool weightReduction = false;
  std::vector<WeightReductionConfig> weightReductionConfigs;
  int defaultWeightReduction = 0;

  template <class V>
  void Fields(V& v) {
    v("repairConfig", repairConfig);
    v("chasisColor", chasisColor);
    v("chasisColorConfig", chasisColorConfig);
    v("defaultChasisColor", defaultChasisColor);
    v("chasisMaterial", chasisMaterial);
    v("chasisMaterialConfigs", chasisMaterialConfigs);
    v("defaultChasisMaterial", defaultChasisMaterial);
    v("wheels", wheels);
    v("wheelsConfig", wheelsConfig);
    v("wheelsScale", wheelsScale);
    v("defaultWheel", defaultWheel);
    v("wheelColor", wheelColor);
    v("wheelColorConfig", wheelColorConfig);
    v("defaultWheelColor", defaultWheelColor);
    v("glassColor", glassColor);
    v("glassColorConfig", glassColorConfig);
    v("defaultGlassColor", defaultGlassColor);
    v("doors", doors);
    v("doorConfigs", doorConfigs);
    v("defaultDoor", defaultDoor);
    v("clirrens", clirrens);
    v("clirrensConfig", clirrensConfig);
    v("defaultFrontClirrens", defaultFrontClirrens);
    v("defaultReartClirrens", defaultReartClirrens);
    v("wheelCamber", wheelCamber);
    v("camberConfig", camberConfig);
    v("defaultFrontCamber", defaultFrontCamber);
    v("defaultRearCamber", defaultRearCamber);
    v("carNumber", carNumber);
    v("carNumberConfig", carNumberConfig);
    v("defaultNumber", defaultNumber);
    v("improvements", improvements);
    v("improvementConfigs", improvementConfigs);
    v("defaultImprovement", defaultImprovement);
    v("pistons", pistons);
    v("pistonConfigs", pistonConfigs);
    v("defaultPistons", defaultPistons);
    v("cylinders", cylinders);
    v("cylinderConfigs", cylinderConfigs);
    v("defaultCylinders", defaultCylinders);
    v("clutch", clutch);
    v("clutchConfigs", clutchConfigs);
    v("defaultClutch", defaultClutch);
    v("exhaust", exhaust);
    v("exhaustConfigs", exhaustConfigs);
    v("defaultExhaust", defaultExhaust);
    v("fuelSystem", fuelSystem);
    v("fuelSystemConfigs", fuelSystemConfigs);
    v("defaultFuelSystem", defaultFuelSystem);
    v("airSystem", airSystem);
    v("airSystemConfigs", airSystemConfigs);
    v("defaultAirSystem", defaultAirSystem);
    v("brakes", brakes);
    v("brakeConfigs", brakeConfigs);
    v("defaultBrakes", defaultBrakes);
    v("gearbox", gearbox);
    v("gearBoxConfigs", gearBoxConfigs);
    v("defaultGearBox", defaultGearBox);
    v("turbo", turbo);
    v("turboConfigs", turboConfigs);
    v("defaultTurbo", defaultTurbo);
    v("weightReduction", weightReduction);
    v("weightReductionConfigs", weightReductionConfigs);
    v("defaultWeightReduction", defaultWeightReduction);
  }

  // The wheel list of the wheels asset; empty without one.
  const std::vector<PrefabConfig>& wheelConfigs() const;

  TuningState DefaultState() const;
  // A default state with a random chassis material, colours, wheel, clearance and camber drawn
  // from the device's random; the tier is not used.
  TuningState GenerateRandomState(int tier) const;
  // The garage's car statistic: torque per mass times a mix of brakes, top speed and shifting.
  static int CalculateRating(const Tyx_CarControllerV3& controller, float mass);
};

}  // namespace game
