#pragma once
// Tyx: the vehicle layer's facade for the touch controls, the dashboard buttons and test
// scenes: spawning a car, making it the player vehicle and switching its control and engine.

#include "engine/core/math.h"
#include "engine/core/template.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

class Tyx_CarControllerV3;

struct Tyx {
  // A copy of `carTemplate` at the pose, active, with its control and engine as asked (the
  // engine runs at once or is off), made the player vehicle when asked. Null (logged) when
  // the template has no controller on its root.
  static Tyx_CarControllerV3* SpawnTyx(const engine::TemplateRef& carTemplate, engine::Vector3 position,
                                       engine::Quaternion rotation, bool registerAsPlayerVehicle, bool isControllable,
                                       bool isEngineRunning);

  // The scene registry's RegisterPlayer and DeRegisterPlayer.
  static void RegisterPlayerVehicle(Tyx_CarControllerV3* vehicle);
  static void RegisterPlayerVehicle(Tyx_CarControllerV3* vehicle, bool isControllable);
  static void RegisterPlayerVehicle(Tyx_CarControllerV3* vehicle, bool isControllable, bool engineState);
  static void DeRegisterPlayerVehicle();

  static void SetControl(Tyx_CarControllerV3* vehicle, bool isControllable);
  // True begins the delayed start; false stops the engine at once.
  static void SetEngine(Tyx_CarControllerV3* vehicle, bool engineState);
  static void SetMobileController(Tyx_Settings::MobileController mobileController);
  // Units and the gearbox kind are the settings asset's alone; these change nothing.
  static void SetUnits(Tyx_Settings::Units units) { (void)units; }
  static void SetAutomaticGear(bool automatic) { (void)automatic; }

  // The dashboard's recorder buttons: they act on the scene registry's recorder, and do
  // nothing while the scene has none.
  static void StartStopRecord();
  static void StartStopReplay();
  static void StopRecordReplay();
};

}  // namespace game
