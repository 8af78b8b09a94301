// The controller's drivetrain: gear speeds and torque curves, engine speed, the automatic
// gearbox, the clutch, the rev limiter, turbo, nitro, fuel burn and engine heat. Each runs in
// the physics step in the order PhysicsStep gives.

#include <cmath>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_create_audio_source.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

namespace {

using engine::Mathf;

constexpr const char* kReversingSoundName = "Reverse Sound AudioSource";
constexpr const char* kGearShiftingSoundName = "Gear Shifting AudioSource";
constexpr const char* kTurboSoundName = "Turbo Sound AudioSource";
constexpr const char* kNOSSoundName = "NOS Sound AudioSource";
constexpr const char* kBlowSoundName = "NOS Blow";

constexpr float kTopGearMargin = 1.1f;     // the last gear reaches 110 % of the top speed
constexpr float kRevHeadroom = 1.1f;       // the engine overruns its red line by 10 %
constexpr float kRevLimiterRelease = 0.95f;
// The up-shift and down-shift shares leave a gap so the box does not hunt between two gears. With
// an up-shift speed of 80 km/h for gear 1, the car shifts up at 72 and comes back down only below
// 56.
constexpr float kUpShiftShare = 0.9f;      // of the up-shift speed
constexpr float kDownShiftShare = 0.7f;    // of the lower gear's up-shift speed
constexpr float kMaxTurboBoost = 30.0f;
constexpr float kBlowOffBoost = 25.0f;
constexpr float kNOSBurnBoost = 1.5f;
constexpr float kNOSBurnGas = 0.8f;
constexpr float kNOSReserve = 5.0f;
constexpr float kNOSFull = 100.0f;
constexpr float kNOSRegenerateDelay = 3.0f;  // s after the last burn
constexpr float kMinEngineHeat = 15.0f;
constexpr float kMaxEngineHeat = 120.0f;

// A missing wheel counts as standing still, so a pair with one wheel gone reads half its real
// average.
float WheelSpeed(const engine::Ref<Tyx_WheelCollider>& wheel) {
  const Tyx_WheelCollider* w = wheel.get();
  return w != nullptr ? w->wheelRPMToSpeed : 0.0f;
}

}  // namespace

float Tyx_CarControllerV3::StepTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

// The index is clamped, so a gear out of range gives the nearest entry. An empty table gives 0,
// which callers must test for before dividing.
float Tyx_CarControllerV3::MaxSpeedForGear(int gear) const {
  if (maxSpeedForGear.empty()) return 0.0f;
  const int last = static_cast<int>(maxSpeedForGear.size()) - 1;
  return maxSpeedForGear[static_cast<std::size_t>(gear < 0 ? 0 : (gear > last ? last : gear))];
}

// This table is one shorter than the gear count, because the last gear has nothing to shift up to;
// asking for the last gear gives the entry below it. A one-gear car has no entries and falls back
// to its top speed.
float Tyx_CarControllerV3::TargetSpeedForGear(int gear) const {
  if (targetSpeedForGear.empty()) return MaxSpeedForGear(0);
  const int last = static_cast<int>(targetSpeedForGear.size()) - 1;
  return targetSpeedForGear[static_cast<std::size_t>(gear < 0 ? 0 : (gear > last ? last : gear))];
}

// Metres per second along the car's own forward axis, negative when rolling backwards. The speed
// field differs: it is in km/h and carries no sign.
float Tyx_CarControllerV3::ForwardVelocity() const {
  const engine::physics::Rigidbody* body = rigid.get();
  return body != nullptr ? transform().InverseTransformDirection(body->velocity()).z : 0.0f;
}

void Tyx_CarControllerV3::PlayRandomClip(engine::audio::AudioSource* source,
                                         const std::vector<engine::AssetRef<engine::audio::AudioClip>>& clips) {
  if (source == nullptr || clips.empty()) return;
  engine::audio::AudioClip* clip = engine::Device::Current()->random().Pick(clips).get();
  if (clip == nullptr) return;
  source->SetClip(clip);
  source->Play();
}

// --- Gear speeds and torque curves ---------------------------------------------------------------

void Tyx_CarControllerV3::SetTorqueCurves() {
  const int gears = totalGears > 0 ? totalGears : 0;
  // A list is wiped only when its length is wrong, so target speeds entered by hand survive when
  // automatic generation is off and the gear count matches.
  const auto sized = [](std::vector<float>& list, int count) {
    if (static_cast<int>(list.size()) != count) list.assign(static_cast<std::size_t>(count), 0.0f);
  };
  sized(maxSpeedForGear, gears);
  sized(targetSpeedForGear, gears > 1 ? gears - 1 : 0);
  const float n = static_cast<float>(gears);
  // Equal steps up to 110 % of the top speed: with maxspeed 200 and four gears the entries are 55,
  // 110, 165 and 220.
  for (int i = 0; i < gears; ++i) {
    maxSpeedForGear[static_cast<std::size_t>(i)] =
        Mathf::Lerp(0.0f, maxspeed * kTopGearMargin, static_cast<float>(i + 1) / n);
  }
  if (autoGenerateTargetSpeedsForChangingGear) {
    // The same steps scaled by the shifting threshold: maxspeed 200, four gears and a threshold of
    // 0.8 give 40, 80 and 120.
    for (int i = 0; i + 1 < gears; ++i) {
      targetSpeedForGear[static_cast<std::size_t>(i)] =
          Mathf::Lerp(0.0f, maxspeed * Mathf::Clamp01(gearShiftingThreshold), static_cast<float>(i + 1) / n);
    }
  }

  // The speed tables above are refreshed on every call, but the curves are rebuilt only after
  // maxspeed or the threshold has changed since the last build.
  if (!autoGenerateGearCurves || (orgMaxSpeed == maxspeed && orgGearShiftingThreshold == gearShiftingThreshold)) {
    return;
  }
  if (totalGears <= 0) {
    engine::Log::Error("You are trying to set your vehicle gear to 0 or below! Why you trying to do this???");
    totalGears = 1;
    // Returning before the org values are stored lets a later call build the tables and curves for
    // the single gear set here.
    return;
  }
  engineTorqueCurve.assign(static_cast<std::size_t>(totalGears), engine::Curve{});
  currentGear = 0;
  for (int i = 0; i < totalGears; ++i) {
    std::vector<engine::Keyframe> keys;
    if (i == 0) {
      // First gear peaks at a fifth of its top speed and fades to nothing at the top. With a top
      // of 55 the keys are 2.0 at 0, 2.5 at 11 and 0 at 55.
      const float top = maxSpeedForGear[0];
      keys = {{0.0f, 2.0f}, {top / 5.0f, 2.5f}, {top, 0.0f}};
    } else {
      // Higher gears pull less at low speed and go negative beyond their top. For the second of
      // four gears at maxspeed 200, low is 0.25 and high 0.5, giving 0.525 at 0, 0.875 at 25, 0.15
      // at 100 and -3 at 200.
      const float low = static_cast<float>(i) / n;
      const float high = static_cast<float>(i + 1) / n;
      const float top = Mathf::Lerp(0.0f, maxspeed, high);
      keys = {{0.0f, Mathf::Lerp(1.0f, 0.05f, high)},
              {Mathf::Lerp(0.0f, maxspeed * 0.5f, low), Mathf::Lerp(1.0f, 0.5f, low)},
              {top, 0.15f},
              {2.0f * top, -3.0f}};
    }
    engine::Curve& curve = engineTorqueCurve[static_cast<std::size_t>(i)];
    curve.SetKeys(std::move(keys));
    curve.SetWrapMode(engine::WrapMode::Clamp);
  }
  // Remembering both inputs is what lets the next call skip the rebuild.
  orgMaxSpeed = maxspeed;
  orgGearShiftingThreshold = gearShiftingThreshold;
}

// --- Engine --------------------------------------------------------------------------------------

void Tyx_CarControllerV3::Engine() {
  const float dt = StepTime();
  const engine::physics::Rigidbody* body = rigid.get();
  speed = body != nullptr ? body->velocity().magnitude() * 3.6f : 0.0f;
  // The steering lock narrows with speed: from 40 degrees to 10 at 100 km/h, it is 25 at 50 km/h.
  // Without a positive reference speed the high-speed angle is used throughout.
  steerAngle = Mathf::Lerp(orgSteerAngle, highspeedsteerAngle,
                           highspeedsteerAngleAtspeed > 0.0f ? speed / highspeedsteerAngleAtspeed : 1.0f);

  // Only FWD reads the front pair; any other drive type takes its engine speed from the rear
  // wheels.
  const bool front = _wheelTypeChoise == WheelType::FWD;
  const float pair = front ? WheelSpeed(FrontLeftWheelCollider) + WheelSpeed(FrontRightWheelCollider)
                           : WheelSpeed(RearLeftWheelCollider) + WheelSpeed(RearRightWheelCollider);
  const float gearTop = MaxSpeedForGear(currentGear);
  // The pair's average as a share of the gear's top speed. Multiplying by direction makes
  // backward-turning wheels count as positive in reverse and cancels the wheels in neutral, where
  // direction is 0.
  const float wheelFactor = gearTop > 0.0f ? pair * static_cast<float>(direction) * 0.5f / gearTop : 0.0f;
  // A clutchInput of 1 means disengaged. The wheels drive the revs through the closed part and the
  // gas through the open part: with clutch 0.25, wheel share 0.5 and gas 0.8, demand is 0.375 +
  // 0.2 = 0.575 before idle is added.
  const float coupled = Mathf::Lerp(0.0f, 1.0f, (1.0f - clutchInput) * wheelFactor);
  const float demand = Mathf::Clamp01(coupled + _gasInput() * clutchInput + idleInput);

  const float ceiling = maxEngineRPM * kRevHeadroom;
  // The raw speed moves at most engineInertia * 100 rpm per physics step, so an inertia of 0.15
  // allows 15 rpm.
  rawEngineRPM = Mathf::MoveTowards(rawEngineRPM, ceiling * demand, engineInertia * 100.0f);
  rawEngineRPM = Mathf::Clamp(rawEngineRPM, 0.0f, ceiling);
  // Zero fuel input drops the raw speed to zero at once, while engineRPM eases down after it.
  rawEngineRPM *= _fuelInput();
  const float revs = maxEngineRPM > 0.0f ? rawEngineRPM / maxEngineRPM : 0.0f;
  // The smoothed speed follows more tightly as revs climb: with a step of 0.02 s the blend goes
  // from 0.1 at rest to 1.0 at the red line.
  engineRPM = Mathf::Lerp(engineRPM, rawEngineRPM, Mathf::Lerp(dt * 5.0f, dt * 50.0f, revs));

  // A latch that GearBox reads before engaging reverse. Without autoReverse, braking from speed
  // clears it, and it returns only once the brake is eased below 0.5 under 5 km/h. Holding the
  // brake down to a stop therefore does not throw the car into reverse; the driver must release
  // and press again. In other cases the old value stands.
  if (autoReverse()) {
    canGoReverseNow = true;
  } else if (_brakeInput() < 0.5f && speed < 5.0f) {
    canGoReverseNow = true;
  } else if (_brakeInput() > 0.0f && ForwardVelocity() > 1.0f) {
    canGoReverseNow = false;
  }
  // This can pass 1, since the raw speed may overrun the red line by 10 %.
  rpmDot = maxEngineRPM > 0.0f ? engineRPM / maxEngineRPM : 0.0f;
}

// --- Gearbox -------------------------------------------------------------------------------------

void Tyx_CarControllerV3::GearBox() {
  const bool automatic = AutomaticBox();
  // An external controller takes over the choice between forward and reverse, but the speed-based
  // shifts further down still apply.
  if (!externalController) {
    const float forward = ForwardVelocity();
    // Reverse needs a nearly full brake and leaving it a nearly released one, so a half-pressed
    // pedal changes nothing. The speed limits here are in m/s.
    if (brakeInput > 0.9f && forward < 1.0f && canGoReverseNow && automatic && !changingGear && direction != -1) {
      StartChangeGear(-1);
    } else if (brakeInput < 0.1f && forward > -1.0f && direction == -1 && !changingGear && automatic) {
      StartChangeGear(0);
    }
  }

  if (automaticGear()) {
    const engine::physics::WheelCollider* frontLeft =
        FrontLeftWheelCollider.get() != nullptr ? FrontLeftWheelCollider->wheelCollider() : nullptr;
    // The front-left wheel must turn forwards for an up-shift, so a car without that wheel never
    // shifts up here.
    const bool turningForwards = frontLeft != nullptr && frontLeft->rpm() > 0.0f;
    if (currentGear < totalGears - 1 && !changingGear && speed >= kUpShiftShare * TargetSpeedForGear(currentGear) &&
        turningForwards && (!semiAutomaticGear || direction != -1)) {
      StartChangeGear(currentGear + 1);
    }
    // The comparison uses the lower gear's up-shift speed, not the current gear's, which is what
    // creates the gap between the two shift points.
    if (currentGear - 1 >= 0 && !changingGear && speed < kDownShiftShare * TargetSpeedForGear(currentGear - 1) &&
        direction != -1) {
      StartChangeGear(currentGear - 1);
    }
  }

  engine::audio::AudioSource* reversing = reversingSound.get();
  if (reversing == nullptr) return;
  if (direction == -1) {
    if (!reversing->isPlaying()) reversing->Play();
    // Volume and pitch rise together with speed, reaching half at 20 km/h when first gear shifts
    // at 40.
    const float first = TargetSpeedForGear(0);
    const float level = Mathf::Lerp(0.0f, 1.0f, first > 0.0f ? speed / first : 1.0f);
    reversing->SetVolume(level);
    reversing->SetPitch(level);
  } else {
    if (reversing->isPlaying()) reversing->Stop();
    reversing->SetVolume(0.0f);
    reversing->SetPitch(0.0f);
  }
}

// Repeated calls are harmless: the source is made once and kept.
void Tyx_CarControllerV3::MakeReversingSound() {
  if (reversingSound.get() != nullptr) return;
  reversingSound = Tyx_CreateAudioSource::NewAudioSource(gameObject(), kReversingSoundName, 1.0f, 10.0f, 0.0f,
                                                         TyxSettings().reversingClip.get(), true, false, false);
}

// Here -1 selects reverse and any other value is a gear index. Gear and direction keep their old
// values until the delay ends; meanwhile changingGear blocks further shifts in GearBox and makes
// Clutch open in gears above the first.
engine::Routine Tyx_CarControllerV3::ChangeGear(int gear) {
  changingGear = true;
  Tyx_Settings& settings = TyxSettings();
  if (settings.useTelemetry) engine::Log::Info("Shifted to: " + std::to_string(gear));
  if (!settings.gearShiftingClips.empty()) {
    engine::audio::AudioClip* clip = engine::Device::Current()->random().Pick(settings.gearShiftingClips).get();
    gearShiftingSound = Tyx_CreateAudioSource::NewAudioSource(gameObject(), kGearShiftingSoundName, 0.0f, 0.5f,
                                                              settings.maxGearShiftingSoundVolume, clip, false,
                                                              true, true);
    if (engine::audio::AudioSource* sound = gearShiftingSound.get();
        sound != nullptr && !sound->isPlaying() && sound->clip() != nullptr) {
      sound->Play();
    }
  }
  co_await engine::WaitSeconds(gearShiftingDelay);
  if (gear == -1) {
    currentGear = 0;
    // NGear is read after the wait, so neutral chosen during a shift still takes effect. The gear
    // index is set even then; only direction becomes 0.
    direction = NGear ? 0 : -1;
  } else {
    currentGear = gear;
    direction = NGear ? 0 : 1;
  }
  changingGear = false;
}

// --- Clutch and rev limiter ------------------------------------------------------------------------

void Tyx_CarControllerV3::Clutch() {
  const float rate = StepTime() * 5.0f;
  // Idle help fades as the engine nears its minimum speed: 400 of 800 rpm gives 0.5. Engine adds
  // it to the demand, which keeps a running engine from dying.
  idleInput = engineRunning && minEngineRPM > 0.0f ? Mathf::Lerp(1.0f, 0.0f, engineRPM / minEngineRPM) : 0.0f;
  if (currentGear != 0) {
    clutchInput = Mathf::Lerp(clutchInput, changingGear ? 1.0f : 0.0f, rate);
  } else if (useClutchMarginAtFirstGear && launched < 0.25f) {
    // 1 / speed: fully open at a standstill, where the quotient has no finite value.
    clutchInput = speed > 0.0f ? Mathf::Lerp(clutchInput, 1.0f / speed, rate) : 1.0f;
  } else {
    // With gas, the clutch closes as the rear wheels approach first gear's up-shift speed; without
    // gas it opens. With inertia 0.25, wheels at half that speed and gas 0.5, the inner blend is
    // 0.125 and the target 0.5625.
    const float first = TargetSpeedForGear(0);
    const float rear = first > 0.0f
                           ? (WheelSpeed(RearLeftWheelCollider) + WheelSpeed(RearRightWheelCollider)) * 0.5f / first
                           : 0.0f;
    const float target = Mathf::Lerp(1.0f, Mathf::Lerp(clutchInertia, 0.0f, rear), std::abs(_gasInput()));
    clutchInput = Mathf::Lerp(clutchInput, target, rate);
  }
  // These overrides come after the smoothing and write the stored value, so the clutch eases shut
  // from fully open once they end.
  if (cutGas || handbrakeInput >= 0.1f) clutchInput = 1.0f;
  if (NGear) clutchInput = 1.0f;
  // Below 1 km/h the quotient 1 / speed exceeds 1, so the blend can overshoot and must be cut
  // back.
  clutchInput = Mathf::Clamp01(clutchInput);
}

// Between the two limits cutGas keeps its state, which gives the limiter its stutter: at a 7000
// rpm red line it cuts at 7000 and releases below 6650. Clutch opens fully while it is set.
void Tyx_CarControllerV3::RevLimiter() {
  if (useRevLimiter && engineRPM >= maxEngineRPM) {
    cutGas = true;
  } else if (engineRPM < maxEngineRPM * kRevLimiterRelease) {
    cutGas = false;
  }
}

// --- Turbo and nitro -------------------------------------------------------------------------------

void Tyx_CarControllerV3::MakeBlowSound() {
  if (blowSound.get() != nullptr) return;
  blowSound = Tyx_CreateAudioSource::NewAudioSource(gameObject(), kBlowSoundName, 1.0f, 10.0f, 1.0f, nullptr, false,
                                                    false, false);
}

void Tyx_CarControllerV3::Turbo() {
  if (!useTurbo) return;
  const float dt = StepTime();
  Tyx_Settings& settings = TyxSettings();
  if (turboSound.get() == nullptr) {
    turboSound = Tyx_CreateAudioSource::NewAudioSource(gameObject(), kTurboSoundName, 0.1f, 0.5f, 0.0f,
                                                       settings.turboClip.get(), true, true, false);
    Tyx_CreateAudioSource::NewHighPassFilter(turboSound.get(), 10000.0f, 10.0f);
  }
  // The blow-off valve shares the nitro's source; a car with a turbo and no nitro makes it here.
  MakeBlowSound();
  const float revs = maxEngineRPM > 0.0f ? engineRPM / maxEngineRPM : 0.0f;
  // The tenth power keeps boost low until gas or revs are nearly full: gas 0.8 gives about 3.2 and
  // revs at 0.9 about 10.5, so 13.7 together.
  const float boost = std::pow(_gasInput(), 10.0f) * kMaxTurboBoost + std::pow(revs, 10.0f) * kMaxTurboBoost;
  turboBoost = Mathf::Lerp(turboBoost, Mathf::Clamp(boost, 0.0f, kMaxTurboBoost), dt * 10.0f);

  engine::audio::AudioSource* turbo = turboSound.get();
  if (turbo == nullptr) return;
  engine::audio::AudioSource* blow = blowSound.get();
  // The volume trails the boost at half its blend rate, so a boost below volume * 30 means
  // pressure is falling. A volume of 0.95 stands for 28.5; a boost of 27 then vents, while one
  // under 25 is too weak.
  if (turboBoost >= kBlowOffBoost && turboBoost < turbo->volume() * kMaxTurboBoost && blow != nullptr &&
      !blow->isPlaying()) {
    PlayRandomClip(blow, settings.blowoutClip);
  }
  turbo->SetVolume(Mathf::Lerp(turbo->volume(), turboBoost / kMaxTurboBoost, dt * 5.0f));
  turbo->SetPitch(Mathf::Lerp(Mathf::Clamp(turbo->pitch(), 2.0f, 3.0f), 2.0f * turboBoost / kMaxTurboBoost, dt * 5.0f));
}

void Tyx_CarControllerV3::NOS() {
  if (!useNOS) return;
  const float dt = StepTime();
  Tyx_Settings& settings = TyxSettings();
  if (NOSSound.get() == nullptr) {
    NOSSound = Tyx_CreateAudioSource::NewAudioSource(gameObject(), kNOSSoundName, 5.0f, 10.0f, 1.0f,
                                                     settings.NOSClip.get(), true, false, false);
  }
  MakeBlowSound();
  engine::audio::AudioSource* nitro = NOSSound.get();
  // Burning needs boost, gas and more than the reserve together. The early return skips
  // regeneration and keeps its timer at zero.
  if (boostInput > kNOSBurnBoost && _gasInput() >= kNOSBurnGas && NoS > kNOSReserve) {
    NoS -= NoSConsumption * dt;
    NoSRegenerateTime = 0.0f;
    if (nitro != nullptr && !nitro->isPlaying() && nitro->clip() != nullptr) nitro->Play();
    return;
  }
  // Refilling runs at two thirds of the burn rate, and the last step may overshoot the full mark
  // slightly because the test precedes the addition.
  if (NoS < kNOSFull && NoSRegenerateTime > kNOSRegenerateDelay) NoS += (NoSConsumption / 1.5f) * dt;
  NoSRegenerateTime += dt;
  // A nitro loop still playing here means the burn has just ended, so the blow-off sounds once per
  // burn.
  if (nitro != nullptr && nitro->isPlaying()) {
    nitro->Stop();
    PlayRandomClip(blowSound.get(), settings.blowoutClip);
  }
}

// --- Fuel and heat ---------------------------------------------------------------------------------

void Tyx_CarControllerV3::Fuel() {
  // Burn follows engine speed rather than the pedal: 5000 rpm at a rate of 0.1 uses 0.05 per
  // second.
  fuelTank = Mathf::Clamp(fuelTank - (engineRPM / 10000.0f) * fuelConsumptionRate * StepTime(), 0.0f,
                          fuelTankCapacity);
}

void Tyx_CarControllerV3::EngineHeat() {
  const float dt = StepTime();
  engineHeat += (engineRPM / 10000.0f) * engineHeatRate * dt;
  // Two coolings apply: a constant tenth of the rate, and the full rate above the threshold. At
  // 5000 rpm with heat and cool rates of 1.5, heat climbs 0.6 per second below the threshold and
  // falls 0.9 above it, so it hovers there.
  if (engineHeat > engineCoolingWaterThreshold) engineHeat -= engineCoolRate * dt;
  engineHeat -= (engineCoolRate / 10.0f) * dt;
  engineHeat = Mathf::Clamp(engineHeat, kMinEngineHeat, kMaxEngineHeat);
}

}  // namespace game
