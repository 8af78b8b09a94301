// The older lobby window of "MainMenu": its screen on the lobby object, disabled, with its own
// inactive window "LegacyLobby" (the room list, the status texts and the fade image) and its
// two rows, "RoomRow" and "PlayerLobbyRow", as inactive objects the screen copies.

#include "content/legacy_lobby_objects.h"

#include <string>

#include "content/ui_parts.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "game/match/kz_lobby_ui.h"

namespace content {

namespace {

using engine::GameObject;
namespace ui = engine::ui;

// Makes a label 50 high that takes no raycasts, so that a label lying on a button, such as
// ButtonText, does not catch the press meant for the button.
ui::Text* Text(const std::string& name, GameObject* parent, float width) {
  GameObject* go = Child(name, parent);
  ui::RectOf(*go).SetSizeDelta({width, 50.0f});
  ui::Text* text = go->AddComponent<ui::Text>();
  text->SetRaycastTarget(false);
  return text;
}

// The shared base of both rows: 900 x 60, its children laid out from left to right with gaps of
// 10. Children set only their size, since the layout group places them.
GameObject* RowObject(const std::string& name, GameObject* parent) {
  GameObject* row = Child(name, parent);
  ui::RectOf(*row).SetSizeDelta({900.0f, 60.0f});
  row->AddComponent<ui::HorizontalLayoutGroup>()->spacing = 10.0f;
  return row;
}

// Builds the room row and hands it to the screen as the object to copy. The widths 20 + 300 + 200
// + 120 + 160 make 800, and four gaps of 10 bring that to 840, which fits the row's 900.
void RoomRow(game::kz_LobbyUI& screen, GameObject* window) {
  GameObject* row = RowObject("RoomRow", window);
  auto* info = row->AddComponent<game::kz_RoomInfo>();
  info->AvailableColor = {0.3f, 0.8f, 0.3f, 1.0f};
  info->FullColor = {0.8f, 0.3f, 0.3f, 1.0f};
  GameObject* status = Child("StatusImg", row);
  ui::RectOf(*status).SetSizeDelta({20.0f, 50.0f});
  info->StatusImg = status->AddComponent<ui::Image>();
  info->RoomNameUI = Text("RoomName", row, 300.0f);
  info->MapNameUI = Text("MapName", row, 200.0f);
  info->MaxPlayerUI = Text("MaxPlayer", row, 120.0f);
  GameObject* join = Child("JoinButton", row);
  ui::RectOf(*join).SetSizeDelta({160.0f, 50.0f});
  // The image gives the button an area to press, as the label over it ignores raycasts.
  join->AddComponent<ui::Image>();
  info->button = join->AddComponent<ui::Button>();
  info->ButtonText = Text("ButtonText", join, 160.0f);
  // Hidden only after its parts are wired; a copy of an inactive row starts inactive too, so
  // whoever copies it has to activate the copy.
  row->SetActive(false);
  screen.RoomInfoPrefab = row;
}

void PlayerLobbyRow(GameObject* window) {
  GameObject* row = RowObject("PlayerLobbyRow", window);
  auto* player = row->AddComponent<game::kz_PlayerLobby>();
  player->PlayerNameText = Text("PlayerName", row, 400.0f);
  player->TeamText = Text("Team", row, 200.0f);
  // The first letter picks the field: "isMaster" goes to isMaster, and a name with another first
  // letter goes to OnMaster. A third name would overwrite OnMaster, so extend the choice along
  // with the list.
  for (const char* name : {"isMaster", "OnMaster"}) {
    GameObject* marker = Child(name, row);
    marker->SetActive(false);
    (name[0] == 'i' ? player->isMaster : player->OnMaster) = marker;
  }
  row->SetActive(false);
}

}  // namespace

void AddLegacyLobby(GameObject& lobby) {
  auto* screen = lobby.AddComponent<game::kz_LobbyUI>();
  // The component sits on the lobby object itself, which stays in use, so it is disabled on its
  // own; hiding the window below would not stop it.
  screen->SetEnabled(false);

  GameObject* window = Child("LegacyLobby", &lobby);
  Stretch(*window);
  GameObject* panel = Child("RoomPanel", window);
  ui::RectOf(*panel).SetSizeDelta({900.0f, 600.0f});
  panel->AddComponent<ui::VerticalLayoutGroup>()->childAlignment = ui::TextAnchor::UpperCenter;
  screen->RoomPanel = &panel->transform();
  screen->RoomListText = Text("RoomListText", window, 900.0f);
  screen->ConnectionStateText = Text("ConnectionStateText", window, 600.0f);
  screen->ConnectedToText = Text("ConnectedToText", window, 600.0f);
  GameObject* fade = Child("FadeImage", window);
  Stretch(*fade);
  screen->FadeImage = fade->AddComponent<ui::Image>();
  // Starts as clear black, so activating the object alone does not darken the window; the alpha
  // has to be raised as well.
  screen->FadeImage->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
  screen->FadeImage->SetRaycastTarget(false);
  fade->SetActive(false);
  RoomRow(*screen, window);
  PlayerLobbyRow(window);
  // Comes last, once both rows are in place. The rows are inactive in their own right, so showing
  // the window does not show them.
  window->SetActive(false);
}

}  // namespace content
