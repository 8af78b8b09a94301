/*
 * Takes a spawn request from its first pause to a finished player with a car, and serves the car
 * requests of other devices when this one is the master. Spawn points collect in one list, from
 * which sorted team arrays are rebuilt. The spawn routine settles the team first, then the car,
 * model and gun, then the place, because each step reads what the one before it stored in GameData
 * or published as a player property. The spawned flags of the master and of the players release
 * the devices that are still waiting, so they are set late in the creation.
 */
#include "game/match/spawn_manager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "engine/physics/physics.h"
#include "game/cars/car_settings.h"
#include "game/cars/kz_player_car.h"
#include "game/cars/tuning_controller.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_net_helper.h"
#include "game/match/kz_round_time.h"
#include "game/match/kz_spawn_point.h"
#include "game/match/kz_ui_manager.h"
#include "game/match/match_calls.h"
#include "game/players/kz_player_animator.h"
#include "game/players/player_spawn.h"

namespace game {

using engine::GameObject;
using engine::Quaternion;
using engine::Ref;
using engine::Vector3;
using engine::net::Client;
using engine::net::Player;

namespace {

// The name a team's spawn array goes by: the police array for Police, the gang one otherwise.
const char* ArrayTeamName(Team team) { return team == Team::Police ? "Police" : "Gang"; }

bool InRoom() { return Client::Current().IsInRoom(); }

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Orders players by nickname, then by actor number, so that equal names still give every
// device the same order.
bool NameOrder(const Player* a, const Player* b) {
  if (a->nickname != b->nickname) return a->nickname < b->nickname;
  return a->actor < b->actor;
}

// Null entries are skipped. The count reads the published "team" property, not GameData, so a
// player counts for a side only once that property is set.
int CountTeam(const std::vector<const Player*>& players, Team team) {
  return static_cast<int>(std::count_if(players.begin(), players.end(), [team](const Player* p) {
    return p != nullptr && p->Get<std::int64_t>("team") == static_cast<std::int64_t>(team);
  }));
}

}  // namespace

// --- Controller and points -------------------------------------------------------------------

kz_GameController* SpawnManager::GameController() const { return controller_.get(); }

void SpawnManager::SetController(kz_GameController& controller) { controller_ = &controller; }

// A point registered twice is kept once. Before the start the point only joins the full list, and
// StartStep sorts them together; afterwards the team arrays are rebuilt at once, so a late point
// can be chosen too.
void SpawnManager::RegisterSpawnPoint(kz_SpawnPoint& point) {
  for (const Ref<kz_SpawnPoint>& p : SpawnPoint) {
    if (p.get() == &point) return;
  }
  SpawnPoint.emplace_back(&point);
  if (started_) SortTeams();
}

void SpawnManager::UnRegisterSpawnPoint(kz_SpawnPoint& point) {
  // References that have gone null are swept out along with the given point.
  std::erase_if(SpawnPoint, [&point](const Ref<kz_SpawnPoint>& p) { return p.get() == &point || !p; });
  // The team arrays drop it too, so that no selection hands out a point that is gone.
  for (auto* list : {&policeSpawnPoints, &gangsSpawnPoints}) {
    std::erase_if(*list, [&point](const Ref<kz_SpawnPoint>& p) { return p.get() == &point || !p; });
  }
}

// Rebuilds both arrays from the full list. Points of neither side stay in SpawnPoint alone, where
// only the random choice can reach them. RingPoint picks by index and BotPlace takes the last
// entry, so the name order decides who starts where; equal names keep their registration order.
void SpawnManager::SortTeams() {
  policeSpawnPoints.clear();
  gangsSpawnPoints.clear();
  for (const Ref<kz_SpawnPoint>& p : SpawnPoint) {
    // Dead references must not get into the arrays, because the name comparison below dereferences
    // both sides.
    if (!p) continue;
    if (p->team == Team::Police) policeSpawnPoints.push_back(p);
    if (p->team == Team::Gang) gangsSpawnPoints.push_back(p);
  }
  const auto byName = [](const Ref<kz_SpawnPoint>& a, const Ref<kz_SpawnPoint>& b) { return a->name() < b->name(); };
  std::stable_sort(policeSpawnPoints.begin(), policeSpawnPoints.end(), byName);
  std::stable_sort(gangsSpawnPoints.begin(), gangsSpawnPoints.end(), byName);
}

void SpawnManager::StartStep() {
  started_ = true;
  SortTeams();
  view = GetComponent<engine::net::NetView>();
}

// Looks the view up again if it was not there at the start or has gone since; the result can still
// be null, and SpawnPlayer checks for that.
engine::net::NetView* SpawnManager::OwnView() {
  if (!view) view = GetComponent<engine::net::NetView>();
  return view.get();
}

void SpawnManager::ClonedStep(const engine::CloneMap& map) {
  for (auto* list : {&SpawnPoint, &policeSpawnPoints, &gangsSpawnPoints}) {
    for (Ref<kz_SpawnPoint>& p : *list) p = map.Map(p);
  }
  view = map.Map(view);
  controller_ = map.Map(controller_);
}

void SpawnManager::RegisterMethods(engine::MethodBuilder<SpawnManager>& m) {
  m.Method(match_calls::kInstantiateCar, &SpawnManager::InstantiateCar);
}

// --- Team choice -------------------------------------------------------------------------------

bool SpawnManager::SpawnLessHalf(const std::vector<const Player*>& players) {
  const int spawned = static_cast<int>(
      std::count_if(players.begin(), players.end(), [](const Player* p) { return kz_NetExtensions::IsSpawned(p); }));
  // The division drops the remainder: of five players half is 2, so one spawned gives true and two
  // give false. A lone player gives 0 < 0, which is false.
  return spawned < static_cast<int>(players.size()) / 2;
}

bool SpawnManager::AllPreviosPlayersSpawned(std::vector<const Player*> players, int localActor) {
  // Nulls go before the sort, since NameOrder dereferences its arguments. The list is a by-value
  // copy, so the caller's order is untouched.
  std::erase(players, nullptr);
  std::sort(players.begin(), players.end(), NameOrder);
  const auto local = std::find_if(players.begin(), players.end(), [localActor](const Player* p) {
    return p->actor == localActor;
  });
  if (local == players.end()) return true;
  // The range ends just before the local player, whose own flag is not asked for. With Ann, Bob
  // and Cid in the room, Cid waits for Ann and Bob, while Ann has an empty range and gets true at
  // once.
  return std::all_of(players.begin(), local, [](const Player* p) { return kz_NetExtensions::IsSpawned(p); });
}

// The smaller side gets the player: 2 police against 3 gang gives Police. Equal counts, an empty
// list included, are settled by a random draw.
Team SpawnManager::AutoBalanceTeam(const std::vector<const Player*>& players) {
  const int police = CountTeam(players, Team::Police);
  const int gang = CountTeam(players, Team::Gang);
  if (police < gang) return Team::Police;
  if (gang < police) return Team::Gang;
  return RandomTeam();
}

Team SpawnManager::RandomTeam() {
  // The drawn number is cast straight to Team, so renumbering that enum changes what this returns.
  return static_cast<Team>(engine::Device::Current()->random().Range(1, 3));
}

// The order of the tests matters. In quick play with four players and one spawned, 1 < 2 holds and
// a saved side is swapped; with two spawned, 2 < 2 fails and anyone but the master is balanced by
// the counts. Without a saved side there is nothing to keep or swap, so balancing applies even to
// the master.
Team SpawnManager::ChooseTeam(bool quickPlay, Team saved, bool master, const std::vector<const Player*>& players) {
  if (!quickPlay && saved != Team::Default) return saved;
  if (saved != Team::Default && (master || SpawnLessHalf(players))) return TeamExtensions::OtherTeam(saved);
  return AutoBalanceTeam(players);
}

bool SpawnManager::SpawnLessHalf() const { return SpawnLessHalf(Client::Current().PlayerList()); }

bool SpawnManager::AllPreviosPlayersSpawned() const {
  const Client& client = Client::Current();
  return AllPreviosPlayersSpawned(client.PlayerList(), client.localActor());
}

Team SpawnManager::AutoBalanceTeam() const { return AutoBalanceTeam(Client::Current().PlayerList()); }

// --- Choices of the saved team ---------------------------------------------------------------------

void SpawnManager::SetModels() {
  const Team team = GameData::Team();
  SetCar(team);
  SetModel(team);
  SetGun(team);
}

// A team that is neither Police nor Gang has no saved car and goes straight to the catalogue's
// default. If there is no default either, an empty id is stored, which SpawnPlayer later passes to
// FindCarOrDefault.
void SpawnManager::SetCar(Team team) {
  std::optional<std::string> saved;
  if (team == Team::Police) saved = GameData::PoliceCar();
  if (team == Team::Gang) saved = GameData::GangCar();
  // Without a saved car of the team, the catalogue's default car; a saved id the catalogue no
  // longer lists is resolved when the car is made.
  if (!saved || saved->empty()) {
    const CarState* car = CarSettings::DefaultCar(team);
    saved = car != nullptr ? car->id : std::string();
  }
  GameData::SetChosenCar(*saved);
}

// Only a saved number of 0 or more counts as a choice. Any other team gets -1 here and so takes
// the random branch.
void SpawnManager::SetModel(Team team) {
  const std::int32_t saved = team == Team::Police ? GameData::PoliceModel()
                             : team == Team::Gang ? GameData::GangModel()
                                                  : -1;
  if (saved >= 0) {
    GameData::SetLocalPlayerModel(saved);
  } else {
    // Any body model of the player template with the team's tag; Gang for any other team.
    const std::string tag = team == Team::Police ? "Police" : "Gang";
    std::vector<int> models;
    const GameObject* prototype = PlayerPrefab.prototype();
    if (const kz_PlayerAnimator* animator = prototype ? prototype->GetComponent<kz_PlayerAnimator>() : nullptr) {
      for (std::size_t i = 0; i < animator->PlayerModels.size(); ++i) {
        // The index in the full model array is stored, not a position among the matches: with the
        // tags Gang, Police, Police, a Police search collects 1 and 2. Empty slots are passed over
        // without shifting the numbers.
        if (animator->PlayerModels[i] && animator->PlayerModels[i]->CompareTag(tag)) models.push_back(static_cast<int>(i));
      }
    }
    if (!models.empty()) {
      // Index is asked for a draw only when the list has entries; with no match the number already
      // in GameData stays.
      GameData::SetLocalPlayerModel(models[engine::Device::Current()->random().Index(models.size())]);
    } else {
      engine::Log::Warning("No player model for team " + TeamExtensions::Tag(team) + ", keeping model " +
                           std::to_string(GameData::LocalPlayerModel()));
    }
  }
  // Sent on every path, also when the old number was kept, so the published number agrees with the
  // one in GameData.
  kz_NetExtensions::SendModelNumber(Client::Current().LocalPlayer(), GameData::LocalPlayerModel());
}

// A team without a saved gun, or a negative saved number, falls back to gun 0.
void SpawnManager::SetGun(Team team) {
  const std::int32_t saved = team == Team::Police ? GameData::PoliceGun()
                             : team == Team::Gang ? GameData::GangGun()
                                                  : -1;
  GameData::SetChosenGun(saved >= 0 ? saved : 0);
}

// Reads the sorted team arrays, so it finds nothing until SortTeams has run. The last point by
// name is used without testing whether it is occupied. When it is missing, position and rotation
// are left unwritten, so the caller must check the result.
bool SpawnManager::BotPlace(Team team, Vector3& position, Quaternion& rotation) const {
  const auto& points = team == Team::Police ? policeSpawnPoints : gangsSpawnPoints;
  const kz_SpawnPoint* point = points.empty() ? nullptr : points.back().get();
  if (point == nullptr) {
    engine::Log::Warning(std::string("No spawn point for the bot of team ") + ArrayTeamName(team) + ", no bot");
    return false;
  }
  // A point without a car place of its own lends its own transform instead.
  const engine::Transform& place = point->CarSpawnPosition ? *point->CarSpawnPosition : point->transform();
  position = place.position();
  rotation = team == Team::Police ? place.rotation() : Quaternion::LookRotation(-place.forward(), Vector3::up);
  return true;
}

// Needs a place, then a catalogue car, then a successful creation. A failure at any of these is
// logged and means no bot, without affecting the player's own spawn.
void SpawnManager::SpawnBot(Team team) {
  Vector3 position;
  Quaternion rotation;
  if (!BotPlace(team, position, rotation)) return;
  const CarState* car = BotCar(team);
  if (car == nullptr) {
    engine::Log::Warning(std::string("SpawnManager.SpawnBot(): no bot car of team ") + ArrayTeamName(team) +
                         " in the car catalogue, no bot");
    return;
  }
  // The skin is the team's first chassis option that needs no unlock.
  const TuningConfig* tuning = car->config.get();
  // A car without a tuning config gets skin -1, the template's look.
  const std::int32_t skin = tuning != nullptr ? TuningController::GetTeamMaterial(team, *tuning) : -1;
  if (car->InstantiateMultiplayerAIModelInScene(position, rotation, team, skin, 0) == nullptr) {
    engine::Log::Warning(std::string("SpawnManager.SpawnBot(): the bot car \"") + car->id + "\" could not be created");
  }
}

const CarState* SpawnManager::BotCar(Team team) {
  const std::vector<CarState*> cars =
      CarSettings::FilterCars([team](const CarState& car) { return car.botTeam == team && car.botModel.valid(); });
  // Checked before the draw, because an empty list has no valid index.
  if (cars.empty()) return nullptr;
  return cars[static_cast<std::size_t>(engine::Device::Current()->random().Index(cars.size()))];
}

// --- Spawn points ---------------------------------------------------------------------------------

void SpawnManager::GetPositions(const kz_SpawnPoint& point, Vector3& position, Quaternion& rotation,
                                Vector3& carPosition) {
  position = point.transform().position();
  rotation = point.transform().rotation();
  // Without a separate car place, car and player share the ground position; SpawnPlayer lifts only
  // the player.
  carPosition = point.CarSpawnPosition ? point.CarSpawnPosition->position() : position;
}

// At least one registered point must be alive, or the draw below has nothing to index;
// GetSpawnPoint checks this before either of its calls. The car position is not set here, so it
// stays at the origin.
void SpawnManager::RandomPoint(Vector3& position, Quaternion& rotation) const {
  std::vector<const kz_SpawnPoint*> live;
  for (const Ref<kz_SpawnPoint>& p : SpawnPoint) {
    if (p) live.push_back(p.get());
  }
  engine::Random& random = engine::Device::Current()->random();
  const kz_SpawnPoint& point = *live[static_cast<std::size_t>(random.Index(live.size()))];
  // The vertical part of the scatter is dropped, so the player keeps the point's height. With a
  // SpawnSpace of 3, a draw of (0.5, 0.8, -0.2) moves the place by 1.5 in x and -0.6 in z.
  const Vector3 scatter = random.insideUnitSphere() * point.SpawnSpace;
  position = point.transform().position() + Vector3(scatter.x, 0.0f, scatter.z);
  rotation = point.transform().rotation();
}

kz_SpawnPoint* SpawnManager::RingPoint(const std::vector<Ref<kz_SpawnPoint>>& points, int teamPlayers) const {
  const int count = static_cast<int>(points.size());
  if (count == 0) return nullptr;
  // No players and one player both start at index 0; more players than points start at the last
  // index.
  const int begin = std::clamp(teamPlayers - 1, 0, count - 1);
  int index = begin;
  for (;;) {
    kz_SpawnPoint* point = points[static_cast<std::size_t>(index)].get();
    const int next = (index + 1) % count;
    // Every other point was tried: this one is used as it is.
    if (next == begin) return point;
    if (!engine::physics::Physics::CheckSphere(point->transform().position(), Radius, checkLayers)) return point;
    index = next;
  }
}

// The outputs get their defaults first, so they are defined on every return. Without a live point
// the caller still goes on and spawns at the world origin.
void SpawnManager::GetSpawnPoint(Vector3& position, Quaternion& rotation, Vector3& carPosition) {
  carPosition = Vector3::zero;
  position = Vector3::zero;
  rotation = Quaternion::identity;
  const bool any = std::any_of(SpawnPoint.begin(), SpawnPoint.end(), [](const Ref<kz_SpawnPoint>& p) { return !!p; });
  if (!any) {
    engine::Log::Warning("Doesn't have spawn point in scene");
    return;
  }
  switch (Type) {
    case SpawnType::Select:
    case SpawnType::Random:
      RandomPoint(position, rotation);
      return;
    case SpawnType::RoundRobin:
    case SpawnType::Instant: {
      const Team team = GameData::Team();
      const auto& points = team == Team::Police ? policeSpawnPoints : gangsSpawnPoints;
      // SpawnRoutine has published the local team before this count is taken.
      const int teamPlayers = static_cast<int>(Client::Current().TeamPlayers(static_cast<int>(team)).size());
      if (const kz_SpawnPoint* point = RingPoint(points, teamPlayers)) {
        GetPositions(*point, position, rotation, carPosition);
      } else {
        engine::Log::Warning(std::string("No spawn point for team ") + ArrayTeamName(team) + ", using any point");
        // The whole list is used here, so the player may start at a point of the other side.
        RandomPoint(position, rotation);
      }
      return;
    }
  }
}

// --- Spawning -------------------------------------------------------------------------------------

bool SpawnManager::IsSpawning() const {
  // Counts the routines running on this component, so overlapping spawn requests read as spawning
  // until the last one ends.
  return engine::DeviceLocal<engine::RoutineScheduler>::Current().CountOn(*this) > 0;
}

void SpawnManager::SpawnPlayer(GameObject* oldPlayer) { StartRoutine(SpawnRoutine(oldPlayer)); }

// The old player is held as a Ref through the waits and resolved only when the replacement is
// about to be made. After each wait the room is checked again before any room data is read.
engine::Routine SpawnManager::SpawnRoutine(Ref<GameObject> oldPlayer) {
  Client& client = Client::Current();
  // A level left during any wait (the room sealed, the connection lost) gets no player.
  co_await engine::WaitSeconds(Wait);
  if (!InRoom()) co_return;
  // Taken once, before the waits, and kept: a later SetTeam or a change of the saved team does not
  // alter which rule this spawn follows.
  const bool quickPlay = GameData::QuickPlay() || GameData::Team() == Team::Default;
  if (!client.IsMasterClient()) {
    while (!kz_NetExtensions::IsMasterSpawned(client.room())) {
      co_await engine::WaitSeconds(Wait);
      if (!InRoom()) co_return;
    }
    // The player list is read afresh on each pass, so someone who has left the room no longer
    // holds up the ones behind him. Spawning in turn lets the team choice below see the sides that
    // earlier players have published.
    while (!AllPreviosPlayersSpawned()) {
      co_await engine::WaitSeconds(1.0);
      if (!InRoom()) co_return;
    }
  }
  if (quickPlay) {
    GameData::SetTeam(ChooseTeam(true, GameData::Team(), client.IsMasterClient(), client.PlayerList()));
  }
  // The car, model and gun depend on the side, so they follow the team choice.
  SetModels();
  // Must come before GetSpawnPoint, which counts the team's players, and before the car request,
  // which the master refuses when the published team differs from the requested one.
  client.SetLocalPlayerProperties({{"team", engine::Value(TeamExtensions::CastToPunTeam(GameData::Team()))}});
  co_await engine::WaitSeconds(Wait);
  if (!InRoom()) co_return;

  Vector3 position;
  Quaternion rotation;
  Vector3 carPosition;
  GetSpawnPoint(position, rotation, carPosition);
  // A failed creation ends the routine here, so the scores are not cleared and the room is not
  // opened.
  if (!SpawnPlayer(position, rotation, carPosition, oldPlayer.get())) co_return;
  // The master's first spawn in this level opens the room to newcomers with fresh scores.
  const kz_GameController* controller = GameController();
  if (client.IsMasterClient() && controller != nullptr && !controller->IsRespawn && !controller->IsDead) {
    kz_NetExtensions::ClearScore(client.room());
    kz_NetHelper::SetRoomActive(true);
  }
}

// The old player is removed before the round, room and scene checks, so it is gone even when one
// of them stops the new one. Only a missing template leaves it in place.
bool SpawnManager::SpawnPlayer(Vector3 position, Quaternion rotation, Vector3 carPosition, GameObject* oldPlayer) {
  Client& client = Client::Current();
  if (!PlayerPrefab.valid()) {
    engine::Log::Error("SpawnManager.SpawnPlayer(): the player template is not assigned.");
    return false;
  }
  if (oldPlayer != nullptr) {
    // A player in a car gets out first, so the car is free on every device.
    if (auto* seat = oldPlayer->GetComponent<kz_PlayerCar>(); seat != nullptr && seat->IsPlayerInsideVehicle()) {
      seat->ExitVehicle();
    }
    // Every copy of the old player goes; a plain local object goes here only.
    if (engine::net::NetView::Of(*oldPlayer) != nullptr && client.IsInRoom()) {
      client.Destroy(*oldPlayer);
    } else {
      engine::Destroy(*oldPlayer);
    }
  }
  kz_GameController* controller = GameController();
  if (kz_RoundTime::isFinish()) {
    // Once the round is over, other spawn routines waiting on this manager are dropped too, and
    // the controller takes over the request.
    StopAllRoutines();
    if (controller != nullptr) controller->SpawnPlayer();
    return false;
  }
  if (!client.IsInRoom()) return false;
  const std::optional<std::string> level = kz_NetExtensions::RoomScene(client.room());
  // A room without a scene name also counts as a mismatch, because an empty optional is unequal to
  // any name. The device then leaves the network rather than play in a different level from the
  // room.
  if (level != engine::SceneManager::ActiveScene().name()) {
    engine::Log::Error("SpawnManager.SpawnPlayer(). Try to spawn in wrong scene.");
    client.Disconnect();
    return false;
  }

  const Team team = GameData::Team();
  // The player is raised above the chosen place, so a point at height 0.5 gives 2.5. The car
  // position is passed on without this lift.
  GameObject* player = client.Create(PlayerPrefab.refName(), position + Vector3::up * PlayerHeight, rotation, 0,
                                     {engine::Value(static_cast<std::int32_t>(GameData::ChosenGun()))});
  if (player == nullptr) {
    engine::Log::Error("SpawnManager.SpawnPlayer(): the player object could not be created.");
    return false;
  }
  if (controller != nullptr) controller->SetPlayer(player);

  // The car: the master makes its own at once, the others ask the master for theirs.
  const std::string carId = GameData::ChosenCar().value_or(std::string());
  // The skin is the team's chassis option in the car's saved look.
  const TuningState look = TuningController::GetTuningState(CarSettings::FindCarOrDefault(carId, team));
  const std::int32_t skin = team == Team::Police ? look.chasisMaterialPolice : look.chasisMaterialGang;
  if (client.IsMasterClient()) {
    const CarState* car = CarSettings::FindCarOrDefault(carId, team);
    if (car == nullptr) {
      engine::Log::Warning("SpawnManager.SpawnPlayer(): no car \"" + carId + "\" in the car catalogue, no car for " +
                           client.nickname());
    } else if (car->InstantiateMultiplayerModelInScene(carPosition, rotation, team, skin, client.localActor(), 0) ==
               nullptr) {
      engine::Log::Warning("SpawnManager.SpawnPlayer(): the car \"" + car->id + "\" could not be created");
    }
    // Releases the devices polling for the master in SpawnRoutine. It is set even if the master's
    // car could not be made, so a missing car does not keep the others waiting.
    kz_NetExtensions::SetMasterSpawned(client.room(), true);
    // A master alone in the room gets a bot opponent on the first spawn, not on a respawn. The bot
    // takes Gang when the published team is Police, and Police in every other case.
    if (client.room()->playerCount() <= 1 && (controller == nullptr || !controller->IsRespawn)) {
      const auto local = client.LocalPlayer();
      const bool police = local != nullptr && local->Get<std::int64_t>("team") == static_cast<std::int64_t>(Team::Police);
      SpawnBot(police ? Team::Gang : Team::Police);
    }
  } else if (engine::net::NetView* own = OwnView()) {
    // The position is sent unchanged, because the master compares it with its own car places. The
    // call comes after the player object was created, since the master looks for that object
    // before it grants a car.
    own->Call(match_calls::kInstantiateCar, engine::net::Target::Master, carId, carPosition, rotation,
              TeamExtensions::CastToPunTeam(team), skin, static_cast<std::int32_t>(client.localActor()));
  } else {
    engine::Log::Warning("SpawnManager.SpawnPlayer(): no network view to ask the master for a car");
  }

  HumanPlayer* human = RaiseLocalPlayerSpawn(*player);
  if (controller != nullptr && controller->RoomCamera) controller->RoomCamera->SetActive(false);
  if (controller != nullptr && human != nullptr) controller->OnSpawnPlayer(human);
  if (kz_UIManager* ui = kz_UIManager::Instance()) ui->Message(team);
  // Set last, since this flag lets the next player in name order go ahead; by then this player's
  // object exists and his car has been made or asked for, unless that step logged a failure.
  kz_NetExtensions::SendSpawned(client.LocalPlayer(), true);
  return true;
}

// --- Car requests ---------------------------------------------------------------------------------

int SpawnManager::NewestPlayerView(int actor) const {
  // Created view ids grow with each creation of an actor, so the newest object has the highest.
  int newest = 0;
  for (const engine::net::NetView* v : engine::FindAll<engine::net::NetView>()) {
    if (v->ownerActor() == actor && v->templateName() == PlayerPrefab.refName()) newest = std::max(newest, v->id());
  }
  return newest;
}

// The checks run in order and the first failure gives the reason. The sender is tested for null
// before the later checks read his data, and nothing is changed here, so asking does not use up a
// car.
std::string SpawnManager::CarRequestRefusal(const Player* sender, Vector3 position, Quaternion rotation,
                                            std::uint8_t team, std::int32_t playerID) const {
  const Client& client = Client::Current();
  if (!client.IsMasterClient()) return "this device is not the master";
  if (sender == nullptr) return "the sender is not in the room";
  if (playerID != sender->actor) return "the owner " + std::to_string(playerID) + " is not the sender";
  const Team asked = TeamExtensions::CastToTeam(team);
  if (asked != Team::Police && asked != Team::Gang) return "team " + std::to_string(team) + " is no side";
  // The raw byte is compared, in the same form in which SpawnRoutine publishes the team.
  if (sender->Get<std::int64_t>("team") != static_cast<std::int64_t>(team)) return "team " + std::to_string(team) + " is not his";


  // The origin is accepted because GetSpawnPoint leaves the car position there for the random
  // modes and for its fallback. Any other position must lie within the tolerance of a car place of
  // the requested team: 0.4 m away passes, 0.6 m does not.
  bool placed = position == Vector3::zero;
  const auto& points = asked == Team::Police ? policeSpawnPoints : gangsSpawnPoints;
  for (const Ref<kz_SpawnPoint>& p : points) {
    if (placed) break;
    if (p && p->CarSpawnPosition &&
        Vector3::Distance(p->CarSpawnPosition->position(), position) <= CarPositionTolerance) {
      placed = true;
    }
  }
  if (!Finite(position) || !placed) return "the position is no car place of his team";
  const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                 rotation.w * rotation.w);
  // InstantiateCar divides by this same length, so a zero or non-finite one has to be stopped
  // here.
  if (!std::isfinite(length) || length < 1e-6f) return "the rotation is not a rotation";
  // One car per spawn: the newest player object of the sender must not have had one yet.
  const int newest = NewestPlayerView(sender->actor);
  if (newest == 0) return "he has no player object";
  const auto given = carGivenFor_.find(sender->actor);
  // If the car was given for view 1003, a second request with 1003 still the newest is refused.
  // After a respawn with view 1007 the stored number is lower, and a new car is allowed.
  if (given != carGivenFor_.end() && given->second >= newest) return "his player object has had its car";
  return {};
}

void SpawnManager::InstantiateCar(const std::string& ID, Vector3 position, Quaternion rotation, std::uint8_t team,
                                  std::int32_t skin, std::int32_t playerID) {
  const Client& client = Client::Current();
  const engine::net::MessageInfo* call = client.currentCall();
  // The sender comes from the network call and not from the arguments; a direct call without
  // message info counts as the local actor.
  const int senderActor = call != nullptr ? call->senderActor : client.localActor();
  // May be null for an actor who has left; CarRequestRefusal turns that into a refusal before the
  // pointer is used below.
  const Player* sender = client.GetPlayer(senderActor);
  const std::string refusal = CarRequestRefusal(sender, position, rotation, team, playerID);
  if (!refusal.empty()) {
    engine::Log::Warning("SpawnManager.InstantiateCar() from actor " + std::to_string(senderActor) + " refused: " + refusal);
    return;
  }
  // An empty id is the catalogue's first car; one the catalogue does not list, the default car.
  const CarState* car = nullptr;
  if (ID.empty()) {
    const CarSettings* settings = CarSettings::Instance();
    if (settings != nullptr && !settings->cars.empty()) car = &settings->cars.front();
  } else {
    car = CarSettings::FindCarOrDefault(ID, TeamExtensions::CastToTeam(team));
  }
  if (car == nullptr) {
    engine::Log::Warning("SpawnManager.InstantiateCar() from actor " + std::to_string(senderActor) +
                         " refused: no car \"" + ID + "\" in the car catalogue");
    return;
  }
  // A skin is an index into the car's chassis options, or -1 for the template's look.
  if (skin < -1) {
    engine::Log::Warning("SpawnManager.InstantiateCar() from actor " + std::to_string(senderActor) + " refused: skin " +
                         std::to_string(skin) + " is no skin");
    return;
  }
  // Recorded before the creation, so a creation that fails still uses up the car for this player
  // object. The refusals above return earlier and leave the entry as it was.
  carGivenFor_[sender->actor] = NewestPlayerView(sender->actor);
  const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                 rotation.w * rotation.w);
  // Scales the received rotation to unit length, so (0, 0, 0, 2) becomes (0, 0, 0, 1).
  const Quaternion normalised{rotation.x / length, rotation.y / length, rotation.z / length, rotation.w / length};
  // The check has already made playerID equal to the sender's actor, so the car goes to the one
  // who asked.
  if (car->InstantiateMultiplayerModelInScene(position, normalised, TeamExtensions::CastToTeam(team), skin, playerID,
                                              0) == nullptr) {
    engine::Log::Warning("SpawnManager.InstantiateCar(): the car \"" + car->id + "\" could not be created for " +
                         sender->nickname);
  }
}

}  // namespace game
