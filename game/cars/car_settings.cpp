/*
 * Answers which cars exist, which of them the player may use and which fit a wanted weight, and
 * builds a car's objects for match and garage. Lookups go through Instance(), which fills a
 * per-device slot on demand, and hand out pointers into the catalogue's own vector, so adding or
 * removing cars there can leave them dangling. Availability lives in the saved game data, not in
 * the entry. Local copies and the objects of InstantiateMultiplayerModel pass through Mark, which
 * gives the model its own copy of the entry.
 */
#include "game/cars/car_settings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/foundation/game_data.h"

namespace game {

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// The per-device slot; null means not loaded yet, and Instance() then loads the resource.
struct CatalogueSlot {
  CarSettings* instance = nullptr;
};

// These two locks are the ones a saved flag can open; PrimaryAvailable treats a car with any other
// lock as open from the start.
bool LockedUntilUnlocked(LockType lock) { return lock == LockType::MONEY || lock == LockType::AD; }

}  // namespace

// --- Availability ----------------------------------------------------------------------------------

std::string CarState::UniquePrefsTag() const { return GameData::HashedKey("car_available_" + id); }

bool CarState::PrimaryAvailable() const {
  if (!LockedUntilUnlocked(primaryLock)) return true;
  // The default -1 is also what SetPrimaryAvailable(false) writes, so a car never saved and a car
  // locked again read the same.
  return GameData::GetInt(UniquePrefsTag(), -1) == 1;
}

void CarState::SetPrimaryAvailable(bool available) const {
  GameData::SetInt(UniquePrefsTag(), available ? 1 : -1);
  GameData::Save();
}

void CarState::Unlock() {
  // lockedAlways is tested here and not in PrimaryAvailable: it blocks the unlocking, but does not
  // by itself make a car count as locked. A car that is already available returns before anything
  // is written or saved.
  if (lockedAlways || PrimaryAvailable()) return;
  SetPrimaryAvailable(true);
}

// --- Creation --------------------------------------------------------------------------------------

GameObject* CarState::InstantiateInScene(std::string_view name, Vector3 position, Quaternion rotation, game::Team team,
                                         std::int32_t skin, std::uint8_t group, std::int32_t owner) {
  // The order and type of these three values are the layout of the creation data, so a change here
  // changes what its readers get. The function is static and has no entry at hand, so it puts no
  // CarStateHolder on the object.
  return engine::net::Client::Current().CreateRoomObject(
      name, position, rotation, group,
      {engine::Value(TeamExtensions::CastToPunTeam(team)), engine::Value(skin), engine::Value(owner)});
}

GameObject* CarState::InstantiateMultiplayerModelInScene(Vector3 position, Quaternion rotation, game::Team team,
                                                         std::int32_t skin, std::int32_t owner,
                                                         std::uint8_t group) const {
  // Group and owner change places between the two signatures. Both are integers, so a mixed-up
  // call would still compile.
  return InstantiateInScene(prefabName, position, rotation, team, skin, group, owner);
}

GameObject* CarState::InstantiateMultiplayerAIModelInScene(Vector3 position, Quaternion rotation, game::Team team,
                                                           std::int32_t skin, std::uint8_t group) const {
  return InstantiateInScene(botName, position, rotation, team, skin, group, -1);
}

void CarState::Mark(GameObject& model) const {
  CarStateHolder* holder = model.GetComponent<CarStateHolder>();
  // A holder that came with the template is reused, so marking a model again does not add a second
  // one.
  if (holder == nullptr) holder = model.AddComponent<CarStateHolder>();
  // A full copy of the entry: later changes to the catalogue do not reach models that are already
  // marked.
  holder->state = *this;
}

GameObject* CarState::InstantiateMultiplayerModel(Vector3 position, Quaternion rotation, std::uint8_t group) const {
  GameObject* car = engine::net::Client::Current().Create(prefabName, position, rotation, group);
  if (car != nullptr) Mark(*car);
  return car;
}

GameObject* CarState::InstantiateGameModel(Vector3 position, Quaternion rotation, engine::Transform* parent,
                                           bool networked) const {
  if (!networked) return InstantiateModel(gameModel, position, rotation, parent);
  GameObject* car = engine::net::Client::Current().Create(prefabName, position, rotation, 0);
  // Create takes no parent, so the car is attached afterwards; true keeps the pose it was just
  // created with.
  if (car != nullptr && parent != nullptr) car->transform().SetParent(parent, true);
  return car;
}

GameObject* CarState::InstantiateModel(const engine::TemplateRef& model, Vector3 position, Quaternion rotation,
                                       engine::Transform* parent) const {
  engine::InstantiateOptions options;
  options.position = position;
  options.rotation = rotation;
  options.parent = parent;
  options.keepWorld = true;
  // A local copy plays no part in the room: its view is off before any hook runs.
  options.prepare = [](GameObject& root) {
    if (auto* view = root.GetComponent<engine::net::NetView>()) view->SetEnabled(false);
  };
  GameObject* copy = engine::Instantiate(model, options);
  // The mark is set once Instantiate has returned, so code that runs during the instantiation
  // cannot yet read this entry from the holder.
  if (copy != nullptr) Mark(*copy);
  return copy;
}

GameObject* CarState::InstantiateGarageModel(Vector3 position, Quaternion rotation, engine::Transform* parent) const {
  return InstantiateModel(garageModel, position, rotation, parent);
}

// --- The catalogue ---------------------------------------------------------------------------------

CarSettings* CarSettings::Instance() {
  CatalogueSlot& slot = engine::DeviceLocal<CatalogueSlot>::Current();
  // A failed load leaves the slot null, so the next call tries again.
  if (slot.instance == nullptr) slot.instance = engine::Resources::Load<CarSettings>(kResourcePath);
  return slot.instance;
}

void CarSettings::SetInstance(CarSettings* settings) { engine::DeviceLocal<CatalogueSlot>::Current().instance = settings; }

CarState* CarSettings::FindCarById(std::string_view id) {
  int index = -1;
  return FindCarById(id, index);
}

CarState* CarSettings::FindCarById(std::string_view id, int& index) {
  // Reset first, so that each early return below leaves -1 and not the caller's old value.
  index = -1;
  // Without this check an entry whose own id is empty would match.
  if (id.empty()) return nullptr;
  CarSettings* settings = Instance();
  if (settings == nullptr) return nullptr;
  for (std::size_t i = 0; i < settings->cars.size(); ++i) {
    if (settings->cars[i].id == id) {
      index = static_cast<int>(i);
      return &settings->cars[i];
    }
  }
  return nullptr;
}

CarState* CarSettings::DefaultCar(game::Team team) {
  CarSettings* settings = Instance();
  if (settings == nullptr) return nullptr;
  // Two full passes, so a Default car wins over list order: with the cars [Police, Default] and
  // team Police, the first pass returns the second car. The Police car is returned only when the
  // list holds no Default one.
  for (game::Team wanted : {game::Team::Default, team}) {
    for (CarState& car : settings->cars) {
      if (car.team == wanted) return &car;
    }
  }
  return nullptr;
}

CarState* CarSettings::FindCarOrDefault(std::string_view id, game::Team team) {
  CarState* car = FindCarById(id);
  // Still null without a catalogue, or when no car is of team Default or `team`, so callers have
  // to check the result.
  return car != nullptr ? car : DefaultCar(team);
}

std::vector<CarState*> CarSettings::FilterCars(const std::function<bool(const CarState&)>& predicate) {
  std::vector<CarState*> found;
  CarSettings* settings = Instance();
  if (settings == nullptr) return found;
  for (CarState& car : settings->cars) {
    // The predicate is called unchecked; an empty std::function would throw here at the first car.
    if (predicate(car)) found.push_back(&car);
  }
  return found;
}

int CarSettings::FindCloserCarTear(const CarState& car, float targetWeight) {
  int best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < car.tuningTearsWeights.size(); ++i) {
    const float distance = std::fabs(targetWeight - static_cast<float>(car.tuningTearsWeights[i]));
    // Strictly less, so the earlier tier wins a tie: for the weights 100, 140, 200 and the target
    // 120 the distances are 20, 20, 80 and the result is 0. For the target 175 they are 75, 35, 25
    // and the result is 2.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

namespace {

// Adds the car with its nearest tier when that tier is strictly within the spread.
void MatchTier(CarState& car, float targetWeight, float maxSpread, CarSettings::TierMatches& found) {
  const int tier = CarSettings::FindCloserCarTear(car, targetWeight);
  // FindCloserCarTear returns 0 for a car without tiers too; 0 >= 0 then leaves before the empty
  // vector is read.
  if (static_cast<std::size_t>(tier) >= car.tuningTearsWeights.size()) return;
  // With the target 120 and a spread of 30, a nearest tier of 149 is taken and one of 150 is not.
  if (std::fabs(targetWeight - static_cast<float>(car.tuningTearsWeights[static_cast<std::size_t>(tier)])) < maxSpread) {
    found.emplace_back(&car, tier);
  }
}

}  // namespace

CarSettings::TierMatches CarSettings::FindCarsByCloserWeight(float targetWeight, float maxSpread) {
  TierMatches found;
  if (CarSettings* settings = Instance()) {
    for (CarState& car : settings->cars) MatchTier(car, targetWeight, maxSpread, found);
  }
  return found;
}

CarSettings::TierMatches CarSettings::FindCarsByCloserWeight(const std::vector<std::string>& cars, float targetWeight,
                                                             float maxSpread) {
  TierMatches found;
  if (CarSettings* settings = Instance()) {
    for (CarState& car : settings->cars) {
      // The loop runs over the catalogue and not over the list, so an id listed twice adds its car
      // once and an unknown id adds nothing.
      if (std::find(cars.begin(), cars.end(), car.id) != cars.end()) MatchTier(car, targetWeight, maxSpread, found);
    }
  }
  return found;
}

}  // namespace game
