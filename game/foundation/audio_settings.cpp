/*
 * Carries the saved sound switch to the listener volume at start, then lets the toggle drive
 * SetVolume while the component is enabled.
 */
#include "game/foundation/audio_settings.h"

#include "engine/audio/audio.h"
#include "game/foundation/game_data.h"

namespace game {

namespace {
constexpr const char* kKey = "AudioSettings";
}

void AudioSettings::SetVolume(bool on) {
  engine::audio::AudioListener::SetVolume(on ? Max : Min);
  GameData::SetInt(kKey, on ? 1 : 0);
  GameData::Save();
}

bool AudioSettings::IsOn() { return GameData::GetInt(kKey, 1) == 1; }

void AudioSettings::StartStep() {
  engine::ui::Toggle* t = toggle.get();
  if (t == nullptr) {
    // Without a toggle the saved switch must still reach the listener.
    SetVolume(IsOn());
    return;
  }
  // Set without notifying, so showing the saved value does not itself count as a player's change.
  t->SetIsOnWithoutNotify(IsOn());
  SetVolume(t->isOn());
}

void AudioSettings::EnableStep() {
  if (engine::ui::Toggle* t = toggle.get()) listening_ = t->onValueChanged.AddListener([](bool on) { SetVolume(on); });
}

void AudioSettings::DisableStep() {
  if (engine::ui::Toggle* t = toggle.get()) t->onValueChanged.RemoveListener(listening_);
  listening_ = {};
}

}  // namespace game
