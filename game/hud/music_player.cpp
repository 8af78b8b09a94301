/*
 * Runs a radio that keeps one looping audio source and changes its clip from a timed routine. Play
 * resumes the current clip and starts PlayNext, which waits for the rest of the track, picks
 * another playlist entry and repeats with that clip's length. FrameStep adds up playingTime, from
 * which the next resume computes its wait, and moves the low-pass cutoff with the camera's
 * distance. The volume comes from the shared audio configuration and is read again when the
 * settings close.
 */
#include "game/hud/music_player.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "game/foundation/game_timer.h"
#include "game/foundation/global_audio_system.h"
#include "game/foundation/static_camera.h"
#include "game/hud/game_settings.h"

namespace game {

namespace {

float MusicVolume() {
  const GlobalAudioSystemConfig* config = GlobalAudioSystemConfig::Instance();
  return config == nullptr ? 1.0f : config->musicVolume;
}

}  // namespace

std::vector<engine::audio::AudioClip*> MusicPlayer::playlist() {
  std::vector<engine::audio::AudioClip*> clips;
  if (const GlobalAudioSystemConfig* config = GlobalAudioSystemConfig::Instance()) {
    for (const auto& clip : config->musicClips) {
      // Empty entries are left out, so an index counts positions in this filtered list and not in
      // musicClips.
      if (engine::audio::AudioClip* c = clip.get()) clips.push_back(c);
    }
  }
  return clips;
}

int MusicPlayer::NextRandomIndex(int current) {
  const int count = static_cast<int>(playlist().size());
  if (count == 0) return -1;
  // One clip can never differ from itself: it plays again.
  if (count == 1) return 0;
  engine::Random& random = engine::Device::Current()->random();
  // Draws again until the result differs. With three clips and current 1, a draw of 1 is repeated,
  // which leaves 0 or 2. With current -1 the first draw is taken.
  int next = current;
  while (next == current) next = random.Range(0, count);
  return next;
}

bool MusicPlayer::IsPlaying() const {
  const engine::audio::AudioSource* s = source.get();
  return s != nullptr && s->isPlaying();
}

void MusicPlayer::CreationStep() {
  index = -1;
  engine::audio::AudioSource* s = GlobalAudioSystem::InstantiateSource(transform().position(), &transform());
  if (s == nullptr) {
    engine::Log::Warning("MusicPlayer '" + gameObject().name() + "': no sound source; the radio stays silent");
    return;
  }
  source = s;
  s->SetVolume(MusicVolume());
  // The source loops, so a track's end is decided by the wait in PlayNext and not by the source
  // falling silent.
  s->SetLoop(true);
  s->SetPlayOnAwake(false);
  s->SetBypassEffects(false);
  s->SetBypassListenerEffects(true);
  s->SetBypassReverbZones(true);
  s->SetOutputAudioMixerGroup(nullptr);
  auto* lowPass = s->gameObject().AddComponent<engine::audio::AudioLowPassFilter>();
  lowPass->SetCutoffFrequency(kMaxCutoff);
  filter = lowPass;
}

void MusicPlayer::ApplyVolume() {
  if (engine::audio::AudioSource* s = source.get()) s->SetVolume(MusicVolume());
}

void MusicPlayer::EnableStep() {
  InteractiveObject::EnableStep();
  ApplyVolume();
  // The handler holds a Ref and not a bare pointer, so it does nothing once the radio is gone.
  settingsClosed_ = GameSettings::onSettingsClosed().Subscribe([self = engine::Ref<MusicPlayer>(this)] {
    if (MusicPlayer* radio = self.get()) radio->ApplyVolume();
  });
}

void MusicPlayer::DisableStep() {
  InteractiveObject::DisableStep();
  StopAllRoutines();
  next_ = {};
  GameSettings::onSettingsClosed().Unsubscribe(settingsClosed_);
  settingsClosed_ = {};
}

void MusicPlayer::StartInteraction(bool isOnline) {
  // The start event sees the radio as it was, as for every interactive object.
  InteractiveObject::StartInteraction(isOnline);
  if (IsPlaying()) {
    Pause();
  } else {
    Play();
  }
}

void MusicPlayer::Pause() {
  // Only the track change stops: this runs inside the radio's own interaction, which must
  // still reach its finish.
  StopRoutine(next_);
  next_ = {};
  if (engine::audio::AudioSource* s = source.get()) s->Pause();
}

void MusicPlayer::Play() {
  engine::audio::AudioSource* s = source.get();
  float wait = 0.0f;
  if (s != nullptr && s->clip() != nullptr) {
    // Play resumes a paused clip where it stopped; the track ends after what is left of it.
    s->Play();
    // A clip of 180 seconds paused after 50 waits another 130. The lower bound of 0 covers a
    // playingTime that has run past the length. Without a clip the wait stays 0 and PlayNext picks
    // the first track.
    wait = std::max(0.0f, s->clip()->length - playingTime);
  }
  // An earlier routine has to end first, or two of them would change tracks side by side.
  StopRoutine(next_);
  next_ = StartRoutine(PlayNext(wait));
}

engine::Routine MusicPlayer::PlayNext(float wait) {
  while (true) {
    co_await engine::WaitSeconds(wait);
    const std::vector<engine::audio::AudioClip*> clips = playlist();
    engine::audio::AudioSource* s = source.get();
    // Leaving on an empty list also keeps the -1 of NextRandomIndex from being used as an index
    // below.
    if (clips.empty() || s == nullptr) co_return;
    index = NextRandomIndex(index);
    engine::audio::AudioClip* clip = clips[static_cast<std::size_t>(index)];
    // The same clip again (a playlist of one) starts over, as a new track does.
    if (s->clip() == clip) s->Stop();
    s->SetClip(clip);
    s->Play();
    playingTime = 0.0f;
    clipStartedTime = static_cast<float>(engine::Device::Current()->time().realTime);
    wait = clip->length;
  }
}

void MusicPlayer::FrameStep() {
  engine::audio::AudioSource* s = source.get();
  // Paused time is not counted, so playingTime stays at the point where the track will resume.
  if (s == nullptr || !s->isPlaying()) return;
  playingTime += static_cast<float>(engine::Device::Current()->time().dt);
  // Only the filter update is thinned out; playingTime above needs every frame.
  if (!GameTimer::MediumUpdateInterfal()) return;
  engine::audio::AudioLowPassFilter* lowPass = filter.get();
  if (lowPass == nullptr) return;
  const float d = engine::Vector3::Distance(StaticCamera::Position(), transform().position());
  // The maximum distance is passed first, so u is 1 at the minimum distance and 0 at the maximum.
  // Cubing makes the sound dull quickly: halfway, u is 0.5, its cube 0.125, and the cutoff about
  // 2759 Hz.
  const float u = engine::Mathf::InverseLerp(s->maxDistance(), s->minDistance(), d);
  lowPass->SetCutoffFrequency(engine::Mathf::Lerp(kMinCutoff, kMaxCutoff, u * u * u));
}

void MusicPlayer::ClonedStep(const engine::CloneMap& map) {
  InteractiveObject::ClonedStep(map);
  source = map.Map(source);
  filter = map.Map(filter);
}

}  // namespace game
