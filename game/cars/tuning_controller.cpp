/*
 * Puts a car's tuning on its model and keeps it in GameData. Initialize gathers the parts to
 * change and reads the unlocks; Load then fetches or creates the saved state and shows the team's
 * version. ApplyState runs the setters, and these store the choice in currentState, clamped where
 * it has a range, and change the model. Save writes currentState out and makes it savedState,
 * which Revert brings back. Initialize must come before Load, because a first Load saves the
 * unlock list too.
 */
#include "game/cars/tuning_controller.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "game/cars/car_number.h"
#include "game/cars/car_settings.h"
#include "game/cars/material_painter.h"
#include "game/cars/tuning_targets.h"
#include "game/foundation/game_data.h"
#include "game/foundation/prefab_pool.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

namespace {

using engine::Color;
using engine::Mathf;
using engine::Vector3;

// With 3 options an index of 7 becomes 2 and -4 becomes 0. The count must be at least 1: an empty
// list would give std::clamp an upper limit below the lower one, which is undefined, so callers
// rule that out first.
int ClampIndex(int index, std::size_t count) {
  return std::clamp(index, 0, static_cast<int>(count) - 1);
}

// The unlocked indices of a family, or null (const or not, as the list).
template <class List>
auto PartsOf(List& parts, const std::string& category) -> decltype(&parts.front().parts) {
  // The result points into the list, so it must not be kept across a push_back on that list. The
  // first entry of a category wins.
  for (auto& entry : parts) {
    if (entry.category == category) return &entry.parts;
  }
  return nullptr;
}

// Places a pooled copy of `prefab` under `parent`, keeping its world pose first.
engine::GameObject* PlaceCopy(const engine::TemplateRef& prefab, engine::Transform& parent, Vector3 position,
                              Vector3 euler, float scale) {
  // The parent is set before the local values, so the offsets are read in the parent's space and
  // replace the pose that was kept. The copy is switched on last, when it already stands in place.
  engine::GameObject* copy = PrefabPool::Instantiate(prefab);
  if (copy == nullptr) return nullptr;
  copy->transform().SetParent(&parent, true);
  copy->transform().SetLocalPosition(position);
  copy->transform().SetLocalRotation(engine::Quaternion::Euler(euler));
  copy->transform().SetLocalScale(Vector3::one * scale);
  copy->SetActive(true);
  return copy;
}

}  // namespace

TuningController::ControllerVariables::ControllerVariables(const Tyx_CarControllerV3& controller)
    : engineTorque(controller.engineTorque),
      engineInertia(controller.engineInertia),
      maxSpeed(controller.maxspeed),
      brakeTorque(controller.brakeTorque),
      useExhaustFlame(controller.useExhaustFlame) {
  // Without a Rigidbody the mass keeps its default value.
  if (const engine::physics::Rigidbody* body = controller.GetComponent<engine::physics::Rigidbody>()) {
    mass = body->mass();
  }
}

// --- Saved states ----------------------------------------------------------------------------

std::string TuningController::Tag(const std::string& carId) { return GameData::HashedKey(carId); }

// The suffix gives the unlock list a key of its own, apart from the tuning state of the same car.
std::string TuningController::PartsPrefsTag() const { return GameData::HashedKey(carId + "_unlocked"); }

std::optional<TuningState> TuningController::GetTuningState(const std::string& carId) {
  const std::string key = Tag(carId);
  // The result is empty when nothing was stored; text that cannot be read back also counts as no
  // saved state for the callers.
  if (!GameData::HasKey(key)) return std::nullopt;
  return TuningState::FromJson(GameData::GetString(key, std::string()));
}

namespace {

// The defaults know nothing of the teams, so each team's first free skin is added, or -1 where it
// has none.
TuningState FirstState(const TuningConfig& config) {
  TuningState state = config.DefaultState();
  state.chasisMaterialPolice = TuningController::GetTeamMaterial(Team::Police, config);
  state.chasisMaterialGang = TuningController::GetTeamMaterial(Team::Gang, config);
  return state;
}

}  // namespace

// Falls back step by step: the saved state, then a first state built from the car's config, then
// the zero state. Nothing is written to storage here.
TuningState TuningController::GetTuningState(const CarState* car) {
  if (car == nullptr) return TuningState::Zero();
  if (std::optional<TuningState> saved = GetTuningState(car->id)) return *saved;
  const TuningConfig* config = car->config.get();
  return config != nullptr ? FirstState(*config) : TuningState::Zero();
}

void TuningController::Init(const CarState& car) {
  const std::string key = Tag(car.id);
  // An existing entry is never overwritten, so this can be called again for a car that the player
  // has already tuned.
  if (GameData::HasKey(key)) return;
  const TuningConfig* config = car.config.get();
  if (config == nullptr) return;
  GameData::SetString(key, FirstState(*config).Serialize());
}

// The first option in list order that fits the team and has no primary lock wins. The -1 for none
// is meant to be passed on: ApplyWithChange turns it into the default option.
int TuningController::GetTeamMaterial(Team team, const TuningConfig& config) {
  for (const MaterialConfig& option : config.chasisMaterialConfigs) {
    if (option.team == team && option.primaryLock == LockType::NONE) return option.index;
  }
  return -1;
}

// --- The model -------------------------------------------------------------------------------

const TuningConfig* TuningController::Config() const { return config.get(); }

// The lists are emptied before they are filled, so calling this again does not enter a part twice.
// Both states are reset as well, so unsaved choices are lost.
void TuningController::Initialize() {
  chasisRenderers.clear();
  for (CarChasisRenderer* r : GetComponentsInChildren<CarChasisRenderer>(true)) chasisRenderers.emplace_back(r);
  toneRenderers.clear();
  for (CarToneRenderer* r : GetComponentsInChildren<CarToneRenderer>(true)) toneRenderers.emplace_back(r);
  carNumbers.clear();
  for (CarNumberText* t : GetComponentsInChildren<CarNumberText>(true)) carNumbers.emplace_back(t);
  carNumber = GetComponentInChildren<CarNumber>(true);
  wheelColliders.clear();
  for (Tyx_WheelCollider* w : GetComponentsInChildren<Tyx_WheelCollider>()) wheelColliders.emplace_back(w);
  improvementsContainer = GetComponentInChildren<CarImprovementsContainer>();
  carController = GetComponent<Tyx_CarControllerV3>();

  savedState = TuningState{};
  currentState = TuningState{};
  // Taken while the controller still holds its starting values; RecalculateControllerValues writes
  // from this record later. The controller has to be looked up first, or the record would hold
  // only defaults.
  defaultControllerVariables =
      carController ? ControllerVariables(*carController) : ControllerVariables();
  // Has to be read before anything calls Save, which would otherwise store an empty list over the
  // player's unlocks.
  UnlockedParts = GameData::GetArray<SavedConfig>(PartsPrefsTag(), {});
}

void TuningController::Load(bool police) {
  const TuningConfig* cfg = Config();
  if (cfg == nullptr) {
    engine::Log::Error("TuningController '" + gameObject().name() + "': no tuning asset for car \"" + carId + "\"");
    return;
  }
  if (std::optional<TuningState> saved = GetTuningState(carId)) {
    savedState = *saved;
    // The working state is a clone, so the setters can change it while savedState stays as the
    // point that Revert returns to.
    currentState = saved->Clone();
  } else {
    savedState = cfg->DefaultState();
    currentState = cfg->DefaultState();
    currentState.chasisMaterialPolice = GetTeamMaterial(Team::Police, *cfg);
    currentState.chasisMaterialGang = GetTeamMaterial(Team::Gang, *cfg);
    // Saving at once gives a new car its stored entry, and also brings savedState level with the
    // team skins just chosen.
    Save();
  }
  ApplyWithChange(police, police ? currentState.chasisMaterialPolice : currentState.chasisMaterialGang);
}

void TuningController::Save() {
  GameData::SetArray(PartsPrefsTag(), UnlockedParts);
  const std::string text = currentState.Serialize();
  GameData::SetString(PrefsTag(), text);
  // The state is read back from the written text, so savedState is what a later load would see. If
  // the text does not parse, currentState is used as it is.
  savedState = TuningState::FromJson(text).value_or(currentState);
}

void TuningController::ApplyWithChange(bool police, int skin) {
  const TuningConfig* cfg = Config();
  if (cfg == nullptr) {
    engine::Log::Error("TuningController '" + gameObject().name() + "': no tuning asset for car \"" + carId + "\"");
    return;
  }
  // Starts from the car's defaults and not from currentState. The skin is the only choice that is
  // passed in; the setters then write these values into currentState.
  TuningState state = cfg->DefaultState();
  if (police && cfg->improvements) state.improvement = 1;
  // The -1 of a team without a free skin is also caught by the range check below and ends as the
  // default option.
  if (cfg->chasisMaterial) {
    // The skin comes in a car's creation data from a peer: only an option of this car counts.
    if (skin < 0 || skin >= static_cast<int>(cfg->chasisMaterialConfigs.size())) {
      engine::Log::Warning("TuningController '" + gameObject().name() + "': skin " + std::to_string(skin) +
                           " is no chassis option of car \"" + carId + "\"; the default option is shown");
      skin = cfg->defaultChasisMaterial;
    }
    state.chasisMaterial = skin;
  }
  ApplyState(state);
}

void TuningController::ApplyState(const TuningState& given) {
  const TuningConfig* cfg = Config();
  if (cfg == nullptr) return;
  // The setters write into currentState, which may be the state being applied.
  const TuningState state = given;
  // The chassis colour goes before the material, and the wheel colour before the wheels, because
  // SetChasisMaterial and SetWheel paint with the colour found in currentState. In the other order
  // the new parts would first take the old colour.
  if (cfg->chasisColor) SetChasisColor(state.chasisColor);
  if (cfg->chasisMaterial) SetChasisMaterial(state.chasisMaterial);
  if (cfg->wheelColor) SetWheelColor(state.wheelColor);
  if (cfg->wheels) SetWheel(state.wheel);
  if (cfg->glassColor) SetGlassColor(state.glassColor);
  if (cfg->doors) SetDoors(state.door);
  // A family that the config switches off is skipped, so neither the model nor currentState
  // changes for it.
  if (cfg->wheelCamber) {
    SetFrontCamber(state.frontCamber);
    SetRearCamber(state.rearCamber);
  }
  if (cfg->clirrens) {
    SetFrontClirrens(state.frontClirrens);
    SetRearClirrens(state.rearClirrens);
  }
  if (cfg->carNumber) SetCarNumber(state.carNumber);
  if (cfg->improvements) SetImprovements(state.improvement);
  RecalculateControllerValues();
}

void TuningController::ApplyCurrentState() { ApplyState(currentState); }

void TuningController::ApplyCurrentState(bool police) {
  // Besides applying, this records the skin now shown as the given team's own; the other team's
  // skin stays. It reaches storage only with the next Save.
  currentState.improvement = police ? 1 : 0;
  (police ? currentState.chasisMaterialPolice : currentState.chasisMaterialGang) = currentState.chasisMaterial;
  ApplyState(currentState);
}

void TuningController::Revert() {
  // The clone keeps savedState out of the setters' reach, so a second revert returns to the same
  // point.
  currentState = savedState.Clone();
  ApplyState(currentState);
}

void TuningController::Revert(bool police) {
  currentState = savedState.Clone();
  currentState.improvement = police ? 1 : 0;
  // The team's recorded skin replaces the general one. A -1 here is clamped by SetChasisMaterial
  // and shows option 0.
  currentState.chasisMaterial = police ? currentState.chasisMaterialPolice : currentState.chasisMaterialGang;
  ApplyState(currentState);
}

// --- Unlocks ---------------------------------------------------------------------------------

void TuningController::Unlock(const BaseConfig& option) {
  // An option locked for good is ignored without a message. Other unlocks live only in memory
  // until Save. Unlocking the same option twice lists its index twice, which does not affect the
  // lookup.
  if (option.lockedAlways) return;
  if (std::vector<int>* parts = PartsOf(UnlockedParts, option.category)) {
    parts->push_back(option.index);
  } else {
    UnlockedParts.push_back(SavedConfig{option.category, {option.index}});
  }
}

bool TuningController::IsConfigPrimaryUnlocked(const BaseConfig& option) const {
  // An option without a primary lock counts as unlocked without any entry in the list.
  if (option.primaryLock == LockType::NONE) return true;
  const std::vector<int>* parts = PartsOf(UnlockedParts, option.category);
  return parts != nullptr && std::find(parts->begin(), parts->end(), option.index) != parts->end();
}

bool TuningController::IsConfigUnlocked(const BaseConfig& option) const {
  // The order matters: a default option is open even if it is also marked as locked for good or
  // its secondary condition is not met.
  if (option.IsDefaultConfig) return true;
  if (option.lockedAlways) return false;
  if (!option.SecondaryUnlocked()) return false;
  return IsConfigPrimaryUnlocked(option);
}

TuningState TuningController::CreateRandomState(int tier) const {
  (void)tier;
  return TuningState{};
}

void TuningController::RecalculateControllerValues() {
  Tyx_CarControllerV3* controller = carController.get();
  if (controller == nullptr) return;
  // The values come from the record made in Initialize and not from the controller's present ones,
  // so repeated calls cannot add up.
  const ControllerVariables values = defaultControllerVariables;
  controller->maxspeed = values.maxSpeed;
  controller->engineTorque = values.engineTorque;
  controller->engineInertia = values.engineInertia;
  controller->brakeTorque = values.brakeTorque;
}

void TuningController::DoorTarget(int partType, const DoorsConfig& option, Vector3 localPosition, Vector3 localEuler,
                                  Vector3& targetPosition, Vector3& targetEuler) {
  // Part type 1 gets the mirror image across the car's length: the sideways offset and the turns
  // about y and z change sign. An option offset of (0.1, 0, 0.2) moves a part at x = 1 to x = 0.9
  // here and to x = 1.1 in the other branch; a turn of 30 about y becomes -30.
  if (partType == 1) {
    targetPosition = localPosition + Vector3{-option.position.x, option.position.y, option.position.z};
    targetEuler = localEuler + Vector3{option.rotation.x, -option.rotation.y, -option.rotation.z};
  } else {
    targetPosition = localPosition + option.position;
    targetEuler = localEuler + option.rotation;
  }
}

// --- The chain's end -------------------------------------------------------------------------

bool TuningController::HasOptions(std::size_t count, const char* family) {
  if (count > 0) return true;
  // The setters can run again and again, so a family is reported once per controller and then
  // skipped quietly.
  if (std::find(warnedFamilies_.begin(), warnedFamilies_.end(), family) == warnedFamilies_.end()) {
    warnedFamilies_.emplace_back(family);
    engine::Log::Warning("TuningController: car \"" + carId + "\" has the family \"" + family +
                         "\" enabled without options; it is not applied");
  }
  return false;
}

template <class Holder>
void TuningController::Paint(const std::vector<Holder*>& holders, std::shared_ptr<engine::render::Material>& own,
                             Color color) {
  // The first holder that has a renderer stands for the group: the material in its slot tells
  // whether the car already wears its own instance. If there is no such holder, or its slot is out
  // of range, nothing is painted.
  engine::render::MeshRenderer* first = nullptr;
  int firstSlot = 0;
  for (Holder* holder : holders) {
    if (holder != nullptr && holder->Renderer() != nullptr) {
      first = holder->Renderer();
      firstSlot = holder->materialIndex;
      break;
    }
  }
  if (first == nullptr) return;
  const auto& slots = first->sharedMaterials();
  if (firstSlot < 0 || firstSlot >= static_cast<int>(slots.size())) return;
  const std::shared_ptr<engine::render::Material>& inSlot = slots[static_cast<std::size_t>(firstSlot)];
  // A slot showing some other material means that there is no instance yet or that the model was
  // changed. A tinted copy then becomes the car's own, so the material found there, which others
  // may share, keeps its colour. Otherwise the own instance is simply recoloured.
  if (own == nullptr || inSlot != own) {
    if (inSlot == nullptr) return;
    own = MaterialPainter::ApplyTint(inSlot, color, true);
  } else {
    MaterialPainter::ApplyTint(own, color, false);
  }
  for (Holder* holder : holders) {
    if (holder == nullptr || holder->Renderer() == nullptr) continue;
    const auto& current = holder->Renderer()->sharedMaterials();
    const int slot = holder->materialIndex;
    // Holders already wearing the instance have changed colour with it and need no new array. A
    // bad slot is not skipped here; ApplyMaterial logs it.
    if (slot >= 0 && slot < static_cast<int>(current.size()) && current[static_cast<std::size_t>(slot)] == own) continue;
    MaterialPainter::ApplyMaterial(own, slot, *holder->Renderer(), true);
  }
}

namespace {

// The pointers are meant for immediate use within one call. Parts destroyed since Initialize drop
// out here, so the loops over the result need no check for them.
template <class T>
std::vector<T*> Live(const std::vector<engine::Ref<T>>& refs) {
  std::vector<T*> live;
  for (const engine::Ref<T>& r : refs) {
    if (T* p = r.get()) live.push_back(p);
  }
  return live;
}

}  // namespace

void TuningController::SetChasisMaterial(int index) {
  const TuningConfig* cfg = Config();
  // An empty option list has to stop here, before ClampIndex and the array access.
  if (cfg == nullptr || !HasOptions(cfg->chasisMaterialConfigs.size(), TuningConfig::ID_CHASIS_MAT)) return;
  // Stored before the material is looked up, so the choice stands even when its material cannot be
  // found and the car keeps its look.
  currentState.chasisMaterial = ClampIndex(index, cfg->chasisMaterialConfigs.size());
  const MaterialConfig& option = cfg->chasisMaterialConfigs[static_cast<std::size_t>(currentState.chasisMaterial)];
  const std::shared_ptr<engine::render::Material> source = engine::render::Material::Find(option.material.refName());
  if (source == nullptr) {
    engine::Log::Warning("TuningController: car \"" + carId + "\" chassis option " +
                         std::to_string(currentState.chasisMaterial) + " has no material");
    return;
  }
  const bool tinted = option.colorable && cfg->chasisColor;
  // Copied even when it is not tinted, so that a later colour change works on this car's instance
  // and never on the shared source.
  chassisMaterial_ = std::make_shared<engine::render::Material>(*source);
  if (tinted) MaterialPainter::ApplyTint(chassisMaterial_, currentState.chasisColor, false);
  for (CarChasisRenderer* holder : Live(chasisRenderers)) {
    if (engine::render::MeshRenderer* renderer = holder->Renderer()) {
      MaterialPainter::ApplyMaterial(chassisMaterial_, holder->materialIndex, *renderer, true);
    }
  }
  // The slots now hold chassisMaterial_, so Paint finds its own instance there and recolours it
  // without another copy.
  if (tinted) SetChasisColor(currentState.chasisColor);
}

void TuningController::SetChasisColor(Color color) {
  // Kept even if the present skin cannot be coloured; the next colorable skin picks it up in
  // SetChasisMaterial.
  currentState.chasisColor = color;
  const TuningConfig* cfg = Config();
  if (cfg != nullptr && cfg->chasisMaterial && !cfg->chasisMaterialConfigs.empty()) {
    // The index is clamped again because currentState can come from storage or from the defaults
    // without having passed through SetChasisMaterial.
    const std::size_t i = static_cast<std::size_t>(ClampIndex(currentState.chasisMaterial, cfg->chasisMaterialConfigs.size()));
    if (!cfg->chasisMaterialConfigs[i].colorable) return;
  }
  Paint(Live(chasisRenderers), chassisMaterial_, color);
}

void TuningController::SetWheelColor(Color color) {
  currentState.wheelColor = color;
  // Wheel models change with the wheel option: their renderers are looked up on every call.
  Paint(GetComponentsInChildren<CarWheelRenderer>(), wheelMaterial_, color);
}

void TuningController::SetGlassColor(Color color) {
  currentState.glassColor = color;
  // The first call replaces the glass material with a tinted copy, and later ones recolour that
  // copy.
  Paint(Live(toneRenderers), glassMaterial_, color);
}

void TuningController::SetWheel(int index) {
  const TuningConfig* cfg = Config();
  if (cfg == nullptr) return;
  const std::vector<PrefabConfig>& options = cfg->wheelConfigs();
  if (!HasOptions(options.size(), TuningConfig::ID_WHEEL)) return;
  // Stored before the template check, so an option without a template is still remembered as the
  // choice.
  currentState.wheel = ClampIndex(index, options.size());
  const PrefabConfig& option = options[static_cast<std::size_t>(currentState.wheel)];
  if (!option.prefab.valid()) {
    engine::Log::Warning("TuningController: car \"" + carId + "\" wheel option " + std::to_string(currentState.wheel) +
                         " has no template; the wheels keep their models");
    return;
  }
  for (Tyx_WheelCollider* wheel : Live(wheelColliders)) {
    engine::Transform* model = wheel->wheelModel.get();
    if (model == nullptr) continue;
    // The old models are hidden before the new one is added; done afterwards, this loop would hide
    // the new one too.
    for (int i = 0; i < model->childCount(); ++i) model->GetChild(i)->gameObject().SetActive(false);
    // The two scales multiply: an option scale of 1.1 on a car with a wheelsScale of 0.5 gives
    // 0.55.
    PlaceCopy(option.prefab, *model, option.positionOffset, option.rotationOffset, option.scale * cfg->wheelsScale);
  }
  // The fresh copies arrive with their template's material, so the stored colour has to be painted
  // again.
  if (option.colorable) SetWheelColor(currentState.wheelColor);
}

// The clearance goes in as the suspension distance of the two wheels on that axle. A missing wheel
// or one without a physics collider is passed over, and the other one is still set.
void TuningController::SetAxle(bool front, float clearance) {
  Tyx_CarControllerV3* controller = carController.get();
  if (controller == nullptr) return;
  for (const engine::Ref<Tyx_WheelCollider>& ref : front ? std::vector{controller->FrontLeftWheelCollider, controller->FrontRightWheelCollider}
                                                         : std::vector{controller->RearLeftWheelCollider, controller->RearRightWheelCollider}) {
    if (Tyx_WheelCollider* wheel = ref.get()) {
      if (engine::physics::WheelCollider* collider = wheel->wheelCollider()) collider->SetSuspensionDistance(clearance);
    }
  }
}

// Unlike the clearance, the camber is a field of the wheel component itself, so no physics
// collider is needed.
void TuningController::SetAxleCamber(bool front, float camber) {
  Tyx_CarControllerV3* controller = carController.get();
  if (controller == nullptr) return;
  for (const engine::Ref<Tyx_WheelCollider>& ref : front ? std::vector{controller->FrontLeftWheelCollider, controller->FrontRightWheelCollider}
                                                         : std::vector{controller->RearLeftWheelCollider, controller->RearRightWheelCollider}) {
    if (Tyx_WheelCollider* wheel = ref.get()) wheel->camber = camber;
  }
}

void TuningController::SetFrontClirrens(float value) {
  // The state keeps the 0..1 position and not the resulting distance. With limits of 0.1 and 0.3 a
  // value of 0.25 gives 0.15, and 1.4 is stored as 1 and gives 0.3.
  currentState.frontClirrens = Mathf::Clamp01(value);
  if (const TuningConfig* cfg = Config()) {
    SetAxle(true, Mathf::Lerp(cfg->clirrensConfig.min, cfg->clirrensConfig.max, currentState.frontClirrens));
  }
}

void TuningController::SetRearClirrens(float value) {
  // Same mapping as at the front and with the same limits, but the position is stored separately,
  // so the car can sit lower at one end.
  currentState.rearClirrens = Mathf::Clamp01(value);
  if (const TuningConfig* cfg = Config()) {
    SetAxle(false, Mathf::Lerp(cfg->clirrensConfig.min, cfg->clirrensConfig.max, currentState.rearClirrens));
  }
}

void TuningController::SetFrontCamber(float value) {
  // Also stored as a 0..1 position: with limits of -10 and 0, a value of 0.5 sets -5.
  currentState.frontCamber = Mathf::Clamp01(value);
  if (const TuningConfig* cfg = Config()) {
    SetAxleCamber(true, Mathf::Lerp(cfg->camberConfig.min, cfg->camberConfig.max, currentState.frontCamber));
  }
}

void TuningController::SetRearCamber(float value) {
  // Stored even when there is no config to turn it into an angle; the wheels then keep theirs.
  currentState.rearCamber = Mathf::Clamp01(value);
  if (const TuningConfig* cfg = Config()) {
    SetAxleCamber(false, Mathf::Lerp(cfg->camberConfig.min, cfg->camberConfig.max, currentState.rearCamber));
  }
}

void TuningController::SetCarNumber(std::string number) {
  currentState.carNumber = std::move(number);
  // The plate and the texts read the stored copy, because the parameter has been moved from by
  // now. A car may have either, both or none.
  if (CarNumber* plate = carNumber.get()) plate->UpdateNumber(currentState.carNumber);
  for (CarNumberText* text : Live(carNumbers)) text->UpdateNumber(currentState.carNumber);
}

void TuningController::SetDoors(int index) {
  const TuningConfig* cfg = Config();
  if (cfg == nullptr || !HasOptions(cfg->doorConfigs.size(), TuningConfig::ID_DOORS)) return;
  // The doors' interactive parts take the option's targets through DoorTarget once the car
  // carries them; the choice is stored either way.
  currentState.door = ClampIndex(index, cfg->doorConfigs.size());
}

void TuningController::SetImprovements(int index) {
  CarImprovementsContainer* container = improvementsContainer.get();
  // Without a container there is nowhere to put an add-on, so the choice is not stored either.
  if (container == nullptr) {
    engine::Log::Error("No ImprovementsContainer! " + gameObject().name());
    return;
  }
  // The shown add-on goes back under the template it was taken from.
  if (engine::GameObject* shown = container->shown.get()) {
    // A valid shownTemplate is handed over with the object so that it returns to the matching
    // pool; without one, only the object itself can be given.
    if (container->shownTemplate.valid()) {
      PrefabPool::Destroy(container->shownTemplate, *shown);
    } else {
      PrefabPool::Destroy(*shown);
    }
  }
  // Cleared before the checks below, since several of them return early; otherwise the container
  // would still name an object already given back, and the next call would give it back again.
  container->shown = nullptr;
  container->shownTemplate = engine::TemplateRef();
  const TuningConfig* cfg = Config();
  if (cfg == nullptr || !HasOptions(cfg->improvementConfigs.size(), TuningConfig::ID_IMPROVEMENTS)) return;
  currentState.improvement = ClampIndex(index, cfg->improvementConfigs.size());
  const PrefabConfig& option = cfg->improvementConfigs[static_cast<std::size_t>(currentState.improvement)];
  // An option without a template is allowed and means that nothing is mounted; the choice is
  // already stored.
  if (!option.prefab.valid()) return;
  if (engine::GameObject* copy =
          PlaceCopy(option.prefab, container->transform(), option.positionOffset, option.rotationOffset, option.scale)) {
    container->shown = copy;
    // Remembered together with the copy, because the next change needs it to give the copy back.
    container->shownTemplate = option.prefab;
  }
}

void TuningController::ClonedStep(const engine::CloneMap& map) {
  // The base step maps the link to the next tuning object; the rest maps the parts, without which
  // the copy's setters would change the original car.
  TuningBehaviour::ClonedStep(map);
  for (auto& r : chasisRenderers) r = map.Map(r);
  for (auto& r : toneRenderers) r = map.Map(r);
  for (auto& r : wheelColliders) r = map.Map(r);
  for (auto& r : carNumbers) r = map.Map(r);
  carNumber = map.Map(carNumber);
  improvementsContainer = map.Map(improvementsContainer);
  carController = map.Map(carController);
  // A copy paints its own instances: the original's stay with the original.
  chassisMaterial_ = nullptr;
  // With no instance of its own, the copy's first Paint sees null and makes a new one, even though
  // its slots may still show the original's material.
  wheelMaterial_ = nullptr;
  glassMaterial_ = nullptr;
}

}  // namespace game
