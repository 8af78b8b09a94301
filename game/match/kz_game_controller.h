#pragma once
// kz_GameController: the match of one level scene on one device. It starts the level (save,
// room checks, fade-in, the first spawn, the join line, lives), spawns and respawns the local
// player or turns the device into a spectator, decides that a team is eliminated and tells
// every device ("GameOver"), keeps the room's team scores on the HUD, writes the leave and
// master-switch lines of the kill feed, and goes back to the menu scene when the room is left
// or the connection is lost. It hears the room only through the scene's callback hub.
//
// The round clock (kz_RoundTime) sits on the same object and ends the round; the controller
// gives it the winning team.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/net/types.h"
#include "engine/render/camera.h"
#include "game/cars/car.h"
#include "game/foundation/team.h"
#include "game/match/kz_net_helper.h"

namespace game {

namespace Brisk::Korvane {
class MinimapController;
}  // namespace Brisk::Korvane
class FPSCanvas;
class HumanPlayer;
class PursuitController;
class kz_RoundTime;
class SpawnManager;
class Tyx_CarControllerV3;
class Tyx_Camera;
class Weapons;
class VehicleManager;
class Qek_ImpactParticleProcessor;

class kz_GameController : public kz_NetHelper {
  BC_COMPONENT(kz_GameController, kz_NetHelper)

 public:
  // The controller of the open level scene, or null where none is open.
  static kz_GameController* Instance();

  // --- Scene settings ---------------------------------------------------------------------
  std::string ReturnScene;  // loaded when the match is left (the menu scene)
  std::string NextLevel;    // the level the room plays after this round
  engine::Ref<engine::GameObject> RoomCamera;   // overview shown before the player exists
  engine::Ref<engine::GameObject> SkyCamera;    // switched off at level start
  engine::Ref<engine::GameObject> GhostCamera;  // the spectator camera object
  // The level's driving camera: on while the local player drives, off at level start, on
  // leaving a car and for a spectator.
  engine::Ref<Tyx_Camera> CarCamera;
  engine::Ref<kz_RoundTime> roundTime;
  engine::Ref<SpawnManager> spawnManager;
  // The level's weapon catalogue.
  engine::AssetRef<Weapons> weapons;
  // Shows the level's hits on surfaces and bodies.
  engine::AssetRef<Qek_ImpactParticleProcessor> impactProcessor;
  // The police pursuit timer of the level.
  engine::Ref<PursuitController> pursuit;
  // The on-foot touch layer: hidden at level start, at death and for a spectator; shown with
  // the new player's touch input at each local spawn.
  engine::Ref<game::FPSCanvas> FPSCanvas;
  // The level's map holder: the full map and the minimap, their target and team colours.
  engine::Ref<Brisk::Korvane::MinimapController> mapController;
  // The touch driving controls: shown and hidden with the driving camera.
  engine::Ref<engine::GameObject> DrivingCanvas;

  // --- Run-time state -----------------------------------------------------------------------
  bool IsDead = false;     // the local player has no life left (spectator)
  bool IsRespawn = false;  // the next spawn is a respawn after a death
  Team WinTeam = Team::Gang;
  int policeScores = 0;
  int gangScores = 0;

  // The car whose enter zone the local player stands in (none elsewhere); the enter and exit
  // buttons act on it.
  engine::Ref<VehicleManager> VehicleToEnter;
  // The car the local player drives, null on foot. The controller keeps a copy of the car's
  // record (its handles), so a car that is gone reads as none. Setting it makes the car's
  // controller the vehicle layer's player vehicle, or none when cleared; the level start
  // clears it.
  const Car* CurrentCar() const;
  void SetCurrentCar(const Car* car);
  // The local player got into `car` / out of the car he drove (the events of EventManager).
  void OnLocalEnterCar(Car* car);
  void OnLocalExitCar(engine::Transform* player = nullptr);
  // Switches the driving camera's object on or off, and the touch driving controls with it
  // (nothing without them).
  void ShowCarCamera(bool shown);

  // The local player object; null before the first spawn.
  engine::GameObject* m_Player() const { return player_.get(); }
  void SetPlayer(engine::GameObject* player) { player_ = player; }
  // The local player was created: he becomes m_Player and both room scores are shown.
  void OnSpawnPlayer(HumanPlayer* player);

  // The camera that renders the world now. With none set: warns "No Camera has been setup."
  // and takes the engine's current camera.
  engine::render::Camera* CameraRendered();
  // Keeps the present camera when its depth is greater than the new one's.
  void SetCameraRendered(engine::render::Camera* camera);

  // --- Match ------------------------------------------------------------------------------------
  // Spawns or respawns the local player, or turns the device into a spectator.
  void SpawnPlayer();
  // Elimination check for the saved team, or for a given one (Default: nothing).
  void CheckGameEnd();
  void CheckGameEnd(Team team);
  // Receiver of "GameOver"(losing team); checks the stamped sender first.
  void GameOver(std::uint8_t looseTeam);
  // Winner by the scores when time is up; a tie goes to Gang.
  void TimeGameOver();
  // Leaves the spectator view for the room camera and the player list.
  void GhostCameraStop();
  // Whether the pause menu's respawn may act now: the local player object exists.
  bool MayRespawnFromMenu() const;

  // The losing team's elimination: true while one room player of `team` has no "Dead" or
  // "Dead" false.
  static bool HasLivingMember(const std::vector<const engine::net::Player*>& team);
  // Whether a "GameOver"(looseTeam) sent by `sender` may end the round: the team byte is
  // Police or Gang, and the sender is the master, or a room player of the losing team whose
  // "Dead" is true.
  static bool GameOverAllowed(const engine::net::Player* sender, std::uint8_t looseTeam);

  static void RegisterMethods(engine::MethodBuilder<kz_GameController>& m);
  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void ApplicationPauseStep(bool paused) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void LevelStart();
  void OnLeftRoom();
  void OnPlayerLeft(const engine::net::Player& player);
  void OnMasterSwitched(const engine::net::Player& newMaster);
  void OnRoomPropertiesChanged(const engine::ValueTextTable& changed);
  void OnDisconnected(engine::net::DisconnectCause cause);
  void ReturnToMenu();
  void Subscribe();
  void Unsubscribe();

  engine::Ref<engine::GameObject> player_;
  Car currentCar;
  engine::Ref<engine::Component> cameraRendered_;  // an engine::render::Camera
  bool noCameraLogged_ = false;  // "No Camera has been setup." said while there is none
  engine::Ref<engine::Component> hub_;             // the kz_NetCallbacks subscribed to
  bool returning_ = false;                         // the return scene is being loaded
};

}  // namespace game
