#pragma once
// SpawnManager: puts the local player into the match of a level. Each spawn request runs a
// routine: after a pause, a device that is not the master waits until the master has spawned
// ("MasterHasSpawned") and every player before it in name order has spawned ("IsSpawned");
// in quick play the team is swapped or balanced; the saved model, car and gun of the team are
// chosen; a spawn point of the team is picked and the player object is created over the
// network 2 m above it, with the chosen gun as creation data. The player's car is made by the
// master: at once for its own spawn, on an "InstantiateCar" request for the others, which it
// checks before it honours it.
//
// Spawn points register themselves (kz_SpawnPoint); the team arrays are sorted by name.
// The manager's object carries the scene NetView that receives "InstantiateCar".

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "engine/net/types.h"
#include "engine/net/view.h"
#include "game/foundation/team.h"

namespace game {

class CarState;
class kz_GameController;
class kz_SpawnPoint;

class SpawnManager : public engine::Behaviour {
  BC_COMPONENT(SpawnManager, engine::Behaviour)

 public:
  enum class SpawnType : std::uint8_t { Select = 0, Random = 1, RoundRobin = 2, Instant = 3 };

  static constexpr double Wait = 2.0;     // seconds between the steps of a spawn
  static constexpr float Radius = 10.0f;  // metres: a point is taken while a collider is this near
  static constexpr float PlayerHeight = 2.0f;  // metres above the point where the player appears
  static constexpr float CarPositionTolerance = 0.5f;  // metres: how far a requested car may be from its place

  // --- Scene settings ---------------------------------------------------------------------
  SpawnType Type = SpawnType::Random;
  engine::TemplateRef PlayerPrefab;  // its name is the networked template name
  int checkLayers = 0;               // layers that make a point count as taken

  // --- State --------------------------------------------------------------------------------
  std::vector<engine::Ref<kz_SpawnPoint>> SpawnPoint;         // every registered point, in order
  std::vector<engine::Ref<kz_SpawnPoint>> policeSpawnPoints;  // sorted by object name
  std::vector<engine::Ref<kz_SpawnPoint>> gangsSpawnPoints;
  engine::Ref<engine::net::NetView> view;

  // The level's controller, given by the controller at level start.
  kz_GameController* GameController() const;
  void SetController(kz_GameController& controller);

  // --- Spawning -----------------------------------------------------------------------------
  // Starts a spawn routine; the old player object (may be null) is removed when the new one
  // is made. Each call starts its own routine.
  void SpawnPlayer(engine::GameObject* oldPlayer);
  // The creation itself; false when nothing was created (no template, round over, wrong
  // scene, not in a room).
  bool SpawnPlayer(engine::Vector3 position, engine::Quaternion rotation, engine::Vector3 carPosition,
                   engine::GameObject* oldPlayer);
  // A spawn routine is running.
  bool IsSpawning() const;

  // Receiver of "InstantiateCar" (match_calls::kInstantiateCar); honoured on the master only, after its checks.
  void InstantiateCar(const std::string& ID, engine::Vector3 position, engine::Quaternion rotation,
                      std::uint8_t team, std::int32_t skin, std::int32_t playerID);
  // Why a request is refused, or empty when it may be honoured. `sender` is the stamped
  // sender (null when he is not in the room).
  std::string CarRequestRefusal(const engine::net::Player* sender, engine::Vector3 position,
                                engine::Quaternion rotation, std::uint8_t team, std::int32_t playerID) const;

  void RegisterSpawnPoint(kz_SpawnPoint& point);
  void UnRegisterSpawnPoint(kz_SpawnPoint& point);

  // The place of the next spawn by `Type`; the car position is the origin unless a point of
  // the team was chosen by the ring rule.
  void GetSpawnPoint(engine::Vector3& position, engine::Quaternion& rotation, engine::Vector3& carPosition);
  // The ring rule over a team's points: start at the team's player count less one (clamped),
  // take the first point that no collider of `checkLayers` is near, and the last one tried
  // untested once every other was taken. Null for no points.
  kz_SpawnPoint* RingPoint(const std::vector<engine::Ref<kz_SpawnPoint>>& points, int teamPlayers) const;
  static void GetPositions(const kz_SpawnPoint& point, engine::Vector3& position, engine::Quaternion& rotation,
                           engine::Vector3& carPosition);

  // --- Team choice (the room's players of the local client) ---------------------------------
  bool SpawnLessHalf() const;
  bool AllPreviosPlayersSpawned() const;
  Team AutoBalanceTeam() const;
  static Team RandomTeam();

  // The same rules on a given player list.
  static bool SpawnLessHalf(const std::vector<const engine::net::Player*>& players);
  // True when each player before `localActor` (by nickname, then actor number) has spawned,
  // or when `localActor` is first or not among them.
  static bool AllPreviosPlayersSpawned(std::vector<const engine::net::Player*> players, int localActor);
  static Team AutoBalanceTeam(const std::vector<const engine::net::Player*>& players);
  // The team a spawn plays: unchanged outside quick play (no saved team counts as quick
  // play); in quick play the other side for the master and while fewer than half have
  // spawned, else balanced.
  static Team ChooseTeam(bool quickPlay, Team saved, bool master, const std::vector<const engine::net::Player*>& players);

  // --- Choices of the saved team ------------------------------------------------------------
  void SetModels();
  void SetCar(Team team);
  void SetModel(Team team);
  void SetGun(Team team);
  void SpawnBot(Team team);
  // A random catalogue car that a bot of `team` may drive (its bot team, with a bot model),
  // drawn with the device's random; null when there is none.
  static const CarState* BotCar(Team team);
  // Where the bot of `team` starts: the car place of the team's last point, facing away from
  // it for Gang. False (logged) without a point of the team.
  bool BotPlace(Team team, engine::Vector3& position, engine::Quaternion& rotation) const;

  static void RegisterMethods(engine::MethodBuilder<SpawnManager>& m);
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine SpawnRoutine(engine::Ref<engine::GameObject> oldPlayer);
  void SortTeams();
  engine::net::NetView* OwnView();
  void RandomPoint(engine::Vector3& position, engine::Quaternion& rotation) const;
  // The highest view id of the actor's objects made from the player template; 0 for none.
  int NewestPlayerView(int actor) const;

  engine::Ref<kz_GameController> controller_;
  bool started_ = false;
  // Per actor: the id of his newest player object that has had its car.
  std::map<int, int> carGivenFor_;
};

}  // namespace game
