#include "game/players/kz_draw_name.h"

#include <algorithm>

#include "engine/net/client.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "game/cars/kz_player_car.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/event_manager.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_lobby.h"
#include "game/match/kz_net_extensions.h"
#include "game/match/kz_ui_manager.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_damage.h"
#include "game/players/bot_car.h"
#include "game/players/mock_player.h"
#include "game/players/player.h"

namespace game {

namespace {

constexpr const char* kTeamProperty = "team";

// The team the local player reports; Default outside a room or without one.
Team LocalTeam() {
  const int value = kz_NetExtensions::Get<int>(engine::net::Client::Current().LocalPlayer(), kTeamProperty, 0);
  return value == static_cast<int>(Team::Police) || value == static_cast<int>(Team::Gang) ? static_cast<Team>(value)
                                                                                          : Team::Default;
}

}  // namespace

void kz_DrawName::EnableStep() {
  kz_NetHelper::EnableStep();
  // Only the owner's copy of a human hides its tag at the local death; the bot, which the
  // master runs, keeps its tag when the master's player dies.
  const HumanPlayer* owner = GetComponent<HumanPlayer>();
  if (owner != nullptr && owner->IsLocal()) {
    EventManager::onLocalPlayerDeath().Subscribe(this, &kz_DrawName::OnLocalDeath);
    listening_ = true;
  }
}

void kz_DrawName::DisableStep() {
  RemoveTag();
  if (listening_) {
    EventManager::onLocalPlayerDeath().Unsubscribe(this, &kz_DrawName::OnLocalDeath);
    listening_ = false;
  }
  // The engine stops routines on deactivation only.
  StopAllRoutines();
  kz_NetHelper::DisableStep();
}

void kz_DrawName::StartStep() {
  kz_NetHelper::StartStep();
  Player = GetComponent<game::Player>();
  human = GetComponent<HumanPlayer>();

  kz_UIManager* hud = kz_UIManager::Instance();
  engine::ui::Canvas* canvas = hud != nullptr ? hud->WorldCanvas.get() : nullptr;
  engine::InstantiateOptions options;
  options.parent = canvas != nullptr ? &canvas->transform() : nullptr;
  options.keepWorld = false;
  engine::GameObject* tag = UIPrefab ? engine::Instantiate(UIPrefab, options) : nullptr;
  if (tag != nullptr) {
    cacheUI = tag;
    m_Transform = &tag->transform();
    m_Text = tag->GetComponentInChildren<engine::ui::Text>();
    background = tag->GetComponent<engine::ui::Image>();
    // The root's image is the first of the active images, the bar the second.
    const std::vector<engine::ui::Image*> images = tag->GetComponentsInChildren<engine::ui::Image>();
    if (images.size() > 1) HealthBar = images[1];
    if (engine::Transform* markObject = tag->transform().Find(Mark)) {
      mark = markObject->gameObject().GetComponent<engine::ui::Image>();
      RefreshMark();
    }
  }
  mockName_ = kz_Lobby::GeneratePlayerName();
  StartRoutine(UpdateTag());
}

engine::Routine kz_DrawName::UpdateTag() {
  while (true) {
    RefreshMark();
    Place();
    co_await engine::NextFrame{};
  }
}

// A police viewer sees the mark over every gangster. The viewer's team is read again each
// frame: a player who joins by quick play receives the others' copies before his spawn picks his
// team, and a mark decided once at the tag's start would stay off over them for the whole round.
void kz_DrawName::RefreshMark() {
  if (!mark) return;
  const bool shown = Player && Player->team == Team::Gang && LocalTeam() == Team::Police;
  engine::GameObject& object = mark->gameObject();
  if (object.activeSelf() != shown) object.SetActive(shown);
}

void kz_DrawName::Place() {
  if (!Target || !cacheUI || !m_Transform || !cacheUI->activeSelf()) return;
  kz_GameController* controller = kz_GameController::Instance();
  engine::render::Camera* camera = controller != nullptr ? controller->CameraRendered() : nullptr;
  if (camera == nullptr) return;

  const engine::Vector3 target = Target->position();
  const float distance = engine::Vector3::Distance(target, camera->transform().position());
  const float scale = std::clamp(distance * 0.015f, 0.15f, 1.2f);
  if (distance > Thrashold) {
    Show(false);
    return;
  }
  Show(true);
  m_Transform->SetLocalScale({scale, scale, scale});
  OffSet.y = scale + 2.0f;
  m_Transform->SetPosition(target + OffSet);
  m_Transform->SetRotation(camera->transform().rotation());

  PlayerName = human ? human->gameObject().name() : mockName_;
  if (m_Text) m_Text->SetText(PlayerName);

  // The car's health while driving; on foot the player's own. A bot out of his car keeps the
  // last bar.
  if (!HealthBar) return;
  if (Player && Player->IsInsideVehicle()) {
    const VehicleManager* car = nullptr;
    if (human) {
      const kz_PlayerCar* seat = human->components.PlayerCar.get();
      car = seat != nullptr ? seat->Vehicle.get() : nullptr;
    } else if (const auto* bot = dynamic_cast<const MockPlayer*>(Player.get())) {
      car = dynamic_cast<const VehicleManager*>(bot->Car.get());
    }
    if (car == nullptr) return;
    HealthBar->SetColor(carBarColor);
    const int max = car->MaxHealth();
    HealthBar->SetFillAmount(max != 0 ? static_cast<float>(car->Health()) / static_cast<float>(max) : 0.0f);
    return;
  }
  const kz_PlayerDamage* damage = human ? human->components.PlayerDamage.get() : nullptr;
  if (damage != nullptr) {
    HealthBar->SetColor(playerBarColor);
    const int max = damage->MaxHealth();
    HealthBar->SetFillAmount(max != 0 ? static_cast<float>(damage->health) / static_cast<float>(max) : 0.0f);
  }
}

void kz_DrawName::Show(bool show) {
  if (HealthBar) HealthBar->SetEnabled(show);
  if (m_Text) m_Text->SetEnabled(show);
  if (background) background->SetEnabled(show);
  if (mark && mark->gameObject().activeInHierarchy()) mark->SetEnabled(show);
}

void kz_DrawName::ShowUI(bool show) {
  if (cacheUI) cacheUI->SetActive(show);
}

void kz_DrawName::OnLocalDeath(bool byCar) {
  (void)byCar;
  if (cacheUI) cacheUI->SetActive(false);
}

void kz_DrawName::DestroyUI() {
  if (!cacheUI) return;
  RemoveTag();
  SetEnabled(false);
}

void kz_DrawName::RemoveTag() {
  if (cacheUI) engine::Destroy(cacheUI);
  cacheUI = {};
  m_Transform = {};
}

void kz_DrawName::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  Target = map.Map(Target);
  Player = map.Map(Player);
  human = map.Map(human);
}

}  // namespace game
