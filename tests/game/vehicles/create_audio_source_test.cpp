/*
 * Creates sound sources and filters on a car object through Tyx_CreateAudioSource and checks their
 * settings, place and lifetime. All cases of the first test share one car, so the sources gather
 * under a single container, which is counted at the end once the one-shots are gone. Lifetime is
 * watched by stepping frames and reading a weak reference. The second test adds filters to a
 * source and shows that a null source is accepted.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "game/vehicles/tyx_create_audio_source.h"
#include "vehicles_fixture.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using engine::audio::AudioClip;
using engine::audio::AudioMixerGroup;
using engine::audio::AudioSource;
using game::Tyx_CreateAudioSource;

class CreateAudioSourceTest : public VehiclesTest {
 protected:
  CreateAudioSourceTest() {
    car_ = GameObject::Create("Car");
    // Moved and turned away from the origin, so a source left at the world's origin or unrotated
    // would fail the checks on its place.
    car_->transform().SetPositionAndRotation({3, 1, 4}, engine::Quaternion::Euler(0, 90, 0));
    loop_ = AudioClip::Create("loop", 2.0f);
    // Its 1.2 s must agree with goneAfter in the one-shot case.
    shot_ = AudioClip::Create("shot", 1.2f);
  }
  GameObject* car_;
  AudioClip* loop_;
  AudioClip* shot_;
};

TEST_F(CreateAudioSourceTest, SourcesAreMadeAsAskedUnderTheCarsAudioSources) {
  struct Case {
    const char* name;
    float minDistance, maxDistance;
    bool withClip, loop, playNow, destroyAfterFinished;
    const char* group;  // null: the factory's default
    float spatialBlend;
    double goneAfter;  // seconds until the object is destroyed; < 0: kept
  };
  // Only the case with both distances at 0 is flat; a minimum of 0 with a maximum of 0.5 is
  // already fully positional.
  const Case cases[] = {
      {"Flat", 0, 0, true, true, true, false, nullptr, 0.0f, -1},
      {"Positional", 5, 50, true, true, false, false, nullptr, 1.0f, -1},
      {"Near only", 0, 0.5f, true, false, true, false, nullptr, 1.0f, -1},
      {"Given group", 5, 50, true, true, false, false, "FX", 1.0f, -1},
      {"One-shot without clip", 5, 50, false, false, true, true, nullptr, 1.0f, 0.0},
      {"One-shot", 5, 10, true, false, true, true, nullptr, 1.0f, 1.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioClip* clip = c.withClip ? (c.destroyAfterFinished ? shot_ : loop_) : nullptr;
    AudioMixerGroup* group = c.group == nullptr ? nullptr : AudioMixerGroup::Find(c.group);
    AudioSource* source = Tyx_CreateAudioSource::NewAudioSource(*car_, c.name, c.minDistance, c.maxDistance, 0.7f,
                                                                clip, c.loop, c.playNow, c.destroyAfterFinished, group);
    ASSERT_NE(source, nullptr);
    GameObject& object = source->gameObject();
    EXPECT_EQ(object.name(), c.name);
    ASSERT_NE(object.transform().parent(), nullptr);
    EXPECT_EQ(object.transform().parent()->gameObject().name(), "All Audio Sources");
    EXPECT_EQ(object.transform().parent()->parent(), &car_->transform());
    EXPECT_LT(Vector3::Distance(object.transform().position(), car_->transform().position()), 1e-4f);
    EXPECT_LT(engine::Quaternion::Angle(object.transform().rotation(), car_->transform().rotation()), 1e-2f);

    EXPECT_EQ(source->outputAudioMixerGroup(), AudioMixerGroup::Find(c.group == nullptr ? "CAR_SOUND" : c.group));
    // Rules out that both lookups above gave null, which would have compared equal.
    ASSERT_NE(source->outputAudioMixerGroup(), nullptr);
    EXPECT_FLOAT_EQ(source->dopplerLevel(), 0.5f);
    EXPECT_FLOAT_EQ(source->spatialBlend(), c.spatialBlend);
    EXPECT_FLOAT_EQ(source->minDistance(), c.minDistance);
    EXPECT_FLOAT_EQ(source->maxDistance(), c.maxDistance);
    EXPECT_FLOAT_EQ(source->volume(), 0.7f);
    EXPECT_EQ(source->clip(), clip);
    EXPECT_EQ(source->loop(), c.loop);
    EXPECT_EQ(source->playOnAwake(), c.playNow);
    // Asking for playback without a clip leaves the source silent.
    EXPECT_EQ(source->isPlaying(), c.playNow && c.withClip);

    // After destruction the reference reads null, while `source` and `object` may no longer be
    // touched.
    const engine::Ref<GameObject> ref = &object;
    if (c.goneAfter < 0) {
      // 70 steps are 1.4 s, longer than the one-shot clip lives.
      Frames(70);
      EXPECT_NE(ref.get(), nullptr);
    } else if (c.goneAfter == 0) {
      // With no clip there is nothing to wait for, so the object goes within one frame.
      Frames(1);
      EXPECT_EQ(ref.get(), nullptr);
    } else {
      // The clip's 1.2 s are 60 steps of 0.02 s. The object must still exist about three steps
      // before the end and be gone about one step after it, which leaves room for rounding.
      Frames(static_cast<int>(c.goneAfter / 0.02) - 3);
      EXPECT_NE(ref.get(), nullptr);
      Frames(4);
      EXPECT_EQ(ref.get(), nullptr);
    }
  }
  // Every source of the car went under one "All Audio Sources", made at the car's origin.
  int containers = 0;
  for (int i = 0; i < car_->transform().childCount(); ++i) {
    engine::Transform* child = car_->transform().GetChild(i);
    if (child->gameObject().name() == "All Audio Sources") {
      ++containers;
      EXPECT_EQ(child->localPosition(), Vector3::zero);
      EXPECT_EQ(child->childCount(), 4);  // the two one-shots are gone
    }
  }
  // A source that made a container of its own would raise this count.
  EXPECT_EQ(containers, 1);
}

TEST_F(CreateAudioSourceTest, FiltersCarryTheirCutOffAndResonance) {
  AudioSource* turbo = Tyx_CreateAudioSource::NewAudioSource(*car_, "Turbo", 0.1f, 0.5f, 0, loop_, true, true, false);
  Tyx_CreateAudioSource::NewHighPassFilter(turbo, 10000, 10);
  Tyx_CreateAudioSource::NewLowPassFilter(turbo, 500);
  auto* high = turbo->GetComponent<engine::audio::AudioHighPassFilter>();
  auto* low = turbo->GetComponent<engine::audio::AudioLowPassFilter>();
  ASSERT_NE(high, nullptr);
  ASSERT_NE(low, nullptr);
  EXPECT_FLOAT_EQ(high->cutoffFrequency(), 10000);
  EXPECT_FLOAT_EQ(high->highpassResonanceQ(), 10);
  EXPECT_FLOAT_EQ(low->cutoffFrequency(), 500);

  Tyx_CreateAudioSource::NewHighPassFilter(nullptr, 10000, 10);
  Tyx_CreateAudioSource::NewLowPassFilter(nullptr, 500);
  // Still one of each in the whole scene, so the two calls with null created nothing.
  EXPECT_EQ(engine::FindAll<engine::audio::AudioHighPassFilter>().size(), 1u);
  EXPECT_EQ(engine::FindAll<engine::audio::AudioLowPassFilter>().size(), 1u);
}

}  // namespace
}  // namespace vehicles_test
