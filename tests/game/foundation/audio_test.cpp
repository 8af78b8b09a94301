/*
 * Tests the shared sound service on a running device: an interface source that is heard whatever
 * the listener does, pooled sources for one-shots and for callers, and mixer groups named by a
 * settings asset. The fixture registers the content, writes the asset to a temporary folder,
 * starts the device, then makes the clip and the listener the tests use. The tests play through
 * static calls and let time pass with Frames. A derived fixture starts without the asset to show
 * what still works then.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "foundation_fixture.h"
#include "game/foundation/foundation_content.h"
#include "game/foundation/global_audio_system.h"
#include "game/foundation/pooled_one_shot.h"
#include "game/foundation/prefab_pool.h"

namespace foundation_test {
namespace {

using engine::GameObject;
using engine::audio::AudioClip;
using engine::audio::AudioListener;
using engine::audio::AudioMixerGroup;
using engine::audio::AudioSource;
using game::GlobalAudioSystem;
using game::GlobalAudioSystemConfig;

// The name OneShot ties this template to the oneShotPrefab entry in the settings text and to the
// lookup in Copies, so the three must change together.
std::shared_ptr<engine::AppContent> AudioContent() {
  auto content = std::make_shared<engine::AppContent>();
  engine::audio::RegisterAudioContent(*content);
  game::RegisterFoundationContent(*content);
  content->AddTemplate("OneShot", [] {
    GameObject* go = GameObject::Create("OneShot");
    // Play on awake is off so that a copy stays silent until the code that takes it starts it.
    go->AddComponent<AudioSource>()->SetPlayOnAwake(false);
    return go;
  });
  return content;
}

// A content folder whose resources hold the audio settings asset, or none.
fs::path AudioResources(bool withConfig) {
  const fs::path dir = MakeTempDir("foundation-content");
  fs::create_directories(dir / "resources");
  if (withConfig) {
    std::ofstream(dir / "resources" / "AudioSystemConfig.json")
        << R"({"$type":"GlobalAudioSystemConfig","oneShotPrefab":"OneShot","MASTER":"MASTER","GUI":"GUI",)"
        << R"("CAR_SOUND":"CAR_SOUND","FX":"FX","buttonClip":"click","refuelVolume":0.5})";
  }
  return dir;
}

class AudioServiceTest : public DeviceTest {
 protected:
  // The settings are on disk before the base constructor starts the device. The clip and the
  // listener are made after that, when the device is running.
  explicit AudioServiceTest(bool withConfig = true) : DeviceTest(AudioContent(), AudioResources(withConfig)) {
    click_ = AudioClip::Create("click", 0.5f);
    GameObject::Create("Camera")->AddComponent<AudioListener>();
  }
  ~AudioServiceTest() override {
    // The device stops before its content folder is removed. The base destructor calls Stop again,
    // so a second call has to be harmless.
    Stop();
    fs::remove_all(contentDir_);
  }
  // Counts the pool's entries for the OneShot prototype, those in use included. A higher number
  // means a new copy was made instead of an old one being reused.
  std::size_t Copies() {
    GameObject* prototype = engine::TemplateRef("OneShot").prototype();
    return game::PrefabPool::entrys()[engine::Ref<GameObject>(prototype)].size();
  }
  AudioClip* click_;
};

TEST_F(AudioServiceTest, TheInterfaceSourceIsHeardWithTheSoundOffAndWhilePaused) {
  // The service does not exist until it is first used: nothing is found here, and PlayGuiSound
  // then creates the object.
  EXPECT_EQ(GameObject::Find("GlobalAudioSystem"), nullptr);
  GlobalAudioSystem::PlayGuiSound(click_, 0.8f);
  GlobalAudioSystem* service = GlobalAudioSystem::Instance();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(&service->gameObject(), GameObject::Find("GlobalAudioSystem"));
  AudioSource& gui = *service->guiSource;
  EXPECT_EQ(gui.spatialBlend(), 0.0f);
  EXPECT_TRUE(gui.ignoreListenerVolume() && gui.ignoreListenerPause());
  EXPECT_TRUE(gui.bypassEffects() && gui.bypassListenerEffects() && gui.bypassReverbZones());
  EXPECT_FALSE(gui.playOnAwake());
  // The source has no group even though the settings name one for GUI.
  EXPECT_EQ(gui.outputAudioMixerGroup(), nullptr);

  AudioListener::SetVolume(0.0f);
  AudioListener::SetPause(true);
  GlobalAudioSystem::PlayGuiSound(click_, 0.8f);  // overlapping plays mix
  // No frame runs between the two plays, so the first is still sounding and both count.
  EXPECT_EQ(gui.voiceCount(), 2);
  // A source that followed the listener volume of 0 would give 0 here, not its own 0.8.
  EXPECT_FLOAT_EQ(gui.AudibleVolume(), 0.8f);
}

TEST_F(AudioServiceTest, AOneShotPlaysOnAPooledSourceThatComesBackWhenItEnds) {
  GlobalAudioSystem::PlayClipAtPoint(nullptr, {1, 2, 3}, 1.0f);
  EXPECT_EQ(game::PrefabPool::Instance(), nullptr);  // nothing taken from the pool

  GlobalAudioSystem::PlayClipAtPoint(click_, {1, 2, 3}, 0.6f);
  ASSERT_EQ(Copies(), 1u);
  AudioSource* source = engine::FindFirst<game::PooledOneShot>()->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->outputAudioMixerGroup(), AudioMixerGroup::Find("FX"));
  EXPECT_EQ(source->transform().parent(), &GlobalAudioSystem::Instance()->transform());
  EXPECT_LT(engine::Vector3::Distance(source->transform().position(), {1, 2, 3}), 1e-4f);

  // Played one after another, the one-shots share one source.
  for (int i = 0; i < 3; ++i) {
    Frames(30);  // 0.6 s: the clip has ended
    EXPECT_FALSE(source->gameObject().activeSelf());
    // The reused source must take the group and Doppler level of this call. The FX group left on
    // it by the first play must not stick.
    GlobalAudioSystem::PlayClipAtPoint(click_, {0, 0, 0}, 1.0f, AudioMixerGroup::Find("CAR_SOUND"),
                                       nullptr, 0.5f);
    EXPECT_EQ(Copies(), 1u);
    EXPECT_EQ(source->outputAudioMixerGroup(), AudioMixerGroup::Find("CAR_SOUND"));
    EXPECT_FLOAT_EQ(source->dopplerLevel(), 0.5f);
  }
  // Overlapping ones need a source each.
  GlobalAudioSystem::PlayClipAtPoint(click_, {0, 0, 0}, 1.0f);
  // No frame has run since the loop's last play, so the first source is still busy and the pool
  // has to add a copy.
  EXPECT_EQ(Copies(), 2u);
}

TEST_F(AudioServiceTest, SourcesForCallersStayWithThem) {
  GameObject* car = GameObject::Create("car");
  // The third argument is null, and the source still comes out in the FX group.
  AudioSource* engineSound = GlobalAudioSystem::InstantiateSource({0, 1, 0}, &car->transform(), nullptr);
  ASSERT_NE(engineSound, nullptr);
  EXPECT_FALSE(engineSound->isPlaying());
  EXPECT_EQ(engineSound->outputAudioMixerGroup(), GlobalAudioSystemConfig::FX_GROUP());
  EXPECT_EQ(engineSound->transform().parent(), &car->transform());
  engineSound->SetClip(click_);
  engineSound->SetPitch(2.0f);
  engineSound->Play();
  // At pitch 2 the 0.5 s clip lasts 0.25 s. Sixty frames are 1.2 s, so it has long ended when the
  // source is checked.
  Frames(60);
  EXPECT_TRUE(engineSound->gameObject().activeSelf());  // not a one-shot: never returned by itself

  // The pointer stays usable after this call: the source is switched off and its clip and pitch
  // are reset, but it is not deleted.
  GlobalAudioSystem::DestroyAudioSource(*engineSound);
  EXPECT_FALSE(engineSound->gameObject().activeSelf());
  EXPECT_EQ(engineSound->clip(), nullptr);
  EXPECT_EQ(engineSound->pitch(), 1.0f);

  AudioSource* master = GlobalAudioSystem::CreateAudioSource(*car);
  EXPECT_EQ(master->outputAudioMixerGroup(), AudioMixerGroup::Find("MASTER"));
  // Left out, the group defaults to MASTER, while an explicit null means no group.
  EXPECT_EQ(GlobalAudioSystem::CreateAudioSource(*car, nullptr)->outputAudioMixerGroup(), nullptr);
  EXPECT_FLOAT_EQ(GlobalAudioSystem::Config()->refuelVolume, 0.5f);
  EXPECT_EQ(GlobalAudioSystem::Config()->buttonClip.get(), click_);
}

class AudioWithoutSettingsTest : public AudioServiceTest {
 protected:
  AudioWithoutSettingsTest() : AudioServiceTest(false) {}
};

TEST_F(AudioWithoutSettingsTest, GroupsAreNoneAndPooledSoundsAreRefused) {
  for (AudioMixerGroup* group :
       {GlobalAudioSystemConfig::MASTER_GROUP(), GlobalAudioSystemConfig::GUI_GROUP(),
        GlobalAudioSystemConfig::CAR_SOUND_GROUP(), GlobalAudioSystemConfig::AMBIENT_GROUP(),
        GlobalAudioSystemConfig::BACKGROUND_MUSIC_GROUP(), GlobalAudioSystemConfig::WEAPON_GROUP(),
        GlobalAudioSystemConfig::FX_GROUP()}) {
    EXPECT_EQ(group, nullptr);
  }
  GlobalAudioSystem::PlayClipAtPoint(click_, {0, 0, 0}, 1.0f);
  // A caller gets null when there are no settings, so the result has to be checked before use.
  EXPECT_EQ(GlobalAudioSystem::InstantiateSource({0, 0, 0}), nullptr);
  EXPECT_TRUE(log().Contains(engine::LogLevel::Warning, "pooled sources need the asset"));
  GlobalAudioSystem::PlayGuiSound(click_, 1.0f);  // the interface source needs no settings
  EXPECT_TRUE(GlobalAudioSystem::Instance()->guiSource->isPlaying());
}

}  // namespace
}  // namespace foundation_test
