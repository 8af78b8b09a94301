/*
 * Runs a car's life cycle: creation checks and wires the parts, the frame step gathers inputs and
 * handles parking and righting, and the physics step calls the drivetrain and stability parts in a
 * fixed order. Raw input fields are written by the keyboard, the parked state or outside code,
 * then read through the underscore methods, which apply fuel, gear changes and the reverse pedal
 * swap. Engine starts are delayed routines checked against a ticket counter, so a stop overrides a
 * start still waiting. Spawn and destroy events tell listeners when a car comes and goes.
 */
#include "game/vehicles/tyx_car_controller_v3.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_chassis.h"
#include "game/vehicles/tyx_create_audio_source.h"
#include "game/vehicles/tyx_settings.h"
#include "game/vehicles/tyx_wheel_collider.h"

namespace game {

namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
using engine::input::Input;

// The class-wide events, one set per device so that two phones in one process never hear
// each other's cars.
struct ControllerEvents {
  engine::Event<Tyx_CarControllerV3*> spawned;
  engine::Event<Tyx_CarControllerV3*> destroyed;
  engine::Event<Tyx_CarControllerV3*, const engine::physics::Collision&> collision;
};

// Subscribing and raising have to happen under the same current device, because each call looks up
// that device's own set.
ControllerEvents& Events() { return engine::DeviceLocal<ControllerEvents>::Current(); }

float FrameDelta() { return static_cast<float>(engine::Device::Current()->time().dt); }

// The wheel collider values of a new wheel made by CreateWheelColliders.
constexpr float kWheelSpring = 40000.0f;
constexpr float kWheelDamper = 1500.0f;
constexpr float kWheelTarget = 0.5f;
constexpr float kWheelSuspensionDistance = 0.2f;
constexpr float kWheelForcePoint = 0.0f;
constexpr float kWheelMass = 40.0f;
constexpr float kWheelDamping = 1.0f;
constexpr engine::physics::WheelFrictionCurve kForwardFriction{0.3f, 1.0f, 0.8f, 0.6f, 1.5f};
constexpr engine::physics::WheelFrictionCurve kSidewaysFriction{0.3f, 1.0f, 0.5f, 0.8f, 1.5f};

// The largest half-extent of the renderers of a wheel model (its own or its children's), in
// world units; 0 without one.
float LargestRendererExtent(const engine::Transform& model) {
  float largest = 0.0f;
  for (const engine::render::Renderer* renderer : model.GetComponentsInChildren<engine::render::Renderer>(true)) {
    // A wheel 0.7 across and 0.2 wide has half-extents of 0.35 and 0.1, so the largest one is its
    // radius.
    const Vector3 e = renderer->bounds().extents;
    largest = std::max({largest, e.x, e.y, e.z});
  }
  return largest;
}

}  // namespace

engine::Event<Tyx_CarControllerV3*>& Tyx_CarControllerV3::OnTyxPlayerSpawned() { return Events().spawned; }
engine::Event<Tyx_CarControllerV3*>& Tyx_CarControllerV3::OnTyxPlayerDestroyed() { return Events().destroyed; }
engine::Event<Tyx_CarControllerV3*, const engine::physics::Collision&>& Tyx_CarControllerV3::OnTyxPlayerCollision() {
  return Events().collision;
}

Tyx_Settings& Tyx_CarControllerV3::TyxSettings() {
  if (settings_ == nullptr) settings_ = Tyx_Settings::Instance();
  return *settings_;
}

// --- Derived inputs ------------------------------------------------------------------------------

float Tyx_CarControllerV3::_fuelInput() {
  // Reading has a side effect: with an empty tank it clears the fuel flag and stops the engine.
  // _gasInput() and, through it, _boostInput() come past here, so a mere look at the gas can
  // switch the engine off.
  if (fuelTank > 0.0f) return fuelInput;
  fuelInput = 0.0f;
  engineRunning = false;
  return 0.0f;
}

// A semi-automatic car counts as manual here even when the settings ask for automatic gears, so
// its pedals are not swapped in reverse.
bool Tyx_CarControllerV3::AutomaticBox() { return TyxSettings().useAutomaticGear && !semiAutomaticGear; }

float Tyx_CarControllerV3::_gasInput() {
  // The fuel test comes first so that an empty tank stops the engine even in the middle of a gear
  // change.
  if (_fuelInput() <= 0.0f) return 0.0f;
  if (changingGear || cutGas) return 0.0f;
  // In reverse the brake pedal drives: with direction -1, brakeInput 0.8 and gasInput 0, this
  // returns 0.8 and _brakeInput() returns 0. Neutral (direction 0) takes the swapped side too.
  if (AutomaticBox()) return Mathf::Clamp01(direction == 1 ? gasInput : brakeInput);
  return Mathf::Clamp01(gasInput);
}

float Tyx_CarControllerV3::_brakeInput() {
  if (!AutomaticBox()) return Mathf::Clamp01(brakeInput);
  if (cutGas) return 0.0f;
  return Mathf::Clamp01(direction == 1 ? brakeInput : gasInput);
}

float Tyx_CarControllerV3::_boostInput() {
  // The test uses the derived gas, so in automatic reverse it is the brake pedal that has to be
  // half down, and the boost falls back to 1 during a gear change.
  if (useNOS && NoS > 5.0f && _gasInput() >= 0.5f) return boostInput;
  return 1.0f;
}

// This is the bare setting; AutomaticBox() is the one that also takes semiAutomaticGear into
// account.
bool Tyx_CarControllerV3::automaticGear() { return TyxSettings().useAutomaticGear; }
bool Tyx_CarControllerV3::autoReverse() { return TyxSettings().autoReverse; }
bool Tyx_CarControllerV3::runEngineAtAwake() { return TyxSettings().runEngineAtAwake; }

// --- Driving interface ---------------------------------------------------------------------------

void Tyx_CarControllerV3::Activate(bool start, bool local, bool human) {
  // A local AI car (true, true, false) gets both canControl and externalController, so FrameStep()
  // neither reads the keys for it nor parks it. A remote copy has no control, but its
  // externalController flag makes FrameStep() skip the parked branch. With start false all the
  // flags are cleared and the body is dynamic again, so a parked car can be pushed.
  SetEngine(start && local);
  canControl = start && local;
  externalController = start && !(local && human);
  remoteControl = start && !local;
  if (engine::physics::Rigidbody* body = rigid.get()) body->SetIsKinematic(remoteControl);
}

// The counter is advanced before the routine receives it, so the newest start holds the current
// ticket and the older ones lose theirs.
void Tyx_CarControllerV3::StartEngine() { StartRoutine(StartEngineDelayed(++engineStartTicket_)); }

void Tyx_CarControllerV3::StartEngine(bool instantStart) {
  if (!instantStart) {
    StartEngine();
    return;
  }
  ++engineStartTicket_;  // a start still waiting has nothing left to do
  fuelInput = 1.0f;
  engineRunning = true;
}

void Tyx_CarControllerV3::StopEngineAndStarts() {
  // Advancing the counter is what cancels a waiting start: if that start took ticket 1, the
  // counter is now 2, and the routine finds the mismatch when its delay is up. Clearing the flags
  // alone would let it switch the engine back on.
  ++engineStartTicket_;
  fuelInput = 0.0f;
  engineRunning = false;
}

void Tyx_CarControllerV3::KillEngine() { StopEngineAndStarts(); }

void Tyx_CarControllerV3::SetEngine(bool state) {
  if (state) {
    StartEngine();
  } else {
    StopEngineAndStarts();
  }
}

void Tyx_CarControllerV3::PreviewSmokeParticle(bool state) {
  for (const auto& wheel : allWheelColliders) {
    // Wheels whose reference has become empty are passed over.
    if (Tyx_WheelCollider* w = wheel.get()) w->SetParticlesEmitting(state);
  }
}

void Tyx_CarControllerV3::KillOrStartEngine() {
  // While a start is waiting engineRunning is still false, so another press begins a new start and
  // the delay counts again from that press.
  if (engineRunning) {
    KillEngine();
  } else {
    StartEngine();
  }
}

void Tyx_CarControllerV3::GearShiftUp() {
  // Gears run from 0 to totalGears - 1: with 6 gears, 4 can go up to 5, and 5 stays. In reverse
  // the target is gear 0 whatever currentGear holds.
  if (currentGear < totalGears - 1 && !changingGear) StartRoutine(ChangeGear(direction == -1 ? 0 : currentGear + 1));
}

void Tyx_CarControllerV3::GearShiftDown() {
  // From gear 0 the target is -1, which ChangeGear() takes as reverse; once currentGear is below 0
  // there is nothing lower to ask for.
  if (currentGear >= 0) StartRoutine(ChangeGear(currentGear - 1));
}

engine::Routine Tyx_CarControllerV3::StartEngineDelayed(std::uint64_t ticket) {
  // A start on a running engine clears engineRunning until the delay is up, and FrameStep() holds
  // the brake and handbrake at 1 for that time.
  engineRunning = false;
  Tyx_CreateAudioSource::NewAudioSource(gameObject(), kEngineStartSourceName, 5.0f, 10.0f, 1.0f, engineStartClip.get(),
                                        false, true, true);
  co_await engine::WaitSeconds(kEngineStartDelay);
  // A stop or a later start since this one began has the last word.
  if (ticket == engineStartTicket_) {
    engineRunning = true;
    fuelInput = 1.0f;
  }
  co_await engine::WaitSeconds(kEngineStartDelay);
}

// --- Creation ------------------------------------------------------------------------------------

std::string Tyx_CarControllerV3::MissingPieces() const {
  // All the absent pieces are gathered rather than just the first, so one log line names
  // everything to be set up, for example "COM, RearLeftWheelCollider".
  std::string missing;
  const auto add = [&missing](bool absent, const char* piece) {
    if (!absent) return;
    if (!missing.empty()) missing += ", ";
    missing += piece;
  };
  add(rigid.get() == nullptr, "its Rigidbody");
  add(COM.get() == nullptr, "COM");
  add(FrontLeftWheelCollider.get() == nullptr, "FrontLeftWheelCollider");
  add(FrontRightWheelCollider.get() == nullptr, "FrontRightWheelCollider");
  add(RearLeftWheelCollider.get() == nullptr, "RearLeftWheelCollider");
  add(RearRightWheelCollider.get() == nullptr, "RearRightWheelCollider");
  return missing;
}

void Tyx_CarControllerV3::CreationStep() {
  Tyx_Settings& settings = TyxSettings();
  settings.ApplyFixedTimeStep();

  // The body has to be looked up before MissingPieces(), which counts an empty rigid as a missing
  // part.
  rigid = GetComponent<engine::physics::Rigidbody>();
  // Every step and frame reads the body, the centre of mass and the four wheels: a car
  // without one of them stays off rather than failing on first use.
  const std::string missing = MissingPieces();
  if (!missing.empty()) {
    engine::Log::Error("Tyx_CarControllerV3 \"" + gameObject().name() + "\" is missing " + missing +
                       "; the controller is disabled");
    SetEnabled(false);
    return;
  }
  rigid->SetMaxAngularVelocity(settings.maxAngularVelocity);

  // The list is rebuilt from the hierarchy, so it also takes in extra rear wheels and drops
  // anything it held before.
  allWheelColliders.clear();
  for (Tyx_WheelCollider* wheel : GetComponentsInChildren<Tyx_WheelCollider>(true)) allWheelColliders.emplace_back(wheel);
  FrontLeftWheelCollider->wheelModel = FrontLeftWheelTransform;
  FrontRightWheelCollider->wheelModel = FrontRightWheelTransform;
  RearLeftWheelCollider->wheelModel = RearLeftWheelTransform;
  RearRightWheelCollider->wheelModel = RearRightWheelTransform;
  // Models and wheels pair up by index, and the shorter list ends the loop; an empty wheel entry
  // is skipped without shifting the later pairs.
  for (std::size_t i = 0; i < ExtraRearWheelsCollider.size() && i < ExtraRearWheelsTransform.size(); ++i) {
    if (Tyx_WheelCollider* wheel = ExtraRearWheelsCollider[i].get()) wheel->wheelModel = ExtraRearWheelsTransform[i];
  }

  // Keeps the steering lock the car was set up with, apart from steerAngle itself.
  orgSteerAngle = steerAngle;

  engine::GameObject* particles = engine::GameObject::Create(kContactParticlesName);
  particles->transform().SetParent(&transform(), false);
  allContactParticles = particles;

  ApplyBehaviorPreset();
  SetTorqueCurves();
  CreateSounds();
  if (useDamage) DamageSetUp();
  // A chassis that already carries the component keeps it, so none is added twice.
  if (engine::GameObject* body = chassis.get(); body != nullptr && body->GetComponent<Tyx_Chassis>() == nullptr) {
    body->AddComponent<Tyx_Chassis>();
  }
}

void Tyx_CarControllerV3::ApplyBehaviorPreset() {
  using Behavior = Tyx_Settings::BehaviorType;
  // Most preset values are limits rather than replacements, so a car tuned within them keeps its
  // own numbers. Under Racing an anti-roll of 5000 rises to 10000 while 15000 stays, and a linear
  // steer helper strength of 0.1 becomes 0.25. The results overwrite the public fields, and the
  // earlier values are not kept.
  const auto atLeast = [](float& value, float low) { value = std::max(value, low); };
  const auto clamp = [](float& value, float low, float high) { value = Mathf::Clamp(value, low, high); };
  const auto arcadeFlags = [this] {
    tractionHelper = true;
    ABS = false;
    TCS = false;
    ESP = false;
    steeringHelper = true;
  };
  switch (TyxSettings().behaviorType) {
    case Behavior::Simulator:
      atLeast(antiRollFrontHorizontal, 1000.0f);
      atLeast(antiRollRearHorizontal, 1000.0f);
      break;
    case Behavior::Racing:
      steeringHelper = true;
      tractionHelper = true;
      clamp(steerHelperLinearVelStrength, 0.25f, 1.0f);
      clamp(steerHelperAngularVelStrength, 0.25f, 1.0f);
      clamp(tractionHelperStrength, 0.25f, 1.0f);
      atLeast(antiRollFrontHorizontal, 10000.0f);
      atLeast(antiRollRearHorizontal, 10000.0f);
      break;
    case Behavior::SemiArcade:
      arcadeFlags();
      clamp(steerHelperLinearVelStrength, 0.5f, 1.0f);
      steerHelperAngularVelStrength = 1.0f;
      clamp(tractionHelperStrength, 0.25f, 1.0f);
      atLeast(antiRollFrontHorizontal, 10000.0f);
      atLeast(antiRollRearHorizontal, 10000.0f);
      clamp(gearShiftingDelay, 0.0f, 0.1f);
      break;
    case Behavior::Drift:
      arcadeFlags();
      clamp(highspeedsteerAngle, 40.0f, 50.0f);
      // The inner max keeps the upper limit from falling below the lower one: a top speed of 220
      // gives the range 100 to 220, while a top speed of 80 gives 100 to 100.
      clamp(highspeedsteerAngleAtspeed, 100.0f, std::max(100.0f, maxspeed));
      // The helper strengths are set outright here, so the car's own tuning of these three has no
      // effect under this preset.
      steerHelperAngularVelStrength = 0.05f;
      steerHelperLinearVelStrength = 0.0f;
      tractionHelperStrength = 0.05f;
      atLeast(engineTorque, 2000.0f);
      atLeast(antiRollFrontHorizontal, 1000.0f);
      atLeast(antiRollRearHorizontal, 1000.0f);
      clamp(gearShiftingDelay, 0.0f, 0.15f);
      if (engine::physics::Rigidbody* body = rigid.get()) body->SetAngularDrag(Mathf::Clamp(body->angularDrag(), 0.5f, 1.0f));
      break;
    case Behavior::Fun:
      arcadeFlags();
      clamp(steerHelperLinearVelStrength, 0.5f, 1.0f);
      steerHelperAngularVelStrength = 1.0f;
      clamp(highspeedsteerAngle, 30.0f, 50.0f);
      clamp(highspeedsteerAngleAtspeed, 100.0f, std::max(100.0f, maxspeed));
      atLeast(antiRollFrontHorizontal, 20000.0f);
      atLeast(antiRollRearHorizontal, 20000.0f);
      clamp(gearShiftingDelay, 0.0f, 0.1f);
      break;
    case Behavior::Custom:
      break;
  }
}

void Tyx_CarControllerV3::EnableStep() {
  StartRoutine(AnnounceAtEndOfFrame());
  // Routines end when the object is deactivated, so a gear change cut off that way could leave
  // changingGear set, and _gasInput() would then stay at 0 after the car is enabled again.
  currentGear = 0;
  changingGear = false;
}

engine::Routine Tyx_CarControllerV3::AnnounceAtEndOfFrame() {
  // Waiting lets the code that spawns the car call Activate() within the same frame;
  // externalController is read only after the wait, so the final mode decides whether the car is
  // announced.
  co_await engine::EndOfFrame{};
  if (!externalController) OnTyxPlayerSpawned().Raise(this);
}

namespace {

// The driving camera below `root`, doomed with it or not (lookups skip doomed components).
Tyx_Camera* RiderCamera(engine::Transform& root) {
  // The search goes depth first and begins with the children, so a camera component on root's own
  // object is not considered, and the first one found wins.
  for (int i = 0; i < root.childCount(); ++i) {
    engine::Transform& child = *root.GetChild(i);
    engine::GameObject& go = child.gameObject();
    for (std::size_t c = 0; c < go.componentCount(); ++c) {
      engine::Component& component = go.componentAt(c);
      if (component.GetType().IsA(Tyx_Camera::StaticType())) return static_cast<Tyx_Camera*>(&component);
    }
    if (Tyx_Camera* below = RiderCamera(child)) return below;
  }
  return nullptr;
}

}  // namespace

void Tyx_CarControllerV3::DestroyStep() {
  // Listeners hear of it first, while the camera is still attached to the car.
  OnTyxPlayerDestroyed().Raise(this);
  // The driver's camera riding on the car (hood, wheel or its own chase frame) lets go, so it
  // outlives the car.
  if (!canControl) return;
  if (Tyx_Camera* rig = RiderCamera(transform())) rig->transform().SetParent(nullptr, true);
}

// --- Per frame -----------------------------------------------------------------------------------

void Tyx_CarControllerV3::FrameStep() {
  const float dt = FrameDelta();
  if (canControl) {
    if (!externalController) ReadLocalInputs();
  } else if (!externalController) {
    // Parked: held by brake and handbrake (below), pushable, no boost.
    gasInput = 0.0f;
    brakeInput = 0.0f;
    handbrakeInput = 1.0f;
    boostInput = 1.0f;
  }
  WindAndBrakeSounds();
  UpsideDownReset(dt);
  if (useDamage) Repair(dt);
  TurnSteeringWheel();
  indicatorTimer += dt;
  const float gas = _gasInput();
  // A build-up between 0 and 1: full gas fills it from empty in one second and half gas in two,
  // while gas below 0.1 drains it at a full unit per second.
  launched = Mathf::Clamp01(gas >= 0.1f ? launched + gas * dt : launched - dt);
  // This check stays after the _gasInput() call above, which may itself have just stopped the
  // engine on an empty tank. It overrides whatever the driver or outside code put into the two
  // brakes.
  if (!engineRunning) {
    brakeInput = 1.0f;
    handbrakeInput = 1.0f;
  }
}

void Tyx_CarControllerV3::ReadLocalInputs() {
  Tyx_Settings& settings = TyxSettings();
  // With another controller type the input fields are left as they are, for other code to fill.
  if (settings.controllerType == Tyx_Settings::ControllerType::Keyboard) {
    const float vertical = engine::input::VirtualInput::GetAxis(settings.verticalInput);
    // The axis may be negative here: at -0.6 the gas holds -0.6, which _gasInput() clamps to 0,
    // and the brake becomes 0.6.
    gasInput = vertical;
    brakeInput = Mathf::Clamp01(-vertical);
    steerInput = engine::input::VirtualInput::GetAxis(settings.horizontalInput);
    handbrakeInput = Input::GetKey(settings.handbrakeKB) ? 1.0f : 0.0f;
    boostInput = Input::GetKey(settings.boostKB) ? 2.5f : 1.0f;
    if (Input::GetKeyDown(settings.lowBeamHeadlightsKB)) lowBeamHeadLightsOn = !lowBeamHeadLightsOn;
    if (Input::GetKeyDown(settings.highBeamHeadlightsKB)) highBeamHeadLightsOn = true;
    if (Input::GetKeyUp(settings.highBeamHeadlightsKB)) highBeamHeadLightsOn = false;
    if (Input::GetKeyDown(settings.startEngineKB)) KillOrStartEngine();
    const auto indicator = [this](engine::input::KeyCode key, IndicatorsOn value) {
      // Pressing the key of the active indicator turns it off; pressing another switches straight
      // over, so Left followed by the hazard key gives All.
      if (Input::GetKeyDown(key)) indicatorsOn = indicatorsOn == value ? IndicatorsOn::Off : value;
    };
    indicator(settings.rightIndicatorKB, IndicatorsOn::Right);
    indicator(settings.leftIndicatorKB, IndicatorsOn::Left);
    indicator(settings.hazardIndicatorKB, IndicatorsOn::All);
    if (Input::GetKeyDown(settings.NGear)) NGear = true;
    if (Input::GetKeyUp(settings.NGear)) NGear = false;
    if (!settings.useAutomaticGear) {
      if (Input::GetKeyDown(settings.shiftGearUp)) GearShiftUp();
      if (Input::GetKeyDown(settings.shiftGearDown)) GearShiftDown();
    }
  }
  // Set last, and outside the keyboard branch, so it overrides the axis and works with every
  // controller type.
  if (permanentGas) gasInput = 1.0f;
}

void Tyx_CarControllerV3::UpsideDownReset(float dt) {
  const engine::physics::Rigidbody* body = rigid.get();
  // The test expects roll as 0 to 360 degrees: a car lying on one side at 90 or on the other at
  // 270 counts as tipped, while a lean of 30 or 330 does not.
  const float roll = transform().eulerAngles().z;
  const bool tipped = speed < kResetSpeed && body != nullptr && !body->isKinematic() && TyxSettings().autoReset &&
                      roll > 60.0f && roll < 300.0f;
  // The count is of one unbroken spell on the side: a car that was upright, fast or moved by
  // the network in between starts again from 0.
  if (!tipped) {
    resetTime = 0.0f;
    return;
  }
  resetTime += dt;
  if (resetTime <= kResetDelay) return;
  engine::Transform& pose = transform();
  // Only the heading survives; pitch and roll are zeroed. The lift gives the car room to turn over
  // above the ground and drop onto its wheels.
  pose.SetPositionAndRotation(pose.position() + Vector3{0.0f, kResetLift, 0.0f},
                              Quaternion::Euler(0.0f, pose.eulerAngles().y, 0.0f));
  resetTime = 0.0f;
}

void Tyx_CarControllerV3::TurnSteeringWheel() {
  engine::Transform* wheel = SteeringWheel.get();
  if (wheel == nullptr) return;
  const Quaternion zero{0.0f, 0.0f, 0.0f, 0.0f};
  // No valid rotation has four zero components, so this value can mark the rest pose as not yet
  // taken. It is captured once, before the wheel is first turned.
  if (orgSteeringWheelRot.x == zero.x && orgSteeringWheelRot.y == zero.y && orgSteeringWheelRot.z == zero.z &&
      orgSteeringWheelRot.w == zero.w) {
    orgSteeringWheelRot = wheel->localRotation();
  }
  float steer = 0.0f;
  if (Tyx_WheelCollider* frontLeft = FrontLeftWheelCollider.get()) {
    if (const engine::physics::WheelCollider* collider = frontLeft->wheelCollider()) steer = collider->steerAngle();
  }
  const float degrees = steer * steeringWheelAngleMultiplier;
  Vector3 axis = Vector3::right;
  if (steeringWheelRotateAround == SteeringWheelRotateAround::YAxis) axis = Vector3::up;
  if (steeringWheelRotateAround == SteeringWheelRotateAround::ZAxis) axis = Vector3::forward;
  // The turn is applied to the stored rest pose rather than the current one, so it does not add up
  // from frame to frame. A steering angle of 40 with a multiplier of 3 turns the wheel by 120
  // degrees.
  wheel->SetLocalRotation(orgSteeringWheelRot * Quaternion::AngleAxis(degrees, axis));
}

// --- Per physics step ------------------------------------------------------------------------------

void Tyx_CarControllerV3::PhysicsStep() {
  engine::physics::Rigidbody* body = rigid.get();
  const engine::Transform* com = COM.get();
  // The parts called below rely on this check; SleepTest(), for one, dereferences the body without
  // testing it.
  if (body == nullptr || com == nullptr) return;
  SleepTest();
  // The gear speeds and curves are refreshed ahead of the engine and gearbox steps, so a changed
  // top speed counts within the same step.
  SetTorqueCurves();
  Engine();
  EngineSounds();
  // Without control the gearbox and clutch steps are skipped, but the engine, anti-roll and drift
  // parts still run.
  if (canControl) {
    GearBox();
    Clutch();
  }
  AntiRollBars();
  DriftVariables();
  RevLimiter();
  Turbo();
  NOS();
  if (useFuelConsumption) Fuel();
  if (useEngineHeat) EngineHeat();
  if (steeringHelper) SteerHelper();
  if (tractionHelper) TractionHelper();
  if (ESP) {
    Tyx_WheelCollider* frontLeft = FrontLeftWheelCollider.get();
    const engine::physics::WheelCollider* collider = frontLeft != nullptr ? frontLeft->wheelCollider() : nullptr;
    // The front left wheel stands for the steering of both; without its collider the check runs as
    // if steering straight ahead.
    ESPCheck(collider != nullptr ? collider->steerAngle() : 0.0f);
  }
  if (TyxSettings().behaviorType == Tyx_Settings::BehaviorType::Drift) DriftTorque();
  // Repeated in each step so that the centre of mass follows COM when it is moved while driving;
  // the body takes the point in the car's own space.
  body->SetCenterOfMass(transform().InverseTransformPoint(com->position()));
}

void Tyx_CarControllerV3::SleepTest() {
  const engine::physics::Rigidbody& body = *rigid.get();
  constexpr float kStill = 0.01f;
  // All four values have to be near zero, so a stationary car with gas or steering applied is not
  // asleep. The steering includes the counter-steer from driftAngle, which DriftVariables()
  // updates later in the step.
  isSleeping = body.velocity().magnitude() < kStill && std::abs(_steerInput()) < kStill &&
               std::abs(_gasInput()) < kStill && body.angularVelocity().magnitude() < kStill;
}

// --- Editor helper -----------------------------------------------------------------------------------

void Tyx_CarControllerV3::CreateWheelColliders() {
  if (FrontLeftWheelTransform.get() == nullptr || FrontRightWheelTransform.get() == nullptr ||
      RearLeftWheelTransform.get() == nullptr || RearRightWheelTransform.get() == nullptr) {
    engine::Log::Error(
        "You haven't choose your Wheel Models. Please select all of your Wheel Models before creating Wheel "
        "Colliders. Script needs to know their sizes and positions, aye?");
    return;
  }
  engine::Transform& car = transform();
  const Quaternion rotation = car.rotation();
  // Renderer bounds follow the world axes, so a turned car would give wheels that are too large.
  // The wheel objects are children of the car and turn back with it at the end.
  car.SetRotation(Quaternion::identity);

  engine::GameObject* holder = engine::GameObject::Create(kWheelCollidersName);
  holder->transform().SetParent(&car, false);

  // The collider's radius is in local units while the measured extent is in world units: at a
  // scale of 0.5 an extent of 0.35 needs a radius of 0.7. A zero scale is replaced by 1 to avoid
  // dividing by it.
  const float scale = car.localScale().y != 0.0f ? car.localScale().y : 1.0f;
  const auto make = [&](const engine::Ref<engine::Transform>& model) -> engine::Ref<Tyx_WheelCollider> {
    engine::Transform* source = model.get();
    // An empty model yields an empty reference, which still takes its place in the extra wheel
    // list and keeps the indices matched.
    if (source == nullptr) return {};
    engine::GameObject* object = engine::GameObject::Create(source->gameObject().name());
    object->transform().SetParent(&holder->transform(), false);
    object->transform().SetPosition(source->position());
    auto* collider = object->AddComponent<engine::physics::WheelCollider>();
    const float extent = LargestRendererExtent(*source);
    // A model without renderers keeps the collider's default radius rather than getting a radius
    // of 0.
    if (extent > 0.0f) collider->SetRadius(extent / scale);
    collider->SetSuspensionSpring({kWheelSpring, kWheelDamper, kWheelTarget});
    collider->SetSuspensionDistance(kWheelSuspensionDistance);
    collider->SetForceAppPointDistance(kWheelForcePoint);
    collider->SetMass(kWheelMass);
    collider->SetWheelDampingRate(kWheelDamping);
    collider->SetForwardFriction(kForwardFriction);
    collider->SetSidewaysFriction(kSidewaysFriction);
    return object->AddComponent<Tyx_WheelCollider>();
  };
  // Only these fields and the extra list are filled here; allWheelColliders and the link from each
  // wheel to its model are set in CreationStep().
  FrontLeftWheelCollider = make(FrontLeftWheelTransform);
  FrontRightWheelCollider = make(FrontRightWheelTransform);
  RearLeftWheelCollider = make(RearLeftWheelTransform);
  RearRightWheelCollider = make(RearRightWheelTransform);
  ExtraRearWheelsCollider.clear();
  for (const auto& model : ExtraRearWheelsTransform) ExtraRearWheelsCollider.push_back(make(model));

  car.SetRotation(rotation);
}

void Tyx_CarControllerV3::ClonedStep(const engine::CloneMap& map) {
  // Each object reference goes through the map so that the clone works with its own parts instead
  // of those of the car it was copied from. A new reference field, or list of them, needs a line
  // here too; the audio clips are shared assets and need none.
  rigid = map.Map(rigid);
  FrontLeftWheelTransform = map.Map(FrontLeftWheelTransform);
  FrontRightWheelTransform = map.Map(FrontRightWheelTransform);
  RearLeftWheelTransform = map.Map(RearLeftWheelTransform);
  RearRightWheelTransform = map.Map(RearRightWheelTransform);
  FrontLeftWheelCollider = map.Map(FrontLeftWheelCollider);
  FrontRightWheelCollider = map.Map(FrontRightWheelCollider);
  RearLeftWheelCollider = map.Map(RearLeftWheelCollider);
  RearRightWheelCollider = map.Map(RearRightWheelCollider);
  for (auto& wheel : allWheelColliders) wheel = map.Map(wheel);
  for (auto& model : ExtraRearWheelsTransform) model = map.Map(model);
  for (auto& wheel : ExtraRearWheelsCollider) wheel = map.Map(wheel);
  SteeringWheel = map.Map(SteeringWheel);
  velocityDirection = map.Map(velocityDirection);
  steeringDirection = map.Map(steeringDirection);
  COM = map.Map(COM);
  allContactParticles = map.Map(allContactParticles);
  chassis = map.Map(chassis);
  for (auto& filter : deformableMeshFilters) filter = map.Map(filter);
  for (auto& sparks : contactSparkeList) sparks = map.Map(sparks);
  crashSound = map.Map(crashSound);
  reversingSound = map.Map(reversingSound);
  gearShiftingSound = map.Map(gearShiftingSound);
  turboSound = map.Map(turboSound);
  NOSSound = map.Map(NOSSound);
  blowSound = map.Map(blowSound);
  // The loop goes over the addresses of the fields, so the mapped reference is written back into
  // the field itself and not into a copy.
  for (auto* sound : {&engineSoundHigh, &engineSoundMed, &engineSoundLow, &engineSoundIdle, &engineSoundHighOff,
                      &engineSoundMedOff, &engineSoundLowOff, &windSound, &brakeSound}) {
    *sound = map.Map(*sound);
  }
}

}  // namespace game
