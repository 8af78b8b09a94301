/*
 * Turns a car's look into text and back, and builds looks from its tuning asset. The default look
 * rescales clearance and camber from real units to shares of their ranges; the random look starts
 * from that default and overwrites part of it, so door, plate and add-on stay as the asset sets
 * them. Chassis material unlocks live apart from the look, as integers in the saved game data
 * keyed by car and option index.
 */
#include "game/cars/tuning_state.h"

#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/prefs/json.h"
#include "game/foundation/game_data.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

namespace {

engine::Random& DeviceRandom() { return engine::Device::Current()->random(); }

engine::Color RandomOpaqueColor() {
  engine::Random& random = DeviceRandom();
  const float r = random.Range(0.0f, 1.0f);
  const float g = random.Range(0.0f, 1.0f);
  const float b = random.Range(0.0f, 1.0f);
  return {r, g, b, 1.0f};
}

}  // namespace

// --- TuningState -------------------------------------------------------------------------------

TuningState TuningState::Zero() {
  TuningState state;
  state.chasisColor = {0.0f, 0.0f, 0.0f, 0.0f};
  state.wheelColor = {0.0f, 0.0f, 0.0f, 0.0f};
  state.glassColor = {0.0f, 0.0f, 0.0f, 0.0f};
  // These start at -1 in a fresh state, so zero has to be assigned.
  state.chasisMaterialPolice = 0;
  state.chasisMaterialGang = 0;
  return state;
}

std::string TuningState::Serialize() const { return engine::prefs::ToJson(*this); }

std::optional<TuningState> TuningState::FromJson(const std::string& text) {
  engine::prefs::JsonResult<TuningState> result = engine::prefs::FromJson<TuningState>(text);
  if (!result.ok()) {
    engine::Log::Error("Cannot parse tuning config " + text);
    return std::nullopt;
  }
  return result.value;
}

// The copy passes through the JSON, so a member left out of Fields would come back with its
// default value.
TuningState TuningState::Clone() const {
  // The text of a state always reads back; the copy is the state itself otherwise.
  return FromJson(Serialize()).value_or(*this);
}

std::string TuningState::ToString() const {
  std::string text = Serialize();
  // Drops every brace, one typed into the plate included, so the result cannot be parsed back.
  std::erase_if(text, [](char c) { return c == '{' || c == '}'; });
  return text;
}

// --- Options -------------------------------------------------------------------------------------

std::string MaterialConfig::UnlockKey() const {
  // CarID is not among the loaded fields and must be set first: with it empty, option 3 of any car
  // would share "_3_unlock".
  return GameData::HashedKey(CarID + "_" + std::to_string(index) + "_unlock");
}

// A key never saved reads as -1 and so counts as locked.
bool MaterialConfig::Locked() const { return lockedAlways || GameData::GetInt(UnlockKey(), -1) < 0; }

void MaterialConfig::Unlock() {
  if (lockedAlways) return;
  GameData::SetInt(UnlockKey(), 1);
  GameData::Save();
}

PerformanceConfig PerformanceConfig::Diff(const PerformanceConfig& other) const {
  // The exhaust flame flag and the option's base fields keep their defaults.
  PerformanceConfig diff;
  diff.engineTorque = engineTorque - other.engineTorque;
  diff.maxSpeed = maxSpeed - other.maxSpeed;
  diff.engineInertia = engineInertia - other.engineInertia;
  diff.maxSoundPitch = maxSoundPitch - other.maxSoundPitch;
  diff.brakeTorque = brakeTorque - other.brakeTorque;
  return diff;
}

// --- TuningConfig --------------------------------------------------------------------------------

const std::vector<PrefabConfig>& TuningConfig::wheelConfigs() const {
  // Static because the function returns a reference, which must outlive the call.
  static const std::vector<PrefabConfig> kNone;
  const WheelsConfig* set = wheelsConfig.get();
  return set != nullptr ? set->wheels : kNone;
}

TuningState TuningConfig::DefaultState() const {
  TuningState state;
  state.chasisColor = defaultChasisColor;
  state.chasisMaterial = defaultChasisMaterial;
  state.wheel = defaultWheel;
  state.wheelColor = defaultWheelColor;
  // With a range of 0.05 to 0.5, a clearance of 0.2 is stored as 0.15 / 0.45, about 0.33.
  state.frontClirrens = engine::Mathf::InverseLerp(clirrensConfig.min, clirrensConfig.max, defaultFrontClirrens);
  state.rearClirrens = engine::Mathf::InverseLerp(clirrensConfig.min, clirrensConfig.max, defaultReartClirrens);
  state.frontCamber = engine::Mathf::InverseLerp(camberConfig.min, camberConfig.max, defaultFrontCamber);
  state.rearCamber = engine::Mathf::InverseLerp(camberConfig.min, camberConfig.max, defaultRearCamber);
  state.glassColor = defaultGlassColor;
  state.door = defaultDoor;
  state.carNumber = defaultNumber;
  state.improvement = defaultImprovement;
  return state;
}

TuningState TuningConfig::GenerateRandomState(int tier) const {
  (void)tier;
  engine::Random& random = DeviceRandom();
  TuningState state = DefaultState();
  const int materials = static_cast<int>(chasisMaterialConfigs.size());
  // About three times in ten the first option is taken outright; otherwise any option may come up,
  // whatever its team or lock.
  state.chasisMaterial = random.Range(0.0f, 1.0f) > 0.3f && materials > 0 ? random.Range(0, materials) : 0;
  state.chasisColor = RandomOpaqueColor();
  state.wheelColor = RandomOpaqueColor();
  state.glassColor = RandomOpaqueColor();
  const int wheelCount = static_cast<int>(wheelConfigs().size());
  state.wheel = wheelCount > 0 ? random.Range(0, wheelCount) : 0;
  // The draw is a distance, not a share: 0.275 in a range of 0.05 to 0.5 gives 0.5. Both axles
  // share it, so front and rear match.
  const float clearance =
      engine::Mathf::InverseLerp(clirrensConfig.min, clirrensConfig.max, random.Range(0.0f, 0.5f));
  state.frontClirrens = clearance;
  state.rearClirrens = clearance;
  state.frontCamber = engine::Mathf::InverseLerp(camberConfig.min, camberConfig.max, random.Range(0.0f, 1.0f));
  state.rearCamber = engine::Mathf::InverseLerp(camberConfig.min, camberConfig.max, random.Range(0.0f, 1.0f));
  return state;
}

int TuningConfig::CalculateRating(const Tyx_CarControllerV3& controller, float mass) {
  // Written as a negation so that a NaN mass also gives 0.
  if (!(mass > 0.0f)) return 0;
  // In double: the float sum of round figures lands a hair under its whole number.
  const double rating = static_cast<double>(controller.engineTorque) / mass *
                        (controller.brakeTorque * 0.05 + controller.maxspeed * 0.5 +
                         (1.0 - static_cast<double>(controller.gearShiftingDelay)) * 20.0);
  // The fraction is cut off. Torque 3000, mass 1500, brakes 2000, top speed 200 and delay 0.25
  // give 2 * (100 + 100 + 15) = 430.
  return static_cast<int>(rating);
}

}  // namespace game
