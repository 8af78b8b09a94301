/*
 * Takes the player from the menu into a room and its level. Quick play repeats a filtered random
 * join until the waiting time has passed, then creates a room after a short delay; entering a room
 * loads the level it names. Requests only start the work: the On... methods go on from the
 * client's answers, and FrameStep spaces the retries. The search lives in tryMatchMaking,
 * createScheduled_ and retryPending_, while Joining is set by an accepted creation request and
 * holds until it fails, the room is left or the connection ends.
 */
#include "game/match/kz_lobby.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/text.h"
#include "engine/net/client.h"
#include "engine/net/settings.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_lobby_ui_v2.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/propierties_keys.h"

namespace game {

namespace {

using engine::net::Client;
using namespace lobby_calls;

// Held per device and not in the lobby object, so the flag outlives the menu scene: OnJoinedRoom
// sets it before the level loads, and the next CreationStep clears it.
struct LobbyStatics {
  bool fromGame = false;
};

engine::Device& CurrentDevice() { return *engine::Device::Current(); }

}  // namespace

bool kz_Lobby::FromGame() { return engine::DeviceLocal<LobbyStatics>::Current().fromGame; }
void kz_Lobby::SetFromGame(bool value) { engine::DeviceLocal<LobbyStatics>::Current().fromGame = value; }

// Looks the screen up on first use and keeps it. The result can be null, so callers test it.
kz_LobbyUIV2* kz_Lobby::UI() {
  if (!ui_) ui_ = GetComponent<kz_LobbyUIV2>();
  return ui_.get();
}

void kz_Lobby::RegisterMethods(engine::MethodBuilder<kz_Lobby>& m) {
  m.Method(kQuickPlay, &kz_Lobby::QuickPlay);
  m.Method(kCreateRoomAutomatically, &kz_Lobby::CreateRoomAutomatically);
  m.Method(kRestart, &kz_Lobby::Restart);
  m.Method(kQuit, &kz_Lobby::Quit);
}

void kz_Lobby::ClonedStep(const engine::CloneMap& map) { ui_ = map.Map(ui_); }

// --- Names and versions ------------------------------------------------------------------

std::string kz_Lobby::GeneratePlayerName() {
  return engine::Format("{0}({1})", "Guest", CurrentDevice().random().Range(0, 99998));
}

// The test is on the prefix and minds case: "Guest(12)" gets a new number at each menu start,
// "guest12" is kept.
std::string kz_Lobby::ProposedPlayerName(std::string_view saved) {
  if (saved.empty() || saved.starts_with("Guest")) return GeneratePlayerName();
  return std::string(saved);
}

std::string kz_Lobby::VersionWithotPatch() { return VersionWithotPatch(CurrentDevice().app().version); }

// Cuts the last dotted part: "1.4.2" gives "1.4". Text with no dot, or with its only dot in front,
// comes back whole.
std::string kz_Lobby::VersionWithotPatch(std::string_view version) {
  const std::size_t last = version.rfind('.');
  if (last == std::string_view::npos || last == 0) return std::string(version);
  return std::string(version.substr(0, last));
}

// Reads two room properties that CreateRoom writes as 0 and lists for the lobby; 0 < 2 and 0 = 0,
// so a new room's values pass.
std::string kz_Lobby::QuickPlayFilter() {
  return engine::Format("{0} < {1} AND {2} = {3}", PropiertiesKeys::RoundsCount, 2, PropiertiesKeys::Sealed, 0);
}

std::string kz_Lobby::LogLevelText(int logLevelType) {
  if (logLevelType >= 2) return "info";
  return logLevelType == 1 ? "warning" : "error";
}

// --- Menu start ---------------------------------------------------------------------------

void kz_Lobby::CreationStep() {
  GameData::Init();
  Client& client = Client::Current();
  client.settings().logLevel = LogLevelText(LogLevelType);
  UI();
  // Back from a match the client may still be in the room, its queue paused by the level's
  // end: the disconnect drops both. Not connected, nothing else would resume the queue.
  if (client.state() != engine::net::ClientState::NotConnected) {
    RequestDisconnect();
  } else {
    client.PauseQueue(false);
  }
  // Back from a paused match the listener comes back as the sound switch has it.
  engine::audio::AudioListener::SetVolume(AudioSettings::ListenerVolume());
  // The post-match interstitial comes with the ads; until then the flag is only cleared.
  if (FromGame()) SetFromGame(false);
}

void kz_Lobby::StartStep() {
  const std::string proposal = ProposedPlayerName(GameData::PlayerName().value_or(""));
  if (kz_LobbyUIV2* screen = UI(); screen != nullptr && screen->PlayerNameImput() != nullptr) {
    screen->PlayerNameImput()->SetText(proposal);
  }
}

// --- Connection ---------------------------------------------------------------------------

void kz_Lobby::RequestDisconnect() {
  Client& client = Client::Current();
  // Without a connection no answer would come to clear the flag, and Connect would go on putting
  // itself off.
  if (client.state() == engine::net::ClientState::NotConnected) return;
  // Lets OnDisconnected tell an asked-for end, which shows no failure screen, from a lost
  // connection.
  disconnectAsked_ = true;
  client.Disconnect();
}

void kz_Lobby::Connect() {
  Client& client = Client::Current();
  if (client.settings().appId.empty()) {
    engine::Log::Warning("You need your appID. kz_Lobby.Connect()");
    return;
  }
  if (disconnectAsked_) {
    // The asked-for disconnect has not been answered yet; connect once it has.
    connectAfterDisconnect_ = true;
    return;
  }
  // The nickname doubles as the user id, so it is set before connecting.
  client.SetUserId(client.nickname());
  client.Connect();
  // Taken at the next dispatch, when the client signs in.
  std::string version = "4_";
  // App version "1.4.2" gives "4_1.4": builds that differ only in the last part share a game
  // version.
  version += VersionWithotPatch();
  client.SetGameVersion(version);
}

void kz_Lobby::OnConnectedToMaster() {
  engine::Log::Info("Connected to master");
  Client::Current().JoinLobby(lobby);
}

void kz_Lobby::OnDisconnected(engine::net::DisconnectCause cause) {
  // Both must hold. A connection lost for another cause while the request is pending takes the
  // failure path and drops the waiting reconnect.
  const bool asked = disconnectAsked_ && cause == engine::net::DisconnectCause::Requested;
  // Cleared before Connect is called below, which would otherwise only defer itself again.
  disconnectAsked_ = false;
  const bool reconnect = connectAfterDisconnect_;
  connectAfterDisconnect_ = false;
  EndSearch();
  Joining = false;
  if (asked) {
    if (reconnect) Connect();
    return;
  }
  engine::Log::Warning(engine::Format("Disconnected: {0}", engine::net::DisconnectCauseText(cause)));
  if (kz_LobbyUIV2* screen = UI()) screen->ShowFailedToConnectUI();
}

void kz_Lobby::OnFailedToConnect(int status, const std::string& serverAddress) {
  engine::Log::Warning(engine::Format("Failed to connect: {0} {1}", status, serverAddress));
}

// --- Quick play ---------------------------------------------------------------------------

void kz_Lobby::QuickPlay() {
  if (Joining) return;
  GameData::SetQuickPlay(true);
  // With a wait of 20, a press at 100 gives 120; another at 110 moves it to 130 without a second
  // request.
  joinTime = CurrentDevice().time().time + AutoMatchmakingMaxWaitTime;
  if (tryMatchMaking) return;  // searching already: only the waiting time starts again
  tryMatchMaking = true;
  createScheduled_ = false;
  retryPending_ = false;
  if (kz_LobbyUIV2* screen = UI()) screen->ShowLookingUI(true);
  // The ads' scheduler stops its routines here once the ads exist.
  AutoJoin(std::nullopt, QuickPlayFilter());
}

void kz_Lobby::AutoJoin(const std::optional<engine::ValueTextTable>& expectedProperties, const std::string& filter) {
  // Kept so that FrameStep can repeat the search with the same filter.
  filter_ = filter;
  ClearStaleMatchKeys();
  engine::net::RandomJoinOptions options;
  if (expectedProperties) options.expectedProperties = *expectedProperties;
  // Clamped to fit the byte: 300 becomes 255 instead of wrapping to 44.
  options.expectedMaxPlayers = static_cast<std::uint8_t>(std::clamp(MaxPlayers, 0, 255));
  options.serial = true;
  options.filter = filter;
  lastRequestTime_ = CurrentDevice().time().time;
  if (!Client::Current().JoinRandomRoom(std::move(options), lobby)) {
    // Not connected (or already in a room): no answer will come to go on with.
    EndSearch();
    if (kz_LobbyUIV2* screen = UI()) screen->ShowLookingUI(false);
  }
}

void kz_Lobby::OnJoinRandomFailed(int, const std::string&) {
  if (!tryMatchMaking) return;
  engine::Device& device = CurrentDevice();
  // The waiting time is tested only when a join fails. With joinTime 120, a failure at 119 or
  // exactly 120 leads to a retry, one at 121 to the delayed creation.
  if (device.time().time > joinTime) {
    if (!createScheduled_ && !Joining) {
      createScheduled_ = true;
      Invoke(kCreateRoomAutomatically, 1.0);
    }
    return;
  }
  retryPending_ = true;
  failedFrame_ = device.time().frameCount;
}

void kz_Lobby::FrameStep() {
  if (!retryPending_ || !tryMatchMaking) return;
  const engine::Time& time = CurrentDevice().time();
  // The retry waits for a later frame than the failure and for the interval counted from the last
  // request. With an interval of 3, a request sent at 10 that fails at 11 is repeated from 13;
  // failing at 14, it is repeated in the next frame.
  if (time.frameCount <= failedFrame_ || time.time < lastRequestTime_ + kRetryInterval) return;
  retryPending_ = false;
  AutoJoin(std::nullopt, filter_);
}

void kz_Lobby::CreateRoomAutomatically() {
  // The search may have ended during the delay, by a join or a disconnect, so the state is tested
  // again.
  if (!tryMatchMaking || Joining) return;
  engine::Random& random = CurrentDevice().random();
  const std::string name = engine::Format("Room {0}", random.Range(0, 9999));
  const SceneInfo scene = random.Pick(Scenes);
  CreateRoom(name, MaxPlayers, RoomTime, scene.SceneName, kStartLives);
}

void kz_Lobby::CreateRoom(const std::string& roomName, int maxPlayers, int roomTime, const std::string& sceneName,
                          int startLives) {
  ClearStaleMatchKeys();
  engine::net::RoomOptions options;
  options.maxPlayers = static_cast<std::uint8_t>(std::clamp(maxPlayers, 0, 255));
  options.emptyRoomTtl = 0.0;
  options.cleanupCacheOnLeave = true;
  options.isVisible = false;
  options.isOpen = false;
  options.customProperties = {
      {PropiertiesKeys::TimeRoomKey, engine::Value(roomTime)},
      {PropiertiesKeys::RoomRoundKey, engine::Value(std::string("1"))},
      {PropiertiesKeys::SceneNameKey, engine::Value(sceneName)},
      {PropiertiesKeys::MaxLives, engine::Value(startLives)},
      {PropiertiesKeys::RoundsCount, engine::Value(0)},
      {PropiertiesKeys::Sealed, engine::Value(0)},
  };
  // "LevelName" is listed too, so a room list can show the map; only C0 to C9 filter.
  options.lobbyProperties = {PropiertiesKeys::Sealed, PropiertiesKeys::RoundsCount, PropiertiesKeys::SceneNameKey};
  // True only means that the request was accepted; OnJoinedRoom or OnCreateRoomFailed follows.
  // When refused, the search ends here.
  Joining = Client::Current().CreateRoom(roomName, std::move(options), lobby);
  if (!Joining) {
    EndSearch();
    if (kz_LobbyUIV2* screen = UI()) screen->ShowLookingUI(false);
  }
}

void kz_Lobby::OnCreatedRoom() { engine::Log::Info("OnCreatedRoom"); }

void kz_Lobby::OnCreateRoomFailed(int code, const std::string& text) {
  Joining = false;
  EndSearch();
  if (kz_LobbyUIV2* screen = UI()) screen->ShowLookingUI(false);
  SetFromGame(false);
  engine::Log::Warning(engine::Format(
      "Creating the room failed ({0}: {1}); a room of that name exists, even if it is not visible. Try another name.",
      code, text));
}

// --- The joined room ----------------------------------------------------------------------

bool kz_Lobby::KnownLevel(const std::string& sceneName) const {
  return std::any_of(Scenes.begin(), Scenes.end(), [&](const SceneInfo& s) { return s.SceneName == sceneName; });
}

void kz_Lobby::OnJoinedRoom() {
  Client& client = Client::Current();
  // Any member may write "LevelName": only a level of the menu's list is loaded.
  const std::string level = kz_NetExtensions::RoomScene(client.room()).value_or("");
  // Joining is not reset on this path; OnLeftRoom does that, and until then QuickPlay ignores
  // presses after a creation.
  if (!KnownLevel(level)) {
    engine::Log::Error(engine::Format("kz_Lobby: the room's level '{0}' is not a known level", level));
    client.LeaveRoom();
    EndSearch();
    if (kz_LobbyUIV2* screen = UI()) screen->ShowLookingUI(false);
    SetFromGame(false);
    return;
  }
  SetFromGame(true);
  kz_NetExtensions::SendPlayerStartSettings(client.LocalPlayer(), false, true);
  // Nothing of the room is delivered until the level's controller resumes the queue.
  client.PauseQueue(true);
  engine::Log::Info("OnJoinedRoom");
  engine::SceneManager::LoadScene(level);
  // Also makes a creation call that is still waiting return without effect.
  tryMatchMaking = false;
}

void kz_Lobby::OnLeftRoom() { Joining = false; }

// Runs before each random join or creation, so the player does not bring the last match's spawn
// state, team and lives into the next room.
void kz_Lobby::ClearStaleMatchKeys() {
  Client::Current().SetLocalPlayerProperties({
      {PropiertiesKeys::IsSpawned, engine::Value(false)},
      {"team", engine::Value()},
      {PropiertiesKeys::Lives, engine::Value()},
  });
}

// Does not cancel a creation call already scheduled; that call finds tryMatchMaking false and
// returns. Joining is left to the callers.
void kz_Lobby::EndSearch() {
  tryMatchMaking = false;
  createScheduled_ = false;
  retryPending_ = false;
}

void kz_Lobby::Restart() { engine::SceneManager::LoadScene(1); }

void kz_Lobby::Quit() { CurrentDevice().Quit(); }

}  // namespace game
