#pragma once
// Tyx_WheelCollider: one per wheel of a car, on the object of the engine's wheel collider. It
// turns the controller's state into motor torque, brake torque and steering for its wheel,
// applies the wheel's part of traction control, anti-lock braking and stability braking, takes
// its grip, damping and skid sound from the surface under it, emits ground particles while it
// skids and places the visible wheel model (suspension travel, spin, steering and camber).
//
// Each wheel applies the drive, steer, brake and stability rules to itself only, when it is
// one of the wheels a rule names; it knows which by identity with the controller's four wheel
// fields and its extra rear wheels. Both steps skip while the controller is disabled, the car
// is asleep or the car is a remote copy, so a parked car keeps its last torques and pose.

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"

namespace game {

class Tyx_CarControllerV3;
class Tyx_GroundMaterials;
class Tyx_Settings;
class Tyx_Skidmarks;

class Tyx_WheelCollider : public engine::Behaviour {
  BC_COMPONENT(Tyx_WheelCollider, engine::Behaviour)

 public:
  using FrictionCurve = engine::physics::WheelFrictionCurve;

  static constexpr const char* kSkidSoundName = "Skid Sound AudioSource";
  static constexpr float kTCSMinRPM = 100.0f;        // slower wheels get no traction control
  static constexpr float kHandbrakeGripFactor = 0.75f;  // rear sideways grip, handbrake pulled
  static constexpr float kSkidSoundMinSpeed = 1.0f;  // m/s

  // The engine wheel collider on the same object, found on first use and cached.
  engine::physics::WheelCollider* wheelCollider();
  // The device's assets, cached on first use.
  Tyx_Settings& TyxSettings();
  Tyx_GroundMaterials& TyxGroundMaterials();

  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<engine::physics::Rigidbody> rigid;
  std::vector<engine::Ref<Tyx_WheelCollider>> allWheelColliders;

  // The visible wheel, assigned by the controller on creation; a caliper or hub that steers
  // but does not spin.
  engine::Ref<engine::Transform> wheelModel;
  engine::Ref<engine::Transform> supportModel;

  float wheelRotation = 0.0f;  // degrees of spin
  float camber = 0.0f;         // degrees
  float wheelRPMToSpeed = 0.0f;  // km/h

  // The scene's skid-mark mesh; none until one exists.
  engine::Ref<Tyx_Skidmarks> skidmarks;
  float startSlipValue = 0.25f;  // slip above which the wheel skids
  int lastSkidmark = -1;         // previous mark section, -1 none

  float wheelSlipAmountForward = 0.0f;
  float wheelSlipAmountSideways = 0.0f;
  float totalSlip = 0.0f;

  FrictionCurve forwardFrictionCurve;
  FrictionCurve sidewaysFrictionCurve;

  engine::Ref<engine::audio::AudioSource> audioSource;
  engine::audio::AudioClip* audioClip = nullptr;  // skid clip of the current ground

  // One slot per ground row (list index = row index); a row without a template has none.
  std::vector<engine::Ref<engine::render::ParticleSystem>> allWheelParticles;

  float tractionHelpedSidewaysStiffness = 1.0f;
  float minForwardStiffness = 0.75f;
  float maxForwardStiffness = 1.0f;
  float minSidewaysStiffness = 0.75f;
  float maxSidewaysStiffness = 1.0f;

  // The active terrain's splat map, read on creation (none without a terrain).
  engine::Ref<engine::physics::Terrain> mTerrainData;
  int alphamapWidth = 0;
  int alphamapHeight = 0;
  float mNumTextures = 0.0f;

  float compression = 0.0f;  // smoothed, places the wheel model

  // --- Driving ---------------------------------------------------------------------------------
  void ApplyMotorTorque(float torque);
  void ApplyBrakeTorque(float brake);
  void ApplySteering();
  static FrictionCurve SetFrictionCurves(FrictionCurve curve, float extremumSlip, float extremumValue,
                                         float asymptoteSlip, float asymptoteValue);
  // Any wheel of the car slips more than this wheel's skid threshold.
  bool isSkidding() const;
  // No drive above the car's top speed or with its engine off.
  bool OverTorque() const;

  // The wheel-level aid rules on given values. Traction control: the torque after the cut (or
  // addition) and whether it acted; a wheel slower than 100 rpm is left alone.
  struct TractionResult {
    float torque = 0.0f;
    bool active = false;
  };
  static TractionResult TractionControl(float torque, float rpm, float forwardSlip, float startSlip, float strength,
                                        float engineTorque);
  // Anti-lock braking releases the wheel for this step (the handbrake at most 0.1).
  static bool AntiLockReleases(float forwardSlip, float brake, float handbrake, float threshold);

  // The drift preset's friction for a drift amount `d` (writes both curves).
  void ApplyDriftFriction(float d);

  // --- Ground ------------------------------------------------------------------------------------
  // Row of the ground table under the wheel; 0 without contact or a matching row.
  int GetGroundMaterialIndex();
  void GetTerrainData();
  engine::Vector3 ConvertToSplatMapCoordinate(engine::Vector3 position) const;

  // Switches emission of every ground particle system of this wheel.
  void SetParticlesEmitting(bool state);

  bool IsFrontWheel() const;
  // The two rear wheels and the extra rear wheels.
  bool IsRearWheel() const;

  void CreationStep() override;
  void PhysicsStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool Active() const;
  bool IsExtraRearWheel() const;
  void ApplyBehaviorPreset();
  void MakeSkidSound();
  // The scene's skid-mark mesh: the one in the scene, else a new one from the settings'
  // template; none with skid marks switched off or without the template (logged once).
  void FindSkidmarks();
  void MakeParticles();
  void UpdateFrictions(float dt);
  void UpdateSkidSlips(float dt);
  void UpdateSkidSound();
  void AlignWheelModel(float dt);
  bool GroundHit(engine::physics::WheelHit& hit) const;

  engine::Ref<engine::physics::WheelCollider> wheelCollider_;
  Tyx_Settings* settings_ = nullptr;
  Tyx_GroundMaterials* groundMaterials_ = nullptr;
  int audioClipRow_ = -1;  // the ground row `audioClip` was taken from
};

}  // namespace game
