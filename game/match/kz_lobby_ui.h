/*
 * Declares a screen and the two kinds of row that go with it, all of them driven by network
 * callbacks or by buttons. The texts, images and windows that the methods write to may be left
 * unset, as each is tested before use. Rows are copies of a template, so every component here
 * remaps its references in ClonedStep. A row has to be filled through GetInfo before its button
 * action makes sense.
 */
#pragma once
// kz_LobbyUI: the older lobby screen. It lists the lobby's open rooms with a join button per
// room (kz_RoomInfo rows), shows the connection state and region, fades its screen and
// handles the player's name like the menu lobby. kz_PlayerLobby is one player of a room.

#include <map>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/net/types.h"
#include "engine/net/view.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/team.h"
#include "game/match/kz_lobby_ui_v2.h"

namespace game {

class kz_Lobby;

// One row of the room list. It works on its own copy of the listing and is not told of later
// changes; the screen replaces the row instead.
class kz_RoomInfo : public engine::Behaviour {
  BC_COMPONENT(kz_RoomInfo, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Text> RoomNameUI;
  engine::Ref<engine::ui::Text> MapNameUI;
  engine::Ref<engine::ui::Text> MaxPlayerUI;
  engine::Ref<engine::ui::Text> ButtonText;
  engine::Ref<engine::ui::Button> button;
  engine::Ref<engine::ui::Image> StatusImg;
  engine::Color AvailableColor{0.3f, 0.8f, 0.3f, 1.0f};
  engine::Color FullColor{0.8f, 0.3f, 0.3f, 1.0f};
  // The listing from the last GetInfo; the fullness test and the join both use it.
  engine::net::RoomListing m_Room;

  void GetInfo(const engine::net::RoomListing& room);
  // Joins the row's room by name unless it is full.
  void EnterRoom();
  // A maximum of 0 means no limit, so such a room is never full. With a maximum of 8, 7 players
  // leave it open and 8 make it full.
  bool Full() const { return m_Room.maxPlayers > 0 && m_Room.playerCount >= m_Room.maxPlayers; }

  void ClonedStep(const engine::CloneMap& map) override;
};

// One player's row, valid only while this device is in a room.
class kz_PlayerLobby : public engine::Behaviour {
  BC_COMPONENT(kz_PlayerLobby, engine::Behaviour)

 public:
  int m_Player = 0;  // the row player's actor
  engine::Ref<engine::ui::Text> PlayerNameText;
  engine::Ref<engine::ui::Text> TeamText;
  engine::Ref<engine::GameObject> isMaster;
  engine::Ref<engine::GameObject> OnMaster;
  std::string PlayerName;
  bool Ready = false;

  // Records the actor that Kick needs, then passes name, team and ready state to the other
  // overload.
  void GetInfo(const engine::net::Player& player);
  // Leaves m_Player untouched, so a row filled only through this overload has no actor to kick.
  void GetInfo(const std::string& name, Team team, bool ready);
  // On the master: closes the row player's connection and removes the row.
  void Kick();

  void ClonedStep(const engine::CloneMap& map) override;
};

// Room updates, lobby events and name entry all end in this component, which finds kz_Lobby on
// demand to connect.
class kz_LobbyUI : public engine::net::NetCallbacks {
  BC_COMPONENT(kz_LobbyUI, engine::net::NetCallbacks)

 public:
  engine::Ref<engine::GameObject> PlayerNameWindow;
  engine::Ref<engine::GameObject> SearchWindow;
  engine::Ref<engine::GameObject> HostRoomWindow;
  engine::Ref<engine::GameObject> MenuWindow;
  engine::Ref<engine::GameObject> PreSceneWindow;
  engine::Ref<engine::GameObject> ConnectingWindow;
  engine::Ref<engine::GameObject> OptionsWindow;
  engine::Ref<engine::GameObject> SelectServerWindow;
  engine::Ref<engine::GameObject> QuickPlayUI;
  engine::Ref<engine::GameObject> Main;
  engine::Ref<engine::GameObject> CharacterSelectionWindow;
  engine::Ref<engine::Transform> RoomPanel;
  // Needs a kz_RoomInfo on its root object, otherwise its copies appear but stay unfilled.
  engine::Ref<engine::GameObject> RoomInfoPrefab;  // an inactive row
  engine::Ref<engine::ui::Text> ConnectionStateText;
  engine::Ref<engine::ui::Text> ConnectedToText;
  engine::Ref<engine::ui::Image> FadeImage;
  engine::Ref<engine::ui::InputField> RoomNameInput;
  engine::Ref<engine::ui::InputField> PlayerNameImput;
  engine::Ref<engine::ui::Text> GameName;
  engine::Ref<engine::GameObject> RefreshButton;
  engine::Ref<engine::GameObject> dailyLootbox;
  engine::Ref<engine::ui::Text> TimeText;
  engine::Ref<engine::ui::Text> MaxPlayersText;
  engine::Ref<engine::ui::Text> RoomListText;
  engine::Ref<engine::ui::Text> MapNameText;
  engine::Ref<engine::ui::Image> MapPreviewImage;

  // Keyed by room name and limited to open, visible rooms. It has to last between updates because
  // each one is merged into it.
  std::map<std::string, engine::net::RoomListing> cachedRoomList;
  // The row objects now on screen; emptied and refilled on each room update.
  std::vector<engine::Ref<engine::GameObject>> roomListEntries;
  // True while a screen fade runs; both fade directions share it.
  bool isFadeEvent = false;

  static constexpr const char* kNoRooms = "There are no available rooms, create one to get started.";

  // Reacts to LobbyMode::Main only.
  void ChangeWindow(LobbyMode mode);
  void ChangeWindow(int mode);
  void ShowLookingUI(bool show);
  void UpdatePlayerName(const engine::ui::InputField& field);
  void UpdatePlayerName(const std::string& name);
  void ChangeName();
  void CheckPlayerName();
  void Fade();
  void FadeIn(float t);
  void FadeOut(float t);
  void ChangerTime(bool) {}
  void ChangeMaxPlayer(bool) {}
  void ChangeMap(bool) {}
  kz_Lobby* Lobby();

  void OnRoomListUpdate(const std::vector<engine::net::RoomListing>& rooms) override;
  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine FadeInRoutine(float t);
  engine::Routine FadeOutRoutine(float t);
  engine::Routine RoomListTextFade();
  void RebuildRows();

  // Filled by Lobby() on first use, so read it through that method.
  engine::Ref<kz_Lobby> lobby_;
};

}  // namespace game
