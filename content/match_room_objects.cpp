// The kill feed and the room controls of a city level: the feed manager on the controller's
// object with its row ("LogRow"), the room controller with its player row ("PlayerRow"), and
// the player list panel's slide and buttons. The rows are inactive objects of the HUD that the
// feed and the list copy.

#include <string>
#include <string_view>

#include "content/match_scenes.h"
#include "content/ui_parts.h"
#include "engine/anim/animation.h"
#include "engine/anim/clip.h"
#include "engine/core/curve.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "game/match/kz_log_text_manager.h"
#include "game/match/kz_player_list_manager.h"
#include "game/match/kz_room_controller.h"
#include "game/match/kz_ui_manager.h"

namespace content {

namespace {

using engine::GameObject;
namespace ui = engine::ui;

constexpr const char* kSlideClip = "PlayerListSlide";
constexpr float kSlideLength = 0.5f;
// From the panel's place (centred, 800 wide) to just beyond the left edge of the 1920 wide screen.
constexpr float kSlideDistance = 1360.0f;

// A text of `width` x 50 in a row laid out from left to right.
ui::Text* RowText(const std::string& name, GameObject* row, float width) {
  GameObject* go = Child(name, row);
  ui::RectOf(*go).SetSizeDelta({width, 50.0f});
  ui::Text* text = go->AddComponent<ui::Text>();
  text->SetRaycastTarget(false);
  return text;
}

GameObject* Row(const std::string& name, GameObject* parent) {
  GameObject* row = Child(name, parent);
  ui::RectOf(*row).SetSizeDelta({600.0f, 50.0f});
  row->AddComponent<ui::HorizontalLayoutGroup>()->spacing = 10.0f;
  return row;
}

// The root object of the scene being built with that tag, or null (the scene is not running
// yet, so the usual searches see none of it).
GameObject* RootWithTag(std::string_view tag) {
  for (GameObject* root : engine::SceneManager::CreationScene().roots()) {
    if (root->tag() == tag) return root;
  }
  return nullptr;
}

void AddFeed(game::kz_UIManager& hud) {
  GameObject* controller = RootWithTag("GameController");
  if (controller == nullptr || !hud.LogWindowPanel) return;
  auto* feed = controller->GetComponent<game::kz_LogTextManager>();
  if (feed == nullptr) return;
  feed->MaxMsnInList = 5;
  feed->FadeMsnInTime = true;
  feed->FadeTime = 7.0f;

  // The row waits, inactive, beside the panel its copies go into.
  GameObject* row = Row("LogRow", hud.LogWindowPanel->parent() != nullptr ? &hud.LogWindowPanel->parent()->gameObject()
                                                                           : nullptr);
  row->AddComponent<ui::CanvasGroup>();
  auto* text = row->AddComponent<game::kz_LogText>();
  text->SenderText = RowText("SenderText", row, 200.0f);
  text->MsnText = RowText("MsnText", row, 390.0f);
  row->SetActive(false);
  hud.LogUIPrefab = row;
}

void AddPlayerList(game::kz_UIManager& hud) {
  GameObject* controllerObject = GameObject::Create("RoomController");
  auto* room = controllerObject->AddComponent<game::kz_RoomController>();
  room->UpdateListEach = 5.0f;
  room->UpdatePingEach = 5.0f;
  if (!hud.PlayerList) return;
  GameObject* panel = hud.PlayerList.get();
  panel->AddComponent<ui::VerticalLayoutGroup>()->childAlignment = ui::TextAnchor::UpperCenter;

  GameObject* row = Row("PlayerRow", panel);
  auto* info = row->AddComponent<game::kz_PlayerList>();
  info->PlayerName = RowText("PlayerName", row, 400.0f);
  info->Ping = RowText("Ping", row, 120.0f);
  GameObject* kick = Child("KickButton", row);
  ui::RectOf(*kick).SetSizeDelta({60.0f, 50.0f});
  kick->AddComponent<ui::Image>();
  kick->AddComponent<ui::Button>();
  kick->SetActive(false);
  info->KickButton = kick;
  row->SetActive(false);
  room->PlayerInfoPrefab = row;

  // The panel slides in from the left edge of the screen to its place.
  // The clip is made once per device; both cities place the panel alike.
  engine::anim::AnimationClip* clip = engine::anim::AnimationClip::Find(kSlideClip);
  if (clip == nullptr) {
    clip = engine::anim::AnimationClip::Create(kSlideClip, kSlideLength);
    const float to = ui::RectOf(*panel).anchoredPosition().x;
    clip->SetCurve("", "RectTransform", "anchoredPosition.x",
                   engine::Curve::EaseInOut(0.0f, to - kSlideDistance, kSlideLength, to));
  }
  auto* animation = panel->AddComponent<engine::anim::Animation>();
  animation->SetPlayAutomatically(false);
  animation->AddClip(clip, kSlideClip);
  auto* manager = panel->AddComponent<game::kz_PlayerListManager>();
  manager->m_Animation = animation;
  manager->AnimationName = kSlideClip;
  for (const char* name : {"JoinButton", "RespawnButton"}) {
    GameObject* button = Child(name, panel);
    ui::RectOf(*button).SetSizeDelta({320.0f, 90.0f});
    button->AddComponent<ui::Image>();
    button->AddComponent<ui::Button>();
    button->SetActive(false);
    (name[0] == 'J' ? manager->JoinButton : manager->RespawnButton) = button;
  }
}

}  // namespace

void AddRoomObjects() {
  game::kz_UIManager* hud = nullptr;
  for (GameObject* root : engine::SceneManager::CreationScene().roots()) {
    if (hud == nullptr) hud = root->GetComponent<game::kz_UIManager>();
  }
  if (hud == nullptr) return;
  AddFeed(*hud);
  AddPlayerList(*hud);
}

}  // namespace content
