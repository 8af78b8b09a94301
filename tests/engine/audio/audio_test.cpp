// Sources, listener, mixer and play log, without a speaker.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/prefs/json.h"
#include "tests/support/device_fixture.h"

namespace {

using namespace engine;
using namespace engine::audio;

std::shared_ptr<AppContent> AudioContent() {
  auto content = std::make_shared<AppContent>();
  RegisterAudioContent(*content);
  return content;
}

// The device starts in the constructor, so each test can create sources and clips from its first
// line.
class AudioTest : public test_support::DeviceFixture {
 protected:
  AudioTest() { Start(DeviceSettings{}, AudioContent()); }

  // A source at `position` holding `clip`, not playing yet.
  AudioSource* Source(AudioClip* clip, Vector3 position = Vector3::zero) {
    GameObject* go = GameObject::Create("Speaker");
    go->transform().SetPosition(position);
    auto* s = go->AddComponent<AudioSource>();
    // AddComponent leaves the source enabled with no clip yet. Play on awake is turned off before
    // the clip is given, so tests decide when playback starts.
    s->SetPlayOnAwake(false);
    s->SetClip(clip);
    return s;
  }
};

TEST_F(AudioTest, DefaultsOfANewSource) {
  auto* s = GameObject::Create("S")->AddComponent<AudioSource>();
  EXPECT_EQ(s->volume(), 1.0f);
  EXPECT_EQ(s->pitch(), 1.0f);
  EXPECT_TRUE(s->playOnAwake());
  EXPECT_EQ(s->spatialBlend(), 0.0f);
  EXPECT_EQ(s->minDistance(), 1.0f);
  EXPECT_EQ(s->maxDistance(), 500.0f);
  EXPECT_EQ(s->rolloffMode(), AudioRolloffMode::Logarithmic);
  EXPECT_EQ(s->dopplerLevel(), 1.0f);
  EXPECT_EQ(s->outputAudioMixerGroup(), nullptr);
  EXPECT_FALSE(s->loop() || s->mute() || s->ignoreListenerVolume() || s->ignoreListenerPause());
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PlaybackEndsAtLengthOverPitchAndIgnoresTimeScale) {
  AudioSource* s = Source(AudioClip::Create("beep", 1.0f));
  // A 1 s clip at twice the speed lasts 0.5 s. After 0.48 s its position is 0.48 x 2 = 0.96, and
  // 0.52 s is past the end.
  s->SetPitch(-2.0f);  // the magnitude counts
  // With game time stopped, playback can only move on if it follows real frame time.
  device().time().SetTimeScale(0.0);
  s->Play();
  ASSERT_TRUE(s->isPlaying());
  Frames(24);  // 0.48 s
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.96f, 1e-4f);
  Frames(2);  // 0.52 s
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
}

TEST_F(AudioTest, PlayKeepsTimePauseResumesAndANewClipStops) {
  AudioSource* s = Source(AudioClip::Create("engine", 2.0f));
  s->Play();
  Frames(10);
  s->Play();  // asked again every frame by the brakes: no restart
  EXPECT_NEAR(s->time(), 0.2f, 1e-4f);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  // These frames pass while paused and are not counted: 0.2 s before the pause and five frames
  // after it make the 0.3 s below.
  Frames(10);
  EXPECT_NEAR(s->time(), 0.2f, 1e-4f);
  s->Play();
  EXPECT_TRUE(s->isPlaying());
  Frames(5);
  EXPECT_NEAR(s->time(), 0.3f, 1e-4f);
  EXPECT_EQ(AudioSystem::Of(device()).playLog().size(), 1u);  // resuming is not a new start

  // Changing the clip stops playback and puts the position back to 0, so the new clip has to be
  // started explicitly.
  s->SetClip(AudioClip::Create("horn", 1.0f));
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.0f);
}

TEST_F(AudioTest, OverlappingOneShotsHoldIsPlaying) {
  AudioClip* shot = AudioClip::Create("shot", 0.1f);
  // One-shots bring their own clip, so the source needs none.
  AudioSource* s = Source(nullptr);
  s->PlayOneShot(shot);
  // The second shot starts at 0.06 s, while the first is still sounding, so the two overlap
  // instead of one replacing the other.
  Frames(3);
  s->PlayOneShot(shot, 0.5f);
  EXPECT_EQ(s->voiceCount(), 2);
  Frames(3);  // the first has ended at 0.1 s, the second plays until 0.16 s
  EXPECT_EQ(s->voiceCount(), 1);
  EXPECT_TRUE(s->isPlaying());
  // Only the second shot is left, so its own scale of 0.5 is the whole level.
  EXPECT_FLOAT_EQ(s->AudibleVolume(), 0.5f);
  Frames(3);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, LoopWrapsAndDisableStops) {
  AudioSource* s = Source(AudioClip::Create("idle", 0.5f));
  s->SetLoop(true);
  s->Play();
  Frames(30);  // 0.6 s
  EXPECT_TRUE(s->isPlaying());
  // 0.6 s into a 0.5 s loop is 0.1 s into the second round.
  EXPECT_NEAR(s->time(), 0.1f, 1e-4f);
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();  // refused on a disabled source
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(device().log().Contains(LogLevel::Warning, "not active and enabled"));
}

TEST_F(AudioTest, PlayOnEnableStartsWithTheClip) {
  AudioClip* clip = AudioClip::Create("radio", 3.0f);
  GameObject* go = GameObject::Create("Radio");
  // The object is inactive while it gets its clip, so activating it is the moment when play on
  // awake finds something to play.
  go->SetActive(false);
  go->AddComponent<AudioSource>()->SetClip(clip);
  go->SetActive(true);
  EXPECT_TRUE(go->GetComponent<AudioSource>()->isPlaying());
  EXPECT_EQ(AudioClip::Find("radio"), clip);
  // Looking the clip up by name, directly or through a reference, gives the same object and not a
  // copy.
  EXPECT_EQ(AssetRef<AudioClip>("radio").get(), clip);
}

TEST_F(AudioTest, ACopyKeepsTheSettingsButNotThePlayback) {
  AudioClip* clip = AudioClip::Create("siren", 5.0f);
  AudioSource* s = Source(clip);
  s->SetVolume(0.3f);
  s->SetOutputAudioMixerGroup(AudioMixerGroup::Find("CAR_SOUND"));
  s->Play();
  // The source now has both a main playback and a one-shot voice, so the checks below show that
  // neither passes to the copy.
  s->PlayOneShot(clip);
  Frames(5);
  auto* copy = Instantiate(s->gameObject())->GetComponent<AudioSource>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->clip(), clip);
  EXPECT_EQ(copy->volume(), 0.3f);
  EXPECT_EQ(copy->outputAudioMixerGroup(), AudioMixerGroup::Find("CAR_SOUND"));
  EXPECT_FALSE(copy->isPlaying());
  EXPECT_EQ(copy->time(), 0.0f);
  EXPECT_EQ(copy->voiceCount(), 0);
}

TEST_F(AudioTest, AudibleVolumeTable) {
  // The listener stays at the origin, so a source's z position is its distance from it.
  GameObject* ears = GameObject::Create("Camera");
  ears->AddComponent<AudioListener>();
  AudioClip* clip = AudioClip::Create("c", 100.0f);

  struct Case {
    const char* what;
    float listenerVolume;
    bool listenerPause;
    float distance;
    void (*setup)(AudioSource&);
    float expected;
  };
  // Logarithmic level is minimum distance over distance: 1/4 at 4 m, held at 1/500 beyond the
  // maximum. Half blend averages flat and spatial levels, (1 + 0.25) / 2 = 0.625. Linear falls
  // between minimum and maximum: (20 - 10.5) / (20 - 1) = 0.5. Decibels convert as 10^(-6/20),
  // about 0.501.
  const Case cases[] = {
      {"2-D at full", 1, false, 0, [](AudioSource&) {}, 1.0f},
      {"listener volume 0", 0, false, 0, [](AudioSource&) {}, 0.0f},
      {"source ignoring listener volume", 0, false, 0, [](AudioSource& s) { s.SetIgnoreListenerVolume(true); }, 1.0f},
      {"blend 0 past max", 1, false, 1000, [](AudioSource&) {}, 1.0f},
      {"blend 1 past max, logarithmic frozen", 1, false, 1000, [](AudioSource& s) { s.SetSpatialBlend(1); }, 1.0f / 500.0f},
      {"logarithmic at 4 m", 1, false, 4, [](AudioSource& s) { s.SetSpatialBlend(1); }, 0.25f},
      {"half blend at 4 m", 1, false, 4, [](AudioSource& s) { s.SetSpatialBlend(0.5f); }, 0.625f},
      {"linear half way", 1, false, 10.5f,
       [](AudioSource& s) { s.SetSpatialBlend(1); s.SetRolloffMode(AudioRolloffMode::Linear); s.SetMaxDistance(20); }, 0.5f},
      {"linear past max", 1, false, 30,
       [](AudioSource& s) { s.SetSpatialBlend(1); s.SetRolloffMode(AudioRolloffMode::Linear); s.SetMaxDistance(20); }, 0.0f},
      {"custom at 10 of 20 m", 1, false, 10,
       [](AudioSource& s) {
         s.SetSpatialBlend(1);
         s.SetRolloffMode(AudioRolloffMode::Custom);
         s.SetMaxDistance(20);
         // The curve's axis is distance in metres, not a share of the maximum, so its last key
         // sits at 20.
         s.SetCustomRolloff(Curve::Linear(0, 1, 20, 0));
       },
       0.5f},
      {"group at -6 dB", 1, false, 0,
       [](AudioSource& s) {
         AudioMixerGroup* fx = AudioMixerGroup::Find("FX");
         fx->SetVolume(-6.0f);
         s.SetOutputAudioMixerGroup(fx);
       },
       0.50119f},
      {"volume and mute", 1, false, 0, [](AudioSource& s) { s.SetVolume(0.4f); }, 0.4f},
      {"muted", 1, false, 0, [](AudioSource& s) { s.SetMute(true); }, 0.0f},
      {"listener pause", 1, true, 0, [](AudioSource&) {}, 0.0f},
      {"ignoring listener pause", 1, true, 0, [](AudioSource& s) { s.SetIgnoreListenerPause(true); }, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioListener::SetVolume(c.listenerVolume);
    // Playback starts with the pause lifted, and the case's own pause is set only after Play. A
    // level of 0 then comes from the pause and not from a start that failed.
    AudioListener::SetPause(false);
    // The mixer group belongs to the device and keeps the volume an earlier case gave it, so it
    // goes back to 0 dB, which is a gain of 1.
    AudioMixerGroup::Find("FX")->SetVolume(0.0f);
    AudioSource* s = Source(clip, Vector3(0, 0, c.distance));
    c.setup(*s);
    s->Play();
    AudioListener::SetPause(c.listenerPause);
    EXPECT_NEAR(s->AudibleVolume(), c.expected, 1e-4f);
    Destroy(s->gameObject());
  }
  AudioListener::SetPause(false);
  AudioSource* idle = Source(clip);
  EXPECT_EQ(idle->AudibleVolume(), 0.0f);  // not playing
}

TEST_F(AudioTest, ListenerPauseHoldsPlaybackOfSourcesThatDoNotIgnoreIt) {
  AudioClip* clip = AudioClip::Create("c", 10.0f);
  AudioSource* world = Source(clip);
  AudioSource* gui = Source(clip);
  gui->SetIgnoreListenerPause(true);
  world->Play();
  gui->Play();
  // Both sources are already playing when the pause begins. One stays at 0 while the other gets
  // its 10 x 0.02 = 0.2 s.
  AudioListener::SetPause(true);
  Frames(10);
  EXPECT_EQ(world->time(), 0.0f);
  EXPECT_NEAR(gui->time(), 0.2f, 1e-4f);
}

TEST(AudioDevicesTest, ListenerVolumeIsClampedAndPerDevice) {
  auto content = AudioContent();
  Device a(DeviceSettings{}, content), b(DeviceSettings{}, content);
  {
    // The static listener calls act on the current device. This block ends the first scope before
    // the second device becomes current.
    Device::Scope scope(a);
    AudioListener::SetVolume(-0.5f);
    EXPECT_EQ(AudioListener::volume(), 0.0f);
    AudioListener::SetVolume(3.0f);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::SetVolume(0.25f);
    AudioListener::SetPause(true);
  }
  Device::Scope scope(b);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_FALSE(AudioListener::pause());
  // Reads the first device through its own system while the second is current, showing that the
  // two do not share the value.
  EXPECT_EQ(AudioSystem::Of(a).listenerVolume(), 0.25f);
}

// A settings record routing to a group by name.
struct Routing {
  // Stored in JSON as the group's name, and resolved to a group of the device that is current.
  AudioMixerGroupRef group;
  template <class V>
  void Fields(V& v) {
    v("group", group);
  }
};

TEST(AudioMixerTest, ShippedAndDefaultLayoutsHoldTheSevenGroups) {
  const auto dir = std::filesystem::temp_directory_path() / "bc-audio-mixer";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "resources");
  std::ofstream(dir / "resources" / "AudioMixer.json")
      << R"({"$type":"AudioMixer","groups":[{"name":"MASTER","volume":-6},{"name":"FX","parent":"MASTER","volume":-6},)"
      << R"({"name":"LOOP","parent":"LOOP"}]})";
  auto content = AudioContent();

  DeviceSettings custom;
  custom.contentDir = dir;
  DeviceSettings empty;
  // This directory does not exist, so the device has no mixer file and falls back on the built-in
  // layout.
  empty.contentDir = dir / "none";
  Device shipped(DeviceSettings{}, content), edited(custom, content), bare(empty, content);
  for (Device* d : {&shipped, &bare}) {
    Device::Scope scope(*d);
    for (const char* name : {"MASTER", "GUI", "CAR_SOUND", "AMBIENT", "BACKGROUND_MUSIC", "WEAPON", "FX"}) {
      AudioMixerGroup* g = AudioMixerGroup::Find(name);
      ASSERT_NE(g, nullptr) << name;
      // MASTER is the only root; each of the other groups must have a parent.
      EXPECT_EQ(g->parent() == nullptr, std::string(name) == "MASTER") << name;
      EXPECT_FLOAT_EQ(g->gain(), 1.0f);
    }
    EXPECT_EQ(d->log().Count(LogLevel::Error), 0u);
  }
  Device::Scope scope(edited);
  // Gains multiply along the parents, so decibels add: -6 and -6 make -12, and 10^(-12/20) is
  // about 0.2512.
  EXPECT_NEAR(AudioMixerGroup::Find("FX")->gain(), 0.2512f, 1e-4f);  // -12 dB through MASTER
  EXPECT_EQ(AudioMixerGroup::Find("LOOP")->parent(), nullptr);         // a cycle is refused
  // The name resolves against the edited device, whose scope is open here, and writing the record
  // gives the same text back.
  const auto routing = prefs::FromJson<Routing>(R"({"group":"FX"})");
  ASSERT_TRUE(routing.ok());
  EXPECT_EQ(routing.value.group.get(), AudioMixerGroup::Find("FX"));
  EXPECT_EQ(prefs::ToJson(routing.value), R"({"group":"FX"})");
  // The file replaces the default layout and does not add to it, so a group it leaves out does not
  // exist.
  EXPECT_EQ(AudioMixerGroup::Find("GUI"), nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(AudioTest, PlayLogKeepsTheLastStarts) {
  AudioClip* clip = AudioClip::Create("step", 0.01f);
  AudioSource* s = Source(clip, Vector3(1, 2, 3));
  s->SetVolume(0.5f);
  // More starts than the log can hold; its size must stop at the capacity.
  for (int i = 0; i < 300; ++i) s->PlayOneShot(clip);
  const auto& log = AudioSystem::Of(device()).playLog();
  ASSERT_EQ(log.size(), AudioSystem::kPlayLogCapacity);
  EXPECT_EQ(log.back().clip, "step");
  EXPECT_EQ(log.back().object, "Speaker");
  EXPECT_EQ(log.back().position, Vector3(1, 2, 3));
  // The recorded level includes the source's volume: 0.5 times the one-shot's default scale of 1.
  EXPECT_FLOAT_EQ(log.back().level, 0.5f);
  EXPECT_TRUE(log.back().oneShot);
}

// The log wraps around its ring keeping the newest starts in order, and starts again after a
// clear.
TEST_F(AudioTest, PlayLogKeepsItsOrderAroundTheRing) {
  std::vector<AudioClip*> clips;
  // Every clip has its own number in its name, so a record that is lost, repeated or out of order
  // shows up as a mismatch.
  for (int i = 0; i < 300; ++i) clips.push_back(AudioClip::Create("footstep-on-gravel-" + std::to_string(i), 0.01f));
  AudioSource* s = Source(clips[0], Vector3(0, 0, 0));
  for (AudioClip* clip : clips) s->PlayOneShot(clip);
  const auto& log = AudioSystem::Of(device()).playLog();
  ASSERT_EQ(log.size(), AudioSystem::kPlayLogCapacity);
  // The oldest start still held is the total minus the capacity. Counting up from it must end at
  // exactly 300.
  int expected = 300 - static_cast<int>(AudioSystem::kPlayLogCapacity);
  for (const PlayRecord& record : log) EXPECT_EQ(record.clip, "footstep-on-gravel-" + std::to_string(expected++));
  EXPECT_EQ(expected, 300);
  AudioSystem::Of(device()).ClearPlayLog();
  // The log was taken by reference, so it shows the clearing and the later start without being
  // fetched again.
  EXPECT_TRUE(log.empty());
  s->PlayOneShot(clips[7]);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log.front().clip, "footstep-on-gravel-7");
}

TEST_F(AudioTest, FiltersStoreClampedSettings) {
  GameObject* go = GameObject::Create("Car");
  auto* low = go->AddComponent<AudioLowPassFilter>();
  auto* high = go->AddComponent<AudioHighPassFilter>();
  EXPECT_EQ(low->cutoffFrequency(), 5000.0f);
  low->SetCutoffFrequency(3000.0f);
  high->SetCutoffFrequency(10000.0f);
  high->SetHighpassResonanceQ(10.0f);
  // A value above the range is stored as its upper limit of 22000 instead of being refused.
  low->SetCutoffFrequency(1e6f);
  EXPECT_EQ(low->cutoffFrequency(), 22000.0f);
  EXPECT_EQ(high->cutoffFrequency(), 10000.0f);
  EXPECT_EQ(high->highpassResonanceQ(), 10.0f);
}

}  // namespace
