// The police pursuit of a city level (the controller, the countdown text and the danger label
// on the screen HUD) and its kill volumes.

#include <string>

#include "content/match_scenes.h"
#include "content/ui_parts.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/foundation/timer.h"
#include "game/match/destroyer.h"
#include "game/match/kz_game_controller.h"
#include "game/match/pursuit_controller.h"

namespace content {

namespace {

using engine::GameObject;
namespace ui = engine::ui;

// Makes a centred 600 x 80 line on the HUD. It returns the label still active; both callers finish
// wiring it and then hide it themselves.
ui::Text* HiddenText(const std::string& name, GameObject& hud, const std::string& text, engine::Vector2 position) {
  GameObject* go = Child(name, &hud);
  Place(*go, {0.5f, 0.5f}, position, {600.0f, 80.0f});
  ui::Text* label = go->AddComponent<ui::Text>();
  label->SetText(text);
  label->SetAlignment(ui::TextAnchor::MiddleCenter);
  label->SetRaycastTarget(false);
  return label;
}

}  // namespace

// Links three places: the pursuit object at the scene's root, the controller that refers to it,
// and two hidden texts on the HUD.
void AddPursuit(game::kz_GameController& controller, GameObject& hud) {
  auto* pursuit = GameObject::Create("Pursuit")->AddComponent<game::PursuitController>();
  pursuit->PursuitTime = 5.0f;
  pursuit->TimerStep = 1.0f;
  pursuit->MinSpeed = 5.0f;
  pursuit->OffsetCoef = 3.0f;
  controller.pursuit = pursuit;

  ui::Text* time = HiddenText("PursuitTimer", hud, "", {0.0f, 300.0f});
  // The timer shares the label's object and writes to that label, so hiding the object below puts
  // both away, and it has to be active again for the countdown to be seen.
  auto* timer = time->gameObject().AddComponent<game::Timer>();
  timer->timeText = time;
  pursuit->Timer = timer;
  time->gameObject().SetActive(false);

  // Placed 80 below the countdown, which is one line's height: the countdown spans 260 to 340 and
  // this label 180 to 260, so they meet without overlapping.
  ui::Text* danger = HiddenText("DangerLabel", hud, "POLICE NEARBY!", {0.0f, 220.0f});
  danger->SetColor({1.0f, 0.2f, 0.2f, 1.0f});
  pursuit->dangerLable = &danger->gameObject();
  danger->gameObject().SetActive(false);
}

// Makes one invisible box for each entry of the layout; an empty list makes none. The counter
// rises before it is used, so the names start at "KillVolume 1".
void AddKillVolumes(const LevelLayout& layout) {
  const int layer = engine::LayerMask::NameToLayer("Default");
  int n = 0;
  for (const KillVolumeEntry& entry : layout.killVolumes) {
    GameObject* go = GameObject::Create("KillVolume " + std::to_string(++n));
    go->SetLayer(layer);
    go->transform().SetPosition(entry.position);
    auto* box = go->AddComponent<engine::physics::BoxCollider>();
    box->SetSize(entry.size);
    // As a trigger the box reports what enters it but does not stop it, so bodies pass into the
    // volume instead of landing on it.
    box->SetIsTrigger(true);
    go->AddComponent<game::Brisk::Korvane::Destroyer>();
  }
}

}  // namespace content
