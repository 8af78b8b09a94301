#pragma once
// TuningController: the end of a car model's tuning chain. It loads the player's saved look of
// the car (one JSON text under the car's hashed key), applies it to the model (paint, wheels,
// glass, clearance, camber, plate, add-on part), reverts and saves it, and keeps the options
// the player has unlocked (under "<car id>_unlocked"). Its owner calls Initialize first, then
// Load (garage) or ApplyWithChange (a match car, with its team and skin).
//
// Each painted family (chassis, wheel paint, glass) has one material instance per car, made
// when the option changes and tinted in place, so dragging a colour makes no new materials.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/render/material.h"
#include "game/cars/tuning_behaviour.h"
#include "game/cars/tuning_state.h"
#include "game/foundation/team.h"

namespace game {

class CarChasisRenderer;
class CarImprovementsContainer;
class CarNumber;
class CarNumberText;
class CarState;
class CarToneRenderer;
class RendererHolder;
class Tyx_CarControllerV3;
class Tyx_WheelCollider;

class TuningController : public TuningBehaviour {
  BC_COMPONENT(TuningController, TuningBehaviour)

 public:
  // The controller values tuning may write, as the car was built.
  struct ControllerVariables {
    float engineTorque = 0.0f;
    float engineInertia = 0.0f;
    float maxSpeed = 0.0f;
    float maxEngineSoundPitch = 0.0f;  // stays 0
    float brakeTorque = 0.0f;
    float mass = 0.0f;
    bool useExhaustFlame = false;

    ControllerVariables() = default;
    explicit ControllerVariables(const Tyx_CarControllerV3& controller);
  };

  // One unlocked-parts record: a family and the option indices unlocked in it.
  struct SavedConfig {
    std::string category;
    std::vector<int> parts;

    template <class V>
    void Fields(V& v) {
      v("category", category);
      v("parts", parts);
    }
  };

  std::string carId;
  engine::AssetRef<TuningConfig> config;

  TuningState savedState;
  TuningState currentState;
  // Family → unlocked indices, in the order the families were first unlocked.
  std::vector<SavedConfig> UnlockedParts;

  std::vector<engine::Ref<CarChasisRenderer>> chasisRenderers;
  std::vector<engine::Ref<CarToneRenderer>> toneRenderers;
  std::vector<engine::Ref<Tyx_WheelCollider>> wheelColliders;
  std::vector<engine::Ref<CarNumberText>> carNumbers;
  engine::Ref<CarNumber> carNumber;
  engine::Ref<CarImprovementsContainer> improvementsContainer;
  engine::Ref<Tyx_CarControllerV3> carController;
  ControllerVariables defaultControllerVariables;

  // --- Saved states --------------------------------------------------------------------------
  // The saved look of a catalogue car; for a car never saved, what Init would store (written
  // nowhere); for no car (or one without a tuning asset) a state of zeros.
  static TuningState GetTuningState(const CarState* car);
  // The text under the car's key; none when missing or unreadable (the latter logged).
  static std::optional<TuningState> GetTuningState(const std::string& carId);
  // The hashed key text of the id.
  static std::string Tag(const std::string& carId);
  std::string PrefsTag() const { return Tag(carId); }
  std::string PartsPrefsTag() const;
  // Stores the default look with both team materials when the car has none; does not commit.
  static void Init(const CarState& car);
  // The `index` of the first chassis option of the team that needs no unlock; -1 for none.
  static int GetTeamMaterial(Team team, const TuningConfig& config);

  // --- The model -----------------------------------------------------------------------------
  // Collects the targets, resets both states, snapshots the controller, reads the unlocks.
  void Initialize();
  // The saved look (created and stored when missing), shown with the team's material.
  void Load(bool police);
  // Stores the unlocks and the current state (the caller commits the record).
  void Save();
  // The default look with `skin` as the chassis option (a skin outside the options: the
  // default option, logged) and, for Police, add-on part 1.
  void ApplyWithChange(bool police, int skin);
  void ApplyState(const TuningState& state);
  void ApplyCurrentState();
  // Records the current chassis option as the team's, with the team's add-on.
  void ApplyCurrentState(bool police);
  void Revert();
  // The saved look with the team's chassis option and add-on.
  void Revert(bool police);

  // --- Unlocks -------------------------------------------------------------------------------
  void Unlock(const BaseConfig& option);
  bool IsConfigUnlocked(const BaseConfig& option) const;
  bool IsConfigPrimaryUnlocked(const BaseConfig& option) const;

  TuningState CreateRandomState(int tier) const;
  // Writes the snapshot's top speed, torque, inertia and brake torque back.
  void RecalculateControllerValues();

  // Where a front door's interaction takes it: the left door (part type 0) adds the option's
  // offset and rotation to its pose, the right door (type 1) mirrors them.
  static void DoorTarget(int partType, const DoorsConfig& option, engine::Vector3 localPosition,
                         engine::Vector3 localEuler, engine::Vector3& targetPosition, engine::Vector3& targetEuler);

  // --- The chain's end -----------------------------------------------------------------------
  void SetChasisMaterial(int index) override;
  void SetChasisColor(engine::Color color) override;
  void SetWheel(int index) override;
  void SetWheelColor(engine::Color color) override;
  void SetGlassColor(engine::Color color) override;
  void SetFrontClirrens(float value) override;
  void SetRearClirrens(float value) override;
  void SetFrontCamber(float value) override;
  void SetRearCamber(float value) override;
  void SetCarNumber(std::string number) override;
  void SetDoors(int index) override;
  void SetImprovements(int index) override;

  void ClonedStep(const engine::CloneMap& map) override;

 private:
  const TuningConfig* Config() const;
  // False (warned once per family) when an enabled family has no options to apply.
  bool HasOptions(std::size_t count, const char* family);
  void SetAxle(bool front, float clearance);
  void SetAxleCamber(bool front, float camber);
  // Tints the family's own material instance, making it from the first slot when the slot no
  // longer holds it, and puts it into every renderer's slot.
  template <class Holder>
  void Paint(const std::vector<Holder*>& holders, std::shared_ptr<engine::render::Material>& own, engine::Color color);

  std::shared_ptr<engine::render::Material> chassisMaterial_;
  std::shared_ptr<engine::render::Material> wheelMaterial_;
  std::shared_ptr<engine::render::Material> glassMaterial_;
  std::vector<std::string> warnedFamilies_;
};

}  // namespace game
