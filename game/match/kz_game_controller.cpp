/*
 * Directs one device's part of a match: entering the level, spawning the local player or turning
 * him into a spectator, following the car he drives, ending the round and going back to the menu.
 * CreationStep claims the scene service and runs LevelStart, which ends in the first spawn;
 * OnSpawnPlayer then takes over the new player object. EnableStep and DisableStep pair the
 * subscriptions to car events and the room hub. When a team has no living member, CheckGameEnd
 * sends GameOver, and each receiver checks the sender before it sets the winner and ends the
 * round.
 */
#include "game/match/kz_game_controller.h"

#include <string>
#include <tuple>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_data.h"
#include "game/foundation/scene_service.h"
#include "game/hud/brisk_korvane_minimap_controller.h"
#include "game/hud/fps_canvas.h"
#include "game/hud/ghost_camera.h"
#include "game/match/kz_log_info.h"
#include "game/match/kz_net_callbacks.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_room_controller.h"
#include "game/match/kz_round_time.h"
#include "game/match/kz_ui_manager.h"
#include "game/match/match_calls.h"
#include "game/match/propierties_keys.h"
#include "game/match/pursuit_controller.h"
#include "game/match/spawn_manager.h"
#include "game/players/fps_input_controller.h"
#include "game/players/human_player.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_scene_manager.h"

namespace game {

namespace {

using engine::net::Client;
using NetPlayer = engine::net::Player;
using Service = SceneService<kz_GameController, ServicePolicy::FoundOnly, FirstInScenes<kz_GameController>>;

constexpr engine::Color kJoinColor{0.0f, 1.0f, 0.0f, 1.0f};
constexpr engine::Color kLeaveColor{1.0f, 0.0f, 0.0f, 1.0f};
constexpr engine::Color kMasterColor{1.0f, 0.922f, 0.016f, 1.0f};

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

// The team a player reports in his "team" property; Default when absent or not a team.
Team TeamOf(const NetPlayer& player) {
  const auto team = player.Get<int>("team");
  // Another device wrote this number, so its range is checked before the cast. Gang is taken as
  // the highest team value: a team added after it would read as Default, for which CheckGameEnd
  // does nothing.
  if (!team || *team < 0 || *team > static_cast<int>(Team::Gang)) return Team::Default;
  return static_cast<Team>(*team);
}

std::string Describe(const NetPlayer* player, int actor) {
  if (player == nullptr) return "actor " + std::to_string(actor) + " (not in the room)";
  std::string text = "\"";
  text += player->nickname;
  text += "\" (actor ";
  text += std::to_string(player->actor);
  text += ')';
  return text;
}

}  // namespace

kz_GameController* kz_GameController::Instance() { return Service::Instance(); }

void kz_GameController::RegisterMethods(engine::MethodBuilder<kz_GameController>& m) {
  m.Method(match_calls::kGameOver, &kz_GameController::GameOver);
}

void kz_GameController::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  RoomCamera = map.Map(RoomCamera);
  SkyCamera = map.Map(SkyCamera);
  GhostCamera = map.Map(GhostCamera);
  CarCamera = map.Map(CarCamera);
  roundTime = map.Map(roundTime);
  spawnManager = map.Map(spawnManager);
  pursuit = map.Map(pursuit);
  FPSCanvas = map.Map(FPSCanvas);
  mapController = map.Map(mapController);
  player_ = map.Map(player_);
  VehicleToEnter = map.Map(VehicleToEnter);
  // The car is held by value and has references of its own, so it remaps itself in place.
  currentCar.Remap(map);
  cameraRendered_ = map.Map(cameraRendered_);
  DrivingCanvas = map.Map(DrivingCanvas);
}

void kz_GameController::CreationStep() {
  kz_NetHelper::CreationStep();
  // Claimed before LevelStart, so that code reached from the first spawn can already find this
  // controller through the service.
  Service::Claim(*this);
  if (!roundTime) roundTime = GetComponent<kz_RoundTime>();
  LevelStart();
}

void kz_GameController::EnableStep() {
  kz_NetHelper::EnableStep();
  Subscribe();
  EventManager::onLocalEnterCar().Subscribe(this, &kz_GameController::OnLocalEnterCar);
  EventManager::onLocalExitCar().Subscribe(this, &kz_GameController::OnLocalExitCar);
}

void kz_GameController::DisableStep() {
  EventManager::onLocalEnterCar().Unsubscribe(this, &kz_GameController::OnLocalEnterCar);
  EventManager::onLocalExitCar().Unsubscribe(this, &kz_GameController::OnLocalExitCar);
  Unsubscribe();
  Service::Release(*this);
  kz_NetHelper::DisableStep();
}

void kz_GameController::Subscribe() {
  // A held hub_ also means "already subscribed"; without this test a second call would register
  // every handler twice.
  if (hub_) return;
  kz_NetCallbacks* hub = kz_NetCallbacks::Instance();
  if (hub == nullptr) {
    engine::Log::Warning("kz_GameController: the scene has no kz_NetCallbacks; the room goes unheard");
    return;
  }
  hub_ = hub;
  hub->OnLeft.Subscribe(this, &kz_GameController::OnLeftRoom);
  hub->OnPlayerLeft.Subscribe(this, &kz_GameController::OnPlayerLeft);
  hub->OnMasterClientSwitchedEvent.Subscribe(this, &kz_GameController::OnMasterSwitched);
  hub->RoomPropertiesUpdate.Subscribe(this, &kz_GameController::OnRoomPropertiesChanged);
  hub->OnDisconnect.Subscribe(this, &kz_GameController::OnDisconnected);
}

void kz_GameController::Unsubscribe() {
  auto* hub = static_cast<kz_NetCallbacks*>(hub_.get());
  hub_ = {};
  // The hub may be destroyed before this object; the reference then reads null and there is
  // nothing left to unsubscribe from.
  if (hub == nullptr) return;
  hub->OnLeft.Unsubscribe(this, &kz_GameController::OnLeftRoom);
  hub->OnPlayerLeft.Unsubscribe(this, &kz_GameController::OnPlayerLeft);
  hub->OnMasterClientSwitchedEvent.Unsubscribe(this, &kz_GameController::OnMasterSwitched);
  hub->RoomPropertiesUpdate.Unsubscribe(this, &kz_GameController::OnRoomPropertiesChanged);
  hub->OnDisconnect.Unsubscribe(this, &kz_GameController::OnDisconnected);
}

const Car* kz_GameController::CurrentCar() const {
  // Null means the player is on foot. Otherwise the pointer leads to the member itself, so its
  // contents change with the next SetCurrentCar.
  return currentCar.gameObject || currentCar.controller ? &currentCar : nullptr;
}

void kz_GameController::SetCurrentCar(const Car* car) {
  // Takes a copy, so the caller's Car need not outlive the call; null stores an empty Car and
  // thereby clears the active vehicle too.
  currentCar = car != nullptr ? *car : Car{};
  Tyx_SceneManager::Instance()->activePlayerVehicle = currentCar.controller.get();
}

void kz_GameController::ShowCarCamera(bool shown) {
  if (CarCamera) CarCamera->gameObject().SetActive(shown);
  if (DrivingCanvas) DrivingCanvas->SetActive(shown);
}

void kz_GameController::OnLocalEnterCar(Car* car) {
  Tyx_CarControllerV3* controller = car != nullptr ? car->controller.get() : nullptr;
  // The camera gets its target before ShowCarCamera turns it on, so it does not start on the car
  // of an earlier ride. A null car or one without a controller clears the target.
  if (CarCamera) CarCamera->playerCar = controller;
  Tyx_SceneManager::Instance()->RegisterPlayer(controller);
  ShowCarCamera(true);
}

void kz_GameController::OnLocalExitCar(engine::Transform* player) {
  (void)player;
  // Deregistered while the registry still holds the car: with none it would leave the
  // driving camera on the car the player left.
  ShowCarCamera(false);
  Tyx_SceneManager::Instance()->DeRegisterPlayer();
  SetCurrentCar(nullptr);
}

void kz_GameController::LevelStart() {
  GameData::Init();
  if (FPSCanvas) FPSCanvas->gameObject().SetActive(false);
  Client& client = Client::Current();
  // A level opened without a room cannot be played: scene 0 is loaded and the rest of the setup is
  // skipped.
  if (!client.IsConnected() || !client.IsInRoom()) {
    engine::SceneManager::LoadScene(0);
    return;
  }
  const engine::net::Room* room = client.room();
  if (kz_NetExtensions::GetRound(room) >= 2) {
    // The room has played its rounds: keep it out of quick play and go; the left-room
    // handler loads the return scene once the queue below lets the leave through.
    kz_NetExtensions::SetSealed(room, 1);
    client.LeaveRoom();
  }
  // The spawn manager must know this controller before SpawnPlayer below hands it the work.
  if (spawnManager) spawnManager->SetController(*this);
  if (kz_UIManager* hud = kz_UIManager::Instance()) hud->FadeIn(1.5f);
  // The queue is released only after the spawn manager is set up. The branch for a room that has
  // played its rounds relies on this line as well, which is why it does not return after
  // LeaveRoom.
  client.PauseQueue(false);
  SetActive(SkyCamera, false);
  SetActive(RoomCamera, true);
  ShowCarCamera(false);
  if (kz_UIManager* hud = kz_UIManager::Instance()) SetActive(hud->PlayerList, false);
  SpawnPlayer();
  EventManager::OnLogMessage(kz_LogInfo(LocalName() + " joined to the game", kJoinColor, false));
  SetCurrentCar(nullptr);
  // The room is asked for again, because the LeaveRoom above may have ended the one read earlier.
  if (client.room() != nullptr) {
    // A room without "MaxLives" writes nothing and logs nothing. A value of 0 or more becomes the
    // local player's lives; -1, for example, only logs the warning below.
    if (const auto lives = client.room()->Get<int>(PropiertiesKeys::MaxLives); lives && *lives >= 0) {
      kz_NetExtensions::SendLives(client.LocalPlayer(), *lives);
    } else if (lives) {
      engine::Log::Warning("kz_GameController: the room's \"MaxLives\" " + std::to_string(*lives) +
                           " is no number of lives; \"Lives\" is not written");
    }
  }
}

void kz_GameController::SpawnPlayer() {
  // Death and a finished round both lead to the spectator path, which returns before the spawn
  // manager is used.
  if (IsDead || kz_RoundTime::isFinish()) {
    // Spectator: the player object goes on every device, the spectator camera takes over.
    if (engine::GameObject* player = m_Player()) {
      Client& client = Client::Current();
      // The client's Destroy is for a networked object inside a room, where the other devices hold
      // copies of it; without a view or a room only the local object can be removed.
      if (client.IsInRoom() && engine::net::NetView::Of(*player) != nullptr) {
        client.Destroy(*player);
      } else {
        engine::Destroy(*player);
      }
    }
    player_ = {};
    SetActive(GhostCamera, true);
    ShowCarCamera(false);
    SetActive(SkyCamera, false);
    SetActive(RoomCamera, false);
    if (kz_UIManager* hud = kz_UIManager::Instance()) {
      if (hud->minimap) hud->minimap->Hide();
      if (hud->GhostLayer) hud->GhostLayer->gameObject().SetActive(true);
    }
    if (FPSCanvas) FPSCanvas->gameObject().SetActive(false);
    // This player's death may have been the last of his team. The check reads the dead marks of
    // the members, so his own must be set before this call if his death is to count.
    CheckGameEnd();
    return;
  }
  if (IsRespawn) GameData::SetQuickPlay(false);  // a respawn keeps the team
  if (!spawnManager) {
    engine::Log::Warning("kz_GameController.SpawnPlayer(): the level has no spawn manager");
    return;
  }
  // Passes the present player object, which is null for a first spawn.
  spawnManager->SpawnPlayer(m_Player());
}

bool kz_GameController::MayRespawnFromMenu() const {
  // No respawn while a spawn routine runs: it would make a second player object.
  return m_Player() != nullptr && !(spawnManager && spawnManager->IsSpawning());
}

void kz_GameController::CheckGameEnd() { CheckGameEnd(GameData::Team()); }

bool kz_GameController::HasLivingMember(const std::vector<const NetPlayer*>& team) {
  for (const NetPlayer* member : team) {
    // Null entries count as not living, and so does a whole empty team: when its last member has
    // left, the round can end.
    if (member != nullptr && !kz_NetExtensions::GetDead(member)) return true;
  }
  return false;
}

void kz_GameController::CheckGameEnd(Team team) {
  // A player whose team was never set (a quick-play joiner leaving early) ends nothing.
  if (team != Team::Police && team != Team::Gang) return;
  Client& client = Client::Current();
  if (!client.IsInRoom()) return;
  // Any device may reach this point, so several can report the same end; GameOver ignores the
  // repeats.
  if (HasLivingMember(client.TeamPlayers(static_cast<int>(team)))) return;
  engine::net::NetView* netView = view();
  if (netView == nullptr) {
    engine::Log::Warning("kz_GameController: no NetView to send \"GameOver\" with");
    return;
  }
  netView->Call(match_calls::kGameOver, engine::net::Target::All, TeamExtensions::CastToPunTeam(team));
}

bool kz_GameController::GameOverAllowed(const NetPlayer* sender, std::uint8_t looseTeam) {
  // The raw byte is compared before any cast, so a number that is not one of the two playing teams
  // is refused, whoever sent it.
  if (looseTeam != static_cast<std::uint8_t>(Team::Police) && looseTeam != static_cast<std::uint8_t>(Team::Gang)) {
    return false;
  }
  // A sender who is no longer in the room cannot be checked and is refused.
  if (sender == nullptr) return false;
  // The master may report either team as the loser. Anyone else may report only his own, and only
  // when dead: a dead Gang player can end the round for Gang but not for Police.
  if (sender->isMaster) return true;
  // A spectator reporting the end of his own team.
  return TeamOf(*sender) == static_cast<Team>(looseTeam) && kz_NetExtensions::GetDead(sender);
}

void kz_GameController::GameOver(std::uint8_t looseTeam) {
  Client& client = Client::Current();
  const engine::net::MessageInfo* call = client.currentCall();
  // With no call being delivered the method was run directly, so the local player is checked as
  // the sender.
  const int actor = call != nullptr ? call->senderActor : client.localActor();
  const NetPlayer* sender = client.GetPlayer(actor);
  if (!GameOverAllowed(sender, looseTeam)) {
    engine::Log::Warning("kz_GameController: \"GameOver\"(" + std::to_string(looseTeam) + ") from " +
                         Describe(sender, actor) + " refused");
    return;
  }
  // The round end sets the remaining time to 0, so a second "GameOver" of a round, one
  // before the clock has counted, and any in an unlimited round end nothing.
  if (!roundTime || roundTime->CurrentTime <= 0.01f) return;
  // Set ahead of RoundEnd, so whatever runs in the round end already sees the new winner.
  WinTeam = TeamExtensions::OtherTeam(static_cast<Team>(looseTeam));
  roundTime->RoundEnd();
  GameData::SetQuickPlay(true);
}

// When time runs out Police needs strictly more points: 3 to 2 wins for Police, while 3 to 3 goes
// to Gang.
void kz_GameController::TimeGameOver() { WinTeam = policeScores > gangScores ? Team::Police : Team::Gang; }

void kz_GameController::GhostCameraStop() {
  // Undoes the spectator view of SpawnPlayer: the room camera and the player list come back, the
  // ghost camera and its layer go.
  SetActive(RoomCamera, true);
  SetActive(GhostCamera, false);
  if (kz_RoomController* room = kz_RoomController::Instance()) room->StartUpdatePlayerList();
  if (kz_UIManager* hud = kz_UIManager::Instance()) {
    SetActive(hud->PlayerList, true);
    if (hud->GhostLayer) hud->GhostLayer->gameObject().SetActive(false);
  }
}

engine::render::Camera* kz_GameController::CameraRendered() {
  auto* camera = static_cast<engine::render::Camera*>(cameraRendered_.get());
  if (camera != nullptr) return camera;
  // Name tags ask every frame: a scene without any camera logs this once until one is set.
  if (!noCameraLogged_) engine::Log::Warning("No Camera has been setup.");
  // Falls back on the engine's current camera and keeps it, so later calls return early for as
  // long as that camera exists.
  camera = engine::render::Camera::current();
  cameraRendered_ = camera;
  // Cleared once a camera is found, so that losing it later is logged again.
  noCameraLogged_ = camera == nullptr;
  return camera;
}

void kz_GameController::SetCameraRendered(engine::render::Camera* camera) {
  const auto* present = static_cast<engine::render::Camera*>(cameraRendered_.get());
  // The deeper camera stays: with one of depth 1 present, a camera of depth 0 is turned down.
  // Equal depths let the newcomer in, and null clears the camera in any case.
  if (present != nullptr && camera != nullptr && present->depth() > camera->depth()) return;
  cameraRendered_ = camera;
}

void kz_GameController::OnLeftRoom() {
  if (engine::GameObject* player = m_Player()) {
    Client& client = Client::Current();
    if (client.IsInRoom()) {
      client.Destroy(*player);
    } else {
      engine::Destroy(*player);  // the room's copies of this device are already gone
    }
  }
  player_ = {};
  ReturnToMenu();
}

void kz_GameController::OnDisconnected(engine::net::DisconnectCause cause) {
  engine::Log::Info(std::string("kz_GameController: disconnected (") + engine::net::DisconnectCauseText(cause) +
                    "), back to the menu");
  ReturnToMenu();
}

void kz_GameController::ReturnToMenu() {
  if (returning_) return;  // a leave and a disconnect of the same moment load once
  returning_ = true;
  engine::SceneManager::LoadScene(ReturnScene);
}

void kz_GameController::OnPlayerLeft(const NetPlayer& player) {
  EventManager::OnLogMessage(kz_LogInfo(player.nickname + " Left of room", kLeaveColor, true));
  Client& client = Client::Current();
  // Every device logs the departure, but only the master goes on, so the team check and the
  // removal of the leaver's objects are not repeated by each device.
  if (!client.IsMasterClient()) return;
  CheckGameEnd(TeamOf(player));
  client.DestroyObjectsOf(player.actor);
}

void kz_GameController::OnMasterSwitched(const NetPlayer& newMaster) {
  EventManager::OnLogMessage(kz_LogInfo("We have a new Master Client: " + newMaster.nickname, kMasterColor, true));
  const engine::net::Room* room = Client::Current().room();
  // Acts only on the device that has just become master, and only while the room has no spawned
  // master; otherwise the running routines are left alone.
  if (!kz_NetExtensions::IsMasterSpawned(room) && newMaster.isLocal) {
    // The new master must spawn first: the waiting routine starts again without the waits.
    if (spawnManager) {
      // Stopped before the new start, since two spawn routines side by side could each make a
      // player object.
      spawnManager->StopAllRoutines();
      spawnManager->SpawnPlayer(m_Player());
    }
  }
}

void kz_GameController::OnSpawnPlayer(HumanPlayer* player) {
  if (player == nullptr) return;
  player_ = &player->gameObject();
  if (FPSCanvas) {
    FPSCanvas->SetFpsInput(player->GetComponent<FPSInputController>());
    FPSCanvas->gameObject().SetActive(true);
  }
  // Reads the scores from the room, so someone who joins midway starts with the present numbers;
  // later changes come through OnRoomPropertiesChanged. Police comes first in the pair.
  std::tie(policeScores, gangScores) = kz_NetExtensions::GetScores(Client::Current().room());
  if (kz_UIManager* hud = kz_UIManager::Instance()) {
    if (hud->policeScores) hud->policeScores->SetText(std::to_string(policeScores));
    if (hud->gangScores) hud->gangScores->SetText(std::to_string(gangScores));
  }
}

void kz_GameController::OnRoomPropertiesChanged(const engine::ValueTextTable& changed) {
  kz_UIManager* hud = kz_UIManager::Instance();
  const auto show = [&](std::string_view key, int& score, engine::Ref<engine::ui::Text> kz_UIManager::*text) {
    // The table holds what changed, so a missing key means the old score still stands and is not
    // reset to 0.
    if (!changed.contains(std::string(key))) return;
    const auto value = engine::net::ReadProperty<int>(changed, key);
    if (!value) {
      engine::Log::Warning("kz_GameController: \"" + std::string(key) + "\" is not a score; ignored");
      return;
    }
    // Stored even without a HUD, because TimeGameOver picks the winner from these fields.
    score = *value;
    if (hud != nullptr && hud->*text) (hud->*text)->SetText(std::to_string(score));
  };
  show(PropiertiesKeys::PoliceScores, policeScores, &kz_UIManager::policeScores);
  show(PropiertiesKeys::GangScores, gangScores, &kz_UIManager::gangScores);
}

void kz_GameController::ApplicationPauseStep(bool paused) {
  // Pausing ends the match for this device: while the hub is subscribed, the disconnect arrives at
  // OnDisconnected, which loads the return scene. Resuming does not reconnect here.
  if (paused) Client::Current().Disconnect();
}

}  // namespace game
