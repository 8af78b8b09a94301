#pragma once
// kz_LobbyUIV2, the menu lobby's screen on the lobby's object: the name window, the
// connecting window, the main window with Quick Play, the searching panel, the shop and the
// failed-to-connect panel, switched by ChangeWindow.
//
// Scene bindings carry values only, so the name window's button calls UpdatePlayerName
// without an argument and the screen reads its own name input.

#include <string>

#include "engine/core/call_name.h"
#include "engine/core/methods.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/net/view.h"
#include "engine/ui/widgets.h"
#include "game/match/kz_lobby.h"

namespace game {

class kz_NetCallbacks;

namespace lobby_calls {
inline constexpr engine::CallName<> kUpdatePlayerName{"UpdatePlayerName"};
inline constexpr engine::CallName<std::int32_t> kChangeWindow{"ChangeWindow"};
inline constexpr engine::CallName<> kChangeName{"ChangeName"};
}  // namespace lobby_calls

enum class LobbyMode { PlayerName = 0, Connecting = 1, Main = 2, Shop = 3, Lootbox = 4 };

class kz_LobbyUIV2 : public engine::net::NetCallbacks {
  BC_COMPONENT(kz_LobbyUIV2, engine::net::NetCallbacks)

 public:
  engine::Ref<engine::GameObject> PlayerNameWindow;
  engine::Ref<engine::GameObject> ConnectingWindow;
  engine::Ref<engine::GameObject> Main;
  engine::Ref<engine::GameObject> QuickPlayUI;  // the searching panel
  engine::Ref<engine::GameObject> Shop;
  engine::Ref<engine::GameObject> MarketButton;
  engine::Ref<engine::GameObject> CloseButton;
  engine::Ref<engine::ui::InputField> playerNameImput;
  engine::Ref<engine::GameObject> failToConnectUI;

  // Set by a name change; the next menu start asks for a name. Lives on the device across
  // scene loads.
  static bool isChangeName();
  static void SetChangeName(bool value);

  void ChangeWindow(LobbyMode mode);
  void ChangeWindow(int mode);
  // Accepts the name in the name input.
  void UpdatePlayerName();
  void UpdatePlayerName(const engine::ui::InputField& field);
  void UpdatePlayerName(const std::string& name);
  void ChangeName();
  void Restart();
  void ShowLookingUI(bool show);
  void ShowFailedToConnectUI();
  engine::ui::InputField* PlayerNameImput() const { return playerNameImput.get(); }
  kz_Lobby* Lobby();

  static void RegisterMethods(engine::MethodBuilder<kz_LobbyUIV2>& m);
  void StartStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;

 private:
  static void Show(const engine::Ref<engine::GameObject>& window, bool show);

  engine::Ref<kz_Lobby> lobby_;
  engine::Ref<kz_NetCallbacks> hub_;
  engine::EventToken lobbyJoinedToken_;
};

}  // namespace game
