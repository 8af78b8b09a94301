#pragma once
// Tyx_CreateAudioSource: the one way a car's sounds are made. Each source gets an object of
// its own under the car's "All Audio Sources", is routed through the audio service's car-sound
// group (or the group given), is flat when both its distances are 0 and fully positional
// otherwise, and, as a one-shot, is removed once its clip has played.

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"

namespace game {

// Which of a car's sounds a source is, for mirroring them on the other players' copies.
enum class NetworkAudioType : int { Default = 0, EngineHigh = 1, EngineLow = 2, EngineIdle = 3, Horn = 4, Brake = 5 };

struct Tyx_CreateAudioSource {
  static constexpr const char* kAudioSourcesName = "All Audio Sources";
  static constexpr float kDopplerLevel = 0.5f;

  // A new source on a new object `audioName` placed at `owner` and kept under its "All Audio
  // Sources" (made when missing). Routed to `mixerGroup`, else the car-sound group, else the
  // master group (none: unrouted). With `playNow` it plays at once and on every enable; with
  // `destroyAfterFinished` its object goes after the clip's length, or at the frame's end
  // without a clip. `isOnline` and `type` mark the source for the car's network copies.
  static engine::audio::AudioSource* NewAudioSource(engine::GameObject& owner, std::string audioName,
                                                    float minDistance, float maxDistance, float volume,
                                                    engine::audio::AudioClip* clip, bool loop, bool playNow,
                                                    bool destroyAfterFinished,
                                                    engine::audio::AudioMixerGroup* mixerGroup = nullptr,
                                                    bool isOnline = false,
                                                    NetworkAudioType type = NetworkAudioType::Default);

  // A high-pass filter on the source's object with cut-off `frequency` (Hz) and resonance
  // `level`; nothing without a source.
  static void NewHighPassFilter(engine::audio::AudioSource* source, float frequency, float level);
  // A low-pass filter on the source's object with cut-off `frequency` (Hz); nothing without a
  // source.
  static void NewLowPassFilter(engine::audio::AudioSource* source, float frequency);
};

}  // namespace game
