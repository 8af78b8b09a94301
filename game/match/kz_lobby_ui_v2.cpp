/*
 * Leads the player from the name window through the connecting window to the main window. The
 * start step picks the first window from the saved name and the name-change mark, and an accepted
 * name or a saved one sets the nickname and calls kz_Lobby::Connect. The lobby-joined event then
 * opens the main window. The name-change mark is kept outside the component because it has to
 * outlive the scene load that follows a restart.
 */
#include "game/match/kz_lobby_ui_v2.h"

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/net/client.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_net_callbacks.h"

namespace game {

namespace {

using engine::net::Client;
using namespace lobby_calls;

// Kept per device through DeviceLocal, not in a plain static that all devices of the process would
// share.
struct LobbyScreenStatics {
  bool changeName = false;
};

}  // namespace

bool kz_LobbyUIV2::isChangeName() { return engine::DeviceLocal<LobbyScreenStatics>::Current().changeName; }
void kz_LobbyUIV2::SetChangeName(bool value) { engine::DeviceLocal<LobbyScreenStatics>::Current().changeName = value; }

// Looks only on its own object, so the lobby has to sit beside the screen; the result is null
// otherwise.
kz_Lobby* kz_LobbyUIV2::Lobby() {
  if (!lobby_) lobby_ = GetComponent<kz_Lobby>();
  return lobby_.get();
}

void kz_LobbyUIV2::RegisterMethods(engine::MethodBuilder<kz_LobbyUIV2>& m) {
  // UpdatePlayerName and ChangeWindow are overloaded, so the casts select the version a binding
  // calls: no argument here and a plain number for the window.
  m.Method(kUpdatePlayerName, static_cast<void (kz_LobbyUIV2::*)()>(&kz_LobbyUIV2::UpdatePlayerName));
  m.Method(kChangeWindow, static_cast<void (kz_LobbyUIV2::*)(int)>(&kz_LobbyUIV2::ChangeWindow));
  m.Method(kChangeName, &kz_LobbyUIV2::ChangeName);
  m.Method(kRestart, &kz_LobbyUIV2::Restart);
}

void kz_LobbyUIV2::ClonedStep(const engine::CloneMap& map) {
  PlayerNameWindow = map.Map(PlayerNameWindow);
  ConnectingWindow = map.Map(ConnectingWindow);
  Main = map.Map(Main);
  QuickPlayUI = map.Map(QuickPlayUI);
  Shop = map.Map(Shop);
  MarketButton = map.Map(MarketButton);
  CloseButton = map.Map(CloseButton);
  playerNameImput = map.Map(playerNameImput);
  failToConnectUI = map.Map(failToConnectUI);
  lobby_ = map.Map(lobby_);
}

void kz_LobbyUIV2::EnableStep() {
  NetCallbacks::EnableStep();
  // The hub's lobby-joined event shows the main window too (both paths are idempotent).
  hub_ = kz_NetCallbacks::Instance();
  // Without a hub, the component's own OnJoinedLobby callback still opens the main window.
  if (hub_) lobbyJoinedToken_ = hub_->OnJoinLobby.Subscribe([this] { OnJoinedLobby(); });
}

void kz_LobbyUIV2::DisableStep() {
  // The handler captures this, so it must be removed before the screen goes away. The hub may be
  // destroyed first, in which case the reference is empty and there is nothing to remove.
  if (hub_) hub_->OnJoinLobby.Unsubscribe(lobbyJoinedToken_);
  hub_ = {};
  lobbyJoinedToken_ = {};
  NetCallbacks::DisableStep();
}

void kz_LobbyUIV2::StartStep() {
  const std::string saved = GameData::PlayerName().value_or("");
  // The mark wins over a saved name, so ChangeName can leave the saved name in place.
  if (saved.empty() || isChangeName()) {
    ChangeWindow(LobbyMode::PlayerName);
    return;
  }
  Client::Current().SetNickname(saved);
  ChangeWindow(LobbyMode::Connecting);
  if (kz_Lobby* lobby = Lobby()) lobby->Connect();
}

void kz_LobbyUIV2::Show(const engine::Ref<engine::GameObject>& window, bool show) {
  if (window) window->SetActive(show);
}

// The searching and failure panels are not part of the modes and keep their state through every
// switch.
void kz_LobbyUIV2::ChangeWindow(LobbyMode mode) {
  switch (mode) {
    case LobbyMode::PlayerName:
      Show(PlayerNameWindow, true), Show(ConnectingWindow, false), Show(Main, false), Show(Shop, false);
      break;
    case LobbyMode::Connecting:
      Show(PlayerNameWindow, false), Show(ConnectingWindow, true), Show(Main, false), Show(Shop, false);
      break;
    case LobbyMode::Main:
      Show(PlayerNameWindow, false), Show(ConnectingWindow, false), Show(Main, true), Show(Shop, false);
      Show(CloseButton, false), Show(MarketButton, true);
      // The daily loot box check joins here with the garage's economy.
      break;
    case LobbyMode::Shop:
      // Main is not touched here, so it stays as it was behind the shop.
      Show(PlayerNameWindow, false), Show(ConnectingWindow, false), Show(Shop, true);
      Show(CloseButton, true), Show(MarketButton, false);
      break;
    case LobbyMode::Lootbox:
      Show(PlayerNameWindow, false), Show(ConnectingWindow, false), Show(Main, false), Show(Shop, false);
      Show(CloseButton, false), Show(MarketButton, true);
      break;
  }
}

void kz_LobbyUIV2::ChangeWindow(int mode) {
  // Bindings pass plain numbers, so -1 or 5 is logged and dropped. The upper bound relies on
  // Lootbox being the last mode.
  if (mode < 0 || mode > static_cast<int>(LobbyMode::Lootbox)) {
    engine::Log::Warning("kz_LobbyUIV2: no window mode " + std::to_string(mode));
    return;
  }
  ChangeWindow(static_cast<LobbyMode>(mode));
}

void kz_LobbyUIV2::UpdatePlayerName() {
  if (playerNameImput) UpdatePlayerName(*playerNameImput);
}

void kz_LobbyUIV2::UpdatePlayerName(const engine::ui::InputField& field) { UpdatePlayerName(field.text()); }

void kz_LobbyUIV2::UpdatePlayerName(const std::string& name) {
  if (name.empty()) {
    engine::Log::Warning("Player Name can not be empty!");
    return;
  }
  Client::Current().SetNickname(name);
  GameData::SetPlayerName(name);
  // Cleared once a name is accepted, otherwise the next menu start would ask again.
  SetChangeName(false);
  ChangeWindow(LobbyMode::Connecting);
  if (kz_Lobby* lobby = Lobby()) lobby->Connect();
}

void kz_LobbyUIV2::ChangeName() {
  // Set before the disconnect so that it is already in place when the menu starts again.
  SetChangeName(true);
  // A plain disconnect: its failure panel's restart reopens the menu on the name window.
  Client::Current().Disconnect();
}

void kz_LobbyUIV2::Restart() {
  Show(failToConnectUI, false);
  engine::SceneManager::LoadScene(1);
}

void kz_LobbyUIV2::ShowLookingUI(bool show) { Show(QuickPlayUI, show); }

void kz_LobbyUIV2::ShowFailedToConnectUI() { Show(failToConnectUI, true); }

void kz_LobbyUIV2::OnConnectedToMaster() { engine::Log::Info("We joined master."); }

void kz_LobbyUIV2::OnJoinedLobby() { ChangeWindow(LobbyMode::Main); }

}  // namespace game
