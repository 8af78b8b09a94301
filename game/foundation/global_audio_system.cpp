/*
 * Finds or makes one audio service per device and plays sounds through it. Interface clips go to
 * the service's own source, while world sounds take an object from PrefabPool through TakeSource,
 * which resets it and sets its mixer group. PlayClipAtPoint then arms the PooledOneShot on that
 * object, whose frame step gives it back once the sound ends. InstantiateSource leaves it unarmed,
 * so the caller has to finish with DestroyAudioSource. The default group and the one-shot template
 * come from the settings asset; without the asset or the template, pooled sounds are skipped with
 * a warning.
 */
#include "game/foundation/global_audio_system.h"

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"
#include "game/foundation/prefab_pool.h"

namespace game {

using engine::audio::AudioClip;
using engine::audio::AudioMixerGroup;
using engine::audio::AudioSource;

namespace {

struct AudioState {
  engine::Ref<GlobalAudioSystem> instance;
};

// The member pointer picks the group, so the seven getters below share one null check. A null
// result passed to PlayClipAtPoint or InstantiateSource falls back to FX.
AudioMixerGroup* GroupOf(GlobalAudioSystemConfig::Group GlobalAudioSystemConfig::*group) {
  GlobalAudioSystemConfig* config = GlobalAudioSystemConfig::Instance();
  return config == nullptr ? nullptr : (config->*group).get();
}

// Gives a pooled source's object back under the asset's template, or by search without one.
void ReturnToPool(engine::GameObject& object) {
  GlobalAudioSystemConfig* config = GlobalAudioSystemConfig::Instance();
  if (config != nullptr && config->oneShotPrefab.valid()) {
    PrefabPool::Destroy(config->oneShotPrefab, object);
  } else {
    PrefabPool::Destroy(object);
  }
}

}  // namespace

// --- Settings asset --------------------------------------------------------------------

GlobalAudioSystemConfig* GlobalAudioSystemConfig::Instance() {
  return engine::Resources::Load<GlobalAudioSystemConfig>("AudioSystemConfig");
}

AudioMixerGroup* GlobalAudioSystemConfig::MASTER_GROUP() { return GroupOf(&GlobalAudioSystemConfig::MASTER); }
AudioMixerGroup* GlobalAudioSystemConfig::GUI_GROUP() { return GroupOf(&GlobalAudioSystemConfig::GUI); }
AudioMixerGroup* GlobalAudioSystemConfig::CAR_SOUND_GROUP() { return GroupOf(&GlobalAudioSystemConfig::CAR_SOUND); }
AudioMixerGroup* GlobalAudioSystemConfig::AMBIENT_GROUP() { return GroupOf(&GlobalAudioSystemConfig::AMBIENT); }
AudioMixerGroup* GlobalAudioSystemConfig::BACKGROUND_MUSIC_GROUP() {
  return GroupOf(&GlobalAudioSystemConfig::BACKGROUND_MUSIC);
}
AudioMixerGroup* GlobalAudioSystemConfig::WEAPON_GROUP() { return GroupOf(&GlobalAudioSystemConfig::WEAPON); }
AudioMixerGroup* GlobalAudioSystemConfig::FX_GROUP() { return GroupOf(&GlobalAudioSystemConfig::FX); }

// --- Service ---------------------------------------------------------------------------

GlobalAudioSystem* GlobalAudioSystem::Instance() {
  AudioState& state = engine::DeviceLocal<AudioState>::Current();
  GlobalAudioSystem* service = state.instance.get();
  // A cached service already marked for destruction is not reused; the search below replaces it.
  if (service != nullptr && !service->pendingDestroy()) return service;
  service = engine::FindFirst<GlobalAudioSystem>();
  if (service == nullptr) {
    service = engine::GameObject::Create("GlobalAudioSystem")->AddComponent<GlobalAudioSystem>();
  }
  state.instance = service;
  return service;
}

void GlobalAudioSystem::CreationStep() {
  // A source set in the scene is kept, but it gets the same settings below as one made here.
  if (!guiSource) guiSource = gameObject().AddComponent<AudioSource>();
  AudioSource& source = *guiSource;
  source.SetSpatialBlend(0.0f);
  source.SetIgnoreListenerVolume(true);
  source.SetIgnoreListenerPause(true);
  source.SetBypassListenerEffects(true);
  source.SetBypassReverbZones(true);
  source.SetBypassEffects(true);
  source.SetPlayOnAwake(false);
}

void GlobalAudioSystem::PlayGuiSound(AudioClip* clip, float volume) {
  if (clip == nullptr) return;
  GlobalAudioSystem* service = Instance();
  if (!service->guiSource) {
    engine::Log::Warning("GlobalAudioSystem: no interface source");
    return;
  }
  service->guiSource->PlayOneShot(clip, volume);
}

AudioSource* GlobalAudioSystem::TakeSource(engine::Vector3 position, engine::Transform* parent, AudioMixerGroup* group,
                                           float dopplerLevel) {
  GlobalAudioSystemConfig* config = Config();
  if (config == nullptr) {
    engine::Log::Warning("GlobalAudioSystem: pooled sources need the asset \"AudioSystemConfig\"");
    return nullptr;
  }
  if (!config->oneShotPrefab.valid()) {
    engine::Log::Warning("GlobalAudioSystem: \"AudioSystemConfig\" names no one-shot template");
    return nullptr;
  }
  if (parent == nullptr) parent = &Instance()->transform();
  engine::GameObject* object =
      PrefabPool::Instantiate(config->oneShotPrefab, position, engine::Quaternion::identity, parent);
  if (object == nullptr) return nullptr;
  AudioSource* source = object->GetComponent<AudioSource>();
  // The object has already left the pool, so it goes back before the caller is told of the failure
  // by null.
  if (source == nullptr) {
    engine::Log::Error("GlobalAudioSystem: the one-shot template \"" + config->oneShotPrefab.refName() +
                       "\" carries no sound source");
    PrefabPool::Destroy(config->oneShotPrefab, *object);
    return nullptr;
  }
  PooledOneShot* returner = object->GetComponent<PooledOneShot>();
  if (returner == nullptr) returner = object->AddComponent<PooledOneShot>();
  // Left set, FrameStep would see the stopped source and return the object to the pool while a
  // caller of InstantiateSource still holds it.
  returner->armed = false;
  source->Stop();
  source->SetOutputAudioMixerGroup(group != nullptr ? group : config->FX.get());
  source->SetDopplerLevel(dopplerLevel);
  source->SetPitch(1.0f);
  source->SetVolume(1.0f);
  return source;
}

void GlobalAudioSystem::PlayClipAtPoint(AudioClip* clip, engine::Vector3 position, float volume, AudioMixerGroup* group,
                                        engine::Transform* attachment, float dopplerLevel) {
  if (clip == nullptr) return;
  AudioSource* source = TakeSource(position, attachment, group, dopplerLevel);
  if (source == nullptr) return;
  source->PlayOneShot(clip, volume);
  // From here FrameStep is in charge of returning the object. TakeSource has just found or added
  // the component, so this lookup finds it.
  source->GetComponent<PooledOneShot>()->armed = true;
}

AudioSource* GlobalAudioSystem::InstantiateSource(engine::Vector3 position, engine::Transform* root,
                                                  AudioMixerGroup* group) {
  return TakeSource(position, root, group, 0.0f);
}

void GlobalAudioSystem::DestroyAudioSource(AudioSource& source) {
  // TakeSource resets pitch and volume but not the clip, so a clip left here would reach the next
  // user of the object.
  source.SetClip(nullptr);
  source.SetPitch(1.0f);
  source.SetVolume(1.0f);
  ReturnToPool(source.gameObject());
}

AudioSource* GlobalAudioSystem::CreateAudioSource(engine::GameObject& owner, AudioMixerGroup* group) {
  AudioSource* source = owner.AddComponent<AudioSource>();
  source->SetOutputAudioMixerGroup(group);
  return source;
}

void PooledOneShot::FrameStep() {
  if (!armed) return;
  AudioSource* source = GetComponent<AudioSource>();
  // An object whose source is gone counts as finished and goes back too.
  if (source != nullptr && source->isPlaying()) return;
  // Cleared before the return, so a later frame step cannot give the same object back twice.
  armed = false;
  ReturnToPool(gameObject());
}

// The settings asset is read as JSON under this type name; Instance loads it by type and asset
// name.
void RegisterFoundationContent(engine::AppContent& app) {
  app.AddResourceType("GlobalAudioSystemConfig", engine::JsonResourceType<GlobalAudioSystemConfig>());
}

}  // namespace game
