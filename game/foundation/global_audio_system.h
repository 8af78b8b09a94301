#pragma once
// The audio service: one place to play interface sounds, one-shot sounds at a point of the
// world, and to take a sound source of one's own from the pool, each routed to a mixer group
// of the settings asset "AudioSystemConfig".
//
// The interface source is two-dimensional and ignores the listener volume and pause, so it
// is heard even with the sound switched off or the game paused: callers test the saved
// "AudioSettings" value themselves. A one-shot source gives itself back to the pool when its
// sound has ended, so one-shots reuse a few sources.

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/template.h"

namespace game {

class GlobalAudioSystemConfig : public engine::Asset {
 public:
  static constexpr float VOLUME_CHECKPOINT = 0.9f;
  static constexpr float VOLUME_START = 1.0f;
  static constexpr float VOLUME_COUNTDOWN = 1.0f;

  using Clip = engine::AssetRef<engine::audio::AudioClip>;
  using Group = engine::audio::AudioMixerGroupRef;

  Clip buttonClip;
  Clip toggleClip;
  Clip refuelClip;
  Clip repairClip;
  float refuelVolume = 1.0f;
  Clip spendMoneyClip;
  float moneyVolume = 1.0f;
  Clip canisterClip;
  float canisterVolume = 1.0f;
  Clip missionCompleteClip;
  Clip missionFailClip;
  Clip checkpointPassedClip;
  Clip lapPassedClip;
  Clip countdownClip;
  Clip raceStartClip;
  Group MASTER;
  Group GUI;
  Group CAR_SOUND;
  Group AMBIENT;
  Group BACKGROUND_MUSIC;
  Group WEAPON;
  Group FX;
  // Template of the pooled sources; carries a sound source.
  engine::TemplateRef oneShotPrefab;
  float musicVolume = 1.0f;
  std::vector<Clip> musicClips;

  template <class V>
  void Fields(V& v) {
    v("buttonClip", buttonClip);
    v("toggleClip", toggleClip);
    v("refuelClip", refuelClip);
    v("repairClip", repairClip);
    v("refuelVolume", refuelVolume);
    v("spendMoneyClip", spendMoneyClip);
    v("moneyVolume", moneyVolume);
    v("canisterClip", canisterClip);
    v("canisterVolume", canisterVolume);
    v("missionCompleteClip", missionCompleteClip);
    v("missionFailClip", missionFailClip);
    v("checkpointPassedClip", checkpointPassedClip);
    v("lapPassedClip", lapPassedClip);
    v("countdownClip", countdownClip);
    v("raceStartClip", raceStartClip);
    v("MASTER", MASTER);
    v("GUI", GUI);
    v("CAR_SOUND", CAR_SOUND);
    v("AMBIENT", AMBIENT);
    v("BACKGROUND_MUSIC", BACKGROUND_MUSIC);
    v("WEAPON", WEAPON);
    v("FX", FX);
    v("oneShotPrefab", oneShotPrefab);
    v("musicVolume", musicVolume);
    v("musicClips", musicClips);
  }

  // The asset "AudioSystemConfig", loaded once per device; null when it is missing.
  static GlobalAudioSystemConfig* Instance();
  // The groups, or null when the asset (or the group) is missing.
  static engine::audio::AudioMixerGroup* MASTER_GROUP();
  static engine::audio::AudioMixerGroup* GUI_GROUP();
  static engine::audio::AudioMixerGroup* CAR_SOUND_GROUP();
  static engine::audio::AudioMixerGroup* AMBIENT_GROUP();
  static engine::audio::AudioMixerGroup* BACKGROUND_MUSIC_GROUP();
  static engine::audio::AudioMixerGroup* WEAPON_GROUP();
  static engine::audio::AudioMixerGroup* FX_GROUP();
};

class GlobalAudioSystem : public engine::Behaviour {
  BC_COMPONENT(GlobalAudioSystem, engine::Behaviour)

 public:
  // The interface source; made on the service's own object when the scene sets none.
  engine::Ref<engine::audio::AudioSource> guiSource;

  // The scene's service: the cached one, else the one found in the open scenes, else a new
  // object "GlobalAudioSystem" with the component.
  static GlobalAudioSystem* Instance();
  static GlobalAudioSystemConfig* Config() { return GlobalAudioSystemConfig::Instance(); }

  // Plays `clip` once on the interface source (overlapping plays mix). No sound switch.
  static void PlayGuiSound(engine::audio::AudioClip* clip, float volume);
  // Takes a pooled one-shot source at `position` under `attachment` (none: the service's
  // object), routes it to `group` (none: FX), sets the doppler level, pitch 1 and volume 1,
  // and plays `clip` once at `volume`. Nothing without a clip.
  static void PlayClipAtPoint(engine::audio::AudioClip* clip, engine::Vector3 position, float volume,
                              engine::audio::AudioMixerGroup* group, engine::Transform* attachment,
                              float dopplerLevel);
  static void PlayClipAtPoint(engine::audio::AudioClip* clip, engine::Vector3 position, float volume,
                              engine::audio::AudioMixerGroup* group = nullptr) {
    PlayClipAtPoint(clip, position, volume, group, nullptr, 0.0f);
  }
  // A pooled source at `position` under `root` (none: the service's object), routed to
  // `group` (none: FX), doppler 0, pitch 1, volume 1, not playing; the caller keeps it.
  static engine::audio::AudioSource* InstantiateSource(engine::Vector3 position, engine::Transform* root = nullptr,
                                                       engine::audio::AudioMixerGroup* group = nullptr);
  // Clears the source and gives its object back to the pool.
  static void DestroyAudioSource(engine::audio::AudioSource& source);
  // A new source on `owner` routed to `group`; with the owner alone, to MASTER.
  static engine::audio::AudioSource* CreateAudioSource(engine::GameObject& owner, engine::audio::AudioMixerGroup* group);
  static engine::audio::AudioSource* CreateAudioSource(engine::GameObject& owner) {
    return CreateAudioSource(owner, GlobalAudioSystemConfig::MASTER_GROUP());
  }

  void CreationStep() override;

 private:
  // A pooled source placed as asked and reset; null (logged) without the asset's template.
  static engine::audio::AudioSource* TakeSource(engine::Vector3 position, engine::Transform* parent,
                                                engine::audio::AudioMixerGroup* group, float dopplerLevel);
};

}  // namespace game
