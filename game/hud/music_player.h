#pragma once
// MusicPlayer: a radio in the world. Tapping its thumb plays or pauses it; it plays the shared
// playlist ("AudioSystemConfig"'s musicClips) in random order, never the same track twice in a
// row, resumes a paused track where it stopped, and sounds muffled from afar: a low-pass
// filter closes from 22000 Hz within the source's minimum distance to 10 Hz at its maximum.

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/hud/interactive_object.h"

namespace game {

class MusicPlayer : public InteractiveObject {
  BC_COMPONENT(MusicPlayer, InteractiveObject)

 public:
  static constexpr float kMinCutoff = 10.0f;
  static constexpr float kMaxCutoff = 22000.0f;

  // The pooled source the radio keeps for its life, and the filter on its object.
  engine::Ref<engine::audio::AudioSource> source;
  engine::Ref<engine::audio::AudioLowPassFilter> filter;
  // The playlist entry playing (or paused); -1 before the first track.
  int index = -1;
  // Seconds of game time the current track has played.
  float playingTime = 0.0f;
  // Real time since start-up at which the current track started.
  float clipStartedTime = 0.0f;
  float lastChangeTime = 0.0f;

  bool IsPlaying() const;
  static std::vector<engine::audio::AudioClip*> playlist();
  // A playlist entry other than `current`, uniformly drawn with the device's random; with one
  // entry that entry (0), with none -1.
  static int NextRandomIndex(int current);

  void Play();
  void Pause();

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void FrameStep() override;
  void StartInteraction(bool isOnline) override;
  bool IsAvailable() override { return true; }
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine PlayNext(float wait);
  void ApplyVolume();
  engine::RoutineHandle next_;
  engine::EventToken settingsClosed_;
};

}  // namespace game
