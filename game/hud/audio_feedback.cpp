/*
 * Plays click and tick sounds for UI controls, writes the sound switch, and reports whether the
 * car camera is in first person. The button and toggle components subscribe to their widget at
 * start, pick a clip from the shared config or their own fields, and pass it to one helper that
 * checks the switch and the clip. The camera component looks for its camera at creation, so the
 * raise at start can already read its mode.
 */
#include "game/hud/audio_feedback.h"

#include "engine/core/methods.h"
#include "engine/ui/widgets.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/global_audio_system.h"
#include "game/hud/hud_calls.h"

namespace game {

namespace {

// Plays an interface sound at volume 1 while the switch is on.
void PlayInterfaceSound(engine::audio::AudioClip* clip) {
  if (!AudioSettings::IsOn() || clip == nullptr) return;
  GlobalAudioSystem::PlayGuiSound(clip, 1.0f);
}

// Takes a pointer to the config member, so one helper serves both the button and the toggle clip;
// without a config it yields null, which PlayInterfaceSound ignores.
engine::audio::AudioClip* ConfigClip(GlobalAudioSystemConfig::Clip GlobalAudioSystemConfig::*which) {
  GlobalAudioSystemConfig* config = GlobalAudioSystemConfig::Instance();
  return config == nullptr ? nullptr : (config->*which).get();
}

}  // namespace

// --- AudioSetter ----------------------------------------------------------------------------

void AudioSetter::SetState(bool on) { AudioSettings::SetVolume(on); }

void AudioSetter::RegisterMethods(engine::MethodBuilder<AudioSetter>& m) {
  m.Method(hud_calls::kSetState, &AudioSetter::SetState);
}

// --- ButtonAudio ----------------------------------------------------------------------------

void ButtonAudio::StartStep() {
  if (auto* button = GetComponent<engine::ui::Button>()) {
    // Captures a Ref instead of a raw pointer, so a click after this component is gone finds null
    // and does nothing.
    button->onClick.AddListener([self = engine::Ref<ButtonAudio>(this)] {
      if (ButtonAudio* audio = self.get()) audio->OnButtonClick();
    });
  }
}

void ButtonAudio::OnButtonClick() {
  PlayInterfaceSound(useDefault ? ConfigClip(&GlobalAudioSystemConfig::buttonClip) : clip.get());
}

// --- ToggleAudio ----------------------------------------------------------------------------

void ToggleAudio::StartStep() {
  if (auto* toggle = GetComponent<engine::ui::Toggle>()) {
    toggle->onValueChanged.AddListener([self = engine::Ref<ToggleAudio>(this)](bool value) {
      if (ToggleAudio* audio = self.get()) audio->OnValueChanged(value);
    });
  }
}

void ToggleAudio::OnValueChanged(bool value) {
  engine::audio::AudioClip* sound = nullptr;
  if (useDefault) {
    // One default clip serves both values; only the component's own clips tell on from off.
    sound = ConfigClip(&GlobalAudioSystemConfig::toggleClip);
  } else {
    sound = value ? clipChecked.get() : clipUnchecked.get();
  }
  PlayInterfaceSound(sound);
}

// --- AudioManager ---------------------------------------------------------------------------

void AudioManager::CreationStep() { carCamera = GetComponent<Tyx_Camera>(); }

void AudioManager::StartStep() {
  if (Tyx_Camera* camera = carCamera.get()) Raise(camera->cameraMode);
}

void AudioManager::OnCameraChanged(Tyx_Camera* camera, Tyx_Camera::CameraMode mode) {
  if (!carCamera) carCamera = camera;
  Raise(mode);
}

void AudioManager::OnPlayerCar(bool /*inCar*/) {
  // The passed flag is ignored: the event carries the camera mode, so entering a car in a view
  // other than FPS raises false.
  if (Tyx_Camera* camera = carCamera.get()) Raise(camera->cameraMode);
}

void AudioManager::ClonedStep(const engine::CloneMap& map) {
  onPlayerInCar.Remap(map);
  carCamera = map.Map(carCamera);
}

}  // namespace game
