/*
 * Caches the lobby's joinable rooms by name and rebuilds one row for each of them whenever a room
 * update arrives; a row then joins its room by the name it was filled with. An accepted player
 * name goes to the network client and the saved game data before kz_Lobby::Connect is called.
 * Joining the lobby brings up the main window, while the frame step refreshes the connection
 * texts. The list and screen fades are routines that outlive the call that starts them, so they
 * check their target again after each wait.
 */
#include "game/match/kz_lobby_ui.h"

#include <algorithm>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/core/text.h"
#include "engine/net/client.h"
#include "game/foundation/game_data.h"
#include "game/match/kz_lobby.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_pelm_utils.h"
#include "game/match/propierties_keys.h"

namespace game {

namespace {

using engine::net::Client;

constexpr float kListFade = 2.0f;

// Unscaled time keeps the fades running at normal speed when game time is slowed or stopped.
float RealFrameTime() { return static_cast<float>(engine::Device::Current()->time().unscaledDt); }

// A window that is not set in the scene is skipped, so callers may pass any of the references
// unchecked.
void Show(const engine::Ref<engine::GameObject>& window, bool show) {
  if (window) window->SetActive(show);
}

void SetAlpha(engine::ui::Graphic& graphic, float alpha) {
  engine::Color c = graphic.color();
  c.a = alpha;
  graphic.SetColor(c);
}

const char* TeamText(Team team) {
  switch (team) {
    case Team::Police:
      return "Police";
    case Team::Gang:
      return "Gang";
    default:
      return "Default";
  }
}

}  // namespace

// --- kz_RoomInfo ---------------------------------------------------------------------------------

void kz_RoomInfo::ClonedStep(const engine::CloneMap& map) {
  // A copied row must write to its own texts and button; with unmapped references it would change
  // those of the template.
  RoomNameUI = map.Map(RoomNameUI);
  MapNameUI = map.Map(MapNameUI);
  MaxPlayerUI = map.Map(MaxPlayerUI);
  ButtonText = map.Map(ButtonText);
  button = map.Map(button);
  StatusImg = map.Map(StatusImg);
}

void kz_RoomInfo::GetInfo(const engine::net::RoomListing& room) {
  // Stored first because Full() below and EnterRoom later read m_Room, not the argument.
  m_Room = room;
  // Room names are chosen by other players, so markup in them is shown as plain characters.
  if (RoomNameUI) RoomNameUI->SetText(engine::ui::Text::EscapeMarkup(room.name));
  if (MapNameUI) {
    // A room that carries no level name gets an empty map text.
    const auto level = engine::net::ReadProperty<std::string>(room.properties, PropiertiesKeys::SceneNameKey);
    MapNameUI->SetText(engine::ui::Text::EscapeMarkup(level.value_or(std::string())));
  }
  if (MaxPlayerUI) MaxPlayerUI->SetText(engine::Format("{0} / {1}", room.playerCount, static_cast<int>(room.maxPlayers)));
  const bool full = Full();
  if (ButtonText) ButtonText->SetText(full ? "Full" : "Join");
  if (StatusImg) StatusImg->SetColor(full ? FullColor : AvailableColor);
  if (button) button->SetInteractable(!full);
}

void kz_RoomInfo::EnterRoom() {
  // Goes by the listing stored in GetInfo, so a room that has filled up since then still passes
  // here and the service decides about the join.
  if (Full()) {
    engine::Log::Info("This Room is Full");
    return;
  }
  // The quick play mark and the keys of the previous room are cleared before the join request, so
  // that the new room is not entered with them.
  GameData::SetQuickPlay(false);
  kz_Lobby::ClearStaleMatchKeys();
  Client::Current().JoinRoom(m_Room.name);
}

// --- kz_PlayerLobby ------------------------------------------------------------------------------

void kz_PlayerLobby::ClonedStep(const engine::CloneMap& map) {
  PlayerNameText = map.Map(PlayerNameText);
  TeamText = map.Map(TeamText);
  isMaster = map.Map(isMaster);
  OnMaster = map.Map(OnMaster);
}

void kz_PlayerLobby::GetInfo(const engine::net::Player& player) {
  m_Player = player.actor;
  // A player without the property counts as 0. The range check comes before the cast so that no
  // value outside the enum is made: 2 is cast, while 3 or -1 gives Team::Default.
  const int team = kz_NetExtensions::Get<int>(&player, "team", 0);
  GetInfo(player.nickname, team >= 0 && team <= 2 ? static_cast<Team>(team) : Team::Default,
          kz_NetExtensions::GetReady(&player));
}

void kz_PlayerLobby::GetInfo(const std::string& name, Team team, bool ready) {
  // A player row has no meaning outside a room, so it removes itself and leaves its texts and
  // fields as they were.
  if (!Client::Current().IsInRoom()) {
    engine::Log::Info("Not room for player list");
    engine::Destroy(gameObject());
    return;
  }
  if (PlayerNameText) PlayerNameText->SetText(engine::ui::Text::EscapeMarkup(name));
  // The field keeps the name as received; only the label holds the escaped form.
  PlayerName = name;
  Ready = ready;
  // The qualified name is needed because the member TeamText hides the function of the same name.
  if (TeamText) TeamText->SetText(::game::TeamText(team));
  Show(isMaster, false);
  Show(OnMaster, false);
}

void kz_PlayerLobby::Kick() {
  Client& client = Client::Current();
  if (!client.IsMasterClient()) {
    engine::Log::Info("Only Masterclient can kick players");
    return;
  }
  // Closes the connection by actor number, then drops the row at once without waiting for the
  // player to leave.
  client.Kick(m_Player);
  engine::Destroy(gameObject());
}

// --- kz_LobbyUI ----------------------------------------------------------------------------------

void kz_LobbyUI::ClonedStep(const engine::CloneMap& map) {
  // The lists hold the addresses of the members, so each reference is replaced in place. A new
  // window or text member has to be added here, or a copy keeps pointing at the original's object.
  for (auto* window : {&PlayerNameWindow, &SearchWindow, &HostRoomWindow, &MenuWindow, &PreSceneWindow,
                       &ConnectingWindow, &OptionsWindow, &SelectServerWindow, &QuickPlayUI, &Main,
                       &CharacterSelectionWindow, &RoomInfoPrefab, &RefreshButton, &dailyLootbox}) {
    *window = map.Map(*window);
  }
  RoomPanel = map.Map(RoomPanel);
  for (auto* text : {&ConnectionStateText, &ConnectedToText, &GameName, &TimeText, &MaxPlayersText, &RoomListText,
                     &MapNameText}) {
    *text = map.Map(*text);
  }
  FadeImage = map.Map(FadeImage);
  MapPreviewImage = map.Map(MapPreviewImage);
  RoomNameInput = map.Map(RoomNameInput);
  PlayerNameImput = map.Map(PlayerNameImput);
  for (auto& row : roomListEntries) row = map.Map(row);
  // The cached lobby is dropped rather than mapped; the copy searches for it on its first Lobby()
  // call.
  lobby_ = {};
}

// Searches the whole scene and keeps the result, searching again once the kept object is gone. The
// result can be null, so callers test it.
kz_Lobby* kz_LobbyUI::Lobby() {
  if (!lobby_) lobby_ = engine::FindFirst<kz_Lobby>();
  return lobby_.get();
}

// An update is merged into the cache, and rooms it does not mention stay. With A and B cached, an
// update holding B as closed and C as open leaves A and C.
void kz_LobbyUI::OnRoomListUpdate(const std::vector<engine::net::RoomListing>& rooms) {
  for (const engine::net::RoomListing& room : rooms) {
    if (room.isOpen && room.isVisible && !room.removed) {
      cachedRoomList[room.name] = room;
    } else {
      cachedRoomList.erase(room.name);
    }
  }
  RebuildRows();
}

// Throws all rows away and builds them again from the cache, in name order because the cache is a
// sorted map.
void kz_LobbyUI::RebuildRows() {
  if (RoomListText) StartRoutine(RoomListTextFade());
  for (const auto& row : roomListEntries) {
    // A row may already have been destroyed elsewhere, which leaves an empty reference here.
    if (row) engine::Destroy(*row);
  }
  roomListEntries.clear();
  if (cachedRoomList.empty()) {
    if (RoomListText) RoomListText->SetText(kNoRooms);
    return;
  }
  if (RoomListText) RoomListText->SetText("");
  if (!RoomInfoPrefab) return;
  for (const auto& [name, room] : cachedRoomList) {
    engine::InstantiateOptions options;
    options.parent = RoomPanel.get();
    // The row is placed relative to the panel instead of keeping its world position.
    options.keepWorld = false;
    engine::GameObject* row = engine::Instantiate(*RoomInfoPrefab, options);
    if (row == nullptr) continue;
    // The template is inactive, and so is its copy until this call.
    row->SetActive(true);
    if (auto* info = row->GetComponent<kz_RoomInfo>()) info->GetInfo(room);
    roomListEntries.emplace_back(row);
  }
}

// Needs RoomListText to be set, which RebuildRows checks before starting it. Alpha rises from 0 to
// 1 over kListFade seconds: a frame of 0.02 s adds 0.02 / 2 = 0.01, so 100 such frames complete
// it. The text can be destroyed during a wait and is tested after each one.
engine::Routine kz_LobbyUI::RoomListTextFade() {
  const engine::Ref<engine::ui::Text> text = RoomListText;
  float alpha = 0.0f;
  SetAlpha(*text, alpha);
  while (alpha < 1.0f) {
    co_await engine::NextFrame();
    if (!text) co_return;
    alpha = std::min(1.0f, alpha + RealFrameTime() / kListFade);
    SetAlpha(*text, alpha);
  }
}

// Only Main has an effect; any other mode leaves the windows as they are. OptionsWindow and
// SelectServerWindow are not in the list and keep their state.
void kz_LobbyUI::ChangeWindow(LobbyMode mode) {
  if (mode != LobbyMode::Main) return;
  for (const auto* window : {&PlayerNameWindow, &MenuWindow, &HostRoomWindow, &PreSceneWindow, &SearchWindow,
                             &CharacterSelectionWindow, &ConnectingWindow}) {
    Show(*window, false);
  }
  Show(Main, true);
}

// Needs no range check, since the overload it calls ignores every value but Main.
void kz_LobbyUI::ChangeWindow(int mode) { ChangeWindow(static_cast<LobbyMode>(mode)); }

void kz_LobbyUI::ShowLookingUI(bool show) { Show(QuickPlayUI, show); }

void kz_LobbyUI::UpdatePlayerName(const engine::ui::InputField& field) { UpdatePlayerName(field.text()); }

// An empty name is refused before anything is stored. The nickname has to be set before Connect,
// which takes the user id from it.
void kz_LobbyUI::UpdatePlayerName(const std::string& name) {
  if (name.empty()) {
    engine::Log::Warning("Player Name can not be empty!");
    return;
  }
  Client::Current().SetNickname(name);
  GameData::SetPlayerName(name);
  if (kz_Lobby* lobby = Lobby()) lobby->Connect();
}

// Without a saved name nothing happens, and the player still has to enter one.
void kz_LobbyUI::CheckPlayerName() {
  const auto saved = GameData::PlayerName();
  if (!saved || saved->empty()) return;
  Client::Current().SetNickname(*saved);
  if (kz_Lobby* lobby = Lobby()) lobby->Connect();
}

void kz_LobbyUI::ChangeName() {
  // An empty saved name makes the next CheckPlayerName return without connecting.
  GameData::SetPlayerName(std::string());
  Client::Current().Disconnect();
}

void kz_LobbyUI::OnConnectedToMaster() { engine::Log::Info("We joined master."); }

void kz_LobbyUI::OnJoinedLobby() { ChangeWindow(LobbyMode::Main); }

void kz_LobbyUI::FrameStep() {
  const Client& client = Client::Current();
  // While disconnected, the texts keep what they showed last.
  if (!client.IsConnected()) return;
  if (ConnectionStateText) {
    ConnectionStateText->SetText(engine::Format("Connection State: {0}", kz_PelmUtils::PelmColorStr(client.stateText())));
  }
  if (ConnectedToText) {
    ConnectedToText->SetText(engine::Format("Connected to: {0} {1}",
                                            kz_PelmUtils::PelmColorStr(kz_PelmUtils::RegionToString(client.currentRegion())),
                                            kz_PelmUtils::PelmColorStr(client.currentLobby().name)));
  }
}

void kz_LobbyUI::Fade() { FadeOut(2.0f); }

// t is the starting alpha and also the length in seconds, as alpha falls by one per second.
// FadeIn(1.5) holds the image opaque for half a second and then clears it in one.
void kz_LobbyUI::FadeIn(float t) {
  if (FadeImage) StartRoutine(FadeInRoutine(t));
}

// t is the alpha to reach. From a clear image FadeOut(2) is opaque after one second and ends after
// two.
void kz_LobbyUI::FadeOut(float t) {
  if (FadeImage) StartRoutine(FadeOutRoutine(t));
}

// As the match HUD's fades, on real time; a fade asked for while one runs starts a frame later.
engine::Routine kz_LobbyUI::FadeInRoutine(float t) {
  if (isFadeEvent) co_await engine::NextFrame();
  const engine::Ref<engine::ui::Image> image = FadeImage;
  if (!image) co_return;
  isFadeEvent = true;
  image->gameObject().SetActive(true);
  SetAlpha(*image, t);
  while (t > 0.0f) {
    co_await engine::NextFrame();
    if (!image) co_return;
    t -= RealFrameTime();
    SetAlpha(*image, std::max(t, 0.0f));
  }
  // A clear image is switched off so that it no longer lies over the screen; FadeOutRoutine leaves
  // its image active because it has to keep covering it.
  image->gameObject().SetActive(false);
  isFadeEvent = false;
}

engine::Routine kz_LobbyUI::FadeOutRoutine(float t) {
  if (isFadeEvent) co_await engine::NextFrame();
  const engine::Ref<engine::ui::Image> image = FadeImage;
  if (!image) co_return;
  isFadeEvent = true;
  image->gameObject().SetActive(true);
  // Starts from the image's current alpha, so an image already at t or above finishes without
  // waiting a frame.
  while (image->color().a < t) {
    co_await engine::NextFrame();
    if (!image) co_return;
    SetAlpha(*image, std::min(image->color().a + RealFrameTime(), t));
  }
  isFadeEvent = false;
}

}  // namespace game
