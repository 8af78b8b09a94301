#pragma once
// Tyx_CarControllerV3: the component on the body of every drivable car. It owns the physics
// body, finds its four wheels (and any extra rear wheels) and turns the driver's inputs into
// the car's behaviour. Game code steers it by writing its public fields, by Activate, and by
// StartEngine and KillEngine.
//
// Modes (Activate): parked (no control, engine off; every frame gas 0, brake, handbrake 1),
// driven by the local player, driven by a local AI that writes the inputs, and remote copy
// (kinematic; the network moves its body). A car announces itself to the scene registry at the
// end of the frame it is enabled in, unless its inputs come from outside.
//
// The engine starts one second after a start begins. A stop (KillEngine, SetEngine(false),
// Activate with start false) is final until the next start: every start takes a ticket from
// the car's counter, every stop advances it, and a waiting start whose ticket is no longer
// current does nothing when its second is up. Routines die with the car's object being
// deactivated (a waiting start or gear change is then gone); disabling the component leaves
// them running.
//
// A car lying on its side at walking pace is set upright and lifted after three seconds; the
// count starts again whenever the car is upright, fast or kinematic.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/curve.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace game {

class Tyx_Settings;
class Tyx_WheelCollider;

class Tyx_CarControllerV3 : public engine::Behaviour {
  BC_COMPONENT(Tyx_CarControllerV3, engine::Behaviour)

 public:
  enum class SteeringWheelRotateAround : int { XAxis = 0, YAxis = 1, ZAxis = 2 };
  enum class WheelType : int { FWD = 0, RWD = 1, AWD = 2, BIASED = 3 };
  enum class IndicatorsOn : int { Off = 0, Right = 1, Left = 2, All = 3 };

  static constexpr const char* kContactParticlesName = "All Contact Particles";
  static constexpr const char* kEngineStartSourceName = "Engine Start AudioSource";
  static constexpr const char* kWheelCollidersName = "Wheel Colliders";
  static constexpr double kEngineStartDelay = 1.0;  // s from a start to a running engine
  static constexpr float kResetSpeed = 5.0f;        // km/h: below it a tipped car counts down
  static constexpr float kResetDelay = 3.0f;        // s on its side before it is righted
  static constexpr float kResetLift = 3.0f;         // m

  // The device's class-wide events: a car announced (enabled, inputs its own), destroyed, and
  // in a collision (raised by the collision damage).
  static engine::Event<Tyx_CarControllerV3*>& OnTyxPlayerSpawned();
  static engine::Event<Tyx_CarControllerV3*>& OnTyxPlayerDestroyed();
  static engine::Event<Tyx_CarControllerV3*, const engine::physics::Collision&>& OnTyxPlayerCollision();

  // --- Body and shared state ----------------------------------------------------------------
  engine::Ref<engine::physics::Rigidbody> rigid;
  bool isSleeping = false;
  // Inputs come from outside (an AI driver or the network): the car neither reads its own
  // inputs nor parks itself.
  bool externalController = false;
  bool AIController() const { return externalController; }
  void SetAIController(bool external) { externalController = external; }

  // --- Wheels --------------------------------------------------------------------------------
  engine::Ref<engine::Transform> FrontLeftWheelTransform;
  engine::Ref<engine::Transform> FrontRightWheelTransform;
  engine::Ref<engine::Transform> RearLeftWheelTransform;
  engine::Ref<engine::Transform> RearRightWheelTransform;
  engine::Ref<Tyx_WheelCollider> FrontLeftWheelCollider;
  engine::Ref<Tyx_WheelCollider> FrontRightWheelCollider;
  engine::Ref<Tyx_WheelCollider> RearLeftWheelCollider;
  engine::Ref<Tyx_WheelCollider> RearRightWheelCollider;
  std::vector<engine::Ref<Tyx_WheelCollider>> allWheelColliders;
  // Further rear wheels (trucks): models and wheels of the same index.
  std::vector<engine::Ref<engine::Transform>> ExtraRearWheelsTransform;
  std::vector<engine::Ref<Tyx_WheelCollider>> ExtraRearWheelsCollider;
  bool applyEngineTorqueToExtraRearWheelColliders = true;
  engine::Ref<engine::Transform> SteeringWheel;
  engine::Quaternion orgSteeringWheelRot{0.0f, 0.0f, 0.0f, 0.0f};  // all zero: not taken yet
  SteeringWheelRotateAround steeringWheelRotateAround = SteeringWheelRotateAround::XAxis;
  float steeringWheelAngleMultiplier = 3.0f;
  WheelType _wheelTypeChoise = WheelType::RWD;
  float biasedWheelTorque = 100.0f;  // % of the torque to the rear axle in BIASED
  engine::Ref<engine::Transform> COM;

  // --- Control flags -------------------------------------------------------------------------
  bool canControl = true;
  bool remoteControl = false;
  bool engineRunning = false;
  bool semiAutomaticGear = false;
  bool canGoReverseNow = false;

  // --- Engine, gearbox, steering, fuel and heat ------------------------------------------------
  // One curve per gear: the torque factor over the wheels' speed (km/h). No curve for the
  // current gear gives no drive.
  std::vector<engine::Curve> engineTorqueCurve;
  std::vector<float> targetSpeedForGear;
  std::vector<float> maxSpeedForGear;
  float engineTorque = 2000.0f;
  float brakeTorque = 2000.0f;
  float minEngineRPM = 1000.0f;
  float maxEngineRPM = 7000.0f;
  float engineInertia = 1.0f;
  bool useRevLimiter = true;
  bool useExhaustFlame = true;
  bool useClutchMarginAtFirstGear = true;
  bool steerAngleSensitivityAdjuster = false;
  float steerAngle = 40.0f;
  float highspeedsteerAngle = 15.0f;
  float highspeedsteerAngleAtspeed = 100.0f;
  float antiRollFrontHorizontal = 5000.0f;
  float antiRollRearHorizontal = 5000.0f;
  float antiRollVertical = 0.0f;
  float downForce = 25.0f;
  float speed = 0.0f;  // km/h
  float orgMaxSpeed = 0.0f;
  float maxspeed = 220.0f;  // km/h
  float resetTime = 0.0f;
  float orgSteerAngle = 0.0f;
  bool useFuelConsumption = false;
  float fuelTankCapacity = 62.0f;
  float fuelTank = 62.0f;
  float fuelConsumptionRate = 0.1f;
  bool useEngineHeat = false;
  float engineHeat = 15.0f;
  float engineCoolingWaterThreshold = 60.0f;
  float engineHeatRate = 1.0f;
  float engineCoolRate = 1.0f;
  int currentGear = 0;
  int totalGears = 6;
  float gearShiftingDelay = 0.35f;  // s
  float gearShiftingThreshold = 0.85f;
  float clutchInertia = 0.25f;
  float orgGearShiftingThreshold = 0.0f;
  bool changingGear = false;
  bool NGear = false;  // neutral held
  int direction = 1;   // 1 forward, -1 reverse, 0 neutral
  float launched = 0.0f;
  bool autoGenerateGearCurves = true;
  bool autoGenerateTargetSpeedsForChangingGear = true;

  // --- Sound -----------------------------------------------------------------------------------
  engine::AssetRef<engine::audio::AudioClip> engineStartClip;
  // The gearbox's and the turbo's and nitro's sources: the reversing loop is made on creation,
  // the last gear change's one-shot with each change, the others on first use.
  engine::Ref<engine::audio::AudioSource> reversingSound;
  engine::Ref<engine::audio::AudioSource> gearShiftingSound;
  engine::Ref<engine::audio::AudioSource> turboSound;
  engine::Ref<engine::audio::AudioSource> NOSSound;
  engine::Ref<engine::audio::AudioSource> blowSound;
  // The engine layers, made on creation by kind (none with Off; High and Low with Legacy), and
  // the idle, wind and brake loops every car has. The engine step drives the layers; the frame
  // step the wind and brake.
  enum class AudioType : int { OneSource = 0, TwoSource = 1, ThreeSource = 2, Off = 3, Legacy = 4 };
  AudioType audioType = AudioType::OneSource;
  // Off-throttle layers as low-passed copies of the on-throttle clips, else their own clips.
  bool autoCreateEngineOffSounds = true;
  engine::AssetRef<engine::audio::AudioClip> engineClipHigh;
  engine::AssetRef<engine::audio::AudioClip> engineClipMed;
  engine::AssetRef<engine::audio::AudioClip> engineClipLow;
  engine::AssetRef<engine::audio::AudioClip> engineClipIdle;
  engine::AssetRef<engine::audio::AudioClip> engineClipHighOff;
  engine::AssetRef<engine::audio::AudioClip> engineClipMedOff;
  engine::AssetRef<engine::audio::AudioClip> engineClipLowOff;
  engine::Ref<engine::audio::AudioSource> engineSoundHigh;
  engine::Ref<engine::audio::AudioSource> engineSoundMed;
  engine::Ref<engine::audio::AudioSource> engineSoundLow;
  engine::Ref<engine::audio::AudioSource> engineSoundIdle;
  engine::Ref<engine::audio::AudioSource> engineSoundHighOff;
  engine::Ref<engine::audio::AudioSource> engineSoundMedOff;
  engine::Ref<engine::audio::AudioSource> engineSoundLowOff;
  engine::Ref<engine::audio::AudioSource> windSound;
  engine::Ref<engine::audio::AudioSource> brakeSound;
  float minEngineSoundPitch = 0.75f;
  float maxEngineSoundPitch = 1.75f;
  float minEngineSoundVolume = 0.05f;
  float maxEngineSoundVolume = 0.85f;
  float gasSoundVolume = 0.3f;
  float soundLowStart = 0.25f;
  float soundLowMax = 0.5f;
  float soundLowEnd = 0.8f;
  float minHighSoundPitch = 1.0f;
  float maxHighSoundPitch = 1.5f;
  float minHighSoundVolume = 0.05f;
  float maxHighSoundVolume = 0.5f;
  float minLowSoundPitch = 0.1f;
  float maxLowSoundPitch = 1.5f;
  float minLowSoundVolume = 0.05f;
  float maxLowSoundVolume = 0.3f;
  float minIdleSoundPitch = 1.0f;
  float maxIdleSoundPitch = 1.5f;
  float minIdleSoundVolume = 0.1f;
  float maxIdleSoundVolume = 0.3f;
  float maxTurboVolume = 0.3f;  // the turbo ranges are kept for the editor; the turbo fixes its pitch
  float minTurboPitch = 0.0f;
  float maxTurboPitch = 5.0f;
  // The sound set-up of creation: engine layers, idle, reversing, wind and brake loops.
  void CreateSounds();
  // The engine layers' volumes and pitches, every physics step after the engine.
  void EngineSounds();
  // Wind from the speed, brake squeal from the front wheels' braking, every frame.
  void WindAndBrakeSounds();

  // --- Contact sparks --------------------------------------------------------------------------
  engine::Ref<engine::GameObject> allContactParticles;

  // --- Inputs and engine speed -------------------------------------------------------------------
  float gasInput = 0.0f;
  float brakeInput = 0.0f;
  float steerInput = 0.0f;  // -1..1, positive right
  float clutchInput = 0.0f;  // 1 disengaged
  float handbrakeInput = 0.0f;
  float boostInput = 1.0f;  // 1 no boost
  bool cutGas = false;      // rev limiter
  float idleInput = 0.0f;
  float fuelInput = 0.0f;  // 1: the engine gets fuel
  bool permanentGas = false;
  float rawEngineRPM = 0.0f;
  float engineRPM = 0.0f;

  // --- Visuals and lights ------------------------------------------------------------------------
  engine::Ref<engine::GameObject> chassis;
  bool lowBeamHeadLightsOn = false;
  bool highBeamHeadLightsOn = false;
  IndicatorsOn indicatorsOn = IndicatorsOn::Off;
  float indicatorTimer = 0.0f;  // s

  // --- Damage --------------------------------------------------------------------------------------
  // A hard enough hit dents the body meshes around its contact points, plays sparks and a
  // crash sound; a repair smooths them back. Each car dents its own copies of the meshes (the
  // first mesh() read of a filter), so other cars of the model keep their shape.
  static constexpr const char* kCrashSoundName = "Crash Sound AudioSource";
  static constexpr float kRepairRate = 2.0f;  // of the gap per second
  // Undamaged vertices of one deformable mesh, and the working array of its size that a dent
  // or a repair pass fills, so neither allocates.
  struct originalMeshVerts {
    std::vector<engine::Vector3> meshVerts;
    std::vector<engine::Vector3> working;
  };
  bool useDamage = true;
  std::vector<originalMeshVerts> originalMeshData;
  // The meshes that dent; when left empty, creation takes every mesh filter under the car that
  // is not under a wheel model.
  std::vector<engine::Ref<engine::render::MeshFilter>> deformableMeshFilters;
  int damageFilter = engine::physics::kAllLayers;  // layers whose hits dent the car
  float randomizeVertices = 1.0f;
  float damageRadius = 0.5f;  // mesh units
  float minimumVertDistanceForDamagedMesh = 0.002f;
  bool repairNow = false;
  bool repaired = true;
  float maximumDamage = 0.5f;         // 0: unlimited
  float minimumCollisionForce = 5.0f;  // m/s of relative speed
  float damageMultiplier = 1.0f;
  int maximumContactSparkle = 5;
  std::vector<engine::Ref<engine::render::ParticleSystem>> contactSparkeList;
  engine::Vector3 localVector;                       // the current dent, in the car's space
  engine::Quaternion rot = engine::Quaternion::identity;  // turns dent offsets
  engine::Ref<engine::audio::AudioSource> crashSound;  // the last crash sound

  // Dents `mesh` around every contact point of `collision` (taken into `meshTransform`'s
  // space) by `localVector` scaled by `cos`, the nearness to the point and noise, each vertex
  // held within `maximumDamage` of its undamaged place; then normals and bounds.
  void DeformMesh(engine::render::Mesh& mesh, originalMeshVerts& originalVertices,
                  const engine::physics::Collision& collision, float cos, const engine::Transform& meshTransform,
                  const engine::Quaternion& rotation);
  // Plays the idle sparks at `contactPoint`, from the first up to the first still playing.
  void CollisionParticles(engine::Vector3 contactPoint);
  // The deformable meshes' current vertices become the undamaged shape.
  void LoadOriginalMeshData();
  // The creation step's damage set-up: the deformable meshes, their shape and the sparks.
  void DamageSetUp();
  // One repair pass (the frame step's, while `repairNow` and not `repaired`).
  void Repair(float dt);
  void CollisionEnterStep(const engine::physics::Collision& collision) override;

  // --- Stability aids ------------------------------------------------------------------------------
  bool ABS = true;
  bool TCS = true;
  bool ESP = true;
  bool steeringHelper = true;
  bool tractionHelper = true;
  float ABSThreshold = 0.35f;
  float TCSThreshold = 0.5f;
  float TCSStrength = 1.0f;
  float ESPThreshold = 0.25f;
  float ESPStrength = 0.5f;
  float steerHelperLinearVelStrength = 0.1f;
  float steerHelperAngularVelStrength = 0.1f;
  float tractionHelperStrength = 0.1f;
  bool ABSAct = false;
  bool TCSAct = false;
  bool ESPAct = false;
  bool underSteering = false;
  bool overSteering = false;
  bool driftingNow = false;
  float driftAngle = 0.0f;
  bool applyCounterSteering = true;
  float counterSteeringFactor = 1.0f;
  float frontSlip = 0.0f;
  float rearSlip = 0.0f;
  float oldRotation = 0.0f;  // the body's yaw at the steer helper's last step, degrees
  // The steer helper's two child transforms, made in its first step.
  engine::Ref<engine::Transform> velocityDirection;
  engine::Ref<engine::Transform> steeringDirection;
  float velocityAngle = 0.0f;  // degrees
  float angle = 0.0f;          // the body's side-slip, radians
  float angularVelo = 0.0f;    // yaw rate, rad/s

  // --- Turbo and nitro ------------------------------------------------------------------------------
  float turboBoost = 0.0f;
  float NoS = 100.0f;
  float NoSConsumption = 25.0f;
  float NoSRegenerateTime = 10.0f;
  bool useNOS = false;
  bool useTurbo = false;
  float rpmDot = 0.0f;  // engineRPM / maxEngineRPM
  float RpmDot() const { return rpmDot; }

  // --- Derived inputs: every consumer reads these, not the raw fields ---------------------------------
  // The fuel flag while the tank holds fuel; an empty tank stops a running engine.
  float _fuelInput();
  // Gas with the pedals swapped in reverse under the automatic gearbox; 0 without fuel, during
  // a gear change or at the rev limiter.
  float _gasInput();
  void Set_gasInput(float value) { gasInput = value; }
  float _brakeInput();
  void Set_brakeInput(float value) { brakeInput = value; }
  // The boost factor while nitro is on, stocked above 5 and the gas at least half down; else 1.
  float _boostInput();
  float _steerInput() const { return steerInput + _counterSteerInput(); }
  float _counterSteerInput() const { return applyCounterSteering ? driftAngle * counterSteeringFactor : 0.0f; }
  bool automaticGear();
  bool autoReverse();
  bool runEngineAtAwake();

  // --- Driving interface ------------------------------------------------------------------------------
  // Parked (start false), driven here by a person or an AI, or a remote copy (start, not local).
  void Activate(bool start, bool local, bool human);
  // Begins the delayed start; with `instantStart` the engine runs at once.
  void StartEngine();
  void StartEngine(bool instantStart);
  // Fuel off and engine stopped at once; a start still waiting is dropped.
  void KillEngine();
  void SetEngine(bool state);
  void SetCanControl(bool state) { canControl = state; }
  // Switches every wheel's ground particles on or off (the customisation preview).
  void PreviewSmokeParticle(bool state);
  void KillOrStartEngine();
  // Manual shifting: up from reverse goes to first; down from first engages reverse.
  void GearShiftUp();
  void GearShiftDown();
  // Starts the gear-change routine towards `gear` (-1 reverse).
  void StartChangeGear(int gear) { StartRoutine(ChangeGear(gear)); }

  // --- The physics step's parts, in the step's order ------------------------------------------------
  // Gear speeds every step; torque curves when the top speed or shift threshold changed.
  void SetTorqueCurves();
  // Speed, steering lock, engine speed and reverse permission.
  void Engine();
  // Reverse engagement, automatic shifts and the reversing sound.
  void GearBox();
  void Clutch();
  void RevLimiter();
  void Turbo();
  void NOS();
  void Fuel();
  void EngineHeat();
  // Suspension travel of the anti-roll bars: 0 fully compressed, 1 fully extended; 1 in the
  // air (or without the wheel).
  float SuspensionTravel(const engine::Ref<Tyx_WheelCollider>& wheel, bool* grounded = nullptr) const;
  void AntiRollBars();
  // Drift flag and angle from the rear-right wheel's sideways slip.
  void DriftVariables();
  // The drift preset's yaw torque while the rear-left wheel touches the ground.
  void DriftTorque();
  void SteerHelper();
  void TractionHelper();
  void ESPCheck(float frontSteerAngle);

  // The aids' rules on given values.
  struct WheelTravel {
    float frontLeft = 1.0f, frontRight = 1.0f, rearLeft = 1.0f, rearRight = 1.0f;
    bool frontLeftGrounded = false, frontRightGrounded = false, rearLeftGrounded = false, rearRightGrounded = false;
  };
  // Force of the bars along each wheel's up (N); a wheel in the air gets none.
  struct AntiRollForces {
    float frontLeft = 0.0f, frontRight = 0.0f, rearLeft = 0.0f, rearRight = 0.0f;
  };
  static AntiRollForces AntiRoll(const WheelTravel& travel, float front, float rear, float vertical);
  static float DriftAngleFor(float rearSidewaysSlip, float speedKmh);
  // A front wheel's sideways grip factor: loosened by the yaw rate while it steers against the
  // body's side-slip `slideAngle`.
  static float TractionHelpedStiffness(float slideAngle, float wheelSteerAngle, float strength, float yawRate);
  struct Stability {
    bool under = false, over = false, act = false;
  };
  static Stability ESPFor(float frontSlip, float rearSlip, float threshold);

  // The up-shift speed of `gear`; with fewer than two gears there is none, and the first
  // gear's top speed stands in.
  float TargetSpeedForGear(int gear) const;
  // The top speed of `gear` (clamped into the table; 0 without one).
  float MaxSpeedForGear(int gear) const;

  // Editor helper: one wheel object with an engine wheel collider and a Tyx_WheelCollider per
  // wheel model, under a new child "Wheel Colliders", then the four wheel fields set. Without
  // all four wheel models it logs and makes nothing.
  void CreateWheelColliders();

  // The device's settings asset, cached on first use.
  Tyx_Settings& TyxSettings();

  void CreationStep() override;
  void EnableStep() override;
  void FrameStep() override;
  void PhysicsStep() override;
  void DestroyStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine AnnounceAtEndOfFrame();
  engine::Routine StartEngineDelayed(std::uint64_t ticket);
  engine::Routine ChangeGear(int gear);
  // Ends every start still waiting.
  void StopEngineAndStarts();
  // The names of the pieces a car cannot run without that it lacks ("" when complete).
  std::string MissingPieces() const;
  void ApplyBehaviorPreset();
  void ReadLocalInputs();
  void UpsideDownReset(float dt);
  void TurnSteeringWheel();
  // The automatic gearbox: the settings' automatic gear and not semi-automatic.
  bool AutomaticBox();
  // The length of the physics step being run, s.
  static float StepTime();
  // The car's velocity along its own forward axis, m/s.
  float ForwardVelocity() const;
  void SleepTest();
  void MakeReversingSound();
  void MakeBlowSound();
  // A random clip of `clips` played on `source` (nothing without clips or source).
  static void PlayRandomClip(engine::audio::AudioSource* source,
                             const std::vector<engine::AssetRef<engine::audio::AudioClip>>& clips);

  Tyx_Settings* settings_ = nullptr;
  std::uint64_t engineStartTicket_ = 0;
};

}  // namespace game
