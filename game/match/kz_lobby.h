#pragma once
// kz_Lobby, the menu's connection and matchmaking: it connects with the player's name as the
// user id, joins the SQL lobby "Lobby_team", and on Quick Play looks for a running room with
// a filtered random join until the waiting time is over, then creates a hidden room with the
// match properties. Joining a room loads the room's level. The screen on the same object
// (kz_LobbyUIV2) shows the windows.
//
// One search runs at a time: a press while searching only restarts the waiting time, a failed
// answer is retried on a later frame and at least kRetryInterval after the previous request,
// and a room is created at most once per search. The disconnect the menu asks for when it
// starts (RequestDisconnect) is not a failure; every other disconnect shows the failure panel.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/call_name.h"
#include "engine/core/methods.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/value.h"
#include "engine/net/view.h"
#include "game/match/lobby_settings.h"

namespace game {

class kz_LobbyUIV2;
class Weapons;

namespace lobby_calls {
inline constexpr engine::CallName<> kQuickPlay{"QuickPlay"};
inline constexpr engine::CallName<> kCreateRoomAutomatically{"CreateRoomAutomatically"};
inline constexpr engine::CallName<> kRestart{"Restart"};
inline constexpr engine::CallName<> kQuit{"Quit"};
}  // namespace lobby_calls

class kz_Lobby : public engine::net::NetCallbacks {
  BC_COMPONENT(kz_Lobby, engine::net::NetCallbacks)

 public:
  using SceneInfo = LobbySceneInfo;

  static constexpr const char* kLobbyName = "Lobby_team";
  static constexpr int kStartLives = 3;
  // Seconds between two random joins of one search: the service refuses faster matchmaking.
  static constexpr double kRetryInterval = 0.1;

  // Scene settings (the menu's builder copies them from "LobbySettings").
  int LogLevelType = 2;
  int RoomTime = 300;
  float AutoMatchmakingMaxWaitTime = 5.0f;
  int MaxPlayers = 8;
  std::vector<SceneInfo> Scenes;
  // The guns the menu's gun picker lists.
  engine::AssetRef<Weapons> weapons;

  bool Joining = false;         // a room creation is in flight
  bool tryMatchMaking = false;  // quick play is searching
  engine::net::LobbyRef lobby{kLobbyName, true};
  double joinTime = 0.0;        // game time at which random joining gives up

  // A room was joined since the menu last started; lives on the device across scene loads.
  static bool FromGame();
  static void SetFromGame(bool value);

  // The screen on the same object, looked up once.
  kz_LobbyUIV2* UI();

  void Connect();
  void QuickPlay();
  void CreateRoomAutomatically();
  void CreateRoom(const std::string& roomName, int maxPlayers, int roomTime, const std::string& sceneName,
                  int startLives);
  // A random join in the lobby with the menu's maximum players, serial matching and `filter`.
  void AutoJoin(const std::optional<engine::ValueTextTable>& expectedProperties, const std::string& filter);
  // Disconnects when connected, marking the disconnect as asked for: its callback shows
  // nothing, and a Connect meanwhile waits for it.
  void RequestDisconnect();
  void Restart();
  void Quit();

  // "Guest(n)", n uniform in 0..99997.
  static std::string GeneratePlayerName();
  // The name the name window proposes: the saved one, unless it is empty or a guest name.
  static std::string ProposedPlayerName(std::string_view saved);
  // The app version without its last part ("1.2.3" -> "1.2"); the whole text when its last
  // '.' is at position 0 or there is none.
  static std::string VersionWithotPatch();
  static std::string VersionWithotPatch(std::string_view version);
  // "C0 < 2 AND C1 = 0": rooms below their second round that are not sealed.
  static std::string QuickPlayFilter();
  // Clears what a previous room left in the local player's properties.
  static void ClearStaleMatchKeys();
  // The networking log level text of LogLevelType: 2 "info", 1 "warning", else "error".
  static std::string LogLevelText(int logLevelType);

  static void RegisterMethods(engine::MethodBuilder<kz_Lobby>& m);
  void CreationStep() override;
  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

  void OnConnectedToMaster() override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(int code, const std::string& text) override;
  void OnJoinedRoom() override;
  void OnJoinRandomFailed(int code, const std::string& text) override;
  void OnDisconnected(engine::net::DisconnectCause cause) override;
  void OnFailedToConnect(int status, const std::string& serverAddress) override;
  void OnLeftRoom() override;

 private:
  bool KnownLevel(const std::string& sceneName) const;
  void EndSearch();

  engine::Ref<kz_LobbyUIV2> ui_;
  bool disconnectAsked_ = false;
  bool connectAfterDisconnect_ = false;
  bool createScheduled_ = false;
  bool retryPending_ = false;
  std::int64_t failedFrame_ = 0;
  double lastRequestTime_ = -1.0e9;
  std::string filter_;
};

}  // namespace game
