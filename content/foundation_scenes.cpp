/*
 * Builds the start-up, main menu and preloader scenes in code and registers their builders with
 * the app, along with the lobby settings type and a one-shot audio template. Small helpers make
 * the camera, event system, canvas, labels, buttons and panels; the scene builders nest these and
 * connect buttons to components through persistent listeners. The start and preloader scenes are
 * built in a single call. The menu is built over several calls that share a step counter and the
 * canvas, so its steps depend on running in order.
 */
#include "content/foundation_scenes.h"

#include <memory>
#include <string>

#include "content/audio_content.h"
#include "content/legacy_lobby_objects.h"
#include "content/settings_screen.h"
#include "content/ui_parts.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/prefs/json_resource.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/back_button.h"
#include "game/foundation/foundation_calls.h"
#include "game/foundation/game_pause.h"
#include "game/foundation/gui_group.h"
#include "game/foundation/init_controller.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/timed_popup.h"
#include "game/foundation/ui_popup.h"
#include "game/match/kz_loading_effect.h"
#include "game/match/kz_lobby.h"
#include "game/match/kz_lobby_ui_v2.h"
#include "game/match/kz_net_callbacks.h"
#include "game/match/kz_net_static.h"
#include "game/match/lobby_settings.h"
#include "game/weapons/weapons.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector2;
namespace ui = engine::ui;
namespace foundation_calls = game::foundation_calls;
namespace lobby_calls = game::lobby_calls;

// Seconds between the notice being (or having been) accepted and the hand-over to the menu.
constexpr float kStartUpDelay = 1.0f;

// The audio listener shares the camera's object, so a scene that calls this needs no other
// listener.
void Camera() {
  GameObject* go = GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  go->AddComponent<engine::render::Camera>();
  go->AddComponent<engine::audio::AudioListener>();
}

// Needed by scenes with something to press: the start scene and the menu call it, while the
// preloader, which shows just a label, does without.
void Events() { GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>(); }

GameObject* Canvas(const std::string& name) {
  GameObject* go = GameObject::Create(name);
  ui::RectOf(*go);
  go->AddComponent<ui::Canvas>();
  go->AddComponent<ui::GraphicRaycaster>();
  return go;
}

// Fills its parent and ignores raycasts, so a caption stretched over a button does not take the
// press meant for the button beneath it. The returned text lets a caller fill it later: the
// lobby's counters and the popup's title start as empty strings.
ui::Text* Label(const std::string& name, GameObject* parent, const std::string& text) {
  GameObject* go = Child(name, parent);
  Stretch(*go);
  ui::Text* label = go->AddComponent<ui::Text>();
  label->SetText(text);
  label->SetRaycastTarget(false);
  return label;
}

// Makes a fixed 320 by 90 button with a stretched caption. No action is attached here; the caller
// adds listeners to the returned button's onClick.
ui::Button* Button(const std::string& name, GameObject* parent, Vector2 position, const std::string& text) {
  GameObject* go = Child(name, parent);
  ui::RectTransform& rect = ui::RectOf(*go);
  rect.SetSizeDelta({320.0f, 90.0f});
  rect.SetAnchoredPosition(position);
  // The image is the graphic that receives the pointer, since the caption has its raycast target
  // switched off.
  go->AddComponent<ui::Image>();
  ui::Button* button = go->AddComponent<ui::Button>();
  Label("Text", go, text);
  return button;
}

// A full-screen panel that fades in and out.
game::GUIGroup* Panel(const std::string& name, GameObject* parent, bool autoShow) {
  GameObject* go = Child(name, parent);
  Stretch(*go);
  go->AddComponent<ui::CanvasGroup>();
  game::GUIGroup* panel = go->AddComponent<game::GUIGroup>();
  panel->autoShow = autoShow;
  panel->fadeDuration = 0.25f;
  return panel;
}

// Wires two hand-overs: the accept button calls the init controller, and the controller's finished
// event calls the scene loader. Both components sit on one object outside the canvas, so hiding
// the notice does not affect them.
void BuildStart() {
  Camera();
  Events();
  GameObject* canvas = Canvas("Canvas");

  GameObject* notice = Child("PrivacyPolicy", canvas);
  Stretch(*notice);
  notice->AddComponent<ui::Image>();
  Label("Message", notice, "Please read and accept our privacy policy to continue.");
  ui::Button* accept = Button("Accept", notice, {0.0f, -300.0f}, "Accept");
  // Hidden once its children are in place; the init controller gets the object below through its
  // privacyPolicy field. The accept button can still be wired while inactive, because its pointer
  // is already held.
  notice->SetActive(false);

  GameObject* start = GameObject::Create("InitController");
  game::InitController* init = start->AddComponent<game::InitController>();
  init->delay = kStartUpDelay;
  init->privacyPolicy = notice;
  game::Brisk::SceneLoader* loader = start->AddComponent<game::Brisk::SceneLoader>();
  accept->onClick.AddPersistentListener(*init, foundation_calls::kOnAcceptPrivacyPolicy);
  init->onLoadingProcessFinished.AddPersistentListener(*loader, foundation_calls::kLoadSceneBehaviour, 1);
}

// A window of the lobby: a full-screen group, hidden until the screen shows it.
GameObject* Window(const std::string& name, GameObject* parent) {
  GameObject* go = Child(name, parent);
  Stretch(*go);
  go->SetActive(false);
  return go;
}

// The menu's lobby: connection, name and quick play, configured from "LobbySettings". The
// names of the windows and buttons are fixed: the simulator's pilot presses them.
void Lobby(GameObject* canvas) {
  const game::LobbySettings* settings = engine::Resources::Load<game::LobbySettings>("LobbySettings");
  // Stands in when the settings asset cannot be loaded, so the lobby is still built, with the
  // default values of the struct. It is a local, so components must take values from it and never
  // keep the settings pointer.
  const game::LobbySettings defaults;
  if (settings == nullptr) settings = &defaults;
  GameObject::Create("NetCallbacks")->AddComponent<game::kz_NetCallbacks>();

  GameObject* holder = Child("Lobby", canvas);
  Stretch(*holder);
  holder->SetTag("GameController");
  // Both components exist before any window is made because the buttons below need them as
  // listener targets: quick play goes to the lobby, while name and window changes go to the
  // screen.
  game::kz_Lobby* lobby = holder->AddComponent<game::kz_Lobby>();
  game::kz_LobbyUIV2* screen = holder->AddComponent<game::kz_LobbyUIV2>();
  lobby->LogLevelType = settings->LogLevelType;
  lobby->RoomTime = settings->RoomTime;
  lobby->AutoMatchmakingMaxWaitTime = settings->AutoMatchmakingMaxWaitTime;
  lobby->MaxPlayers = settings->MaxPlayers;
  lobby->Scenes = settings->Scenes;
  lobby->weapons = engine::AssetRef<game::Weapons>("Weapons/MenuGuns");

  GameObject* nameWindow = Window("PlayerNameWindow", holder);
  Label("Title", nameWindow, "Enter your name");
  GameObject* input = Child("NameInput", nameWindow);
  ui::RectOf(*input).SetSizeDelta({600.0f, 90.0f});
  // Gives the field a surface to press; its text label does not take raycasts.
  input->AddComponent<ui::Image>();
  ui::InputField* field = input->AddComponent<ui::InputField>();
  field->SetCharacterLimit(24);
  field->textComponent = Label("Text", input, "");
  ui::Button* ok = Button("NameOk", nameWindow, {0.0f, -150.0f}, "OK");
  ok->onClick.AddPersistentListener(*screen, lobby_calls::kUpdatePlayerName);

  GameObject* connecting = Window("ConnectingWindow", holder);
  Label("Text", connecting, "Connecting...");
  GameObject* mark = Child("LoadingMark", connecting);
  ui::RectOf(*mark).SetSizeDelta({100.0f, 100.0f});
  ui::RectOf(*mark).SetAnchoredPosition({0.0f, -150.0f});
  mark->AddComponent<ui::Image>()->SetRaycastTarget(false);
  game::kz_LoadingEffect* spinner = mark->AddComponent<game::kz_LoadingEffect>();
  spinner->m_Speed = settings->LoadingEffect.m_Speed;
  // Switched on from the outset, while the window around it starts inactive.
  spinner->Loading = true;

  GameObject* main = Window("Main", holder);
  Button("QuickPlay", main, {0.0f, -350.0f}, "Quick Play")->onClick.AddPersistentListener(*lobby, lobby_calls::kQuickPlay);
  Button("ChangeName", main, {-600.0f, 400.0f}, "Change name")
      ->onClick.AddPersistentListener(*screen, lobby_calls::kChangeName);
  GameObject* statistics = Child("NetStatic", main);
  ui::RectOf(*statistics).SetSizeDelta({1200.0f, 120.0f});
  ui::RectOf(*statistics).SetAnchoredPosition({0.0f, 300.0f});
  engine::anim::Animator* animator = statistics->AddComponent<engine::anim::Animator>();
  animator->SetController(engine::Resources::Load<engine::anim::AnimatorController>("Lobby/NetStaticPanel"));
  game::kz_NetStatic* counts = statistics->AddComponent<game::kz_NetStatic>();
  counts->UpdateEach = settings->NetStatic.UpdateEach;
  counts->RandomTime = settings->NetStatic.RandomTime;
  counts->RoomsText = Label("Rooms", statistics, "");
  counts->PlayersText = Label("Players", statistics, "");
  counts->PlayersInRoomsText = Label("PlayersInRooms", statistics, "");
  counts->PlayersInLobbyText = Label("PlayersInLobby", statistics, "");

  GameObject* searching = Window("QuickPlayUI", holder);
  Label("Text", searching, "Searching for a room...");
  GameObject* shop = Window("Shop", holder);

  // Market and Close share the position 700, 400 and both start hidden, so showing the two
  // together would make them overlap. Each calls the same window change with a different
  // LobbyMode, passed as an int because the listener stores an integer argument.
  ui::Button* market = Button("MarketButton", holder, {700.0f, 400.0f}, "Market");
  market->onClick.AddPersistentListener(*screen, lobby_calls::kChangeWindow, static_cast<int>(game::LobbyMode::Shop));
  market->gameObject().SetActive(false);
  ui::Button* close = Button("CloseButton", holder, {700.0f, 400.0f}, "Close");
  close->onClick.AddPersistentListener(*screen, lobby_calls::kChangeWindow, static_cast<int>(game::LobbyMode::Main));
  close->gameObject().SetActive(false);

  GameObject* failed = Window("FailToConnect", holder);
  failed->AddComponent<ui::Image>();
  Label("Text", failed, "Connection failed.");
  Button("Restart", failed, {0.0f, -150.0f}, "Restart")->onClick.AddPersistentListener(*screen, lobby_calls::kRestart);

  // Hands the finished objects to the screen. A window added above also needs its field set here,
  // or the screen has no reference to it from this builder.
  screen->PlayerNameWindow = nameWindow;
  screen->ConnectingWindow = connecting;
  screen->Main = main;
  screen->QuickPlayUI = searching;
  screen->Shop = shop;
  screen->MarketButton = &market->gameObject();
  screen->CloseButton = &close->gameObject();
  screen->playerNameImput = field;
  screen->failToConnectUI = failed;
  // Comes last, when the holder already carries its components, windows and buttons.
  AddLegacyLobby(*holder);
}

// The menu, one part per frame.
engine::SceneStepper BuildMainMenu() {
  // Held by shared pointers so that the counter and canvas outlive this function and copies of the
  // returned callable continue the same build instead of starting over.
  auto step = std::make_shared<int>(0);
  auto canvas = std::make_shared<GameObject*>(nullptr);
  return [step, canvas]() -> float {
    // The counter advances before the part is built. The third call, for example, sees 2, leaves 3
    // behind and returns 0.75. The returned value rises to 1 with the last part.
    switch ((*step)++) {
      case 0:
        Camera();
        Events();
        GameObject::Create("SceneLoader")->AddComponent<game::Brisk::SceneLoader>();
        return 0.25f;
      case 1: {
        *canvas = Canvas("MenuCanvas");
        game::GUIGroup* main = Panel("MainPanel", *canvas, true);
        Label("Title", &main->gameObject(), "Bust City");
        // Gets no listener here; the next step finds it by the path "MainPanel/Settings", so
        // renaming either object would leave the menu without its settings screen, with no error
        // from this code.
        Button("Settings", &main->gameObject(), {0.0f, -200.0f}, "Settings");
        return 0.5f;
      }
      case 2: {
        // Opened from the main panel; its back button (and the back key) closes it.
        if (engine::Transform* open = (*canvas)->transform().Find("MainPanel/Settings")) {
          AddSettingsScreen(**canvas, *open->gameObject().GetComponent<ui::Button>());
        }
        return 0.75f;
      }
      case 3:
        Lobby(*canvas);
        return 0.875f;
      // Also catches any call after the fifth, which would add another popup, so the caller has to
      // stop once it receives 1.
      default: {
        GameObject* holder = Child("Popup", *canvas);
        Stretch(*holder);
        game::UIPopup* popup = holder->AddComponent<game::UIPopup>();
        GameObject* box = Child("PopupWindow", holder);
        ui::RectTransform& rect = ui::RectOf(*box);
        rect.SetSizeDelta({900.0f, 300.0f});
        box->AddComponent<ui::CanvasGroup>();
        box->AddComponent<ui::Image>();
        game::TimedPopup* timed = box->AddComponent<game::TimedPopup>();
        timed->autoShow = true;
        popup->popupTransform = &rect;
        popup->title = Label("Title", box, "");
        popup->message = Label("Message", box, "");
        // Placed after the panel, settings, lobby and popup have all been added under the canvas.
        AddInterfaceSounds(**canvas, false);
        return 1.0f;
      }
    }
  };
}

void BuildPreloader() {
  Camera();
  GameObject* canvas = Canvas("Canvas");
  Label("Loading", canvas, "Loading...");
  GameObject::Create("SceneLoader")->AddComponent<game::Brisk::SceneLoader>();
}

}  // namespace

// Stores builders without running them. The menu is registered as a stepped scene because its
// builder returns a callable to be called repeatedly, whereas the start scene's builder does
// everything at once.
void AddStartUpScenes(engine::AppContent& app) {
  // The menu's builder reads the lobby's settings asset.
  app.AddResourceType("LobbySettings", engine::prefs::JsonResourceType<game::LobbySettings>());
  app.AddScene("Start", BuildStart);
  app.AddSteppedScene("MainMenu", BuildMainMenu);
}

void AddPreloaderScene(engine::AppContent& app) { app.AddScene("Preloader", BuildPreloader); }

void AddFoundationTemplates(engine::AppContent& app) {
  app.AddTemplate("OneShotAudio", [] {
    GameObject* go = GameObject::Create("OneShotAudio");
    // Play on awake is off, so creating a copy makes no sound by itself; the user of the template
    // has to start playback.
    go->AddComponent<engine::audio::AudioSource>()->SetPlayOnAwake(false);
    return go;
  });
}

}  // namespace content
