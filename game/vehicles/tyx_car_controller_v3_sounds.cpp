// The controller's sounds: the engine layers, idle, wind and brake loops made on creation, the
// engine step that mixes the layers from the engine speed and throttle, and the per-frame
// wind and brake. The step writes volumes and pitches on the sources the controller keeps and
// makes or finds nothing after creation.

#include <initializer_list>

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_create_audio_source.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

namespace {

using engine::Mathf;
using engine::audio::AudioClip;
using engine::audio::AudioSource;

constexpr const char* kHighName = "Engine Sound High AudioSource";
constexpr const char* kMediumName = "Engine Sound Medium AudioSource";
constexpr const char* kLowName = "Engine Sound Low AudioSource";
constexpr const char* kHighOffName = "Engine Sound High Off AudioSource";
constexpr const char* kMediumOffName = "Engine Sound Medium Off AudioSource";
constexpr const char* kLowOffName = "Engine Sound Low Off AudioSource";
constexpr const char* kIdleName = "Engine Sound Idle AudioSource";
constexpr const char* kWindName = "Wind Sound AudioSource";
constexpr const char* kBrakeName = "Brake Sound AudioSource";

constexpr float kOffThrottleCutoff = 3000.0f;  // Hz, the low-pass of an off-throttle copy
constexpr float kPitchReferenceRPM = 7000.0f;  // the layered pitch's fixed full scale
constexpr float kLayeredPitchBlend = 50.0f;    // per second
constexpr float kLegacyPitchBlend = 30.0f;     // per second
constexpr float kFadeBlend = 5.0f;             // per second, a stopped engine's fade
constexpr float kFadeStopVolume = 0.1f;        // every faded layer at or below it: all stop
constexpr float kWindFullSpeed = 300.0f;       // km/h
constexpr float kBrakeFullRPM = 50.0f;         // front-left wheel rpm of full squeal
constexpr float kWindPitchMin = 0.9f;
constexpr float kWindPitchMax = 1.0f;

// A loop is started only when it has a clip: a clipless source stays silent, never a log per
// step.
void StartIfSilent(AudioSource* source) {
  if (source != nullptr && source->clip() != nullptr && !source->isPlaying()) source->Play();
}

void SetVolume(AudioSource* source, float volume) {
  if (source != nullptr) source->SetVolume(volume);
}

void SetPitch(AudioSource* source, float pitch) {
  if (source != nullptr) source->SetPitch(pitch);
}

}  // namespace

void Tyx_CarControllerV3::CreateSounds() {
  engine::GameObject& car = gameObject();
  Tyx_Settings& settings = TyxSettings();
  // A loop, silent and playing; one without a clip is made stopped rather than played.
  const auto loop = [&car](const char* name, float minDistance, float maxDistance, AudioClip* clip, bool online,
                           NetworkAudioType type) {
    return Tyx_CreateAudioSource::NewAudioSource(car, name, minDistance, maxDistance, 0.0f, clip, true,
                                                 clip != nullptr, false, nullptr, online, type);
  };
  const auto layer = [&loop](const char* name, float maxDistance, const engine::AssetRef<AudioClip>& clip,
                             bool online, NetworkAudioType type) {
    return loop(name, 5.0f, maxDistance, clip.get(), online, type);
  };
  // An off-throttle loop: the on-throttle clip low-passed, or its own clip as it is. Never online.
  const auto offLayer = [&](const char* name, float maxDistance, const engine::AssetRef<AudioClip>& onClip,
                            const engine::AssetRef<AudioClip>& offClip) {
    AudioSource* source =
        layer(name, maxDistance, autoCreateEngineOffSounds ? onClip : offClip, false, NetworkAudioType::Default);
    if (autoCreateEngineOffSounds) Tyx_CreateAudioSource::NewLowPassFilter(source, kOffThrottleCutoff);
    return source;
  };

  const bool layered = audioType == AudioType::OneSource || audioType == AudioType::TwoSource ||
                       audioType == AudioType::ThreeSource;
  const bool withLow = audioType == AudioType::TwoSource || audioType == AudioType::ThreeSource ||
                       audioType == AudioType::Legacy;
  if (layered || audioType == AudioType::Legacy) {
    engineSoundHigh = layer(kHighName, 50.0f, engineClipHigh, true, NetworkAudioType::EngineHigh);
  }
  if (withLow) engineSoundLow = layer(kLowName, 25.0f, engineClipLow, true, NetworkAudioType::EngineLow);
  if (audioType == AudioType::ThreeSource) {
    engineSoundMed = layer(kMediumName, 50.0f, engineClipMed, false, NetworkAudioType::Default);
  }
  if (layered) {
    engineSoundHighOff = offLayer(kHighOffName, 50.0f, engineClipHigh, engineClipHighOff);
    if (audioType == AudioType::ThreeSource) {
      engineSoundMedOff = offLayer(kMediumOffName, 50.0f, engineClipMed, engineClipMedOff);
    }
    if (withLow) engineSoundLowOff = offLayer(kLowOffName, 25.0f, engineClipLow, engineClipLowOff);
  }

  engineSoundIdle = loop(kIdleName, 5.0f, 25.0f, engineClipIdle.get(), true, NetworkAudioType::EngineIdle);
  MakeReversingSound();
  windSound = loop(kWindName, 1.0f, 10.0f, settings.windClip.get(), false, NetworkAudioType::Default);
  brakeSound = loop(kBrakeName, 1.0f, 10.0f, settings.brakeClip.get(), true, NetworkAudioType::Brake);
}

void Tyx_CarControllerV3::EngineSounds() {
  if (audioType == AudioType::Off) return;
  AudioSource* high = engineSoundHigh.get();
  AudioSource* low = engineSoundLow.get();
  AudioSource* idle = engineSoundIdle.get();
  // A remote copy's layers belong to the network mirror: kept playing, never mixed here.
  if (remoteControl) {
    for (AudioSource* source : {high, engineSoundMed.get(), low, engineSoundHighOff.get(), engineSoundMedOff.get(),
                                engineSoundLowOff.get(), idle}) {
      StartIfSilent(source);
    }
    return;
  }
  const float dt = StepTime();

  if (audioType == AudioType::Legacy) {
    if (engineRunning) {
      for (AudioSource* source : {high, low, idle}) StartIfSilent(source);
      const float r = rpmDot;
      const float b = dt * kLegacyPitchBlend;
      const float idleShare = Mathf::InverseLerp(0.0f, soundLowMax, r);
      if (idle != nullptr) {
        idle->SetVolume(Mathf::Lerp(maxIdleSoundVolume, minIdleSoundVolume, idleShare));
        idle->SetPitch(Mathf::Lerp(idle->pitch(), Mathf::Lerp(minIdleSoundPitch, maxIdleSoundPitch, idleShare), b));
      }
      if (high != nullptr) {
        const float h = Mathf::InverseLerp(soundLowMax, 1.0f, r);
        high->SetVolume(Mathf::Lerp(minHighSoundVolume, maxHighSoundVolume, h) + _gasInput() * gasSoundVolume * h);
        high->SetPitch(Mathf::Lerp(high->pitch(), Mathf::Lerp(minHighSoundPitch, maxHighSoundPitch, h), b));
      }
      if (low != nullptr) {
        // Rising to the peak at soundLowMax, falling after it.
        const float from = r < soundLowMax ? soundLowStart : soundLowEnd;
        low->SetVolume(Mathf::Lerp(minLowSoundVolume, maxLowSoundVolume, Mathf::InverseLerp(from, soundLowMax, r)));
        low->SetPitch(Mathf::Lerp(low->pitch(),
                                  Mathf::Lerp(minLowSoundPitch, maxLowSoundPitch,
                                              Mathf::InverseLerp(soundLowStart, soundLowEnd, r)),
                                  b));
      }
      return;
    }
    // A stopped engine winds down; once every layer is near silent all three stop.
    const float fade = dt * kFadeBlend;
    bool quiet = true;
    for (AudioSource* source : {high, low, idle}) {
      if (source == nullptr) continue;
      source->SetPitch(Mathf::Lerp(source->pitch(), 0.0f, fade));
      source->SetVolume(Mathf::Lerp(source->volume(), 0.0f, fade));
      quiet = quiet && source->volume() <= kFadeStopVolume;
    }
    if (quiet) {
      for (AudioSource* source : {high, low, idle}) {
        if (source != nullptr && source->isPlaying()) source->Stop();
      }
    }
    return;
  }

  // One to three layers, each weighted by the engine speed and split between the on- and
  // off-throttle copies by the gas.
  const float R = engineRPM;
  const float M = maxEngineRPM;
  const float halfShare = M > 0.0f ? R / (0.5f * M) : 0.0f;
  const float fullShare = M > 0.0f ? R / M : 0.0f;
  const bool belowHalf = R < 0.5f * M;
  const float lowWeight =
      Mathf::Clamp01(belowHalf ? Mathf::Lerp(0.0f, 1.0f, halfShare) : Mathf::Lerp(1.0f, 0.25f, fullShare));
  const float medWeight =
      Mathf::Clamp01(belowHalf ? Mathf::Lerp(-0.5f, 1.0f, halfShare) : Mathf::Lerp(1.0f, 0.5f, fullShare));
  const float highWeight = Mathf::Clamp01(Mathf::Lerp(-1.0f, 1.0f, fullShare));
  const float V = maxEngineSoundVolume;
  const float g = Mathf::Clamp01(_gasInput());

  const float current = high != nullptr ? high->pitch() : 1.0f;
  const float p =
      Mathf::Lerp(current, Mathf::Lerp(minEngineSoundPitch, maxEngineSoundPitch, R / kPitchReferenceRPM),
                  dt * kLayeredPitchBlend);
  for (AudioSource* source : {high, engineSoundMed.get(), low, engineSoundHighOff.get(), engineSoundMedOff.get(),
                              engineSoundLowOff.get(), idle}) {
    SetPitch(source, p);
  }

  if (audioType == AudioType::OneSource) {
    SetVolume(high, g * V);
    SetVolume(engineSoundHighOff.get(), (1.0f - g) * V);
  } else {
    SetVolume(high, highWeight * V * g);
    SetVolume(low, lowWeight * V * g);
    SetVolume(engineSoundHighOff.get(), highWeight * V * (1.0f - g));
    SetVolume(engineSoundLowOff.get(), lowWeight * V * (1.0f - g));
    StartIfSilent(low);
    if (audioType == AudioType::ThreeSource) {
      SetVolume(engineSoundMed.get(), medWeight * V * g);
      SetVolume(engineSoundMedOff.get(), medWeight * V * (1.0f - g));
      StartIfSilent(engineSoundMed.get());
    }
  }
  StartIfSilent(high);
  SetVolume(idle, Mathf::Lerp(engineRunning ? 1.0f : 0.0f, 0.0f, fullShare));
}

void Tyx_CarControllerV3::WindAndBrakeSounds() {
  Tyx_Settings& settings = TyxSettings();
  if (AudioSource* wind = windSound.get()) {
    wind->SetVolume(Mathf::Lerp(0.0f, settings.maxWindSoundVolume, speed / kWindFullSpeed));
    wind->SetPitch(engine::Device::Current()->random().Range(kWindPitchMin, kWindPitchMax));
  }
  AudioSource* brake = brakeSound.get();
  if (brake == nullptr) return;
  if (direction != 1) {
    brake->SetVolume(0.0f);
    return;
  }
  const auto collider = [](const engine::Ref<Tyx_WheelCollider>& wheel) -> const engine::physics::WheelCollider* {
    Tyx_WheelCollider* w = wheel.get();
    return w != nullptr ? w->wheelCollider() : nullptr;
  };
  const engine::physics::WheelCollider* frontLeft = collider(FrontLeftWheelCollider);
  const engine::physics::WheelCollider* frontRight = collider(FrontRightWheelCollider);
  const float torque = (frontLeft != nullptr ? frontLeft->brakeTorque() : 0.0f) +
                       (frontRight != nullptr ? frontRight->brakeTorque() : 0.0f);
  // A car without brake torque squeals at nothing rather than dividing by it.
  const float braking = Mathf::InverseLerp(0.0f, 2.0f * brakeTorque, torque);
  const float rolling = Mathf::Lerp(0.0f, 1.0f, frontLeft != nullptr ? frontLeft->rpm() / kBrakeFullRPM : 0.0f);
  brake->SetVolume(Mathf::Lerp(0.0f, settings.maxBrakeSoundVolume, braking * rolling));
}

}  // namespace game
