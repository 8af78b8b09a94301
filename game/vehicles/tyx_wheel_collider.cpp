/*
 * Runs one wheel of a car: each physics step puts drive, steering and brake torque on the engine's
 * wheel and then fits friction, particles, skid marks and sound to the ground, while each frame
 * places the visible model. CreationStep gathers the car, body, sibling wheels and friction curves
 * that the later steps read. The smoothed totalSlip links the effects: UpdateSkidSlips writes it,
 * the sound reads it in the same step, and the particles, handled earlier, use the value of the
 * step before. Cars that are disabled, asleep or remotely controlled skip both the physics and the
 * frame work.
 */
#include "game/vehicles/tyx_wheel_collider.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_create_audio_source.h"
#include "game/vehicles/tyx_ground_materials.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_skidmarks.h"

namespace game {

namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using engine::physics::WheelHit;
using WheelType = Tyx_CarControllerV3::WheelType;
using Behavior = Tyx_Settings::BehaviorType;

constexpr float kSkidSoundMinDistance = 5.0f;
constexpr float kSkidSoundMaxDistance = 50.0f;
constexpr float kSkidSoundStopVolume = 0.05f;
constexpr float kSlipSmoothing = 3.0f;         // per second, towards the current slip
constexpr float kCompressionSmoothing = 50.0f;  // per second, towards the target
constexpr float kRpmToDegreesPerSecond = 6.0f;  // 360 / 60
constexpr float kRpmToSpeed = 1.0f / 2.9f;
constexpr float kSkidmarkMinSpeed = 1.0f;  // m/s of the body below which no mark is drawn

float StepTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

// A splat cell index from a map coordinate; whatever lies off the map (or is not a number)
// lands just outside it, where the terrain's clamped read takes the edge cell.
int SplatCell(float coordinate, int size) {
  if (!std::isfinite(coordinate)) return 0;
  return static_cast<int>(Mathf::Clamp(std::floor(coordinate), -1.0f, static_cast<float>(size)));
}

}  // namespace

// Looks the engine wheel up on first use and again whenever the cached reference is empty. The
// const GroundHit reads the cache alone, so a step calls this first.
engine::physics::WheelCollider* Tyx_WheelCollider::wheelCollider() {
  if (wheelCollider_.get() == nullptr) wheelCollider_ = GetComponent<engine::physics::WheelCollider>();
  return wheelCollider_.get();
}

Tyx_Settings& Tyx_WheelCollider::TyxSettings() {
  if (settings_ == nullptr) settings_ = Tyx_Settings::Instance();
  return *settings_;
}

Tyx_GroundMaterials& Tyx_WheelCollider::TyxGroundMaterials() {
  if (groundMaterials_ == nullptr) groundMaterials_ = Tyx_GroundMaterials::Instance();
  return *groundMaterials_;
}

// --- Which wheel -----------------------------------------------------------------------------------

bool Tyx_WheelCollider::IsFrontWheel() const {
  const Tyx_CarControllerV3* car = carController.get();
  return car != nullptr && (car->FrontLeftWheelCollider.get() == this || car->FrontRightWheelCollider.get() == this);
}

// Extra rear wheels count as rear for grip in IsRearWheel, but PhysicsStep keeps them apart for
// torque and brakes.
bool Tyx_WheelCollider::IsExtraRearWheel() const {
  const Tyx_CarControllerV3* car = carController.get();
  if (car == nullptr) return false;
  for (const auto& wheel : car->ExtraRearWheelsCollider) {
    if (wheel.get() == this) return true;
  }
  return false;
}

bool Tyx_WheelCollider::IsRearWheel() const {
  const Tyx_CarControllerV3* car = carController.get();
  if (car == nullptr) return false;
  return car->RearLeftWheelCollider.get() == this || car->RearRightWheelCollider.get() == this || IsExtraRearWheel();
}

bool Tyx_WheelCollider::Active() const {
  const Tyx_CarControllerV3* car = carController.get();
  return car != nullptr && car->enabled() && !car->isSleeping && !car->remoteControl;
}

bool Tyx_WheelCollider::GroundHit(WheelHit& hit) const {
  const engine::physics::WheelCollider* collider = wheelCollider_.get();
  if (collider == nullptr) {
    // Several callers read the slip without testing the result, so a missing wheel has to leave a
    // blank hit and not whatever was there before.
    hit = WheelHit{};
    return false;
  }
  return collider->GetGroundHit(hit);
}

// --- Creation --------------------------------------------------------------------------------------

void Tyx_WheelCollider::CreationStep() {
  engine::physics::WheelCollider* collider = wheelCollider();
  carController = GetComponentInParent<Tyx_CarControllerV3>(true);
  Tyx_CarControllerV3* car = carController.get();
  // A wheel that is not under a car can still take the nearest body above it.
  rigid = car != nullptr ? car->GetComponent<engine::physics::Rigidbody>()
                         : GetComponentInParent<engine::physics::Rigidbody>(true);
  // Emptied first so that running creation again cannot list a wheel twice. The list includes this
  // wheel itself when it sits under the car.
  allWheelColliders.clear();
  if (car != nullptr) {
    for (Tyx_WheelCollider* wheel : car->GetComponentsInChildren<Tyx_WheelCollider>(true)) {
      allWheelColliders.emplace_back(wheel);
    }
  }
  FindSkidmarks();
  GetTerrainData();
  // ApplyBehaviorPreset uses the engine wheel without a test, so creation must end here when there
  // is none.
  if (collider == nullptr) return;

  Tyx_Settings& settings = TyxSettings();
  // A body of 1500 gives each wheel a mass of 75, keeping the ratio the same for light and heavy
  // cars.
  if (settings.useFixedWheelColliders && rigid.get() != nullptr) collider->SetMass(rigid->mass() / 20.0f);

  // The curves are read before the preset is applied, since a preset replaces their slips and
  // values but not the stiffness, and Custom keeps them whole.
  forwardFrictionCurve = collider->forwardFriction();
  sidewaysFrictionCurve = collider->sidewaysFriction();
  if (engine::Transform* support = supportModel.get(); support != nullptr && wheelModel.get() != nullptr) {
    // As a sibling of the model, the support gets its local rotation in AlignWheelModel from the
    // same parent space as the model's local position.
    support->SetParent(wheelModel->parent(), true);
  }
  ApplyBehaviorPreset();
  MakeSkidSound();
  if (!settings.dontUseAnyParticleEffects) MakeParticles();
}

// Works on its own copy of the curve, so fields not named here, such as the stiffness, come back
// unchanged.
Tyx_WheelCollider::FrictionCurve Tyx_WheelCollider::SetFrictionCurves(FrictionCurve curve, float extremumSlip,
                                                                       float extremumValue, float asymptoteSlip,
                                                                       float asymptoteValue) {
  curve.extremumSlip = extremumSlip;
  curve.extremumValue = extremumValue;
  curve.asymptoteSlip = asymptoteSlip;
  curve.asymptoteValue = asymptoteValue;
  return curve;
}

void Tyx_WheelCollider::ApplyBehaviorPreset() {
  engine::physics::WheelCollider& collider = *wheelCollider();
  // The f values shape the forward curve and the s values the sideways one, each as extremum slip,
  // extremum value, asymptote slip and asymptote value. The last argument is the least force
  // application distance: Racing, with 0.25, raises 0.1 to 0.25 and leaves 0.5 alone.
  const auto preset = [&](float f0, float f1, float f2, float f3, float s0, float s1, float s2, float s3, float low) {
    forwardFrictionCurve = SetFrictionCurves(forwardFrictionCurve, f0, f1, f2, f3);
    sidewaysFrictionCurve = SetFrictionCurves(sidewaysFrictionCurve, s0, s1, s2, s3);
    collider.SetForceAppPointDistance(Mathf::Clamp(collider.forceAppPointDistance(), low, 1.0f));
  };
  switch (TyxSettings().behaviorType) {
    case Behavior::Simulator:
      preset(0.2f, 1.0f, 0.8f, 0.75f, 0.25f, 1.0f, 0.5f, 0.75f, 0.0f);
      break;
    case Behavior::Racing:
      preset(0.2f, 1.0f, 0.8f, 0.75f, 0.3f, 1.0f, 0.25f, 0.75f, 0.25f);
      break;
    case Behavior::SemiArcade:
    case Behavior::Fun:
      preset(0.2f, 2.0f, 2.0f, 2.0f, 0.25f, 2.0f, 2.0f, 2.0f, 0.35f);
      break;
    case Behavior::Drift:
      preset(0.3f, 1.0f, 0.8f, 1.0f, 0.3f, 1.0f, 0.5f, 1.0f, 0.1f);
      // The drive type belongs to the whole car, so the first wheel to get here changes it for the
      // others, which then find RWD and log no further warning.
      if (Tyx_CarControllerV3* car = carController.get(); car != nullptr && car->_wheelTypeChoise == WheelType::FWD) {
        engine::Log::Warning("Current behavior mode is ''Drift'', but your vehicle named " + car->gameObject().name() +
                             " was FWD. You have to use RWD, AWD, or BIASED to rear wheels. Setting it to *RWD* now. ");
        car->_wheelTypeChoise = WheelType::RWD;
      }
      break;
    case Behavior::Custom:
      break;
  }
  collider.SetForwardFriction(forwardFrictionCurve);
  collider.SetSidewaysFriction(sidewaysFrictionCurve);
}

void Tyx_WheelCollider::MakeSkidSound() {
  Tyx_CarControllerV3* car = carController.get();
  if (car == nullptr) return;
  engine::GameObject& owner = car->gameObject();
  // A source without a clip cannot play yet; the skid step starts it once the ground has given
  // it one.
  const bool playNow = audioClip != nullptr;
  // With shared sources, the first wheel makes the car's skid source and later ones find it by its
  // path. Should the object at that path carry no audio source, a new one is made all the same.
  if (TyxSettings().useSharedAudioSources) {
    const std::string path = std::string(Tyx_CreateAudioSource::kAudioSourcesName) + "/" + kSkidSoundName;
    if (engine::Transform* shared = car->transform().Find(path)) {
      audioSource = shared->GetComponent<engine::audio::AudioSource>();
    }
    if (audioSource.get() == nullptr) {
      audioSource = Tyx_CreateAudioSource::NewAudioSource(owner, kSkidSoundName, kSkidSoundMinDistance,
                                                          kSkidSoundMaxDistance, 0.0f, audioClip, true, playNow, false);
    }
    return;
  }
  audioSource = Tyx_CreateAudioSource::NewAudioSource(owner, kSkidSoundName, kSkidSoundMinDistance,
                                                      kSkidSoundMaxDistance, 0.0f, audioClip, true, playNow, false);
  // The source is created for the car's object, so a wheel's own source has to be moved to where
  // the wheel is.
  if (engine::audio::AudioSource* source = audioSource.get()) source->transform().SetPosition(transform().position());
}

void Tyx_WheelCollider::MakeParticles() {
  allWheelParticles.clear();
  // Builds one slot for each ground row, in row order, because UpdateFrictions picks the system to
  // emit by comparing the slot number with the row.
  for (const auto& row : TyxGroundMaterials().frictions) {
    engine::Ref<engine::render::ParticleSystem> slot;
    // A row without a template keeps its (empty) slot, so list index stays row index.
    if (row.groundParticles.valid()) {
      engine::InstantiateOptions options;
      options.parent = &transform();
      options.keepWorld = false;
      options.position = transform().position();
      options.rotation = transform().rotation();
      if (engine::GameObject* copy = engine::Instantiate(row.groundParticles, options)) {
        copy->transform().SetLocalPosition(Vector3::zero);
        copy->transform().SetLocalRotation(Quaternion::identity);
        if (auto* particles = copy->GetComponent<engine::render::ParticleSystem>()) {
          // Silent until UpdateFrictions finds the wheel slipping on this row's ground.
          particles->emission().enabled = false;
          slot = particles;
        }
      }
    }
    allWheelParticles.push_back(slot);
  }
}

void Tyx_WheelCollider::GetTerrainData() {
  engine::physics::Terrain* terrain = engine::physics::Terrain::Active();
  mTerrainData = terrain;
  if (terrain == nullptr) {
    // Zero sizes and layers keep the splat lookup from running on figures of an earlier terrain.
    alphamapWidth = alphamapHeight = 0;
    mNumTextures = 0.0f;
    return;
  }
  alphamapWidth = terrain->alphamapWidth();
  alphamapHeight = terrain->alphamapHeight();
  mNumTextures = static_cast<float>(terrain->alphamapLayers());
}

Vector3 Tyx_WheelCollider::ConvertToSplatMapCoordinate(Vector3 position) const {
  const engine::physics::Terrain* terrain = mTerrainData.get();
  if (terrain == nullptr) return Vector3::zero;
  const Vector3 origin = terrain->position();
  const Vector3 size = terrain->size();
  // Scales the offset from the terrain's corner to map cells. On a terrain 1000 wide starting at
  // -500 with a map 512 wide, x = 0 gives 500 / 1000 * 512 = 256. The result is neither rounded
  // nor bounded; SplatCell does both. The second map coordinate is returned in z.
  return {(position.x - origin.x) / size.x * static_cast<float>(alphamapWidth), 0.0f,
          (position.z - origin.z) / size.z * static_cast<float>(alphamapHeight)};
}

// --- Driving ---------------------------------------------------------------------------------------

bool Tyx_WheelCollider::OverTorque() const {
  const Tyx_CarControllerV3* car = carController.get();
  // A wheel without a car counts as over the limit, so it is never driven.
  return car == nullptr || car->speed > car->maxspeed || !car->engineRunning;
}

bool Tyx_WheelCollider::isSkidding() const {
  for (const auto& wheel : allWheelColliders) {
    // One slipping wheel is enough, and this wheel is normally among those tested.
    if (const Tyx_WheelCollider* w = wheel.get(); w != nullptr && w->totalSlip > startSlipValue) return true;
  }
  return false;
}

Tyx_WheelCollider::TractionResult Tyx_WheelCollider::TractionControl(float torque, float rpm, float forwardSlip,
                                                                     float startSlip, float strength,
                                                                     float engineTorque) {
  // Nearly still wheels are passed through untouched and reported as inactive, whatever their
  // slip.
  if (std::abs(rpm) < kTCSMinRPM) return {torque, false};
  const float change = torque * forwardSlip * strength;
  // Past the start slip the torque is cut in proportion to the slip: torque 1000, slip 0.5 and
  // strength 0.5 make a change of 250, leaving 750. The clamp keeps the cut from exceeding the
  // engine torque.
  if (forwardSlip > startSlip) return {torque - Mathf::Clamp(change, 0.0f, engineTorque), true};
  // For positive torque, slip below the limit changes nothing, as a positive change is clamped to
  // 0. Negative slip still reduces it: -0.2 at strength 0.5 turns 1000 into 900, without reporting
  // the control as active.
  return {torque + Mathf::Clamp(change, -engineTorque, 0.0f), false};
}

bool Tyx_WheelCollider::AntiLockReleases(float forwardSlip, float brake, float handbrake, float threshold) {
  // The brake is clamped to 1, so any torque of 1 or more leaves the decision to the slip: 0.4
  // against a threshold of 0.35 releases. A pulled handbrake rules the release out, since it is
  // meant to lock wheels.
  return handbrake <= 0.1f && std::abs(forwardSlip) * Mathf::Clamp01(brake) >= threshold;
}

void Tyx_WheelCollider::ApplyMotorTorque(float torque) {
  Tyx_CarControllerV3* car = carController.get();
  engine::physics::WheelCollider* collider = wheelCollider();
  if (car == nullptr || collider == nullptr) return;
  if (car->TCS) {
    WheelHit hit;
    GroundHit(hit);
    const TractionResult result =
        TractionControl(torque, collider->rpm(), hit.forwardSlip, startSlipValue, car->TCSStrength, car->engineTorque);
    torque = result.torque;
    car->TCSAct = result.active;
  }
  // The cut comes after traction control, so the car's indicator is still brought up to date when
  // no torque is delivered.
  if (OverTorque()) torque = 0.0f;
  const auto gear = static_cast<std::size_t>(car->currentGear);
  // The curve of the current gear is read at the wheel's speed times the direction, so with
  // direction -1 a speed of -10 is looked up at 10. A gear without a curve gives no drive.
  const float curve = car->currentGear >= 0 && gear < car->engineTorqueCurve.size()
                          ? car->engineTorqueCurve[gear].Evaluate(wheelRPMToSpeed * static_cast<float>(car->direction))
                          : 0.0f;
  // The factors multiply, so a fully pressed clutch, a closed throttle or a direction of 0 each
  // cut the drive entirely. The direction also gives the torque its sign.
  collider->SetMotorTorque(torque * (1.0f - car->clutchInput) * car->_boostInput() * car->_gasInput() * curve *
                           static_cast<float>(car->direction));
}

void Tyx_WheelCollider::ApplyBrakeTorque(float brake) {
  Tyx_CarControllerV3* car = carController.get();
  engine::physics::WheelCollider* collider = wheelCollider();
  if (car == nullptr || collider == nullptr) return;
  if (car->ABS && car->handbrakeInput <= 0.1f) {
    WheelHit hit;
    GroundHit(hit);
    car->ABSAct = AntiLockReleases(hit.forwardSlip, brake, car->handbrakeInput, car->ABSThreshold);
    // The release lasts for this step; the next one tests the slip again, so a wheel on the verge
    // of locking is braked in pulses.
    if (car->ABSAct) brake = 0.0f;
  }
  collider->SetBrakeTorque(brake);
}

void Tyx_WheelCollider::ApplySteering() {
  Tyx_CarControllerV3* car = carController.get();
  engine::physics::WheelCollider* collider = wheelCollider();
  if (car == nullptr || collider == nullptr) return;
  // Steering input beyond -1 or 1 cannot turn the wheel past the car's current steering angle.
  collider->SetSteerAngle(Mathf::Clamp(car->steerAngle * car->_steerInput(), -car->steerAngle, car->steerAngle));
}

void Tyx_WheelCollider::PhysicsStep() {
  engine::physics::WheelCollider* collider = wheelCollider();
  if (collider == nullptr || !Active()) return;
  Tyx_CarControllerV3& car = *carController.get();
  const float dt = StepTime();
  const bool front = IsFrontWheel();
  // Extra rear wheels are left out on purpose of this flag: they take drive through AWD or the
  // car's extra-wheel setting below, and none of the brake branches applies to them.
  const bool rear = car.RearLeftWheelCollider.get() == this || car.RearRightWheelCollider.get() == this;

  const float verticalScale = rigid.get() != nullptr ? rigid->transform().lossyScale().y : 1.0f;
  // Computed before the drive section, because ApplyMotorTorque reads the torque curve at this
  // speed. The body's vertical scale corrects the radius of a scaled car.
  wheelRPMToSpeed = collider->rpm() * collider->radius() * kRpmToSpeed * verticalScale;

  // Drive.
  const float torque = car.engineTorque;
  switch (car._wheelTypeChoise) {
    case WheelType::FWD:
      if (front) ApplyMotorTorque(torque);
      break;
    case WheelType::RWD:
      if (rear) ApplyMotorTorque(torque);
      break;
    case WheelType::AWD:
      ApplyMotorTorque(torque);
      break;
    case WheelType::BIASED:
      // The bias is the rear axle's percentage: at 75, a torque of 1000 gives each front wheel 250
      // and each rear wheel 750.
      if (front) ApplyMotorTorque(torque * (100.0f - car.biasedWheelTorque) / 100.0f);
      if (rear) ApplyMotorTorque(torque * car.biasedWheelTorque / 100.0f);
      break;
  }
  // AWD is excluded because its branch has already driven every wheel, the extra ones included.
  if (car._wheelTypeChoise != WheelType::AWD && car.applyEngineTorqueToExtraRearWheelColliders && IsExtraRearWheel()) {
    ApplyMotorTorque(torque);
  }

  if (front) ApplySteering();

  // Brakes: the handbrake holds the rear axle alone; the front wheels keep what they had.
  if (car.handbrakeInput > 0.5f) {
    if (rear) ApplyBrakeTorque(car.brakeTorque * car.handbrakeInput);
  } else {
    const float brake = car.brakeTorque * Mathf::Clamp(car._brakeInput(), 0.0f, 1.0f);
    if (front) ApplyBrakeTorque(brake);
    // The rear gets half of the front's torque: with a brake torque of 2000 and a half-pressed
    // pedal, 1000 in front and 500 behind.
    if (rear) ApplyBrakeTorque(brake * 0.5f);
  }

  // Stability braking replaces the brake of the wheels it touches.
  if (car.ESP && car.handbrakeInput < 0.5f) {
    const float k = car.brakeTorque * car.ESPStrength;
    if (car.underSteering) {
      // The sign of the slip picks the side. With k at 1000, a rear slip of -0.2 puts 200 on the
      // front left and 0 on the front right, and 0.2 does the reverse. Oversteer below works the
      // same way on the rear wheels from the front slip.
      if (car.FrontLeftWheelCollider.get() == this) ApplyBrakeTorque(k * std::max(-car.rearSlip, 0.0f));
      if (car.FrontRightWheelCollider.get() == this) ApplyBrakeTorque(k * std::max(car.rearSlip, 0.0f));
    }
    if (car.overSteering) {
      if (car.RearLeftWheelCollider.get() == this) ApplyBrakeTorque(k * std::max(-car.frontSlip, 0.0f));
      if (car.RearRightWheelCollider.get() == this) ApplyBrakeTorque(k * std::max(car.frontSlip, 0.0f));
    }
  }

  // The order matters: friction picks the ground's clip, the slip update refreshes totalSlip, and
  // the sound then uses both.
  UpdateFrictions(dt);
  UpdateSkidSlips(dt);
  UpdateSkidSound();
}

// --- Ground ----------------------------------------------------------------------------------------

int Tyx_WheelCollider::GetGroundMaterialIndex() {
  // Tries the rows' own materials first, then the terrain's painted layers, and falls back to row
  // 0 in the air, on ground without a material and on unknown ground. The result can therefore be
  // 0 even when the table is empty, so the caller checks it against the size.
  WheelHit hit;
  if (!GroundHit(hit)) return 0;
  const Tyx_GroundMaterials& ground = TyxGroundMaterials();
  const engine::physics::Collider* touched = hit.collider.get();
  const engine::physics::PhysicMaterial* material = touched != nullptr ? touched->sharedMaterial() : nullptr;
  if (material == nullptr) return 0;
  int row = -1;
  for (std::size_t i = 0; i < ground.frictions.size(); ++i) {
    // The search does not stop at a match, so of several rows sharing a material the last one
    // counts.
    if (ground.frictions[i].groundMaterial.get() == material) row = static_cast<int>(i);
  }
  if (row >= 0) return row;
  const engine::physics::Terrain* terrain = mTerrainData.get();
  // The painted layers are consulted just for ground carrying the terrain's own physics material,
  // so a prop standing on the terrain does not pick up the paint beneath it.
  if (!ground.useTerrainSplatMapForGroundFrictions || terrain == nullptr ||
      material != ground.terrainPhysicMaterial.get()) {
    return 0;
  }
  // The last layer with any weight at the wheel's cell; its number is the row's.
  const Vector3 cell = ConvertToSplatMapCoordinate(transform().position());
  const int x = SplatCell(cell.x, alphamapWidth);
  const int z = SplatCell(cell.z, alphamapHeight);
  int layer = 0;
  for (int i = 0; i < static_cast<int>(mNumTextures); ++i) {
    // Weights of 0.9, 0 and 0.1 choose layer 2, although layer 0 is the strongest.
    if (terrain->GetAlphamap(x, z, i) > 0.0f) layer = i;
  }
  // A layer beyond the end of the table has no row of its own and is read as row 0.
  return layer < static_cast<int>(ground.frictions.size()) ? layer : 0;
}

// Lowers the grip as the drift amount d grows, with a higher floor for the rear wheels' forward
// grip so that they can still push the car. At d = 0.4 the forward extremum aims for 0.6, which a
// front wheel may take while a rear wheel is held at 1.
void Tyx_WheelCollider::ApplyDriftFriction(float d) {
  const bool rear = IsRearWheel();
  // The engine's clamp: low when below low, else high when above high, so a low bound above
  // the high one wins below it.
  forwardFrictionCurve.extremumValue = Mathf::Clamp(1.0f - d, rear ? 1.0f : 0.1f, maxForwardStiffness);
  forwardFrictionCurve.asymptoteValue = Mathf::Clamp(0.75f - d * 0.5f, rear ? 1.2f : 0.1f, minForwardStiffness);
  // Sideways grip has the same floor front and rear: at d = 1 the aim of 0 is raised to 0.5, so a
  // long slide never loses all hold.
  sidewaysFrictionCurve.extremumValue = Mathf::Clamp(1.0f - d, 0.5f, maxSidewaysStiffness);
  sidewaysFrictionCurve.asymptoteValue = Mathf::Clamp(0.75f - d * 0.5f, 0.5f, minSidewaysStiffness);
}

void Tyx_WheelCollider::SetParticlesEmitting(bool state) {
  for (const auto& slot : allWheelParticles) {
    if (engine::render::ParticleSystem* particles = slot.get()) particles->emission().enabled = state;
  }
}

void Tyx_WheelCollider::UpdateFrictions(float /*dt*/) {
  // The engine wheel and the car are used without a test here; PhysicsStep has already made sure
  // of both.
  engine::physics::WheelCollider& collider = *wheelCollider();
  Tyx_CarControllerV3& car = *carController.get();
  const auto& rows = TyxGroundMaterials().frictions;
  const int row = GetGroundMaterialIndex();
  // Null when the table has no rows. The curves then keep their last stiffness, and damping, clip
  // and particles are left as they were.
  const Tyx_GroundMaterials::GroundMaterialFrictions* ground =
      row < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(row)] : nullptr;

  if (ground != nullptr) {
    // A firmly pulled handbrake changes the sideways grip of the rear wheels, extra ones included,
    // so the tail can swing out.
    const float handbrake = IsRearWheel() && car.handbrakeInput > 0.75f ? kHandbrakeGripFactor : 1.0f;
    forwardFrictionCurve.stiffness = ground->forwardStiffness;
    sidewaysFrictionCurve.stiffness = handbrake * ground->sidewaysStiffness * tractionHelpedSidewaysStiffness;
  }
  // Drift rewrites the curves' values and leaves the stiffness set just above, so ground and drift
  // both take effect.
  if (TyxSettings().behaviorType == Behavior::Drift) {
    WheelHit hit;
    GroundHit(hit);
    Vector3 local = Vector3::zero;
    if (rigid.get() != nullptr) local = rigid->transform().InverseTransformDirection(rigid->velocity());
    // Sliding sideways weighs most: 2 m/s across the car and a forward slip of 0.4 give 4 / 10 +
    // 0.16 * 0.5 = 0.48. Both terms are squared, so left and right slides count alike.
    ApplyDriftFriction(local.x * local.x / 10.0f + std::abs(hit.forwardSlip * hit.forwardSlip) * 0.5f);
  }
  // The member curves are working copies; the changes above reach the physics through these two
  // calls.
  collider.SetForwardFriction(forwardFrictionCurve);
  collider.SetSidewaysFriction(sidewaysFrictionCurve);
  if (ground == nullptr) return;
  collider.SetWheelDampingRate(ground->damp);
  // The clip is looked up by name only when the ground row changes: a lookup builds its key.
  if (row != audioClipRow_) {
    audioClip = ground->groundSound.get();
    audioClipRow_ = row;
  }

  if (TyxSettings().dontUseAnyParticleEffects) return;
  const bool emit = totalSlip > ground->slip;
  for (std::size_t i = 0; i < allWheelParticles.size(); ++i) {
    if (engine::render::ParticleSystem* particles = allWheelParticles[i].get()) {
      // Writing every slot, not just the current one, switches off the effect of the ground the
      // wheel has just left.
      particles->emission().enabled = emit && static_cast<int>(i) == row;
    }
  }
}

void Tyx_WheelCollider::UpdateSkidSlips(float dt) {
  WheelHit hit;
  GroundHit(hit);
  wheelSlipAmountForward = std::abs(hit.forwardSlip);
  wheelSlipAmountSideways = std::abs(hit.sidewaysSlip);
  // At a step of 0.02 s the blend is 0.06, so a slip jumping from 0 to 0.5 first shows as 0.03.
  // This keeps sound and particles from flickering with single steps.
  totalSlip = Mathf::Lerp(totalSlip, wheelSlipAmountForward + wheelSlipAmountSideways, dt * kSlipSmoothing);
  Tyx_Skidmarks* marks = skidmarks.get();
  const engine::physics::Rigidbody* body = rigid.get();
  const Vector3 velocity = body != nullptr ? body->velocity() : Vector3::zero;
  // The raw slip decides whether a mark is drawn, so a mark ends at once when grip returns, while
  // its strength follows the smoothed slip.
  if (marks != nullptr && wheelSlipAmountForward + wheelSlipAmountSideways > startSlipValue &&
      velocity.magnitude() > kSkidmarkMinSpeed) {
    // The point is moved ahead by two steps of travel, 0.8 m at 20 m/s and 0.02 s. The returned
    // index is handed back on the next step, which lets the marks join into one trail.
    lastSkidmark = marks->AddSkidMark(hit.point + velocity * (2.0f * dt), hit.normal, totalSlip, lastSkidmark);
  } else {
    // Forgetting the index makes the next skid start a trail of its own instead of joining up with
    // this one.
    lastSkidmark = -1;
  }
}

void Tyx_WheelCollider::FindSkidmarks() {
  Tyx_Settings& settings = TyxSettings();
  if (settings.dontUseSkidmarks) return;
  // A manager already in the scene is reused, so the first wheel creates one and the others draw
  // on it too.
  if (Tyx_Skidmarks* existing = engine::FindFirst<Tyx_Skidmarks>()) {
    skidmarks = existing;
    return;
  }
  if (!settings.skidmarksManager.valid()) {
    struct Logged {
      bool done = false;
    };
    // The flag is kept per device, so a car with many wheels reports the missing template once and
    // not once for each wheel.
    bool& logged = engine::DeviceLocal<Logged>::Current().done;
    if (!logged) {
      logged = true;
      engine::Log::Error("Tyx_WheelCollider: no skid-mark template \"" + settings.skidmarksManager.refName() +
                         "\"; wheels draw no skid marks");
    }
    return;
  }
  engine::GameObject* made = engine::Instantiate(settings.skidmarksManager, Vector3::zero, engine::Quaternion::identity);
  skidmarks = made != nullptr ? made->GetComponent<Tyx_Skidmarks>() : nullptr;
}

void Tyx_WheelCollider::UpdateSkidSound() {
  engine::audio::AudioSource* source = audioSource.get();
  if (source == nullptr) return;
  // A shared source is left alone while any wheel skids.
  if (TyxSettings().useSharedAudioSources && isSkidding()) return;
  if (totalSlip > startSlipValue) {
    // The clip is replaced just when the ground's differs, so an unchanged clip is not set again
    // on each step.
    if (audioClip != nullptr && source->clip() != audioClip) source->SetClip(audioClip);
    if (!source->isPlaying() && source->clip() != nullptr) source->Play();
    const float speed = rigid.get() != nullptr ? rigid->velocity().magnitude() : 0.0f;
    if (speed > kSkidSoundMinSpeed) {
      // Louder skids sound lower: a slip of 0.5 gives volume 0.5 and pitch 0.9, while a full slip
      // gives 1 and 0.8. The pitch is read from the volume, so the volume has to be set first.
      source->SetVolume(Mathf::Lerp(0.0f, 1.0f, totalSlip));
      source->SetPitch(Mathf::Lerp(1.0f, 0.8f, source->volume()));
    } else {
      source->SetVolume(0.0f);
    }
    return;
  }
  source->SetVolume(0.0f);
  if (source->isPlaying() && source->volume() <= kSkidSoundStopVolume) source->Stop();
}

// --- Wheel model -----------------------------------------------------------------------------------

void Tyx_WheelCollider::FrameStep() {
  // Calling wheelCollider() here also fills the cache that GroundHit reads, and Active() vouches
  // for the car that AlignWheelModel uses without a test.
  if (wheelCollider() == nullptr || !Active()) return;
  AlignWheelModel(StepTime());
}

void Tyx_WheelCollider::AlignWheelModel(float dt) {
  engine::Transform* model = wheelModel.get();
  if (model == nullptr) {
    engine::Log::Error(gameObject().name() + " wheel of the " + carController->gameObject().name() +
                       " is missing wheel model. This wheel is disabled");
    // Disabling the component keeps the error from being logged again on every frame.
    SetEnabled(false);
    return;
  }
  engine::physics::WheelCollider& collider = *wheelCollider();
  engine::Transform& wheel = transform();
  const float verticalScale = rigid.get() != nullptr ? rigid->transform().lossyScale().y : 1.0f;
  const float distance = collider.suspensionDistance();
  const Vector3 position = wheel.position();
  const Vector3 up = wheel.up();

  WheelHit hit;
  float target = distance;  // in the air
  if (GroundHit(hit) && distance > 0.0f) {
    // Measures how far the suspension is pressed in, 0 hanging and 1 fully up. With radius 0.3,
    // travel 0.2 and a contact 0.4 below the wheel, it is 1 - 0.1 / 0.2 = 0.5. The test on the
    // distance prevents a division by zero.
    target = 1.0f - (Vector3::Dot(position - hit.point, up) - collider.radius() * verticalScale) / distance;
  }
  compression = Mathf::Lerp(compression, target, dt * kCompressionSmoothing);
  // At compression 0.5 and travel 0.2 the model hangs 0.1 below the wheel's origin, which with a
  // radius of 0.3 brings its rim exactly to a contact 0.4 below.
  model->SetPosition(position + up * ((compression - 1.0f) * distance));

  // The spin is accumulated from the wheel's speed, 60 rpm adding 360 degrees a second, because
  // the model's rotation is rebuilt from scratch each frame.
  wheelRotation += collider.rpm() * kRpmToDegreesPerSecond * dt;
  const Quaternion rotation = wheel.rotation();
  model->SetRotation(rotation * Quaternion::Euler(wheelRotation, collider.steerAngle(), rotation.z));

  // Camber leans the top of each wheel the same way on both sides of the car.
  const Tyx_CarControllerV3& car = *carController.get();
  const bool positiveSide = car.transform().InverseTransformPoint(position).x > 0.0f;
  // The camber is set outright rather than added to the present rotation, so it does not build up
  // from frame to frame.
  wheel.SetLocalRotation(Quaternion::AngleAxis(positiveSide ? camber : -camber, Vector3::forward));

  if (engine::Transform* support = supportModel.get()) {
    const bool modelPositive = model->localPosition().x > 0.0f;
    // The support turns with the steering but not with wheelRotation, as it carries the wheel
    // without spinning.
    support->SetLocalRotation(Quaternion::Euler(0.0f, collider.steerAngle(), modelPositive ? -camber : camber));
    support->SetPosition(model->position());
  }
}

// Moves the references within the car over to the copy, list entries included, so that the copy
// does not steer, sound or animate the original. The terrain and the skid-mark manager are not
// remapped, being scene objects that both cars use.
void Tyx_WheelCollider::ClonedStep(const engine::CloneMap& map) {
  carController = map.Map(carController);
  rigid = map.Map(rigid);
  for (auto& wheel : allWheelColliders) wheel = map.Map(wheel);
  wheelModel = map.Map(wheelModel);
  supportModel = map.Map(supportModel);
  audioSource = map.Map(audioSource);
  for (auto& slot : allWheelParticles) slot = map.Map(slot);
  // The copy finds its own engine wheel on first use.
  wheelCollider_ = {};
}

}  // namespace game
