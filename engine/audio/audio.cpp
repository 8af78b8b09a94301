/*
 * Tracks which sounds would be heard and how loudly, as plain state with no actual output. A
 * source changes its own playback state in Play, PlayOneShot, Pause and Stop, and each successful
 * start is written to the device's play log with the level AudibleVolume computes at that moment.
 * Enabling a source or listener registers it with the device's AudioSystem, whose Step then moves
 * the source's clocks forward once per AfterLate phase. Mixer groups are built on the first
 * lookup, and both loudness and logging go through them.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"

namespace engine::audio {

namespace {

constexpr const char* kMixerAsset = "AudioMixer";

AudioSystem* CurrentSystem() {
  Device* device = Device::Current();
  return device == nullptr ? nullptr : &AudioSystem::Of(*device);
}

// NaN is caught first because one NaN volume would otherwise spread through every product in
// AudibleVolume.
float Clamp01OrZero(float v) { return std::isnan(v) ? 0.0f : Mathf::Clamp01(v); }

}  // namespace

void RegisterAudioContent(AppContent& app) {
  app.AddResourceType("AudioClip", prefs::JsonResourceType<AudioClip>());
  app.AddResourceType(kMixerAsset, prefs::JsonResourceType<AudioMixer>());
}

// --- Clips ------------------------------------------------------------------------------

AudioClip* AudioClip::Create(std::string name, float length, int channels, int frequency) {
  AudioSystem* system = CurrentSystem();
  if (system == nullptr) {
    Log::Error("AudioClip.Create: no device");
    return nullptr;
  }
  return system->CreateClip(std::move(name), length, channels, frequency);
}

AudioClip* AudioClip::Find(std::string_view name) {
  Device* device = Device::Current();
  if (device == nullptr) return nullptr;
  if (AudioClip* made = AudioSystem::Of(*device).FindClip(name)) return made;
  return Resources::Load<AudioClip>(*device, name);
}

// --- Mixer ------------------------------------------------------------------------------

std::vector<AudioMixerGroupSettings> AudioMixer::DefaultGroups() {
  std::vector<AudioMixerGroupSettings> groups{{"MASTER", "", 0.0f}};
  for (const char* name : {"GUI", "CAR_SOUND", "AMBIENT", "BACKGROUND_MUSIC", "WEAPON", "FX"}) {
    groups.push_back({name, "MASTER", 0.0f});
  }
  return groups;
}

// Decibels add along the parent chain, so the linear factors multiply: a group at -20 dB under a
// parent at -6 dB gives 0.1 × 0.501, about 0.05. The walk ends because BuildMixer never links a
// parent that would close a loop.
float AudioMixerGroup::gain() const {
  float g = 1.0f;
  for (const AudioMixerGroup* group = this; group != nullptr; group = group->parent_) {
    g *= std::pow(10.0f, group->volumeDb_ / 20.0f);
  }
  return g;
}

AudioMixerGroup* AudioMixerGroup::Find(std::string_view name) {
  AudioSystem* system = CurrentSystem();
  return system == nullptr ? nullptr : system->group(name);
}

// --- Sources ----------------------------------------------------------------------------

AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other),
      clip_(other.clip_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      loop_(other.loop_),
      playOnAwake_(other.playOnAwake_),
      mute_(other.mute_),
      spatialBlend_(other.spatialBlend_),
      minDistance_(other.minDistance_),
      maxDistance_(other.maxDistance_),
      rolloffMode_(other.rolloffMode_),
      customRolloff_(other.customRolloff_),
      dopplerLevel_(other.dopplerLevel_),
      group_(other.group_),
      ignoreListenerVolume_(other.ignoreListenerVolume_),
      ignoreListenerPause_(other.ignoreListenerPause_),
      bypassEffects_(other.bypassEffects_),
      bypassListenerEffects_(other.bypassListenerEffects_),
      bypassReverbZones_(other.bypassReverbZones_) {}

void AudioSource::SetClip(AudioClip* clip) {
  if (clip == clip_) return;
  clip_ = clip;
  playing_ = false;
  time_ = 0.0f;
  // One-shot voices share the paused flag with the main clip, so it is kept while voices exist;
  // clearing it here would resume them just because the main clip changed.
  if (voices_.empty()) paused_ = false;
}

void AudioSource::SetVolume(float volume) { volume_ = Clamp01OrZero(volume); }

void AudioSource::SetTime(float seconds) {
  if (std::isnan(seconds) || seconds < 0.0f) seconds = 0.0f;
  // Without a clip there is no upper limit, and the time set is kept as it is.
  if (clip_ != nullptr) seconds = Mathf::Min(seconds, clip_->length);
  time_ = seconds;
}

void AudioSource::Play() {
  if (clip_ == nullptr || !isActiveAndEnabled()) {
    if (!loggedPlay_) {
      loggedPlay_ = true;
      Log::Warning(clip_ == nullptr ? "AudioSource.Play: no clip on " + ToString()
                                    : "AudioSource.Play: the source is not active and enabled: " + ToString());
    }
    return;
  }
  // A paused source may hold only one-shot voices. Clearing the flag then releases the voices, and
  // since playing_ is false the code goes on to start the main clip as well.
  if (paused_) {
    paused_ = false;
    if (playing_) return;  // resumes where it was
  } else if (playing_) {
    return;  // already playing: keeps its time
  }
  // A time at the very end, such as SetTime(2) on a 2 s clip, would finish on the next Advance, so
  // a clip that does not loop restarts from 0. A looping one is left for Advance to wrap.
  if (time_ >= clip_->length && !loop_) time_ = 0.0f;
  playing_ = true;
  // Recording comes after playing_ is set, since Record asks for AudibleVolume, which is 0 for a
  // source that is not playing.
  if (AudioSystem* system = CurrentSystem()) system->Record(*this, *clip_, false);
}

void AudioSource::Pause() {
  // Pausing an idle source leaves no flag behind, so a later one-shot on it is not held.
  if (playing_ || !voices_.empty()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0f;
  voices_.clear();
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
  if (clip == nullptr) {
    Log::Warning("AudioSource.PlayOneShot: no clip on " + ToString());
    return;
  }
  if (!isActiveAndEnabled()) {
    if (!loggedPlay_) {
      loggedPlay_ = true;
      Log::Warning("AudioSource.PlayOneShot: the source is not active and enabled: " + ToString());
    }
    return;
  }
  // The scale has no upper limit, so a voice can be louder than the main clip. On a paused source
  // the voice is added but stays frozen until the pause is lifted.
  voices_.push_back(Voice{clip, Mathf::Max(0.0f, std::isnan(volumeScale) ? 0.0f : volumeScale), 0.0f});
  // The logged level is that of the whole source, not of this voice: a one-shot at scale 0.3 over
  // a playing main clip is logged with the main clip's 1.
  if (AudioSystem* system = CurrentSystem()) system->Record(*this, *clip, true);
}

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !voices_.empty()); }

float AudioSource::LoudestVoice() const {
  float loudest = playing_ ? 1.0f : 0.0f;
  for (const Voice& v : voices_) loudest = Mathf::Max(loudest, v.scale);
  return loudest;
}

float AudioSource::Rolloff(float distance) const {
  const float d = std::isnan(distance) ? 0.0f : Mathf::Max(0.0f, distance);
  switch (rolloffMode_) {
    case AudioRolloffMode::Logarithmic: {
      const float held = Mathf::Min(d, maxDistance_);  // frozen past the maximum distance
      // With distances 1 and 500, a listener at 4 m gets 0.25 and anyone past 500 m gets 0.002,
      // never 0. The first test also covers a held distance of 0, so the division never has a zero
      // divisor.
      return held <= minDistance_ ? 1.0f : minDistance_ / held;
    }
    case AudioRolloffMode::Linear:
      // Testing both ends first leaves only distances strictly between them, so the divisor below
      // is positive even if the maximum was set at or under the minimum. With 1 and 5, a distance
      // of 2 gives 3/4.
      if (d <= minDistance_) return 1.0f;
      if (d >= maxDistance_) return 0.0f;
      return (maxDistance_ - d) / (maxDistance_ - minDistance_);
    case AudioRolloffMode::Custom:
      return Mathf::Clamp01(customRolloff_.Evaluate(Mathf::Min(d, maxDistance_)));
  }
  return 1.0f;
}

float AudioSource::AudibleVolume() const {
  if (!isPlaying() || mute_) return 0.0f;
  AudioSystem* system = CurrentSystem();
  float level = volume_ * LoudestVoice();
  if (system == nullptr) return level;
  if (system->listenerPause() && !ignoreListenerPause_) return 0.0f;
  // A source without a group takes the master's gain; if the mixer has no group at all, the level
  // passes unchanged.
  if (AudioMixerGroup* g = group_ != nullptr ? group_ : system->master()) level *= g->gain();
  if (!ignoreListenerVolume_) level *= system->listenerVolume();
  if (spatialBlend_ > 0.0f) {
    // Without a listener the sound is taken as heard where it plays.
    AudioListener* listener = system->listener();
    const float d = listener == nullptr ? 0.0f : Vector3::Distance(listener->transform().position(), transform().position());
    // The blend mixes flat and distance-based loudness: a roll-off of 0.25 at blend 0.5 multiplies
    // the level by 0.625.
    level *= Mathf::Lerp(1.0f, Rolloff(d), spatialBlend_);
  }
  return level;
}

void AudioSource::Advance(float dt) {
  if (paused_) return;
  // Only the size of the pitch counts, so -2 advances as fast as 2, and a pitch of 0 freezes the
  // main clip and the voices.
  const float step = dt * Mathf::Abs(pitch_);
  if (playing_ && clip_ != nullptr) {
    time_ += step;
    if (time_ >= clip_->length) {
      if (loop_ && clip_->length > 0.0f) {
        // Keeping the remainder holds the loop in step across frames: a 2 s clip at 1.9 s advanced
        // by 0.3 continues at 0.2. A zero length is excluded because fmod by 0 yields NaN; such a
        // looping clip stays at 0 and keeps playing.
        time_ = std::fmod(time_, clip_->length);
      } else if (!loop_) {
        playing_ = false;
        time_ = 0.0f;
      } else {
        time_ = 0.0f;
      }
    }
  }
  for (Voice& v : voices_) v.time += step;
  // Voices ignore the loop setting and end at their own clip's length. Each one reads its clip
  // here, so the clip must outlive the voice.
  std::erase_if(voices_, [](const Voice& v) { return v.time >= v.clip->length; });
}

void AudioSource::EnableStep() {
  AudioSystem::Of(*Device::Current()).Register(*this);
  if (playOnAwake_ && clip_ != nullptr) Play();
}

// Stopping drops position, pause and voices, so a source enabled again begins afresh. The system
// is looked up with a null check, so disabling also works when the device or its audio is absent.
void AudioSource::DisableStep() {
  Stop();
  if (Device* device = Device::Current()) {
    if (AudioSystem* system = device->FindLocal<AudioSystem>()) system->Unregister(*this);
  }
}

// --- Listener ---------------------------------------------------------------------------

float AudioListener::volume() {
  AudioSystem* system = CurrentSystem();
  return system == nullptr ? 1.0f : system->listenerVolume();
}

void AudioListener::SetVolume(float volume) {
  if (AudioSystem* system = CurrentSystem()) system->SetListenerVolume(volume);
}

bool AudioListener::pause() {
  AudioSystem* system = CurrentSystem();
  return system != nullptr && system->listenerPause();
}

void AudioListener::SetPause(bool pause) {
  if (AudioSystem* system = CurrentSystem()) system->SetListenerPause(pause);
}

void AudioListener::EnableStep() {
  AudioSystem& system = AudioSystem::Of(*Device::Current());
  // Listeners are kept in the order they were enabled, and listener() returns the first active
  // one, so a second listener takes over only when the earlier one is gone or disabled.
  system.listeners_.push_back(Ref<AudioListener>(this));
}

void AudioListener::DisableStep() {
  Device* device = Device::Current();
  AudioSystem* system = device == nullptr ? nullptr : device->FindLocal<AudioSystem>();
  if (system == nullptr) return;
  std::erase_if(system->listeners_, [this](const Ref<AudioListener>& r) { return r.get() == this || !r; });
}

// --- The device's audio -----------------------------------------------------------------

AudioSystem::AudioSystem(Device& device) : device_(device) {
  // The handler captures this, which is why the destructor has to remove it.
  phaseHandler_ = device.AddPhaseHandler(Phase::AfterLate, [this](Device& d) { Step(d.time().unscaledDt); }, 0);
  // References by name resolve in the same order as AudioClip::Find, but against this system's own
  // device instead of the current one.
  Resources::SetResolver<AudioClip>(device, [this](const std::string& name) -> AudioClip* {
    if (AudioClip* made = FindClip(name)) return made;
    return Resources::Load<AudioClip>(device_, name);
  });
}

AudioSystem::~AudioSystem() { device_.RemovePhaseHandler(phaseHandler_); }

void AudioSystem::SetListenerVolume(float volume) { listenerVolume_ = Clamp01OrZero(volume); }

AudioListener* AudioSystem::listener() const {
  for (const Ref<AudioListener>& r : listeners_) {
    AudioListener* l = r.get();
    if (l != nullptr && l->isActiveAndEnabled()) return l;
  }
  return nullptr;
}

void AudioSystem::BuildMixer() {
  // Set before anything else because group(), called below, builds the mixer whenever this is
  // false and would recurse without end.
  mixerBuilt_ = true;
  std::vector<AudioMixerGroupSettings> settings;
  // Only a shipped file is read, so a device without content gets the default layout quietly.
  const bool shipped = device_.content().resourceTypes.count(kMixerAsset) != 0 &&
                       std::filesystem::exists(device_.settings().contentDir / "resources" / "AudioMixer.json");
  if (AudioMixer* asset = shipped ? Resources::Load<AudioMixer>(device_, kMixerAsset) : nullptr) {
    settings = asset->groups;
  }
  if (settings.empty()) settings = AudioMixer::DefaultGroups();
  for (const auto& s : settings) {
    // Lookups return the first match, so a second group of the same name could never be reached.
    if (group(s.name) != nullptr) {
      device_.log().Write(LogLevel::Warning, "AudioMixer: repeated group " + s.name);
      continue;
    }
    groups_.push_back(std::make_unique<AudioMixerGroup>(s.name, s.volume));
  }
  // Parents are linked in a second pass, once every group exists, so a child may be listed before
  // its parent.
  for (const auto& s : settings) {
    if (s.parent.empty()) continue;
    AudioMixerGroup* child = group(s.name);
    AudioMixerGroup* parent = group(s.parent);
    bool cycle = parent == nullptr;
    // Walks up from the proposed parent looking for the child. If A names B and B names A, A gets
    // its parent first, then B's walk finds B above A and B stays a root. An unknown parent is
    // refused the same way.
    for (AudioMixerGroup* p = parent; p != nullptr && !cycle; p = p->parent_) cycle = p == child;
    if (cycle) {
      device_.log().Write(LogLevel::Warning, "AudioMixer: group " + s.name + " keeps no parent " + s.parent);
      continue;
    }
    child->parent_ = parent;
  }
}

AudioMixerGroup* AudioSystem::group(std::string_view name) {
  if (!mixerBuilt_) BuildMixer();
  for (const auto& g : groups_) {
    if (g->name() == name) return g.get();
  }
  return nullptr;
}

AudioMixerGroup* AudioSystem::master() {
  if (AudioMixerGroup* m = group("MASTER")) return m;
  for (const auto& g : groups_) {
    if (g->parent() == nullptr) return g.get();
  }
  return nullptr;
}

AudioClip* AudioSystem::CreateClip(std::string name, float length, int channels, int frequency) {
  auto clip = std::make_unique<AudioClip>();
  clip->clipName = std::move(name);
  clip->length = Mathf::Max(0.0f, std::isnan(length) ? 0.0f : length);
  clip->channels = channels;
  clip->frequency = frequency;
  // Clips are held by pointer, so addresses handed out stay valid as the list grows, and a clip
  // replaced by a newer one of the same name remains usable by its holders.
  clips_.push_back(std::move(clip));
  return clips_.back().get();
}

AudioClip* AudioSystem::FindClip(std::string_view name) const {
  // The newest clip of a name wins, so a test or builder can replace one.
  for (auto it = clips_.rbegin(); it != clips_.rend(); ++it) {
    if ((*it)->name() == name) return it->get();
  }
  return nullptr;
}

PlayRecord& PlayLog::Add() {
  if (records_.empty()) records_.resize(capacity_);  // once, at the device's first start
  // While filling, the next free slot follows the newest record: first 0 and count 3 gives slot 3.
  // Once full with first at 10, slot 10 is reused and 11 becomes the oldest.
  if (count_ < capacity_) return records_[(first_ + count_++) % capacity_];
  PlayRecord& oldest = records_[first_];
  first_ = (first_ + 1) % capacity_;
  return oldest;
}

void AudioSystem::Record(const AudioSource& source, const AudioClip& clip, bool oneShot) {
  PlayRecord& r = playLog_.Add();
  // Assigning into the reused record keeps its string storage, and every field is overwritten so
  // nothing of the old start remains.
  r.clip.assign(clip.name());
  r.object.assign(source.gameObject().name());
  r.position = source.transform().position();
  r.level = source.AudibleVolume();
  r.time = device_.time().unscaledTime;
  r.frame = device_.time().frameCount;
  r.oneShot = oneShot;
}

void AudioSystem::Register(AudioSource& source) {
  Ref<AudioSource> ref(source);
  // A source listed twice would be advanced twice per frame and play at double speed.
  if (std::find(sources_.begin(), sources_.end(), ref) == sources_.end()) sources_.push_back(ref);
}

void AudioSystem::Unregister(AudioSource& source) {
  std::erase_if(sources_, [&source](const Ref<AudioSource>& r) { return r.get() == &source || !r; });
}

void AudioSystem::Step(double unscaledDt) {
  const float dt = static_cast<float>(unscaledDt);
  std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });
  for (const Ref<AudioSource>& r : sources_) {
    AudioSource* s = r.get();
    if (s == nullptr || !s->isActiveAndEnabled()) continue;
    // Skipping Advance freezes the clocks without touching the source's own pause flag, so
    // isPlaying stays true while the listener pause lasts.
    if (listenerPause_ && !s->ignoreListenerPause()) continue;
    s->Advance(dt);
  }
}

}  // namespace engine::audio
