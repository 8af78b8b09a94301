/*
 * Runs pausing, the pause panel with its backdrop, and the back key. SetPause moves the flag, time
 * scale, panel, sound and listeners together, and losing focus can call it too. While enabled,
 * PauseImage points the static camera at a shared texture, and it releases the camera when
 * disabled. Back buttons line up as they are enabled, and a key release clicks just the last in
 * line. The pause flag, button list and texture are kept per device, so they can outlive single
 * behaviours.
 */
#include "game/foundation/game_pause.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/back_button.h"
#include "game/foundation/coroutine_utility.h"
#include "game/foundation/mobile_behaviour.h"
#include "game/foundation/foundation_calls.h"
#include "game/foundation/network_object.h"
#include "game/foundation/pause_image.h"
#include "game/foundation/pause_ui.h"
#include "game/foundation/scene_service.h"
#include "game/foundation/static_camera.h"

using namespace game::foundation_calls;

namespace game {

namespace {

struct PauseState {
  bool paused = false;
  GamePause::PauseDelegate onGamePaused;
};

struct BackState {
  std::vector<engine::Ref<BackButton>> buttons;
  bool isActive = true;
  // The frame whose back-key release has clicked a button.
  std::int64_t handledFrame = -1;
};

struct BackdropState {
  std::shared_ptr<engine::render::RenderTexture> texture;
};

using PauseService = SceneService<GamePause, ServicePolicy::FoundOnly>;

PauseState& Pause() { return engine::DeviceLocal<PauseState>::Current(); }
BackState& Back() { return engine::DeviceLocal<BackState>::Current(); }

}  // namespace

// --- MobileBehaviour -----------------------------------------------------------------------------

void MobileBehaviour::FrameStep() {
  if (engine::input::Input::BackReleased()) OnBackPressed();
}

// --- GamePause -----------------------------------------------------------------------------------

bool GamePause::Paused() { return Pause().paused; }
// Sets just the flag; SetPause also moves time, panel and sound and tells the listeners.
void GamePause::SetPaused(bool paused) { Pause().paused = paused; }
GamePause* GamePause::Instance() { return PauseService::Instance(); }
void GamePause::SetInstance(GamePause* instance) {
  if (instance != nullptr) {
    PauseService::Claim(*instance);
  } else {
    PauseService::Clear();
  }
}
GamePause::PauseDelegate& GamePause::onGamePaused() { return Pause().onGamePaused; }

void GamePause::RegisterMethods(engine::MethodBuilder<GamePause>& m) { m.Method(kSetPause, &GamePause::SetPause); }

void GamePause::CreationStep() {
  PauseService::Claim(*this);
  // The flag and time scale can outlast an earlier instance, so a new one starts from an unpaused
  // state.
  SetPause(false);
}

void GamePause::SetPause(bool value) {
  SetPaused(value);
  engine::Device& device = *engine::Device::Current();
  // In a connected game without pauseInMultiplayer, pausing leaves time at 1 while the panel still
  // opens and Paused() reads true.
  const double scale = value && (!NetworkConnected() || pauseInMultiplayer) ? 0.0 : 1.0;
  device.time().SetTimeScale(scale);
  // Needs the new scale in place, since the updater ends at a scale of 0.1 or more, and an active
  // host to run on. Its one-frame wait lets the panel be activated below before the first step.
  if (device.time().timeScale < 0.1 && pauseUI && isActiveAndEnabled()) {
    CoroutineUtility::StartUnscaledTimeUpdate(*this, pauseUI->gameObject(), CoroutineUtility::UNSCALED_INTERVAL);
  }
  if (pauseUI) pauseUI->gameObject().SetActive(value);
  // The saved sound switch caps the volume: a player who switched sound off keeps silence.
  const float allowed = AudioSettings::ListenerVolume();
  // With audioVolumeAtPause at 0.3, a pause gives 0.3 if 1 is allowed and 0 if sound is off.
  engine::audio::AudioListener::SetVolume(value ? std::min(audioVolumeAtPause, allowed) : allowed);
  // Raised last, so listeners see the flag, time scale, panel and volume already changed.
  onGamePaused().Raise(value);
}

void GamePause::ApplicationFocusChanged(bool focused) {
  MobileBehaviour::ApplicationFocusChanged(focused);
  const bool keyboard = engine::input::Input::keyboardVisible() || engine::ui::TouchScreenKeyboard::visible();
  // A visible on-screen keyboard is excluded, as opening one can take the focus. Regaining focus
  // does not resume the game.
  if (!focused && !Paused() && !keyboard) SetPause(true);
}

// --- PauseUI -------------------------------------------------------------------------------------

void PauseUI::RegisterMethods(engine::MethodBuilder<PauseUI>& m) {
  m.Method(kShow, &PauseUI::Show);
  m.Method(kHide, &PauseUI::Hide);
}

void PauseUI::Show() {
  if (engine::GameObject* list = playerList.get()) {
    // Remembered for Hide; a second Show without a Hide between would record the list as already
    // hidden.
    playerListActive = list->activeInHierarchy();
    list->SetActive(false);
  }
  gameObject().SetActive(true);
  if (mainUI) mainUI->gameObject().SetActive(true);
  if (exitDialogUI) exitDialogUI->gameObject().SetActive(false);
}

void PauseUI::Hide() {
  gameObject().SetActive(false);
  if (mainUI) mainUI->gameObject().SetActive(false);
  if (exitDialogUI) exitDialogUI->gameObject().SetActive(false);
  if (engine::GameObject* list = playerList.get()) list->SetActive(playerListActive);
}

void PauseUI::ClonedStep(const engine::CloneMap& map) {
  // Redirects a clone's references to its own copies; otherwise it would switch the original's
  // panels.
  mainUI = map.Map(mainUI);
  exitDialogUI = map.Map(exitDialogUI);
  playerList = map.Map(playerList);
}

// --- PauseImage ----------------------------------------------------------------------------------

std::shared_ptr<engine::render::RenderTexture> PauseImage::texture() {
  return engine::DeviceLocal<BackdropState>::Current().texture;
}

void PauseImage::CreationStep() { rawImage = GetComponent<engine::ui::RawImage>(); }

void PauseImage::EnableStep() {
  // Cleared first, so that no old picture shows when there is no static camera.
  if (rawImage) rawImage->SetTexture(nullptr);
  engine::render::Camera* camera = StaticCamera::Camera();
  if (camera == nullptr) return;
  const engine::render::Screen& screen = engine::render::Screen::Current();
  const int width = screen.width() / SCALE;
  const int height = screen.height() / SCALE;
  std::shared_ptr<engine::render::RenderTexture>& shared = engine::DeviceLocal<BackdropState>::Current().texture;
  // Remade only when the divided screen size changes, such as after a rotation; a side that
  // divides to 0 counts as 1.
  if (!shared || shared->width() != std::max(width, 1) || shared->height() != std::max(height, 1)) {
    shared = std::make_shared<engine::render::RenderTexture>(width, height, 0);
  }
  camera->SetTargetTexture(shared);
  redirected_ = camera;
  if (rawImage) rawImage->SetTexture(shared);
}

void PauseImage::DisableStep() {
  // The reference is empty if the camera was destroyed in the meantime.
  if (engine::render::Camera* camera = redirected_.get()) camera->SetTargetTexture(nullptr);
  redirected_ = {};
}

// --- BackButton ----------------------------------------------------------------------------------

std::vector<engine::Ref<BackButton>>& BackButton::backButtons() { return Back().buttons; }
bool BackButton::IsActive() { return Back().isActive; }
void BackButton::SetIsActive(bool active) { Back().isActive = active; }

void BackButton::RegisterMethods(engine::MethodBuilder<BackButton>& m) {
  m.Method(kClickProtection, &BackButton::ClickProtection);
}

void BackButton::EnableStep() {
  std::vector<engine::Ref<BackButton>>& list = backButtons();
  const engine::Ref<BackButton> self(this);
  // Added at the end, so the button enabled last answers the key; one that is already listed keeps
  // its place.
  if (std::find(list.begin(), list.end(), self) == list.end()) list.push_back(self);
}

void BackButton::DisableStep() {
  std::vector<engine::Ref<BackButton>>& list = backButtons();
  std::erase(list, engine::Ref<BackButton>(this));
}

void BackButton::OnBackPressed() {
  BackState& state = Back();
  // A destroyed button left at the end would match no live one and block the key.
  std::erase_if(state.buttons, [](const engine::Ref<BackButton>& b) { return !b; });
  if (!state.isActive || state.buttons.empty() || state.buttons.back().get() != this) return;
  // One release clicks one button, even when that click closes screens and so makes another
  // back button the last one before its own frame step.
  const std::int64_t frame = engine::Device::Current()->time().frameCount;
  if (state.handledFrame == frame) return;
  // Marked before the click, so the frame already counts as used while the handler runs, and also
  // when no Button is found.
  state.handledFrame = frame;
  if (engine::ui::Button* button = GetComponent<engine::ui::Button>()) button->onClick.Invoke();
}

void BackButton::ClickProtection() {
  if (engine::ui::Button* button = GetComponent<engine::ui::Button>()) button->SetInteractable(false);
}

}  // namespace game
