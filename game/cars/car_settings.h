#pragma once
// The car catalogue "Cars": every car of the game with its display data, the templates a
// match creates it from, its team, lock, price, tuning asset and tier weights. A car's one
// piece of player state is its saved availability flag.
//
// CarState is one entry; it creates the car's network objects and local copies. Every match
// car is a room object whose creation data is [byte team, int skin, int owner actor], the
// owner -1 for a bot's car. CarStateHolder marks a created model with its entry.
//
// The catalogue is per device: Instance() keeps it in the device's local state.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"
#include "engine/render/texture.h"
#include "game/foundation/selectable_item.h"
#include "game/foundation/team.h"

namespace game {

// The car's tuning asset; declared with the car tuning.
class TuningConfig;

class CarState : public ISelectableItem<std::string>, public IBuyableItem {
 public:
  // A per-tier bot record; carried by the catalogue, read by no operation of the game.
  struct AIConfig {
    int weight = 0;
    int pistons = 0;
    int cylinders = 0;
    int clutch = 0;
    int gearbox = 0;
    int exhaust = 0;
    int fuelSystem = 0;
    int airSystem = 0;
    int turbo = 0;
    int brakes = 0;
    int weightReduction = 0;

    template <class V>
    void Fields(V& v) {
      v("weight", weight);
      v("pistons", pistons);
      v("cylinders", cylinders);
      v("clutch", clutch);
      v("gearbox", gearbox);
      v("exhaust", exhaust);
      v("fuelSystem", fuelSystem);
      v("airSystem", airSystem);
      v("turbo", turbo);
      v("brakes", brakes);
      v("weightReduction", weightReduction);
    }
  };

  using SpriteRef = engine::AssetRef<engine::render::Sprite>;

  SpriteRef icon;           // small picture in car lists
  SpriteRef gangPrewiew;    // the Gang side's preview, also the item's sprite
  SpriteRef policePrewiew;  // the Police side's preview
  std::string id;           // unique key: save keys and network messages
  engine::TemplateRef gameModel;    // local model of a match copy off the network
  std::string prefabName;           // network template of the player's car
  engine::AssetRef<TuningConfig> config;
  engine::TemplateRef garageModel;  // the garage's showroom model
  engine::TemplateRef botModel;     // a car without one is never given to a bot
  std::string botName;              // network template of the bot car
  game::Team botTeam = game::Team::Default;
  game::LockType primaryLock = game::LockType::NONE;
  bool lockedAlways = false;  // Unlock never unlocks it
  int cost = 0;               // price in the soft currency
  game::Team team = game::Team::Default;  // Default: a car of both sides
  std::vector<int> tuningTearsWeights;    // weight of each performance tier
  std::vector<AIConfig> aIConfigs;
  std::string carName;

  template <class V>
  void Fields(V& v) {
    v("icon", icon);
    v("gangPrewiew", gangPrewiew);
    v("policePrewiew", policePrewiew);
    v("id", id);
    v("gameModel", gameModel);
    v("prefabName", prefabName);
    v("config", config);
    v("garageModel", garageModel);
    v("botModel", botModel);
    v("botName", botName);
    v("botTeam", botTeam);
    v("primaryLock", primaryLock);
    v("lockedAlways", lockedAlways);
    v("cost", cost);
    v("team", team);
    v("tuningTearsWeights", tuningTearsWeights);
    v("aIConfigs", aIConfigs);
    v("carName", carName);
  }

  // --- The item contracts --------------------------------------------------------------------
  std::string ID() const override { return id; }
  std::string Name() const override { return carName; }
  const engine::render::Sprite* Sprite() const override { return gangPrewiew.get(); }
  game::Team Team() const override { return team; }
  game::LockType LockType() const override { return primaryLock; }
  bool Locked() const override { return !PrimaryAvailable(); }
  // Makes the car available, unless it is locked for good or already available.
  void Unlock() override;
  int Cost() const override { return cost; }

  // --- Availability ----------------------------------------------------------------------------
  // MONEY and AD cars: exactly when 1 is saved under UniquePrefsTag (missing reads -1); any
  // other lock: always, without reading the store.
  bool PrimaryAvailable() const;
  // Saves 1 or -1 under UniquePrefsTag and commits the progress record at once.
  void SetPrimaryAvailable(bool available) const;
  bool Available() const { return PrimaryAvailable(); }
  void SetAvailable(bool available) const { SetPrimaryAvailable(available); }
  // The hashed save key of "car_available_<id>".
  std::string UniquePrefsTag() const;

  // A member-wise copy: sprites, templates and the tuning asset stay shared references.
  CarState Clone() const { return *this; }

  // --- Creation (world poses; `group` is the interest group, 0 in the game) ------------------
  // A room object from the template `name` with the creation data [team, skin, owner]. Null
  // when this device is not the master or the template is unknown (both logged).
  static engine::GameObject* InstantiateInScene(std::string_view name, engine::Vector3 position,
                                                engine::Quaternion rotation, game::Team team, std::int32_t skin,
                                                std::uint8_t group, std::int32_t owner);
  engine::GameObject* InstantiateMultiplayerModelInScene(engine::Vector3 position, engine::Quaternion rotation,
                                                         game::Team team, std::int32_t skin, std::int32_t owner,
                                                         std::uint8_t group) const;
  // The bot template, owner -1.
  engine::GameObject* InstantiateMultiplayerAIModelInScene(engine::Vector3 position, engine::Quaternion rotation,
                                                           game::Team team, std::int32_t skin,
                                                           std::uint8_t group) const;
  // A player-owned object from prefabName without creation data, marked with this entry.
  engine::GameObject* InstantiateMultiplayerModel(engine::Vector3 position, engine::Quaternion rotation,
                                                  std::uint8_t group) const;
  // Networked: a player-owned object from prefabName under `parent`, keeping its world pose;
  // otherwise a local copy of gameModel.
  engine::GameObject* InstantiateGameModel(engine::Vector3 position, engine::Quaternion rotation,
                                           engine::Transform* parent, bool networked) const;
  // A local copy of `model` at the pose under `parent`, keeping its world pose, its network view
  // (if any) disabled, marked with this entry. Null (logged) for an unknown template.
  engine::GameObject* InstantiateModel(const engine::TemplateRef& model, engine::Vector3 position,
                                       engine::Quaternion rotation, engine::Transform* parent) const;
  engine::GameObject* InstantiateGarageModel(engine::Vector3 position, engine::Quaternion rotation,
                                             engine::Transform* parent) const;

 private:
  void Mark(engine::GameObject& model) const;
};

// Marks a created car model with its catalogue entry.
class CarStateHolder : public engine::Behaviour {
  BC_COMPONENT(CarStateHolder, engine::Behaviour)

 public:
  CarState state;
};

class CarSettings : public engine::Asset {
 public:
  static constexpr const char* kResourcePath = "Cars";
  // The largest distance (exclusive) between a wanted weight and a car's closest tier weight.
  static constexpr int WEIGHT_SPREAD = 30;

  std::vector<CarState> cars;  // in the garage's order

  template <class V>
  void Fields(V& v) {
    v("cars", cars);
  }

  // The device's catalogue, loaded from "Cars" while none is kept; null when the resource is
  // missing or no CarSettings (logged once by the resources).
  static CarSettings* Instance();
  // Replaces the device's catalogue (null: the next Instance() loads the resource again).
  static void SetInstance(CarSettings* settings);

  // The first car of the id (ordinal); none for a null or empty id, an unknown id or no
  // catalogue. `index` is its list index, -1 when none.
  static CarState* FindCarById(std::string_view id);
  static CarState* FindCarById(std::string_view id, int& index);
  // The car of the id, else the default car for `team`.
  static CarState* FindCarOrDefault(std::string_view id, game::Team team = game::Team::Default);
  // The first car of team Default; without one, the first car of `team`; else none.
  static CarState* DefaultCar(game::Team team = game::Team::Default);
  // Every car that matches, in catalogue order.
  static std::vector<CarState*> FilterCars(const std::function<bool(const CarState&)>& predicate);

  // The tier index whose weight is nearest the target; ties keep the earlier tier; 0 for none.
  static int FindCloserCarTear(const CarState& car, float targetWeight);
  // Each car (in catalogue order) with its nearest tier, when that tier lies strictly within
  // `maxSpread` of the target; cars without tiers are skipped. The second form looks only at
  // the cars whose id is listed.
  using TierMatches = std::vector<std::pair<CarState*, int>>;
  static TierMatches FindCarsByCloserWeight(float targetWeight, float maxSpread);
  static TierMatches FindCarsByCloserWeight(const std::vector<std::string>& cars, float targetWeight, float maxSpread);
};

}  // namespace game
