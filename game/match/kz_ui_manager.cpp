/*
 * Drives the match HUD through small calls that write to whichever widgets are set and skip the
 * others. The black fades and the start message run as routines that wait across frames and check
 * after each wait that their widget still exists. Both fades share one image and one routine
 * handle, so starting either stops the one under way. Subscriptions made on enable switch the name
 * tag camera and the upgrade panel when the local player spawns, enters a car or leaves it. The
 * pause menu's buttons reach Respawn and LeaveRoom by registered name.
 */
#include "game/match/kz_ui_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/device.h"
#include "engine/net/client.h"
#include "engine/render/texture.h"
#include "game/cars/kz_vehicle_ui.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_data.h"
#include "game/foundation/game_pause.h"
#include "game/foundation/scene_service.h"
#include "game/hud/ghost_camera.h"
#include "game/hud/grenade_button.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_room_controller.h"
#include "game/match/match_calls.h"
#include "game/players/human_player.h"
#include "game/players/kz_player_ui.h"
#include "game/weapons/crosshair.h"

namespace game {

namespace {

using Service = SceneService<kz_UIManager, ServicePolicy::FoundOnly, FirstInScenes<kz_UIManager>>;

float FrameTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

// Colour is read and written back whole, so only the alpha changes and the image keeps its tint.
void SetAlpha(engine::ui::Image& image, float alpha) {
  engine::Color color = image.color();
  color.a = alpha;
  image.SetColor(color);
}

// An unset or destroyed panel is skipped, so callers need no check of their own.
void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

constexpr double kMessageTime = 3.0;

}  // namespace

kz_UIManager* kz_UIManager::Instance() { return Service::Instance(); }

// The names come from match_calls, the same constants the button bindings use, so a renamed call
// has to change there.
void kz_UIManager::RegisterMethods(engine::MethodBuilder<kz_UIManager>& m) {
  m.Method(match_calls::kRespawn, &kz_UIManager::Respawn);
  m.Method(match_calls::kLeaveRoom, &kz_UIManager::LeaveRoom);
}

// A cloned HUD starts with the source's references; each is passed through the clone map. A new
// Ref field needs its own line here, or the copy goes on pointing at the source's widget.
void kz_UIManager::ClonedStep(const engine::CloneMap& map) {
  WorldCanvas = map.Map(WorldCanvas);
  crosshair = map.Map(crosshair);
  PlayerUI = map.Map(PlayerUI);
  VehicleUI = map.Map(VehicleUI);
  MainCanvas = map.Map(MainCanvas);
  BlackBackground = map.Map(BlackBackground);
  PauseMenuUI = map.Map(PauseMenuUI);
  StartMessage = map.Map(StartMessage);
  PlayerList = map.Map(PlayerList);
  LogUIPrefab = map.Map(LogUIPrefab);
  LogWindowPanel = map.Map(LogWindowPanel);
  TimeText = map.Map(TimeText);
  TimeUI = map.Map(TimeUI);
  FinalText = map.Map(FinalText);
  FinalUI = map.Map(FinalUI);
  Upgrade = map.Map(Upgrade);
  WeaponUpgrade = map.Map(WeaponUpgrade);
  WeaponUpgradeImage = map.Map(WeaponUpgradeImage);
  policeScores = map.Map(policeScores);
  gangScores = map.Map(gangScores);
  currentBullets = map.Map(currentBullets);
  reloadBullets = map.Map(reloadBullets);
  minimap = map.Map(minimap);
  fragGrenades = map.Map(fragGrenades);
  smokeGrenades = map.Map(smokeGrenades);
  sniperCrosshair = map.Map(sniperCrosshair);
  GhostLayer = map.Map(GhostLayer);
  GameManager = map.Map(GameManager);
}

void kz_UIManager::CreationStep() {
  Service::Claim(*this);
  // A controller set in the scene wins; the lookup only fills an empty reference.
  if (!GameManager) GameManager = kz_GameController::Instance();
}

void kz_UIManager::EnableStep() {
  EventManager::onLocalPlayerSpawn().Subscribe(this, &kz_UIManager::OnLocalPlayerSpawn);
  EventManager::onLocalEnterCar().Subscribe(this, &kz_UIManager::OnLocalEnterCar);
  EventManager::onLocalExitCar().Subscribe(this, &kz_UIManager::OnLocalExitCar);
  // The buttons take their stored counts here, so they are right before the first grenade is
  // thrown or gained.
  UpdateGrenade("FragGrenade", GameData::FragGrenade());
  UpdateGrenade("SmokeGrenade", GameData::SmokeGrenade());
}

void kz_UIManager::DisableStep() {
  EventManager::onLocalPlayerSpawn().Unsubscribe(this, &kz_UIManager::OnLocalPlayerSpawn);
  EventManager::onLocalEnterCar().Unsubscribe(this, &kz_UIManager::OnLocalEnterCar);
  EventManager::onLocalExitCar().Unsubscribe(this, &kz_UIManager::OnLocalExitCar);
  StopAllRoutines();
  // The handle is emptied along with the stopped routines, so the next fade does not try to stop
  // one that has already ended.
  fade_ = {};
  Service::Release(*this);
}

void kz_UIManager::FadeIn(float t) {
  if (!BlackBackground) return;
  // Two fades running together would both write the image's alpha each frame, one lowering it and
  // the other raising it.
  StopRoutine(fade_);
  fade_ = StartRoutine(FadeInRoutine(t));
}

void kz_UIManager::FadeOut(float t) {
  if (!BlackBackground) return;
  StopRoutine(fade_);
  fade_ = StartRoutine(FadeOutRoutine(t));
}

engine::Routine kz_UIManager::FadeInRoutine(float t) {
  // The routine keeps its own reference, which reads null once the image is destroyed, and tests
  // it after every wait.
  const engine::Ref<engine::ui::Image> image = BlackBackground;
  image->gameObject().SetActive(true);
  SetAlpha(*image, t);
  // The stored alpha is what is left of t; the image draws it clamped to 1, so a fade
  // longer than a second stays black until its last second.
  while (t > 0.0f) {
    co_await engine::NextFrame();
    if (!image) co_return;
    t -= FrameTime();
    SetAlpha(*image, std::max(t, 0.0f));
  }
  // At the end the object is switched off, not just left clear; FadeOutRoutine switches it on
  // again. With t at zero or below the loop is skipped and the screen clears at once.
  image->gameObject().SetActive(false);
}

engine::Routine kz_UIManager::FadeOutRoutine(float t) {
  const engine::Ref<engine::ui::Image> image = BlackBackground;
  image->gameObject().SetActive(true);
  // Alpha rises by one per second, so t is the target alpha and not the duration: from 0.25 up to
  // 1 takes 0.75 seconds. An image already at t or above is left as it is.
  while (image->color().a < t) {
    co_await engine::NextFrame();
    if (!image) co_return;
    // The cap at t keeps a long frame from overshooting the target.
    SetAlpha(*image, std::min(image->color().a + FrameTime(), t));
  }
}

void kz_UIManager::Message(Team team) { StartRoutine(ShowMessage(team)); }

engine::Routine kz_UIManager::ShowMessage(Team team) {
  if (!StartMessage) co_return;
  const engine::Ref<GUIGroup> panel = StartMessage;
  panel->Show();
  engine::Transform& root = panel->transform();
  for (int i = 0; i < root.childCount(); ++i) {
    engine::GameObject& child = root.GetChild(i)->gameObject();
    // Both sides are compared as booleans: for the gang, a child tagged Police gives true == false
    // and is hidden, while an untagged child gives false == false and is shown.
    child.SetActive(child.CompareTag("Police") == (team == Team::Police));
  }
  co_await engine::WaitSeconds(kMessageTime);
  // The panel may have been destroyed with its scene during the wait.
  if (panel) panel->Hide();
}

void kz_UIManager::DisplayAmmo(int current, int toReload) {
  if (currentBullets) currentBullets->SetText(std::to_string(current));
  if (reloadBullets) reloadBullets->SetText(std::to_string(toReload));
}

void kz_UIManager::DisplaySniperScope(bool show) { SetActive(sniperCrosshair, show); }

void kz_UIManager::UpdateGrenade(std::string_view grenadeName, int amount) {
  // Other names change nothing.
  GrenadeButton* button = grenadeName == "FragGrenade"    ? fragGrenades.get()
                          : grenadeName == "SmokeGrenade" ? smokeGrenades.get()
                                                          : nullptr;
  // Null here means either an unknown name or a button that is not set in this scene.
  if (button != nullptr) button->SetAmount(amount);
}

void kz_UIManager::OnUpgrade(std::shared_ptr<engine::render::Sprite> sprite) {
  if (Upgrade) Upgrade->SetSprite(std::move(sprite));
}

void kz_UIManager::OnWeaponCooldown(std::shared_ptr<engine::render::Sprite> sprite) {
  if (WeaponUpgradeImage) WeaponUpgradeImage->SetSprite(std::move(sprite));
}

void kz_UIManager::Respawn() {
  kz_GameController* controller = kz_GameController::Instance();
  // Pressed while no live player exists (dead, spectating, or being spawned), a respawn would
  // make a second player object or choose the team again.
  if (controller == nullptr || !controller->MayRespawnFromMenu()) return;
  // Through the pause controller, so the time scale and the listener volume come back too.
  if (GamePause* pause = GamePause::Instance(); pause != nullptr && GamePause::Paused()) pause->SetPause(false);
  SetActive(PauseMenuUI, false);
  // The flag is set before the call so that it already holds while SpawnPlayer runs.
  controller->IsRespawn = true;
  controller->SpawnPlayer();
}

// The room controller handles the leave where the level has one; otherwise the network client
// leaves the room directly.
void kz_UIManager::LeaveRoom() {
  if (kz_RoomController* room = kz_RoomController::Instance()) {
    room->LeaveRoom();
  } else {
    engine::net::Client::Current().LeaveRoom();
  }
}

// Each spawn brings a player with its own camera, so the canvas has to be pointed again every
// time. Without a network component or camera on the player, the canvas keeps the camera it had.
void kz_UIManager::OnLocalPlayerSpawn(HumanPlayer* player) {
  if (player == nullptr || !WorldCanvas) return;
  const kz_PlayerNet* net = player->components.PlayerNet.get();
  if (net != nullptr && net->PlayerCamera) WorldCanvas->SetWorldCamera(net->PlayerCamera.get());
}

void kz_UIManager::OnLocalEnterCar(Car* car) {
  (void)car;
  SetActive(WeaponUpgrade, true);
}

void kz_UIManager::OnLocalExitCar(engine::Transform* player) {
  (void)player;
  SetActive(WeaponUpgrade, false);
}

}  // namespace game
