#pragma once
// Sound without a speaker: clips know their length, sources know what they play and how loud
// it reaches the listener, mixer groups carry gains in dB. Nothing is decoded or mixed.
//
// Each device has one AudioSystem (a DeviceLocal): the listener volume and pause, the mixer,
// the clips made in code, the live sources and the play log. It advances playback in the
// AfterLate phase on unscaled time, so a time scale of 0 (pause menus) does not stop sound;
// the listener pause holds every source that does not ignore it.

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"

namespace engine {
struct AppContent;
}

namespace engine::audio {

class AudioMixerGroup;
class AudioSource;
class AudioListener;

// Registers the "AudioClip" and "AudioMixer" resource types.
void RegisterAudioContent(AppContent& app);

// --- Clips ------------------------------------------------------------------------------

// A sound's description: its name, length in seconds, channels and sample rate. Loaded as a
// settings asset ("$type": "AudioClip") or made in code with Create.
struct AudioClip : Asset {
  std::string clipName;  // empty: the asset's name
  float length = 0.0f;   // seconds
  int channels = 1;
  int frequency = 44100;

  template <class V>
  void Fields(V& v) {
    v("name", clipName);
    v("length", length);
    v("channels", channels);
    v("frequency", frequency);
  }

  const std::string& name() const { return clipName.empty() ? assetName() : clipName; }

  // A clip owned by the current device (null without one); found by name afterwards
  // through AssetRef<AudioClip> and Find, before any resource file of that name.
  static AudioClip* Create(std::string name, float length, int channels = 1, int frequency = 44100);
  // A clip made with Create, else the resource `name`, else null (logged by Resources).
  static AudioClip* Find(std::string_view name);
};

// --- Mixer ------------------------------------------------------------------------------

// One group of the mixer asset: a name, its parent's name (empty for the root) and its gain.
struct AudioMixerGroupSettings {
  std::string name;
  std::string parent;
  float volume = 0.0f;  // dB
  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("parent", parent);
    v("volume", volume);
  }
};

// The mixer layout asset ("$type": "AudioMixer"). The device loads the one named "AudioMixer";
// without that file it uses DefaultGroups().
struct AudioMixer : Asset {
  std::vector<AudioMixerGroupSettings> groups;
  template <class V>
  void Fields(V& v) {
    v("groups", groups);
  }
  // MASTER at the root with GUI, CAR_SOUND, AMBIENT, BACKGROUND_MUSIC, WEAPON and FX under
  // it, all at 0 dB.
  static std::vector<AudioMixerGroupSettings> DefaultGroups();
};

// A live group of the device's mixer. Its gain can change at run time.
class AudioMixerGroup {
 public:
  AudioMixerGroup(std::string name, float volumeDb) : name_(std::move(name)), volumeDb_(volumeDb) {}

  const std::string& name() const { return name_; }
  AudioMixerGroup* parent() const { return parent_; }
  float volume() const { return volumeDb_; }
  void SetVolume(float db) { volumeDb_ = db; }
  // 10^(dB/20) of this group and every parent, multiplied.
  float gain() const;

  // The device's group called `name` ("MASTER", "FX", ...), or null.
  static AudioMixerGroup* Find(std::string_view name);

 private:
  friend class AudioSystem;
  std::string name_;
  float volumeDb_ = 0.0f;
  AudioMixerGroup* parent_ = nullptr;
};

// A mixer group kept by name in a settings asset (written as the group's name, "" for none).
class AudioMixerGroupRef {
 public:
  AudioMixerGroupRef() = default;
  explicit AudioMixerGroupRef(std::string name) : name_(std::move(name)) {}
  const std::string& refName() const { return name_; }
  void SetRefName(std::string name) { name_ = std::move(name); }
  bool empty() const { return name_.empty(); }
  // The group on the current device, or null.
  AudioMixerGroup* get() const { return name_.empty() ? nullptr : AudioMixerGroup::Find(name_); }

 private:
  std::string name_;
};

// --- Sources ----------------------------------------------------------------------------

enum class AudioRolloffMode { Logarithmic = 0, Linear = 1, Custom = 2 };

// A sound emitter on an object. It plays one main clip (Play, Pause, Stop) and any number of
// overlapping one-shot voices. Defaults: volume 1, pitch 1, play on enable, 2-D (spatial
// blend 0), distances 1 to 500 m, logarithmic roll-off, doppler 1, routed to the master.
class AudioSource : public Behaviour {
  BC_COMPONENT(AudioSource, Behaviour)

 public:
  AudioSource() = default;
  AudioSource(const AudioSource& other);

  // --- Settings ----------------------------------------------------------------------
  AudioClip* clip() const { return clip_; }
  // A different clip stops the main playback and rewinds.
  void SetClip(AudioClip* clip);
  float volume() const { return volume_; }
  void SetVolume(float volume);  // clamped to [0, 1]
  float pitch() const { return pitch_; }
  void SetPitch(float pitch) { pitch_ = pitch; }
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
  bool mute() const { return mute_; }
  void SetMute(bool mute) { mute_ = mute; }
  float spatialBlend() const { return spatialBlend_; }
  void SetSpatialBlend(float blend) { spatialBlend_ = Mathf::Clamp01(blend); }
  float minDistance() const { return minDistance_; }
  void SetMinDistance(float d) { minDistance_ = Mathf::Max(0.0f, d); }
  float maxDistance() const { return maxDistance_; }
  void SetMaxDistance(float d) { maxDistance_ = Mathf::Max(0.0f, d); }
  AudioRolloffMode rolloffMode() const { return rolloffMode_; }
  void SetRolloffMode(AudioRolloffMode mode) { rolloffMode_ = mode; }
  // The custom roll-off: gain by distance in metres.
  const Curve& customRolloff() const { return customRolloff_; }
  void SetCustomRolloff(Curve curve) { customRolloff_ = std::move(curve); }
  float dopplerLevel() const { return dopplerLevel_; }
  void SetDopplerLevel(float level) { dopplerLevel_ = level; }
  // Null routes to the master group.
  AudioMixerGroup* outputAudioMixerGroup() const { return group_; }
  void SetOutputAudioMixerGroup(AudioMixerGroup* group) { group_ = group; }
  bool ignoreListenerVolume() const { return ignoreListenerVolume_; }
  void SetIgnoreListenerVolume(bool ignore) { ignoreListenerVolume_ = ignore; }
  bool ignoreListenerPause() const { return ignoreListenerPause_; }
  void SetIgnoreListenerPause(bool ignore) { ignoreListenerPause_ = ignore; }
  bool bypassEffects() const { return bypassEffects_; }
  void SetBypassEffects(bool bypass) { bypassEffects_ = bypass; }
  bool bypassListenerEffects() const { return bypassListenerEffects_; }
  void SetBypassListenerEffects(bool bypass) { bypassListenerEffects_ = bypass; }
  bool bypassReverbZones() const { return bypassReverbZones_; }
  void SetBypassReverbZones(bool bypass) { bypassReverbZones_ = bypass; }

  // --- Playback ----------------------------------------------------------------------
  // Seconds into the main clip; settable (clamped to the clip's length).
  float time() const { return time_; }
  void SetTime(float seconds);
  // Starts the main clip from `time`; on a playing source it does nothing, after Pause it
  // resumes. Without a clip, or on a source that is not active and enabled, it logs once.
  void Play();
  void Pause();
  void UnPause();
  // Ends the main clip and every voice and rewinds.
  void Stop();
  // Plays `clip` once over whatever plays, at volume × scale.
  void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
  // The main clip or any one-shot voice is playing (a paused main clip is not).
  bool isPlaying() const;
  bool IsPlaying() const { return isPlaying(); }
  int voiceCount() const { return static_cast<int>(voices_.size()); }

  // How loud it reaches the listener: 0 when nothing plays, muted, or held by the listener
  // pause; else volume × loudest voice × group gains × listener volume (unless ignored) ×
  // lerp(1, roll-off at the listener's distance, spatial blend).
  float AudibleVolume() const;
  // The roll-off gain at `distance` metres.
  float Rolloff(float distance) const;

  void EnableStep() override;
  void DisableStep() override;

 private:
  friend class AudioSystem;
  struct Voice {
    AudioClip* clip = nullptr;
    float scale = 1.0f;
    float time = 0.0f;
  };
  void Advance(float dt);
  float LoudestVoice() const;

  AudioClip* clip_ = nullptr;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool playOnAwake_ = true;
  bool mute_ = false;
  float spatialBlend_ = 0.0f;
  float minDistance_ = 1.0f;
  float maxDistance_ = 500.0f;
  AudioRolloffMode rolloffMode_ = AudioRolloffMode::Logarithmic;
  Curve customRolloff_;
  float dopplerLevel_ = 1.0f;
  AudioMixerGroup* group_ = nullptr;
  bool ignoreListenerVolume_ = false;
  bool ignoreListenerPause_ = false;
  bool bypassEffects_ = false;
  bool bypassListenerEffects_ = false;
  bool bypassReverbZones_ = false;

  // Playback state: never copied.
  float time_ = 0.0f;
  bool playing_ = false;
  bool paused_ = false;
  bool loggedPlay_ = false;
  std::vector<Voice> voices_;
};

// The ears, on the camera's object. Volume and pause belong to the device, not to one
// listener: the statics act on the current device.
class AudioListener : public Behaviour {
  BC_COMPONENT(AudioListener, Behaviour)

 public:
  // Clamped to [0, 1] (NaN reads 0).
  static float volume();
  static void SetVolume(float volume);
  static bool pause();
  static void SetPause(bool pause);

  void EnableStep() override;
  void DisableStep() override;
};

// Stored only: the game sets them, nothing filters.
class AudioLowPassFilter : public Behaviour {
  BC_COMPONENT(AudioLowPassFilter, Behaviour)

 public:
  float cutoffFrequency() const { return cutoffFrequency_; }
  void SetCutoffFrequency(float hz) { cutoffFrequency_ = Mathf::Clamp(hz, 10.0f, 22000.0f); }
  float lowpassResonanceQ() const { return resonanceQ_; }
  void SetLowpassResonanceQ(float q) { resonanceQ_ = Mathf::Clamp(q, 1.0f, 10.0f); }

 private:
  float cutoffFrequency_ = 5000.0f;
  float resonanceQ_ = 1.0f;
};

class AudioHighPassFilter : public Behaviour {
  BC_COMPONENT(AudioHighPassFilter, Behaviour)

 public:
  float cutoffFrequency() const { return cutoffFrequency_; }
  void SetCutoffFrequency(float hz) { cutoffFrequency_ = Mathf::Clamp(hz, 10.0f, 22000.0f); }
  float highpassResonanceQ() const { return resonanceQ_; }
  void SetHighpassResonanceQ(float q) { resonanceQ_ = Mathf::Clamp(q, 1.0f, 10.0f); }

 private:
  float cutoffFrequency_ = 5000.0f;
  float resonanceQ_ = 1.0f;
};

// --- The device's audio -----------------------------------------------------------------

// One play start: what, where, how loud, when (unscaled seconds) and in which frame.
struct PlayRecord {
  std::string clip;
  std::string object;
  Vector3 position;
  float level = 0.0f;  // AudibleVolume at the start
  double time = 0.0;
  std::int64_t frame = 0;
  bool oneShot = false;
};

// The last `capacity` play starts, oldest first, in a ring whose records keep their strings'
// storage: once the ring has filled, a start copies its names without allocating.
class PlayLog {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = PlayRecord;
    using difference_type = std::ptrdiff_t;
    using pointer = const PlayRecord*;
    using reference = const PlayRecord&;
    Iterator(const PlayLog* log, std::size_t i) : log_(log), i_(i) {}
    const PlayRecord& operator*() const { return (*log_)[i_]; }
    const PlayRecord* operator->() const { return &(*log_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++i_;
      return was;
    }
    bool operator==(const Iterator& other) const { return i_ == other.i_; }

   private:
    const PlayLog* log_;
    std::size_t i_;
  };

  explicit PlayLog(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The i-th oldest.
  const PlayRecord& operator[](std::size_t i) const { return records_[(first_ + i) % capacity_]; }
  const PlayRecord& front() const { return (*this)[0]; }
  const PlayRecord& back() const { return (*this)[count_ - 1]; }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, count_); }
  void clear() {
    first_ = 0;
    count_ = 0;
  }
  // The record of a new start, in place of the oldest once full; its fields hold what they
  // held before and are all written by the caller.
  PlayRecord& Add();

 private:
  std::size_t capacity_;
  std::vector<PlayRecord> records_;  // the ring, made at the first start
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

class AudioSystem {
 public:
  static constexpr std::size_t kPlayLogCapacity = 256;

  explicit AudioSystem(Device& device);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  static AudioSystem& Of(Device& device) { return device.Local<AudioSystem>(); }
  // The current device's; aborts without one.
  static AudioSystem& Current() { return DeviceLocal<AudioSystem>::Current(); }

  float listenerVolume() const { return listenerVolume_; }
  void SetListenerVolume(float volume);
  bool listenerPause() const { return listenerPause_; }
  void SetListenerPause(bool pause) { listenerPause_ = pause; }
  // The first enabled listener on an active object, or null.
  AudioListener* listener() const;

  // Groups of the mixer asset "AudioMixer" (or the default layout), built on first use.
  AudioMixerGroup* group(std::string_view name);
  AudioMixerGroup* master();

  AudioClip* CreateClip(std::string name, float length, int channels, int frequency);
  AudioClip* FindClip(std::string_view name) const;

  // The last kPlayLogCapacity play starts, oldest first.
  const PlayLog& playLog() const { return playLog_; }
  void ClearPlayLog() { playLog_.clear(); }

  // Advances every live source by the frame's unscaled time (the AfterLate phase).
  void Step(double unscaledDt);

 private:
  friend class AudioSource;
  friend class AudioListener;
  void BuildMixer();
  void Record(const AudioSource& source, const AudioClip& clip, bool oneShot);
  void Register(AudioSource& source);
  void Unregister(AudioSource& source);

  Device& device_;
  int phaseHandler_ = 0;
  float listenerVolume_ = 1.0f;
  bool listenerPause_ = false;
  bool mixerBuilt_ = false;
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
  std::vector<std::unique_ptr<AudioClip>> clips_;
  std::vector<Ref<AudioSource>> sources_;
  std::vector<Ref<AudioListener>> listeners_;
  PlayLog playLog_{kPlayLogCapacity};
};

}  // namespace engine::audio
