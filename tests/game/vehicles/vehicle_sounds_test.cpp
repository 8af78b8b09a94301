/*
 * Checks how a car builds its audio sources and how their volume and pitch follow the engine,
 * speed and brakes. SoundCar sets the engine sound kind and clips and then activates the car,
 * which makes the sources. Most mix tests then call Hold, write the revs, gas or speed by hand and
 * call EngineSounds or WindAndBrakeSounds directly, so the expected numbers depend on those inputs
 * alone. Tests of behaviour over time let the car run through Frames or Seconds instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "game/foundation/global_audio_system.h"
#include "game/vehicles/tyx_create_audio_source.h"

namespace vehicles_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using engine::audio::AudioClip;
using engine::audio::AudioSource;
using game::Tyx_CarControllerV3;
using Kind = Tyx_CarControllerV3::AudioType;

// These are the object names the sources are looked up by, so they must match the names the car
// gives its objects exactly. A name that differs finds no source.
constexpr const char* kHigh = "Engine Sound High AudioSource";
constexpr const char* kMedium = "Engine Sound Medium AudioSource";
constexpr const char* kLow = "Engine Sound Low AudioSource";
constexpr const char* kHighOff = "Engine Sound High Off AudioSource";
constexpr const char* kMediumOff = "Engine Sound Medium Off AudioSource";
constexpr const char* kLowOff = "Engine Sound Low Off AudioSource";
constexpr const char* kIdle = "Engine Sound Idle AudioSource";

// Adds named engine clips and sound helpers to the car fixture. The helpers are meant to be used
// in order: SoundCar first, then Hold if the test drives the sound steps itself, then Sources or
// EngineLayers to look at the result.
class VehicleSoundsTest : public CarTest {
 protected:
  VehicleSoundsTest() {
    // The clips have to exist under these names before a car is made, because SoundCar refers to
    // them by name only. The base fixture is constructed before this body runs.
    for (const char* name : {"high", "med", "low", "idle", "high_off", "med_off", "low_off"}) {
      AudioClip::Create(name, 1.5f);
    }
  }
  // A test-body car of `kind` with the test's engine clips, created at `spawn`.
  Tyx_CarControllerV3* SoundCar(Kind kind, bool offCopies = true, int spawn = 0) {
    Tyx_CarControllerV3* car = Car(spawn, false);
    EXPECT_NE(car, nullptr);
    // The kind, the copy flag and the clips are all set before SetActive(true) below, as the
    // layers are made from them when the car becomes active. Setting them later would leave the
    // layers built from the old values.
    car->audioType = kind;
    car->autoCreateEngineOffSounds = offCopies;
    car->engineClipHigh = engine::AssetRef<AudioClip>("high");
    car->engineClipMed = engine::AssetRef<AudioClip>("med");
    car->engineClipLow = engine::AssetRef<AudioClip>("low");
    car->engineClipIdle = engine::AssetRef<AudioClip>("idle");
    car->engineClipHighOff = engine::AssetRef<AudioClip>("high_off");
    car->engineClipMedOff = engine::AssetRef<AudioClip>("med_off");
    car->engineClipLowOff = engine::AssetRef<AudioClip>("low_off");
    car->gameObject().SetActive(true);
    return car;
  }
  // The car's sources by object name, each name with how many there are.
  static std::map<std::string, std::vector<AudioSource*>> Sources(Tyx_CarControllerV3& car) {
    std::map<std::string, std::vector<AudioSource*>> byName;
    // Sources with the same name are kept side by side in one list, so a source made twice shows
    // up as a size of 2 instead of replacing the first.
    for (AudioSource* source : car.GetComponentsInChildren<AudioSource>(true)) {
      byName[source->gameObject().name()].push_back(source);
    }
    return byName;
  }
  // A car whose steps are off, so the test sets the engine and calls the sound steps itself,
  // engine running with fuel and `gas`.
  static void Hold(Tyx_CarControllerV3& car, float gas) {
    // Leaves engineRPM, rpmDot and speed as they are. A test that needs them has to set them
    // itself, since the car no longer updates them.
    car.SetEnabled(false);
    car.externalController = true;
    car.engineRunning = true;
    car.fuelInput = 1.0f;
    car.gasInput = gas;
    car.direction = 1;
  }
  static std::vector<AudioSource*> EngineLayers(Tyx_CarControllerV3& car) {
    std::vector<AudioSource*> layers;
    for (auto* source : {&car.engineSoundHigh, &car.engineSoundMed, &car.engineSoundLow, &car.engineSoundHighOff,
                         &car.engineSoundMedOff, &car.engineSoundLowOff, &car.engineSoundIdle}) {
      // Which references are set depends on the kind: a TwoSource car, for one, has no medium
      // layer. Skipping nulls lets the same loop serve each kind.
      if (source->get() != nullptr) layers.push_back(source->get());
    }
    return layers;
  }
};

// --- Set-up ----------------------------------------------------------------------------------------

struct Layer {
  const char* name;
  const char* clip;
  float maxDistance;
  // True where an off-throttle layer reuses the on-throttle clip and is muffled by a filter. With
  // a clip of its own, such as "high_off", the layer needs no filter.
  bool lowPass;
};

TEST_F(VehicleSoundsTest, EachKindMakesItsLayersAndEveryCarItsLoops) {
  struct Case {
    Kind kind;
    bool offCopies;
    std::vector<Layer> layers;
  };
  // Legacy and Off are listed with both flag values and the same layers each time, because the
  // flag has no effect on kinds without off-throttle layers.
  const std::vector<Case> cases = {
      {Kind::OneSource, true, {{kHigh, "high", 50, false}, {kHighOff, "high", 50, true}}},
      {Kind::OneSource, false, {{kHigh, "high", 50, false}, {kHighOff, "high_off", 50, false}}},
      {Kind::TwoSource,
       true,
       {{kHigh, "high", 50, false}, {kLow, "low", 25, false}, {kHighOff, "high", 50, true}, {kLowOff, "low", 25, true}}},
      {Kind::TwoSource,
       false,
       {{kHigh, "high", 50, false},
        {kLow, "low", 25, false},
        {kHighOff, "high_off", 50, false},
        {kLowOff, "low_off", 25, false}}},
      {Kind::ThreeSource,
       true,
       {{kHigh, "high", 50, false},
        {kLow, "low", 25, false},
        {kMedium, "med", 50, false},
        {kHighOff, "high", 50, true},
        {kMediumOff, "med", 50, true},
        {kLowOff, "low", 25, true}}},
      {Kind::ThreeSource,
       false,
       {{kHigh, "high", 50, false},
        {kLow, "low", 25, false},
        {kMedium, "med", 50, false},
        {kHighOff, "high_off", 50, false},
        {kMediumOff, "med_off", 50, false},
        {kLowOff, "low_off", 25, false}}},
      {Kind::Legacy, true, {{kHigh, "high", 50, false}, {kLow, "low", 25, false}}},
      {Kind::Legacy, false, {{kHigh, "high", 50, false}, {kLow, "low", 25, false}}},
      {Kind::Off, true, {}},
      {Kind::Off, false, {}},
  };
  // The idle source is left out because it is made for each kind, even Off. It is checked with the
  // other loops below.
  const std::vector<std::string> allLayers = {kHigh, kMedium, kLow, kHighOff, kMediumOff, kLowOff};
  // Cars from earlier cases stay in the scene, so each case takes the next spawn, 0 to 9.
  int spawn = 0;
  for (const Case& c : cases) {
    // Folds both inputs into one number for the failure message: 21 is the kind with value 2 with
    // copies on, 20 the same kind with copies off.
    SCOPED_TRACE(static_cast<int>(c.kind) * 10 + (c.offCopies ? 1 : 0));
    Tyx_CarControllerV3* car = SoundCar(c.kind, c.offCopies, spawn++);
    ASSERT_NE(car, nullptr);
    auto sources = Sources(*car);
    std::vector<std::string> made;
    for (const std::string& name : allLayers) {
      // Uses count() because operator[] on the map would insert an empty list for a name that is
      // not there.
      if (sources.count(name) != 0) made.push_back(name);
    }
    std::vector<std::string> want;
    for (const Layer& layer : c.layers) want.emplace_back(layer.name);
    // The two lists are in different orders, for example ThreeSource names low before medium while
    // allLayers has medium first. Sorting both leaves only a real difference, and an unexpected
    // extra layer fails as well as an absent one.
    std::sort(made.begin(), made.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(made, want);
    for (const Layer& layer : c.layers) {
      SCOPED_TRACE(layer.name);
      ASSERT_EQ(sources[layer.name].size(), 1u);
      AudioSource* source = sources[layer.name][0];
      ASSERT_NE(source->clip(), nullptr);
      EXPECT_EQ(source->clip()->name(), layer.clip);
      EXPECT_EQ(source->minDistance(), 5.0f);
      EXPECT_EQ(source->maxDistance(), layer.maxDistance);
      EXPECT_TRUE(source->loop());
      EXPECT_TRUE(source->isPlaying());
      // A layer starts out playing but silent. The sound steps change only its volume and pitch
      // later, so the loop is already running when it is faded in.
      EXPECT_EQ(source->volume(), 0.0f);
      const auto* filter = source->GetComponent<engine::audio::AudioLowPassFilter>();
      EXPECT_EQ(filter != nullptr, layer.lowPass);
      if (filter != nullptr) {
        EXPECT_EQ(filter->cutoffFrequency(), 3000.0f);
      }
    }
    // Every kind: the idle, reversing, wind and brake loops, once each.
    struct Loop {
      const char* name;
      float min, max;
      bool playing;
    };
    // Reversing is the one loop that must not be playing on a fresh car.
    for (const Loop& loop : {Loop{kIdle, 5, 25, true}, Loop{"Reverse Sound AudioSource", 1, 10, false},
                             Loop{"Wind Sound AudioSource", 1, 10, true}, Loop{"Brake Sound AudioSource", 1, 10, true}}) {
      SCOPED_TRACE(loop.name);
      ASSERT_EQ(sources[loop.name].size(), 1u);
      AudioSource* source = sources[loop.name][0];
      EXPECT_EQ(source->minDistance(), loop.min);
      EXPECT_EQ(source->maxDistance(), loop.max);
      EXPECT_TRUE(source->loop());
      EXPECT_EQ(source->isPlaying(), loop.playing);
    }
    // Finding one source by name is not enough: the car's own references must point at those same
    // objects, since the sound steps work through them.
    EXPECT_EQ(car->engineSoundIdle.get(), sources[kIdle][0]);
    EXPECT_EQ(car->windSound.get(), sources["Wind Sound AudioSource"][0]);
    EXPECT_EQ(car->brakeSound.get(), sources["Brake Sound AudioSource"][0]);
    EXPECT_EQ(sources["Wind Sound AudioSource"][0]->clip(), settings().windClip.get());
    EXPECT_EQ(sources["Brake Sound AudioSource"][0]->clip(), settings().brakeClip.get());
  }
}

// The test body names no engine clips: its layers are made but never played, and nothing logs.
TEST_F(VehicleSoundsTest, TurboAndNitroSourcesStayOneEachAndClipLessLayersStaySilent) {
  // Taken before the car is made, so warnings from its creation count against the test too.
  const std::size_t warnings = log().Count(engine::LogLevel::Warning);
  Tyx_CarControllerV3* car = Car(0, false);
  ASSERT_NE(car, nullptr);
  car->useNOS = true;
  car->useTurbo = true;
  car->gameObject().SetActive(true);
  car->externalController = true;
  car->StartEngine(true);
  car->gasInput = 1.0f;
  Frames(30);
  auto sources = Sources(*car);
  for (const char* name : {"NOS Sound AudioSource", "NOS Blow", "Turbo Sound AudioSource", "Reverse Sound AudioSource"}) {
    // Checked after 30 frames under full gas, so a source that is created again while the car runs
    // would push the size above 1.
    EXPECT_EQ(sources[name].size(), 1u) << name;
  }
  EXPECT_FALSE(car->engineSoundHigh->isPlaying());
  EXPECT_EQ(log().Count(engine::LogLevel::Warning), warnings);
}

// --- One to three layers ---------------------------------------------------------------------------

TEST_F(VehicleSoundsTest, OneSourceSwapsBetweenOnAndOffThrottle) {
  // With full gas the on-throttle layer takes the whole volume, and with none the off-throttle
  // layer does. A single call is enough for each half, as the volume is set directly and not eased
  // towards its target.
  Tyx_CarControllerV3* car = SoundCar(Kind::OneSource);
  Hold(*car, 1.0f);
  car->engineRPM = 4000.0f;
  car->EngineSounds();
  EXPECT_FLOAT_EQ(car->engineSoundHigh->volume(), car->maxEngineSoundVolume);
  EXPECT_FLOAT_EQ(car->engineSoundHighOff->volume(), 0.0f);
  car->gasInput = 0.0f;
  car->EngineSounds();
  EXPECT_FLOAT_EQ(car->engineSoundHigh->volume(), 0.0f);
  EXPECT_FLOAT_EQ(car->engineSoundHighOff->volume(), car->maxEngineSoundVolume);
}

TEST_F(VehicleSoundsTest, LayerWeightsFollowTheRevsAndSplitByTheGas) {
  struct Case {
    float share;  // of maxEngineRPM
    float low, medium, high;
  };
  // Low and medium are loudest at half revs, and high comes in only above that. At a share of 0.75
  // with gas 0.6, low is 0.4375 * 0.6 = 0.2625 of the full volume on throttle and 0.4375 * 0.4 =
  // 0.175 off throttle, which together give the weight again.
  const std::vector<Case> cases = {
      {0.0f, 0.0f, 0.0f, 0.0f},        {0.25f, 0.5f, 0.25f, 0.0f},   {0.5f, 0.625f, 0.75f, 0.0f},
      {0.75f, 0.4375f, 0.625f, 0.5f},  {1.0f, 0.25f, 0.5f, 1.0f},
  };
  constexpr float kGas = 0.6f;
  Tyx_CarControllerV3* two = SoundCar(Kind::TwoSource, true, 0);
  Tyx_CarControllerV3* three = SoundCar(Kind::ThreeSource, true, 1);
  for (Tyx_CarControllerV3* car : {two, three}) {
    Hold(*car, kGas);
    const float V = car->maxEngineSoundVolume;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.share);
      car->engineRPM = c.share * car->maxEngineRPM;
      car->EngineSounds();
      EXPECT_NEAR(car->engineSoundHigh->volume(), c.high * V * kGas, 1e-4f);
      EXPECT_NEAR(car->engineSoundLow->volume(), c.low * V * kGas, 1e-4f);
      EXPECT_NEAR(car->engineSoundHighOff->volume(), c.high * V * (1 - kGas), 1e-4f);
      EXPECT_NEAR(car->engineSoundLowOff->volume(), c.low * V * (1 - kGas), 1e-4f);
      if (car == three) {
        EXPECT_NEAR(car->engineSoundMed->volume(), c.medium * V * kGas, 1e-4f);
        EXPECT_NEAR(car->engineSoundMedOff->volume(), c.medium * V * (1 - kGas), 1e-4f);
      } else {
        EXPECT_EQ(car->engineSoundMed.get(), nullptr);
      }
      // Holds even at a share of 0, where the volume is 0: a faded-out layer keeps running and is
      // not stopped.
      EXPECT_TRUE(car->engineSoundLow->isPlaying());
    }
  }
}

TEST_F(VehicleSoundsTest, EveryLayerSharesOnePitchOnAFixedScaleAndTheIdleFadesWithTheRevs) {
  Tyx_CarControllerV3* car = SoundCar(Kind::ThreeSource);
  Hold(*car, 0.5f);
  // 3500 rpm is half of the fixed 7000 and gives a pitch of 1.25. If the scale followed
  // maxEngineRPM, the same revs would count as full and the pitch would be higher.
  car->maxEngineRPM = 3500.0f;  // the pitch's scale stays 7000
  car->engineRPM = 3500.0f;
  // The pitch moves towards its target over several calls, so one call would not reach it.
  for (int i = 0; i < 10; ++i) car->EngineSounds();
  for (AudioSource* source : EngineLayers(*car)) {
    EXPECT_NEAR(source->pitch(), 1.25f, 1e-3f) << source->gameObject().name();
  }
  car->maxEngineRPM = 7000.0f;
  // The idle volume falls in a straight line with the revs: 3500 of 7000 leaves 1 - 0.5 = 0.5.
  for (const auto& [rpm, idle] : std::vector<std::pair<float, float>>{{0, 1}, {3500, 0.5f}, {7000, 0}}) {
    car->engineRPM = rpm;
    car->EngineSounds();
    EXPECT_NEAR(car->engineSoundIdle->volume(), idle, 1e-4f) << rpm;
  }
  // At 0 rpm a running engine idles at full volume, as the first pair above shows. The silence
  // here can therefore only come from the engine being off.
  car->engineRunning = false;
  car->engineRPM = 0.0f;
  car->EngineSounds();
  EXPECT_EQ(car->engineSoundIdle->volume(), 0.0f);
}

// --- The legacy mix --------------------------------------------------------------------------------

TEST_F(VehicleSoundsTest, LegacyVolumesAndPitchesFollowTheRevs) {
  struct Case {
    float r;
    float idleVolume, idlePitch, highVolume, highPitch, lowVolume, lowPitch;
  };
  // At full gas; the low layer peaks at soundLowMax (0.5).
  const std::vector<Case> cases = {
      {0.0f, 0.3f, 1.0f, 0.05f, 1.0f, 0.05f, 0.1f},
      {0.25f, 0.2f, 1.25f, 0.05f, 1.0f, 0.05f, 0.1f},
      {0.375f, 0.15f, 1.375f, 0.05f, 1.0f, 0.175f, 0.1f + 1.4f * 0.125f / 0.55f},
      {0.5f, 0.1f, 1.5f, 0.05f, 1.0f, 0.3f, 0.1f + 1.4f * 0.25f / 0.55f},
      {0.8f, 0.1f, 1.5f, 0.05f + 0.45f * 0.6f + 0.3f * 0.6f, 1.3f, 0.05f, 1.5f},
  };
  Tyx_CarControllerV3* car = SoundCar(Kind::Legacy);
  Hold(*car, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    // The legacy mix is driven through rpmDot, the revs as a share, so engineRPM is not set here.
    car->rpmDot = c.r;
    for (int i = 0; i < 30; ++i) car->EngineSounds();  // the pitches settle
    EXPECT_NEAR(car->engineSoundIdle->volume(), c.idleVolume, 1e-4f);
    EXPECT_NEAR(car->engineSoundIdle->pitch(), c.idlePitch, 1e-3f);
    EXPECT_NEAR(car->engineSoundHigh->volume(), c.highVolume, 1e-4f);
    EXPECT_NEAR(car->engineSoundHigh->pitch(), c.highPitch, 1e-3f);
    EXPECT_NEAR(car->engineSoundLow->volume(), c.lowVolume, 1e-4f);
    EXPECT_NEAR(car->engineSoundLow->pitch(), c.lowPitch, 1e-3f);
  }
}

TEST_F(VehicleSoundsTest, ALegacyEngineSwitchedOffWindsDownAndFallsSilent) {
  Tyx_CarControllerV3* car = SoundCar(Kind::Legacy);
  // The car is not put on Hold, because the wind-down has to come from its own steps, frame by
  // frame.
  car->externalController = true;
  car->StartEngine(true);
  Frames(25);
  std::vector<AudioSource*> layers = {car->engineSoundHigh.get(), car->engineSoundLow.get(),
                                      car->engineSoundIdle.get()};
  for (AudioSource* source : layers) ASSERT_TRUE(source->isPlaying());
  // The layers stop at 0.1, so the idle has to start well above that for a fade to be seen at all.
  ASSERT_GT(car->engineSoundIdle->volume(), 0.2f);
  car->KillEngine();
  std::vector<float> before;
  for (AudioSource* source : layers) before.push_back(source->volume());
  bool stopped = false;
  for (int frame = 0; frame < 100 && !stopped; ++frame) {
    Frames(1);
    float loudest = 0.0f;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      // Equal is allowed because a layer may already be at its lowest while another is still
      // fading.
      EXPECT_LE(layers[i]->volume(), before[i]);
      before[i] = layers[i]->volume();
      loudest = std::max(loudest, layers[i]->volume());
    }
    stopped = !layers[0]->isPlaying();
    // All three stop together, and only once the loudest is down to 0.1.
    for (AudioSource* source : layers) EXPECT_EQ(source->isPlaying(), !stopped);
    // Works both ways: the sources may not stop while one is louder than 0.1, and may not play on
    // in the frame where the loudest gets there.
    EXPECT_EQ(stopped, loudest <= 0.1f);
  }
  // The loop also ends after 100 frames, so this tells a real stop from running out of frames.
  EXPECT_TRUE(stopped);
}

// --- A remote copy ---------------------------------------------------------------------------------

TEST_F(VehicleSoundsTest, ARemoteCopyLeavesItsEngineLayersToTheMirror) {
  int spawn = 0;
  for (Kind kind : {Kind::OneSource, Kind::TwoSource, Kind::ThreeSource, Kind::Legacy}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Tyx_CarControllerV3* car = SoundCar(kind, true, spawn++);
    car->Activate(true, false, true);
    // Writes a level the way a mirror would. After 5 s of normal running it must still be there,
    // which shows that the car's own sound steps did not touch volume or playback.
    for (AudioSource* source : EngineLayers(*car)) source->SetVolume(0.4f);
    Seconds(5.0);
    for (AudioSource* source : EngineLayers(*car)) {
      EXPECT_FLOAT_EQ(source->volume(), 0.4f) << source->gameObject().name();
      EXPECT_TRUE(source->isPlaying()) << source->gameObject().name();
    }
  }
}

// --- Wind and brake --------------------------------------------------------------------------------

TEST_F(VehicleSoundsTest, WindGrowsWithSpeedAndOneSeedGivesOnePitchSequence) {
  Tyx_CarControllerV3* car = SoundCar(Kind::Off);
  Hold(*car, 0.0f);
  const float full = settings().maxWindSoundVolume;
  // Wind volume grows with speed / 300 and is capped at 1: 150 gives half of the maximum, and 420
  // no more than 300 does.
  for (const auto& [kmh, volume] : std::vector<std::pair<float, float>>{{0, 0}, {150, 0.5f * full}, {300, full}, {420, full}}) {
    car->speed = kmh;
    car->WindAndBrakeSounds();
    EXPECT_NEAR(car->windSound->volume(), volume, 1e-5f) << kmh;
  }
  const auto pitches = [&] {
    // Reseeding on each call of the lambda makes the second run draw the same numbers. No frame
    // runs in between, so nothing else in the scene uses up random values.
    device().random() = engine::Random(42);
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) {
      car->WindAndBrakeSounds();
      seen.push_back(car->windSound->pitch());
      EXPECT_GE(seen.back(), 0.9f);
      EXPECT_LE(seen.back(), 1.0f);
    }
    return seen;
  };
  const std::vector<float> first = pitches();
  EXPECT_EQ(pitches(), first);
  // Without this check a constant pitch would pass the comparison above.
  EXPECT_NE(*std::min_element(first.begin(), first.end()), *std::max_element(first.begin(), first.end()));
}

TEST_F(VehicleSoundsTest, BrakesSquealAtFullBrakingGoingForwardOnly) {
  Tyx_CarControllerV3* car = SoundCar(Kind::Off);
  car->externalController = true;
  // ABS and ESP are off so that the wheel slows under plain full braking and the volume can be
  // compared with its rpm alone.
  car->ABS = false;
  car->ESP = false;
  car->StartEngine(true);
  Frames(5);
  car->gasInput = 1.0f;
  ASSERT_TRUE(FramesUntil([&] { return car->speed >= 50.0f; }));
  car->gasInput = 0.0f;
  car->brakeInput = 1.0f;
  const float full = settings().maxBrakeSoundVolume;
  float loudest = 0.0f;
  for (int frame = 0; frame < 10; ++frame) {
    Frames(1);
    // Full volume from 50 rpm up and proportional below: 25 rpm gives half. A wheel that has
    // stopped turning makes no squeal, even with the brake held down.
    const float rpmShare = std::clamp(car->FrontLeftWheelCollider->wheelCollider()->rpm() / 50.0f, 0.0f, 1.0f);
    EXPECT_NEAR(car->brakeSound->volume(), full * rpmShare, 1e-4f) << frame;
    loudest = std::max(loudest, car->brakeSound->volume());
  }
  // If the wheel stopped at once, the frames above would only compare 0 with 0. This requires at
  // least one of them to reach full volume.
  EXPECT_NEAR(loudest, full, 1e-4f);

  // Hold sets direction to 1, so it has to come before the loop changes it. It leaves brakeInput
  // at 1, so the silence below is due to the direction and not to a released brake.
  Hold(*car, 0.0f);
  for (int direction : {-1, 0}) {
    car->direction = direction;
    car->WindAndBrakeSounds();
    EXPECT_EQ(car->brakeSound->volume(), 0.0f) << direction;
  }
}

// --- What a listener hears -------------------------------------------------------------------------

TEST_F(VehicleSoundsTest, AListenerNearACarHearsItsEngineThroughTheCarGroup) {
  Tyx_CarControllerV3* car = SoundCar(Kind::Legacy);
  Hold(*car, 1.0f);
  car->engineRPM = 5000.0f;
  // Kept in step with engineRPM by hand, because the car's own steps are off.
  car->rpmDot = 5000.0f / car->maxEngineRPM;
  car->EngineSounds();
  GameObject* ear = GameObject::Create("Ear");
  ear->AddComponent<engine::audio::AudioListener>();
  const Vector3 at = car->transform().position();
  ear->transform().SetPosition(at + Vector3{10.0f, 0.0f, 0.0f});
  AudioSource* high = car->engineSoundHigh.get();
  EXPECT_EQ(high->outputAudioMixerGroup(), game::GlobalAudioSystemConfig::CAR_SOUND_GROUP());
  EXPECT_GT(high->AudibleVolume(), 0.0f);
  const float lowNear = car->engineSoundLow->AudibleVolume();
  // Both distances, 10 and 20, lie between the low layer's minimum of 5 and maximum of 25, where
  // moving away makes it quieter.
  ear->transform().SetPosition(at + Vector3{20.0f, 0.0f, 0.0f});
  EXPECT_LT(car->engineSoundLow->AudibleVolume(), lowNear);
}

}  // namespace
}  // namespace vehicles_test
