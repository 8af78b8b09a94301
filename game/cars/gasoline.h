#pragma once
// Gasoline: a match car's fuel level, 0 to 1. It burns with engine speed on the copy whose
// driver sits here; an empty car is held to LowGasolineSpeed until it is refuelled. The body
// stream sets the starting level and carries the level to the other copies.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/foundation/team.h"

namespace game {

class Tyx_CarControllerV3;
class VehicleManager;

class Gasoline : public engine::Behaviour {
  BC_COMPONENT(Gasoline, engine::Behaviour)

 public:
  static constexpr float LowGasolineSpeed = 30.0f;  // km/h
  static constexpr float PoliceDefaultValue = 0.75f;
  static constexpr float GangDefaultValue = 0.25f;

  // Burn per second at full engine speed; below it the tank counts as empty.
  float consumptionCoef = 0.0001f;
  float defaultValue = 1.0f;
  // The controller's top speed when the component woke up, given back by a refuel.
  float startSpeed = 0.0f;
  engine::Ref<VehicleManager> carManager;
  engine::Ref<Tyx_CarControllerV3> car;

  float GasolineValue() const { return gasoline_; }
  // Clamped to 0..1.
  void SetGasolineValue(float value);
  // The car's engine runs and the car is driven here.
  bool engineRunning() const;

  // Adds fuel and gives an empty car its top speed back; with playAudio, the configured
  // refuel clip as an interface sound.
  void Refuel(float value, bool playAudio);
  // The starting level of a car of `team`.
  void SetInitValue(Team team);
  // The empty-car limit without burning.
  void RefreshEngineState();

  void CreationStep() override;
  void PhysicsStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  float gasoline_ = 1.0f;
};

}  // namespace game
