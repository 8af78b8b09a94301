#pragma once
// Tyx_SceneManager: the scene's registry of the vehicle layer: the local player's active
// vehicle, the driving camera and dashboard that follow it, and every car of the scene (held by
// reference; the registry owns none of them). Each frame it follows the engine's current
// camera and, while the slow-motion key is held, runs the game at 0.2 of its speed, then gives
// back the time scale it found when it was created.
//
// A scene has one: the one the level places, else "_TyxSceneManager", made on first use of
// Instance(). The device caches it by handle, so after a scene load the old one reads as gone
// and the next Instance() finds or makes the new scene's own.

#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"

namespace game {

class Tyx_Settings;
class Tyx_CarControllerV3;
class Tyx_Camera;
class Tyx_UIDashboardDisplay;
class Tyx_Recorder;
class Tyx_AICarController;

class Tyx_SceneManager : public engine::Behaviour {
  BC_COMPONENT(Tyx_SceneManager, engine::Behaviour)

 public:
  enum class RecordMode : int { Neutral = 0, Play = 1, Record = 2 };

  static constexpr const char* kObjectName = "_TyxSceneManager";
  static constexpr double kSlowMotionTimeScale = 0.2;

  engine::Ref<Tyx_CarControllerV3> activePlayerVehicle;
  engine::Ref<Tyx_Camera> activePlayerCamera;
  engine::Ref<Tyx_UIDashboardDisplay> activePlayerCanvas;
  engine::Ref<engine::render::Camera> activeMainCamera;
  // A car that announces itself becomes the player vehicle. Levels keep it off: the match
  // registers the local player's car itself, and a parked or placed car must not take over
  // the camera and the touch controls.
  bool registerFirstVehicleAsPlayer = true;
  bool disableUIWhenNoPlayerVehicle = false;
  engine::Ref<Tyx_Recorder> recorder;
  RecordMode recordMode = RecordMode::Neutral;
  // The time scale when the registry was created; slow motion gives it back.
  float orgTimeScale = 1.0f;
  std::vector<engine::Ref<Tyx_CarControllerV3>> allVehicles;

  // The scene's registry: the cached one, else the first in the open scenes, else a new
  // object "_TyxSceneManager" with a new registry.
  static Tyx_SceneManager* Instance();

  // The local player's vehicle is `vehicle`, and the active driving camera follows it. The
  // two- and three-argument forms also set its control and then its engine (SetEngine).
  void RegisterPlayer(Tyx_CarControllerV3* vehicle);
  void RegisterPlayer(Tyx_CarControllerV3* vehicle, bool isControllable);
  void RegisterPlayer(Tyx_CarControllerV3* vehicle, bool isControllable, bool engineState);
  // Clears the player vehicle and lets the driving camera go of it; nothing without one.
  void DeRegisterPlayer();

  void CreationStep() override;
  // Listens to the cars' announcements while enabled.
  void EnableStep() override;
  void DisableStep() override;
  void FrameStep() override;

 private:
  void VehicleSpawned(Tyx_CarControllerV3* vehicle);
  void VehicleDestroyed(Tyx_CarControllerV3* vehicle);

  engine::EventToken spawnedToken_;
  engine::EventToken destroyedToken_;
  // A driving camera that was enabled becomes activePlayerCamera.
  void CameraSpawned(engine::GameObject* rig);
  engine::EventToken cameraToken_;
  // A waypoint AI driver announced or destroyed: its car joins or leaves allVehicles.
  void AISpawned(Tyx_AICarController* driver);
  // Adds `vehicle` to allVehicles unless it is there.
  void ListVehicle(Tyx_CarControllerV3* vehicle);
  engine::EventToken aiSpawnedToken_;
  engine::EventToken aiDestroyedToken_;
  // The device's settings asset, cached on first use.
  Tyx_Settings& TyxSettings();

  Tyx_Settings* settings_ = nullptr;
};

}  // namespace game
