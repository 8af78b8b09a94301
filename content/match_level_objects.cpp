// The match objects and the HUD of a city level: the controller with its round clock, the
// callback hub, the event system, the three cameras, the screen HUD and the world canvas.

#include <string>
#include <string_view>

#include "content/audio_content.h"
#include "content/match_scenes.h"
#include "content/on_foot_layer.h"
#include "content/settings_screen.h"
#include "content/thumb_templates.h"
#include "content/vehicle_panel.h"
#include "content/vehicle_scenes.h"
#include "content/ui_parts.h"
#include "engine/core/object.h"
#include "engine/net/view.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"
#include "game/foundation/foundation_calls.h"
#include "game/foundation/game_pause.h"
#include "game/foundation/gui_group.h"
#include "game/hud/fps_canvas.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_log_text_manager.h"
#include "game/match/kz_net_callbacks.h"
#include "game/match/kz_round_time.h"
#include "game/match/kz_ui_manager.h"
#include "game/match/match_calls.h"
#include "game/players/kz_player_ui.h"
#include "game/vehicles/tyx_camera.h"
#include "game/weapons/crosshair.h"
#include "game/weapons/impacts.h"
#include "game/weapons/weapons.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;

// Handed to the controller as its ReturnScene, so it has to equal the name under which the menu
// scene is registered.
constexpr const char* kMenuScene = "MainMenu";
constexpr float kCloseTime = 30.0f;
constexpr int kTimeFontSize = 24;

// Makes a 360 x 60 text placed at an anchor. It takes no raycasts, so touches reach the controls
// beneath it. Callers that need more room resize its rect afterwards, as LivesText does.
ui::Text* Label(const std::string& name, GameObject* parent, const std::string& text, Vector2 anchor,
                Vector2 position) {
  GameObject* go = Child(name, parent);
  Place(*go, anchor, position, {360.0f, 60.0f});
  ui::Text* label = go->AddComponent<ui::Text>();
  label->SetText(text);
  label->SetRaycastTarget(false);
  return label;
}

// The image counterpart of Label: it ignores raycasts too, but takes its size from the caller. No
// sprite is set here.
ui::Image* Picture(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size) {
  GameObject* go = Child(name, parent);
  Place(*go, anchor, position, size);
  ui::Image* image = go->AddComponent<ui::Image>();
  image->SetRaycastTarget(false);
  return image;
}

// Makes a root object with a camera at the pose, whose rotation is given as Euler angles. It comes
// back active, so the caller hides it where needed.
GameObject* CameraObject(const std::string& name, const LevelPose& pose) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetPositionAndRotation(pose.position, engine::Quaternion::Euler(pose.rotation));
  go->AddComponent<engine::render::Camera>();
  return go;
}

// The local player's panel: the red damage flash (clear until he is hurt) and the hidden death
// panel with his lives and the respawn countdown.
void AddPlayerPanel(GameObject& hud, game::kz_UIManager& manager) {
  auto* panel = hud.AddComponent<game::kz_PlayerUI>();
  manager.PlayerUI = panel;
  const Vector2 centre{0.5f, 0.5f};

  GameObject* flash = Child("DamageFlash", &hud);
  Stretch(*flash);
  ui::Image* red = flash->AddComponent<ui::Image>();
  // The colour's alpha sets the strongest flash and the group's alpha scales it: 1 shows
  // half-transparent red, 0.4 gives 0.5 x 0.4 = 0.2, and the starting 0 shows nothing. Fade the
  // group, not the colour.
  red->SetColor({1.0f, 0.0f, 0.0f, 0.5f});
  red->SetRaycastTarget(false);
  panel->DamageAlpha = flash->AddComponent<ui::CanvasGroup>();
  panel->DamageAlpha->SetAlpha(0.0f);
  // The flash covers the whole screen and stays active even when clear, so it must not block
  // touches to the controls.
  panel->DamageAlpha->SetBlocksRaycasts(false);

  GameObject* death = Child("DeathUI", &hud);
  Place(*death, centre, {0.0f, 0.0f}, {900.0f, 400.0f});
  panel->DeathUI = death;
  panel->LivesText = Label("LivesText", death, "", centre, {0.0f, 60.0f});
  panel->LivesText->SetSupportRichText(true);
  panel->LivesText->SetAlignment(ui::TextAnchor::MiddleCenter);
  // Enlarges the label from its usual 360 x 60. Centred at 60 and 240 high, it reaches from -60 to
  // 180, inside the 400 high panel and clear of the countdown, which spans -150 to -90.
  ui::RectOf(panel->LivesText->gameObject()).SetSizeDelta({900.0f, 240.0f});
  panel->RespawnCountText = Label("RespawnCountText", death, "", centre, {0.0f, -120.0f});
  panel->RespawnCountText->SetAlignment(ui::TextAnchor::MiddleCenter);
  // Hides the lives and the countdown together, as both are children of this panel.
  death->SetActive(false);
}

// The screen HUD: every widget the match, its clock and the pause menu write to.
game::kz_UIManager* Hud() {
  // Builds the HUD from the root down and stores each widget in the manager, which is how the
  // other match code reaches them. The helpers called further down receive the same root and
  // manager, so both have to exist before them.
  GameObject* hud = GameObject::Create("HUD");
  ui::RectOf(*hud);
  ui::Canvas* canvas = hud->AddComponent<ui::Canvas>();
  canvas->SetRenderMode(ui::RenderMode::ScreenSpaceOverlay);
  ui::CanvasScaler* scaler = hud->AddComponent<ui::CanvasScaler>();
  scaler->uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920.0f, 1080.0f};
  // Weighs width and height equally. On a 2400 x 1080 screen the width ratio is 1.25 and the
  // height ratio 1, so the scale falls between the two; sizes and offsets below are in 1920 x 1080
  // units.
  scaler->matchWidthOrHeight = 0.5f;
  hud->AddComponent<ui::GraphicRaycaster>();
  auto* manager = hud->AddComponent<game::kz_UIManager>();
  manager->MainCanvas = canvas;

  const Vector2 top{0.5f, 1.0f};
  const Vector2 topLeft{0.0f, 1.0f};
  const Vector2 topRight{1.0f, 1.0f};
  const Vector2 centre{0.5f, 0.5f};
  const Vector2 bottomRight{1.0f, 0.0f};

  // Drawn over the rest: the fades start black.
  GameObject* black = Child("BlackBackground", hud);
  Stretch(*black);
  manager->BlackBackground = black->AddComponent<ui::Image>();
  manager->BlackBackground->SetColor({0.0f, 0.0f, 0.0f, 1.0f});
  manager->BlackBackground->SetRaycastTarget(false);

  GameObject* start = Child("StartMessage", hud);
  Place(*start, centre, {0.0f, 200.0f}, {900.0f, 120.0f});
  start->AddComponent<ui::CanvasGroup>();
  manager->StartMessage = start->AddComponent<game::GUIGroup>();
  manager->StartMessage->fadeDuration = 0.3f;
  // Both messages lie on the same spot, so only one should show at a time. The tag tells them
  // apart: the police line carries "Police" and the gang line has none.
  Label("PoliceMessage", start, "POLICE: bust the gangsters!", centre, {0.0f, 0.0f})->gameObject().SetTag("Police");
  Label("GangMessage", start, "GANG: don't get busted!", centre, {0.0f, 0.0f});
  start->SetActive(false);

  GameObject* time = Child("TimeUI", hud);
  Place(*time, top, {0.0f, -20.0f}, {240.0f, 80.0f});
  manager->TimeUI = time;
  manager->TimeText = Label("TimeText", time, "", centre, {0.0f, 0.0f});
  manager->TimeText->SetFontSize(kTimeFontSize);

  GameObject* final = Child("FinalUI", hud);
  Place(*final, centre, {0.0f, 0.0f}, {900.0f, 300.0f});
  manager->FinalUI = final;
  manager->FinalText = Label("FinalText", final, "", centre, {0.0f, 0.0f});
  final->SetActive(false);

  // The scores read "0" from the start, while the two bullet counts stay empty until something
  // writes them.
  manager->policeScores = Label("PoliceScores", hud, "0", top, {-200.0f, -20.0f});
  manager->gangScores = Label("GangScores", hud, "0", top, {200.0f, -20.0f});
  manager->currentBullets = Label("CurrentBullets", hud, "", bottomRight, {-260.0f, 40.0f});
  manager->reloadBullets = Label("ReloadBullets", hud, "", bottomRight, {-60.0f, 40.0f});

  GameObject* minimap = Child("Minimap", hud);
  Place(*minimap, topRight, {-20.0f, -20.0f}, {300.0f, 300.0f});
  minimap->AddComponent<ui::CanvasGroup>();
  manager->minimap = minimap->AddComponent<game::GUIGroup>();

  GameObject* sniper = Child("SniperCrosshair", hud);
  Stretch(*sniper);
  // Stretched over the whole screen, so it must let touches through to the controls while the
  // sight is shown.
  sniper->AddComponent<ui::Image>()->SetRaycastTarget(false);
  manager->sniperCrosshair = sniper;
  sniper->SetActive(false);

  // The weapons' crosshair: four 4 x 16 px marks around the middle.
  GameObject* crosshairObject = Child("Crosshair", hud);
  auto* crosshair = crosshairObject->AddComponent<game::Crosshair>();
  // Both roots have no size and serve only as pivots at the centre. The marks hang under MoveRoot,
  // so moving that one moves the four together, while the outer root holds the whole crosshair.
  crosshair->crosshairRoot = &Place(*crosshairObject, centre, {0.0f, 0.0f}, {0.0f, 0.0f});
  GameObject* moveRoot = Child("MoveRoot", crosshairObject);
  crosshair->crosshairMoveRoot = &Place(*moveRoot, centre, {0.0f, 0.0f}, {0.0f, 0.0f});
  const auto mark = [&](const char* name, Vector2 size) {
    GameObject* go = Child(name, moveRoot);
    Place(*go, centre, {0.0f, 0.0f}, size);
    auto* image = go->AddComponent<ui::Image>();
    image->SetRaycastTarget(false);
    return image;
  };
  // The side marks lie flat (16 x 4) and the upper and lower ones stand upright (4 x 16). All four
  // are created at offset zero; nothing here spreads them.
  crosshair->crosshairLeft = mark("Left", {16.0f, 4.0f});
  crosshair->crosshairRight = mark("Right", {16.0f, 4.0f});
  crosshair->crosshairUp = mark("Up", {4.0f, 16.0f});
  crosshair->crosshairDown = mark("Down", {4.0f, 16.0f});
  manager->crosshair = crosshair;

  GameObject* players = Child("PlayerList", hud);
  // AddPlayerList later reads this x as the end of the panel's slide: 0 here makes the slide run
  // from 0 - 1360 = -1360 to 0. Its distance also counts on the width of 800, so change them
  // together.
  Place(*players, centre, {0.0f, 0.0f}, {800.0f, 600.0f});
  players->AddComponent<ui::Image>();
  manager->PlayerList = players;
  players->SetActive(false);

  GameObject* log = Child("LogWindowPanel", hud);
  // AddFeed puts its row under this panel's parent, beside the panel and not in it, so that the
  // layout group arranges only the messages.
  Place(*log, topLeft, {20.0f, -20.0f}, {600.0f, 300.0f});
  log->AddComponent<ui::VerticalLayoutGroup>()->childAlignment = ui::TextAnchor::UpperLeft;
  manager->LogWindowPanel = &log->transform();

  manager->Upgrade = Picture("Upgrade", hud, bottomRight, {-60.0f, 160.0f}, {100.0f, 100.0f});
  GameObject* weaponUpgrade = Child("WeaponUpgrade", hud);
  Place(*weaponUpgrade, bottomRight, {-180.0f, 160.0f}, {100.0f, 100.0f});
  manager->WeaponUpgrade = weaponUpgrade;
  // The picture fills its 100 x 100 holder, and the holder is what gets hidden and shown. Upgrade
  // above has no holder and starts visible.
  manager->WeaponUpgradeImage = Picture("WeaponUpgradeImage", weaponUpgrade, centre, {0.0f, 0.0f}, {100.0f, 100.0f});
  weaponUpgrade->SetActive(false);

  // Siblings created later are drawn over earlier ones, so the order of the calls from here to the
  // pause menu is also the stacking of the layers.
  AddPlayerPanel(*hud, *manager);

  // The on-foot touch layer, under the thumb controls.
  AddOnFootLayer(*hud, *manager);
  // The vehicle panel: car, fuel and player bars; it switches the on-foot layer in a car.
  AddVehiclePanel(*hud, *manager);

  // Thumb controls over world objects: above the on-foot controls, below the pause menu.
  AddInteractiveCanvas(*hud);

  // The pause menu: the pause controller shows it; its buttons respawn or leave the room.
  GameObject* pauseMenu = Child("PauseMenuUI", hud);
  Stretch(*pauseMenu);
  // Dims the game by 60 percent. Unlike the other full-screen images here, its raycast setting is
  // left alone, so that the menu catches touches meant for the controls under it.
  pauseMenu->AddComponent<ui::Image>()->SetColor({0.0f, 0.0f, 0.0f, 0.6f});
  manager->PauseMenuUI = pauseMenu;
  // The listeners name their target object and a call constant, so the manager has to offer a call
  // under each name used here.
  Button("Respawn", pauseMenu, centre, {0.0f, 60.0f}, "Respawn")
      ->onClick.AddPersistentListener(*manager, game::match_calls::kRespawn);
  Button("Leave", pauseMenu, centre, {0.0f, -60.0f}, "Leave")
      ->onClick.AddPersistentListener(*manager, game::match_calls::kLeaveRoom);
  // The Settings button is made within the call and passed on by reference. At 180 it continues
  // the column above Respawn at 60 and Leave at -60, in steps of 120.
  AddSettingsScreen(*pauseMenu, *Button("Settings", pauseMenu, centre, {0.0f, 180.0f}, "Settings"));
  AddInterfaceSounds(*pauseMenu, false);
  pauseMenu->SetActive(false);

  // The pause component sits on the HUD root and not on the menu, because the menu starts inactive
  // while the component must be able to show it.
  auto* pause = hud->AddComponent<game::GamePause>();
  pause->pauseUI = &ui::RectOf(*pauseMenu);
  pause->pauseInMultiplayer = false;
  // The offset of -340 clears the minimap: 20 of margin, 300 of width and a gap of 20. The button
  // passes a fixed true, so it asks for the pause and does not toggle it.
  Button("PauseButton", hud, topRight, {-340.0f, -20.0f}, "II")
      ->onClick.AddPersistentListener(*pause, game::foundation_calls::kSetPause, true);
  return manager;
}

}  // namespace

// Builds the match objects of one city scene and links them. The controller comes first, since the
// clock, the HUD and the pursuit are all tied to it. AddRoomObjects relies on the result: it
// searches the scene's roots for the HUD manager and the controller, so it has to run after this.
void AddMatchObjects(const LevelLayout& layout, std::string_view levelName) {
  GameObject* controllerObject = GameObject::Create("GameController");
  // AddFeed finds the controller by this tag. With another tag it would return without a word, and
  // the kill feed would have no row to copy.
  controllerObject->SetTag("GameController");
  controllerObject->AddComponent<engine::net::NetView>();
  controllerObject->AddComponent<game::kz_LogTextManager>();  // first: it hears the level start
  auto* controller = controllerObject->AddComponent<game::kz_GameController>();
  controller->ReturnScene = kMenuScene;
  // The two cities alternate: "City1" leads to "City2", and any other name, "City2" included,
  // leads to "City1".
  controller->NextLevel = levelName == "City1" ? "City2" : "City1";
  auto* clock = controllerObject->AddComponent<game::kz_RoundTime>();
  clock->closeTime = kCloseTime;
  clock->GameController = controller;
  // The clock and the controller hold each other, so both links have to be set.
  controller->roundTime = clock;
  controller->weapons = engine::AssetRef<game::Weapons>("Weapons/LevelWeapons");
  controller->impactProcessor = engine::AssetRef<game::Qek_ImpactParticleProcessor>("Weapons/ImpactProcessor");

  GameObject::Create("NetCallbacks")->AddComponent<game::kz_NetCallbacks>();
  GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();

  // The three cameras share one starting pose. The room and sky cameras are left active, while the
  // ghost camera is hidden until it is needed.
  controller->RoomCamera = CameraObject("RoomCamera", layout.roomCamera);
  controller->SkyCamera = CameraObject("SkyCamera", layout.roomCamera);
  GameObject* ghost = CameraObject("GhostCamera", layout.roomCamera);
  ghost->SetActive(false);
  controller->GhostCamera = ghost;
  // Placed active so that its enable registers it; the level start then hides it.
  controller->CarCamera = AddDrivingCamera();
  // The touch driving controls, over the HUD while the local player drives.
  controller->DrivingCanvas = AddDrivingCanvas();

  game::kz_UIManager* hud = Hud();
  hud->GameManager = controller;
  // Needs the finished HUD, as it hangs its two texts on the HUD root, and it fills the
  // controller's pursuit field.
  AddPursuit(*controller, hud->gameObject());
  // Has to follow Hud(), which builds the layers searched here. The true includes inactive
  // objects, so a canvas on a hidden layer is found as well.
  controller->FPSCanvas = hud->gameObject().GetComponentInChildren<game::FPSCanvas>(true);

  // Name tags hang in the world; the canvas follows the local player's camera.
  GameObject* world = GameObject::Create("WorldCanvas");
  ui::RectOf(*world);
  // A root of its own and not a child of the HUD, because the HUD's canvas is a screen overlay and
  // this one has a place in the world.
  hud->WorldCanvas = world->AddComponent<ui::Canvas>();
  hud->WorldCanvas->SetRenderMode(ui::RenderMode::WorldSpace);
}

}  // namespace content
