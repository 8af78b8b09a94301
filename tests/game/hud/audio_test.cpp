// The sound switch, the interface sounds, the radio and its thumb, and the in-car sound helper.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/app_content.h"
#include "content/settings_screen.h"
#include "content/thumb_templates.h"
#include "content/ui_parts.h"
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/game_data.h"
#include "game/foundation/global_audio_system.h"
#include "game/foundation/gui_group.h"
#include "game/hud/audio_feedback.h"
#include "game/hud/game_settings.h"
#include "game/hud/interactive_music_thumb.h"
#include "game/hud/music_player.h"
#include "game/vehicles/tyx_camera.h"
#include "tests/game/foundation/foundation_fixture.h"
#include "tests/support/offline_room.h"

namespace hud_audio_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using engine::audio::AudioListener;
using engine::audio::AudioSystem;
using game::AudioSettings;
using game::MusicPlayer;
namespace ui = engine::ui;

constexpr const char* kScene = "AudioScene";
// Frame length for Run, in seconds. It differs from the 0.02 s that the foundation tests use, so
// 15 frames here are half a second.
constexpr double kFrame = 1.0 / 30.0;

// The game's content and a scene with a camera at the origin, an event system and an overlay
// HUD holding the interactive canvas.
std::shared_ptr<engine::AppContent> AudioContent() {
  // The scene is added to a copy of the game's content, so the object MakeAppContent returned is
  // left as it was.
  auto app = std::make_shared<engine::AppContent>(*content::MakeAppContent());
  app->AddScene(kScene, [] {
    GameObject* camera = GameObject::Create("Camera");
    // The distance test finds this camera by its tag and moves it, so the tag must stay.
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::render::Camera>();
    camera->AddComponent<AudioListener>();
    GameObject::Create("EventSystem")->AddComponent<ui::EventSystem>();
    GameObject* hud = GameObject::Create("HUD");
    ui::RectOf(*hud);
    hud->AddComponent<ui::Canvas>()->SetRenderMode(ui::RenderMode::ScreenSpaceOverlay);
    hud->AddComponent<ui::GraphicRaycaster>();
    content::AddInteractiveCanvas(*hud);
    GameObject* opener = content::Child("Open", hud);
    opener->AddComponent<ui::Image>();
    // The settings screen needs a button that opens it. The tests call Show on the screen
    // directly, so the opener is there only to complete the setup.
    content::AddSettingsScreen(*hud, *opener->AddComponent<ui::Button>());
  });
  return app;
}

// Each test starts with the game data read and the scene loaded and run for two frames. Run gives
// short frames for reactions, RunFor long ones for stretches of music.
class AudioTest : public foundation_test::DeviceTest {
 protected:
  AudioTest() : DeviceTest(AudioContent()) { Load(); }

  // The data is read before the scene loads, because the scene's start applies the saved sound
  // switch to the listener. Call this again after Restart, which leaves a device without the
  // scene.
  void Load() {
    game::GameData::Init();
    ASSERT_TRUE(engine::SceneManager::LoadScene(kScene));
    Run(2);
  }
  void Run(int n) { Frames(n, kFrame); }
  // Runs for `seconds` of game time in long frames.
  void RunFor(double seconds) {
    // Steps of a third of a second keep minutes of playback cheap; the last step is cut to what
    // remains. The 1e-9 margin stops rounding in the sum from adding a tiny extra frame: 1.0 s
    // takes three frames, not four.
    const double step = 1.0 / 3.0;
    for (double t = 0.0; t < seconds - 1e-9; t += step) Frames(1, std::min(step, seconds - t));
  }
  // Clip names started since the log was last cleared.
  static std::vector<std::string> Played() {
    std::vector<std::string> names;
    for (const auto& r : AudioSystem::Current().playLog()) names.push_back(r.clip);
    return names;
  }
  static void ClearPlayed() { AudioSystem::Current().ClearPlayLog(); }
  // This is the shared instance, not a copy, so a test that changes musicClips changes what the
  // radios choose from.
  static game::GlobalAudioSystemConfig& Config() { return *game::GlobalAudioSystemConfig::Instance(); }
  // A control with its component, created active.
  template <class Widget, class Sound>
  static Sound* Control(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<ui::Image>();
    // The widget goes on before the sound component, so it is already on the object when the sound
    // component arrives.
    go->AddComponent<Widget>();
    return go->AddComponent<Sound>();
  }
  // A radio made from the game's template at `at`.
  static MusicPlayer* Radio(Vector3 at = {0, 0, 10}) {
    GameObject* go = engine::Instantiate(engine::Templates::Get("Radio"), at, engine::Quaternion::identity);
    go->SetActive(true);
    return go->GetComponent<MusicPlayer>();
  }
  static game::InteractiveMusicThumb* ThumbOf(MusicPlayer& radio) {
    return radio.GetComponentInChildren<game::InteractiveMusicThumb>();
  }
  static ui::Toggle* ToggleOf(game::InteractiveMusicThumb& thumb) {
    // Null while the thumb has no control. Ask again after Hide and Show instead of keeping the
    // pointer, since showing makes a new control.
    return thumb.toggle ? thumb.toggle->toggle() : nullptr;
  }
  void Use(MusicPlayer& radio) {
    // The argument is not the wanted state: the same call starts a silent radio and pauses a
    // playing one. The two frames let the interaction take effect.
    radio.Interact(false);
    Run(2);
  }
};

// Three ways of changing the switch must agree in the listener, the stored record and what a
// restarted device reads. Each is tried in both directions.
TEST_F(AudioTest, EveryWriterOfTheSwitchSetsTheListenerAndSavesTheRecord) {
  struct Case {
    const char* name;
    std::function<void(bool)> set;
  };
  // The settings screen's sound toggle: opening the screen starts its item, which shows the
  // saved switch.
  auto screenToggle = [this](bool expectShown) -> ui::Toggle* {
    game::GameSettings* screen = nullptr;
    for (GameObject* root : engine::SceneManager::ActiveScene().roots()) {
      // Passing true includes inactive objects, which is needed because the screen is closed until
      // Show.
      if (screen == nullptr) screen = root->GetComponentInChildren<game::GameSettings>(true);
    }
    if (screen == nullptr) return nullptr;
    screen->Show();
    // Half a second passes before the toggle is looked up, so that its item has started and shows
    // the saved state.
    Run(15);
    engine::Transform* t = screen->transform().Find("Options/Sound");
    ui::Toggle* toggle = t == nullptr ? nullptr : t->gameObject().GetComponent<ui::Toggle>();
    EXPECT_NE(t == nullptr ? nullptr : t->gameObject().GetComponent<AudioSettings>(), nullptr);
    if (toggle != nullptr) {
      EXPECT_EQ(toggle->isOn(), expectShown);
    }
    return toggle;
  };
  const std::vector<Case> cases = {
      {"SetVolume", [](bool on) { AudioSettings::SetVolume(on); }},
      {"the settings toggle",
       [&](bool on) {
         ui::Toggle* toggle = screenToggle(!on);
         // ASSERT leaves only this lambda, not the test, so the loop goes on to its own checks
         // after a failure here.
         ASSERT_NE(toggle, nullptr);
         toggle->SetIsOn(on);
       }},
      {"AudioSetter.SetState", [](bool on) { GameObject::Create("Setter")->AddComponent<game::AudioSetter>()->SetState(on); }},
  };
  for (const Case& c : cases) {
    for (const bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " on" : " off"));
      // Starting from the opposite state makes the writer cause a real change; otherwise a writer
      // that did nothing could pass. It is also why the settings toggle is expected to show !on.
      AudioSettings::SetVolume(!on);
      c.set(on);
      EXPECT_FLOAT_EQ(AudioListener::volume(), on ? 1.0f : 0.0f);
      // The default of -1 tells a missing record apart from one that says off, which is 0.
      EXPECT_EQ(game::GameData::GetInt("AudioSettings", -1), on ? 1 : 0);
      Run(1);
      // Saved at once: a device started again on the same data reads it, and the scene's start
      // applies it to the listener.
      Restart();
      Load();
      EXPECT_EQ(AudioSettings::IsOn(), on);
      EXPECT_FLOAT_EQ(AudioListener::volume(), on ? 1.0f : 0.0f);
    }
  }
}

TEST_F(AudioTest, InterfaceSoundsPlayTheirClipsOnlyWhileTheSwitchIsOn) {
  auto* defaultButton = Control<ui::Button, game::ButtonAudio>("DefaultButton");
  auto* ownButton = Control<ui::Button, game::ButtonAudio>("OwnButton");
  // With useDefault off, the component plays its own clip; the default controls fall back to
  // UIClick and UIToggle. The toggle gets different clips for checked and unchecked, so a mix-up
  // would show.
  ownButton->useDefault = false;
  ownButton->clip = engine::AssetRef<engine::audio::AudioClip>("radio_1");
  auto* defaultToggle = Control<ui::Toggle, game::ToggleAudio>("DefaultToggle");
  auto* ownToggle = Control<ui::Toggle, game::ToggleAudio>("OwnToggle");
  ownToggle->useDefault = false;
  ownToggle->clipChecked = engine::AssetRef<engine::audio::AudioClip>("radio_2");
  ownToggle->clipUnchecked = engine::AssetRef<engine::audio::AudioClip>("radio_3");
  GameObject* panelObject = GameObject::Create("Panel");
  panelObject->AddComponent<ui::CanvasGroup>();
  auto* panel = panelObject->AddComponent<game::GUIGroup>();
  panel->showClip = engine::AssetRef<engine::audio::AudioClip>("UIClick");
  panel->hideClip = engine::AssetRef<engine::audio::AudioClip>("UIToggle");
  // The panel starts hidden, so the Show at the end has something to do.
  panelObject->SetActive(false);
  Run(1);

  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> on;  // what plays with the switch on
  };
  // The order of the last two cases matters: the own toggle starts on, so it must go off before it
  // can go on. It ends each pass on again, ready for the next one.
  const std::vector<Case> cases = {
      {"default click", [&] { defaultButton->GetComponent<ui::Button>()->onClick.Invoke(); }, {"UIClick"}},
      {"own click", [&] { ownButton->GetComponent<ui::Button>()->onClick.Invoke(); }, {"radio_1"}},
      {"default tick", [&] { defaultToggle->GetComponent<ui::Toggle>()->SetIsOn(false); }, {"UIToggle"}},
      {"own tick off", [&] { ownToggle->GetComponent<ui::Toggle>()->SetIsOn(false); }, {"radio_3"}},
      {"own tick on", [&] { ownToggle->GetComponent<ui::Toggle>()->SetIsOn(true); }, {"radio_2"}},
  };
  for (const bool switchOn : {true, false}) {
    AudioSettings::SetVolume(switchOn);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (switchOn ? ", switch on" : ", switch off"));
      // The log is cleared just before the action, so it holds only what this action started.
      ClearPlayed();
      c.act();
      Run(1);
      EXPECT_EQ(Played(), switchOn ? c.on : std::vector<std::string>{});
    }
  }
  // Switched off, a panel's show and hide are silent too.
  ClearPlayed();
  // The loop's last pass left the switch off, which is the state this part needs. The panel has
  // clips of its own, so silence here comes from the switch and not from missing clips.
  panel->Show();
  Run(20);
  panel->Hide();
  Run(20);
  EXPECT_TRUE(Played().empty());
}

TEST_F(AudioTest, TrackChangesNeverRepeatAndReachEveryEntry) {
  ASSERT_EQ(MusicPlayer::playlist().size(), 3u);
  std::set<int> reached;
  // -1 means that no track has been chosen yet, so the first call may return any entry.
  int index = -1;
  for (int i = 0; i < 200; ++i) {
    const int next = MusicPlayer::NextRandomIndex(index);
    ASSERT_NE(next, index) << "change " << i;
    ASSERT_GE(next, 0);
    ASSERT_LT(next, 3);
    reached.insert(next);
    index = next;
  }
  // Since no change repeats the previous entry, one could be missed only if all 200 changes
  // bounced between the same two.
  EXPECT_EQ(reached.size(), 3u);
}

TEST_F(AudioTest, AnEmptyPlaylistPlaysNothingAndOneClipPlaysAgainAtEachChange) {
  MusicPlayer* radio = Radio();
  // The list is emptied after the radio is made and the radio still finds nothing to play, so it
  // reads the list when it picks a track, not when it is created.
  Config().musicClips.clear();
  ClearPlayed();
  Use(*radio);
  RunFor(1.0);
  EXPECT_TRUE(Played().empty());
  EXPECT_EQ(radio->index, -1);
  EXPECT_FALSE(radio->IsPlaying());

  engine::audio::AudioClip::Create("short", 2.0f);
  Config().musicClips = {engine::AssetRef<engine::audio::AudioClip>("short")};
  ClearPlayed();
  // The earlier use with an empty list must not count as switched on, or this call would switch
  // the radio off instead of starting it.
  Use(*radio);
  // A 2 s clip starts at about 0, 2, 4 and 6 s, which makes four plays in 7 s. With a single entry
  // the rule against repeats cannot hold, so index 0 is chosen again.
  RunFor(7.0);
  EXPECT_EQ(radio->index, 0);
  EXPECT_EQ(Played(), (std::vector<std::string>{"short", "short", "short", "short"}));
}

TEST_F(AudioTest, TheFilterMufflesTheRadioWithDistanceOnEveryTenthFrame) {
  // With the radio at the origin and the camera moved along z, the camera's z is the distance.
  MusicPlayer* radio = Radio({0, 0, 0});
  radio->source->SetMinDistance(10.0f);
  radio->source->SetMaxDistance(50.0f);
  Use(*radio);
  ASSERT_TRUE(radio->IsPlaying());
  GameObject* camera = GameObject::FindWithTag("MainCamera");
  struct Case {
    float distance;
    float cutoff;
  };
  // Up to the minimum distance the cutoff is 22000 and from the maximum on it is 10. Between them
  // the remaining share is cubed: at 30, (50 - 30) / (50 - 10) is 0.5, its cube is 1/8, and the
  // cutoff is 2758.75.
  const Case cases[] = {{5.0f, 22000.0f}, {10.0f, 22000.0f}, {30.0f, 10.0f + (22000.0f - 10.0f) / 8.0f},
                        {50.0f, 10.0f}, {80.0f, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    camera->transform().SetPosition({0, 0, c.distance});
    // Any ten frames in a row include one whose number is a multiple of 10, so the filter has
    // caught up by the check.
    Run(10);
    EXPECT_NEAR(radio->filter->cutoffFrequency(), c.cutoff, 0.5f);
  }
  // The cutoff moves only in a frame whose number is a multiple of 10.
  camera->transform().SetPosition({0, 0, 20});
  // The last case left the camera at 80, where the cutoff is 10. At 20 it should be about 9287, so
  // the coming update cannot be missed.
  const float before = radio->filter->cutoffFrequency();
  std::int64_t changedIn = -1;
  for (int i = 0; i < 10 && changedIn < 0; ++i) {
    // The number is read before the frame runs, because that is the number the frame carries while
    // it updates; -1 in changedIn means no change was seen.
    const std::int64_t frame = device().time().frameCount;
    Run(1);
    if (radio->filter->cutoffFrequency() != before) changedIn = frame;
  }
  ASSERT_GE(changedIn, 0);
  EXPECT_EQ(changedIn % 10, 0);
}

TEST_F(AudioTest, APausedTrackResumesWhereItStoppedAndItsSourceStaysTheRadios) {
  MusicPlayer* radio = Radio();
  Use(*radio);
  engine::audio::AudioSource* source = radio->source.get();
  engine::audio::AudioClip* track = source->clip();
  ASSERT_NE(track, nullptr);
  // The track must last longer than this minute, or the radio would have moved on and the stopped
  // time would not be near 60.
  RunFor(60.0);
  radio->Interact(false);
  Run(1);
  ASSERT_FALSE(radio->IsPlaying());
  const float stoppedAt = source->time();
  EXPECT_NEAR(stoppedAt, 60.0f, 0.2f);

  // Meanwhile one-shots come and go beside it.
  RunFor(250.0);
  // The one-shots play at the radio's own position. They must not take over its paused source, so
  // afterwards the parent, the clip and the silence are all checked.
  for (int i = 0; i < 5; ++i) {
    game::GlobalAudioSystem::PlayClipAtPoint(engine::audio::AudioClip::Find("UIClick"), radio->transform().position(), 1.0f);
  }
  RunFor(250.0);
  EXPECT_EQ(source->transform().parent(), &radio->transform());
  EXPECT_EQ(source->clip(), track);
  EXPECT_FALSE(source->isPlaying());

  ClearPlayed();
  radio->Interact(false);
  Run(1);
  EXPECT_TRUE(radio->IsPlaying());
  EXPECT_EQ(source->clip(), track);
  EXPECT_NEAR(source->time(), stoppedAt, 0.2f);
  // The rest of the track, then the next one.
  const float left = track->length - radio->playingTime;
  // Stopping one second short shows that the track plays to its end after the pause, and the two
  // seconds after that cross the end. The new clip must differ because a change does not pick the
  // same entry again while the playlist has several.
  RunFor(left - 1.0f);
  EXPECT_EQ(source->clip(), track);
  RunFor(2.0f);
  EXPECT_NE(source->clip(), track);
}

TEST_F(AudioTest, TheThumbSwitchesTheRadioOnlyWhenTheTwoDisagree) {
  MusicPlayer* radio = Radio();
  std::vector<std::string> events;
  // Records each change of interaction state, so the test can count whole interactions: a
  // completed tap adds one start and one finish.
  radio->onInteractionStateChanged.Subscribe([&](bool on, bool) { events.push_back(on ? "start" : "finish"); });
  game::InteractiveMusicThumb* thumb = ThumbOf(*radio);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->buttonSprite, engine::render::Sprite::Find("icon_radio"));
  thumb->Show();
  ASSERT_NE(ToggleOf(*thumb), nullptr);
  // The control takes its state from the radio, which is still silent.
  EXPECT_FALSE(ToggleOf(*thumb)->isOn());

  // A tap switches it on, the next one off: each is a whole interaction.
  ToggleOf(*thumb)->SetIsOn(true);
  Run(3);
  EXPECT_TRUE(radio->IsPlaying());
  ToggleOf(*thumb)->SetIsOn(false);
  Run(3);
  EXPECT_FALSE(radio->IsPlaying());
  EXPECT_EQ(events, (std::vector<std::string>{"start", "finish", "start", "finish"}));

  // On again, then hidden and shown: the new control reads on and uses nothing.
  ToggleOf(*thumb)->SetIsOn(true);
  Run(3);
  thumb->Hide();
  Run(1);
  thumb->Show();
  Run(3);
  ASSERT_NE(ToggleOf(*thumb), nullptr);
  EXPECT_TRUE(ToggleOf(*thumb)->isOn());
  EXPECT_TRUE(radio->IsPlaying());
  // Three taps at two events each make six. Hiding and showing must add none, though the new
  // control is set to on while it is being made.
  EXPECT_EQ(events.size(), 6u);
  // A value the radio already has starts nothing.
  thumb->OnToggleValueChanged(true);
  Run(3);
  EXPECT_EQ(events.size(), 6u);
  EXPECT_TRUE(radio->IsPlaying());
}

TEST_F(AudioTest, ClosingTheSettingsSetsTheRadioVolumeBack) {
  MusicPlayer* radio = Radio();
  EXPECT_FLOAT_EQ(radio->source->volume(), 0.5f);
  // Any value other than 0.5 would do; it lets the check tell a reset from a volume that was left
  // alone.
  radio->source->SetVolume(0.1f);
  // The event is raised directly, so the radio's answer is tested without opening the screen.
  game::GameSettings::onSettingsClosed().Raise();
  EXPECT_FLOAT_EQ(radio->source->volume(), 0.5f);
}

TEST_F(AudioTest, TheInCarEventFollowsTheDrivingCameraMode) {
  struct Case {
    const char* name;
    bool withCamera;
    game::Tyx_Camera::CameraMode mode;
    // The expected calls in full, so a second call or a missing one fails as surely as a wrong
    // value. An empty list means that the event must not be raised.
    std::vector<bool> raised;
  };
  const std::vector<Case> cases = {
      {"first person", true, game::Tyx_Camera::CameraMode::FPS, {true}},
      {"chase view", true, game::Tyx_Camera::CameraMode::TPS, {false}},
      {"no camera", false, game::Tyx_Camera::CameraMode::TPS, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Errors are counted from here, so the check covers only this case: a rig without a camera
    // must stay silent in the log as well.
    const std::size_t errors = log().Count(engine::LogLevel::Error);
    GameObject* go = nullptr;
    if (c.withCamera) {
      go = engine::Instantiate(engine::Templates::Get("TyxDrivingCamera"));
      go->GetComponent<game::Tyx_Camera>()->cameraMode = c.mode;
    } else {
      go = GameObject::Create("Rig");
      go->AddComponent<game::AudioManager>();
    }
    std::vector<bool> raised;
    auto* manager = go->GetComponent<game::AudioManager>();
    ASSERT_NE(manager, nullptr);
    // The mode and the listener are in place before SetActive and the first frames, so an event
    // raised at the start is not missed.
    manager->onPlayerInCar.AddListener([&](bool inCar) { raised.push_back(inCar); });
    go->SetActive(true);
    Run(2);
    EXPECT_EQ(raised, c.raised);
    EXPECT_EQ(log().Count(engine::LogLevel::Error), errors);
    // The listener holds a reference to raised, which ends with this pass, so the rig has to be
    // gone before then. It also keeps the rig from running beside the next case.
    engine::Destroy(go);
    Run(1);
  }
}

// The game's scenes: a radio at each team's spawn area, a sound on every button of the pause
// menu and the menu and on every toggle of the settings screen, and the switch kept off by the
// menu's start.
TEST_F(AudioTest, TheGamesScenesCarryTheSoundsAndTheRadios) {
  ASSERT_TRUE(test_support::JoinOfflineRoom(device(), "Offline"));
  // Set once here and not touched again: both scenes must start with the listener still at 0.
  AudioSettings::SetVolume(false);
  // Looks at each root and then below it by name, and returns null when nothing matches; callers
  // check that before using the result.
  auto rootNamed = [](const char* name) -> GameObject* {
    for (GameObject* root : engine::SceneManager::ActiveScene().roots()) {
      if (engine::Transform* t = root->name() == name ? &root->transform() : root->transform().Find(name)) {
        return &t->gameObject();
      }
    }
    return nullptr;
  };
  auto everyControlSounds = [](GameObject& root) {
    const auto buttons = root.GetComponentsInChildren<ui::Button>(true);
    // Without this check, a menu with no buttons would pass the loop below without testing
    // anything. The searches include inactive objects, since menus and screens may be closed.
    EXPECT_FALSE(buttons.empty());
    for (ui::Button* b : buttons) EXPECT_NE(b->GetComponent<game::ButtonAudio>(), nullptr) << b->gameObject().name();
    auto* screen = root.GetComponentInChildren<game::GameSettings>(true);
    ASSERT_NE(screen, nullptr);
    for (ui::Toggle* t : screen->GetComponentsInChildren<ui::Toggle>(true)) {
      EXPECT_NE(t->GetComponent<game::ToggleAudio>(), nullptr) << t->gameObject().name();
    }
  };

  ASSERT_TRUE(engine::SceneManager::LoadScene("City1"));
  Run(3);
  std::vector<Vector3> radios;
  for (MusicPlayer* radio : engine::FindAll<MusicPlayer>()) radios.push_back(radio->transform().position());
  // The size is asserted before the two entries are read. The checks also rely on the order
  // FindAll returns: the police radio first, at negative x, then the gang's.
  ASSERT_EQ(radios.size(), 2u);
  EXPECT_LT(radios[0].x, -100.0f) << "beside the police spawns";
  EXPECT_GT(radios[1].x, 100.0f) << "beside the gang spawns";
  ASSERT_NE(rootNamed("PauseMenuUI"), nullptr);
  everyControlSounds(*rootNamed("PauseMenuUI"));
  GameObject* rig = rootNamed("TyxDrivingCamera");
  ASSERT_NE(rig, nullptr);
  EXPECT_NE(rig->GetComponent<game::AudioManager>(), nullptr);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);

  ASSERT_TRUE(engine::SceneManager::LoadScene("MainMenu"));
  // Runs the menu's start, which must apply the saved switch and not turn the sound back on.
  Run(10);
  ASSERT_NE(rootNamed("MenuCanvas"), nullptr);
  everyControlSounds(*rootNamed("MenuCanvas"));
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f);
}

}  // namespace
}  // namespace hud_audio_test
