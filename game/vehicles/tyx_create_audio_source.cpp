/*
 * Makes a sound source on an object of its own and hands it back ready to use. One call runs
 * straight through: create the object, choose the mixer group, place it at the owner, set up the
 * source, start it if asked, schedule its removal, then move it under the shared holder that later
 * calls find by name. The filter helpers work afterwards on the returned source, adding their
 * component to its object.
 */
#include "game/vehicles/tyx_create_audio_source.h"

#include <utility>

#include "game/foundation/global_audio_system.h"

namespace game {

using engine::GameObject;
using engine::audio::AudioClip;
using engine::audio::AudioMixerGroup;
using engine::audio::AudioSource;

namespace {

// The owner's "All Audio Sources", made at the owner's origin when it has none.
engine::Transform& AudioSourcesOf(GameObject& owner) {
  if (engine::Transform* existing = owner.transform().Find(Tyx_CreateAudioSource::kAudioSourcesName)) {
    return *existing;
  }
  GameObject* made = GameObject::Create(Tyx_CreateAudioSource::kAudioSourcesName);
  made->transform().SetParent(&owner.transform(), false);
  return made->transform();
}

}  // namespace

AudioSource* Tyx_CreateAudioSource::NewAudioSource(GameObject& owner, std::string audioName, float minDistance,
                                                   float maxDistance, float volume, AudioClip* clip, bool loop,
                                                   bool playNow, bool destroyAfterFinished,
                                                   AudioMixerGroup* mixerGroup, bool isOnline,
                                                   NetworkAudioType type) {
  GameObject* object = GameObject::Create(std::move(audioName));
  AudioMixerGroup* group = mixerGroup != nullptr ? mixerGroup : GlobalAudioSystemConfig::CAR_SOUND_GROUP();
  AudioSource* source = group != nullptr ? GlobalAudioSystem::CreateAudioSource(*object, group)
                                         : GlobalAudioSystem::CreateAudioSource(*object);
  object->transform().SetPositionAndRotation(owner.transform().position(), owner.transform().rotation());
  object->transform().SetParent(&owner.transform());

  source->SetMinDistance(minDistance);
  source->SetMaxDistance(maxDistance);
  source->SetVolume(volume);
  source->SetClip(clip);
  source->SetLoop(loop);
  source->SetDopplerLevel(kDopplerLevel);
  // Both distances must be exactly 0 for a flat sound: 0 and 0 give blend 0, while 0 and 25 or 10
  // and 25 give 1.
  source->SetSpatialBlend(minDistance == 0.0f && maxDistance == 0.0f ? 0.0f : 1.0f);

  source->SetPlayOnAwake(playNow);
  if (playNow) source->Play();

  // The countdown starts here, whether or not the source plays or loops: a looping 2 s clip is
  // still removed after 2 s, so a caller must not use the returned pointer past that.
  if (destroyAfterFinished) {
    if (clip != nullptr) {
      engine::Destroy(*object, clip->length);
    } else {
      engine::Destroy(*object);
    }
  }

  object->transform().SetParent(&AudioSourcesOf(owner));
  // The marker that mirrors the sound on the car's network copies joins with the car's sound
  // sync; until then an online source is an ordinary one.
  (void)isOnline;
  (void)type;
  return source;
}

// Adds a new filter on each call without looking for an earlier one, so call it once per source.
void Tyx_CreateAudioSource::NewHighPassFilter(AudioSource* source, float frequency, float level) {
  if (source == nullptr) return;
  auto* filter = source->gameObject().AddComponent<engine::audio::AudioHighPassFilter>();
  filter->SetCutoffFrequency(frequency);
  filter->SetHighpassResonanceQ(level);
}

void Tyx_CreateAudioSource::NewLowPassFilter(AudioSource* source, float frequency) {
  if (source == nullptr) return;
  source->gameObject().AddComponent<engine::audio::AudioLowPassFilter>()->SetCutoffFrequency(frequency);
}

}  // namespace game
