#include "content/car_body.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/object_parts.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_exhaust.h"
#include "game/vehicles/tyx_hood_camera.h"
#include "game/vehicles/tyx_lights.h"
#include "game/vehicles/tyx_wheel_collider.h"
#include "game/vehicles/vehicle_content.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Vector3;
using engine::render::Mesh;

constexpr float kAngularDrag = 0.05f;
constexpr int kChassisSubdivisions = 5;  // per face edge: 6 faces of 6 x 6 vertices
constexpr int kCabinSubdivisions = 3;    // 6 faces of 4 x 4 vertices
const Vector3 kCaliperSize{0.1f, 0.2f, 0.15f};
constexpr float kLampInset = 0.25f;           // m in from the body's side
constexpr float kHeadLightSpotAngle = 60.0f;  // degrees
constexpr const char* kLampMaterial = "TyxLamp";
constexpr int kWheelSegments = 16;
constexpr float kWheelWidth = 0.25f;
constexpr float kGroundClearance = 0.2f;
constexpr float kLowerBodyShare = 0.5f;   // of the body's height
constexpr float kCabinWidthShare = 0.9f;  // of the body's width
constexpr float kCabinLengthShare = 0.5f;
// Driving camera anchors, m.
constexpr float kHoodBelowRoof = 0.35f;
constexpr float kHoodBehindMidWheelbase = 0.3f;
constexpr float kWheelCameraOutside = 0.15f;  // beyond half the track
constexpr float kWheelCameraBehindAxle = 0.4f;

// A box of `size` centred on `centre`, each face a grid of n x n quads with its own vertices,
// so a dent moves the face it hits.
std::shared_ptr<Mesh> SubdividedBox(const char* name, Vector3 centre, Vector3 size, int n) {
  auto mesh = std::make_shared<Mesh>(name);
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  const Vector3 half = size * 0.5f;
  // Each face: its normal axis, the two in-face axes (right-handed seen from outside).
  struct Face {
    Vector3 normal, u, v;
  };
  const Face faces[] = {
      {Vector3::right, Vector3::forward, Vector3::up},   {Vector3::left, Vector3::back, Vector3::up},
      {Vector3::up, Vector3::right, Vector3::forward},   {Vector3::down, Vector3::right, Vector3::back},
      {Vector3::forward, Vector3::left, Vector3::up},    {Vector3::back, Vector3::right, Vector3::up},
  };
  const auto scaled = [&half](Vector3 axis) { return Vector3{axis.x * half.x, axis.y * half.y, axis.z * half.z}; };
  for (const Face& face : faces) {
    const int first = static_cast<int>(vertices.size());
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        const float a = -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(n);
        const float b = -1.0f + 2.0f * static_cast<float>(j) / static_cast<float>(n);
        vertices.push_back(centre + scaled(face.normal) + scaled(face.u) * a + scaled(face.v) * b);
      }
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const int k = first + j * (n + 1) + i;
        triangles.insert(triangles.end(), {k, k + n + 1, k + 1, k + 1, k + n + 1, k + n + 2});
      }
    }
  }
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles);
  mesh->RecalculateNormals();
  return mesh;
}

// A wheel: a cylinder about the X axis of `radius` and `width`, centred on the origin.
std::shared_ptr<Mesh> WheelCylinder(float radius, float width, int segments) {
  auto mesh = std::make_shared<Mesh>("Wheel");
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  const float x = width * 0.5f;
  vertices.push_back({-x, 0.0f, 0.0f});
  vertices.push_back({x, 0.0f, 0.0f});
  for (int i = 0; i < segments; ++i) {
    const float angle = 2.0f * 3.14159265f * static_cast<float>(i) / static_cast<float>(segments);
    const float y = radius * std::cos(angle);
    const float z = radius * std::sin(angle);
    vertices.push_back({-x, y, z});
    vertices.push_back({x, y, z});
  }
  for (int i = 0; i < segments; ++i) {
    const int a = 2 + 2 * i;
    const int b = 2 + 2 * ((i + 1) % segments);
    triangles.insert(triangles.end(), {0, b, a, 1, a + 1, b + 1, a, b, a + 1, a + 1, b, b + 1});
  }
  mesh->SetVertices(vertices);
  mesh->SetTriangles(triangles);
  mesh->RecalculateNormals();
  return mesh;
}

void CopyTuning(const game::CarBodyTuning& t, game::Tyx_CarControllerV3& car) {
  car._wheelTypeChoise = t.wheelType;
  car.biasedWheelTorque = t.biasedWheelTorque;
  car.engineTorque = t.engineTorque;
  car.brakeTorque = t.brakeTorque;
  car.minEngineRPM = t.minEngineRPM;
  car.maxEngineRPM = t.maxEngineRPM;
  car.engineInertia = t.engineInertia;
  car.useRevLimiter = t.useRevLimiter;
  car.useExhaustFlame = t.useExhaustFlame;
  car.steerAngle = t.steerAngle;
  car.highspeedsteerAngle = t.highspeedsteerAngle;
  car.highspeedsteerAngleAtspeed = t.highspeedsteerAngleAtspeed;
  car.antiRollFrontHorizontal = t.antiRollFrontHorizontal;
  car.antiRollRearHorizontal = t.antiRollRearHorizontal;
  car.antiRollVertical = t.antiRollVertical;
  car.downForce = t.downForce;
  car.maxspeed = t.maxspeed;
  car.totalGears = t.totalGears;
  car.gearShiftingDelay = t.gearShiftingDelay;
  car.gearShiftingThreshold = t.gearShiftingThreshold;
  car.clutchInertia = t.clutchInertia;
  car.autoGenerateGearCurves = t.autoGenerateGearCurves;
  car.autoGenerateTargetSpeedsForChangingGear = t.autoGenerateTargetSpeedsForChangingGear;
  car.fuelTankCapacity = t.fuelTankCapacity;
  car.fuelTank = t.fuelTankCapacity;
  car.useFuelConsumption = t.useFuelConsumption;
  car.useEngineHeat = t.useEngineHeat;
  car.useDamage = t.useDamage;
  car.useNOS = t.useNOS;
  car.useTurbo = t.useTurbo;
  car.ABS = t.ABS;
  car.TCS = t.TCS;
  car.ESP = t.ESP;
  car.steeringHelper = t.steeringHelper;
  car.tractionHelper = t.tractionHelper;
  car.steerHelperLinearVelStrength = t.steerHelperLinearVelStrength;
  car.steerHelperAngularVelStrength = t.steerHelperAngularVelStrength;
  car.tractionHelperStrength = t.tractionHelperStrength;
  car.engineStartClip = t.engineStartClip;
  car.audioType = t.audioType;
  car.autoCreateEngineOffSounds = t.autoCreateEngineOffSounds;
  car.engineClipHigh = t.engineClipHigh;
  car.engineClipMed = t.engineClipMed;
  car.engineClipLow = t.engineClipLow;
  car.engineClipIdle = t.engineClipIdle;
  car.engineClipHighOff = t.engineClipHighOff;
  car.engineClipMedOff = t.engineClipMedOff;
  car.engineClipLowOff = t.engineClipLowOff;
  car.minEngineSoundPitch = t.minEngineSoundPitch;
  car.maxEngineSoundPitch = t.maxEngineSoundPitch;
  car.minEngineSoundVolume = t.minEngineSoundVolume;
  car.maxEngineSoundVolume = t.maxEngineSoundVolume;
  car.gasSoundVolume = t.gasSoundVolume;
  car.soundLowStart = t.soundLowStart;
  car.soundLowMax = t.soundLowMax;
  car.soundLowEnd = t.soundLowEnd;
  car.minHighSoundPitch = t.minHighSoundPitch;
  car.maxHighSoundPitch = t.maxHighSoundPitch;
  car.minHighSoundVolume = t.minHighSoundVolume;
  car.maxHighSoundVolume = t.maxHighSoundVolume;
  car.minLowSoundPitch = t.minLowSoundPitch;
  car.maxLowSoundPitch = t.maxLowSoundPitch;
  car.minLowSoundVolume = t.minLowSoundVolume;
  car.maxLowSoundVolume = t.maxLowSoundVolume;
  car.minIdleSoundPitch = t.minIdleSoundPitch;
  car.maxIdleSoundPitch = t.maxIdleSoundPitch;
  car.minIdleSoundVolume = t.minIdleSoundVolume;
  car.maxIdleSoundVolume = t.maxIdleSoundVolume;
}

constexpr float kExhaustHeight = 0.3f;   // above the ground
constexpr float kExhaustSpread = 0.4f;   // either side of the centre line, with two pipes
constexpr float kSmokeLifetime = 1.0f;   // s
const engine::Color kSmokeColour{0.5f, 0.5f, 0.5f, 0.6f};

// One exhaust pipe pointing backwards at `at`: the smoke emitter with its Tyx_Exhaust and a
// child flame emitter, silent until the flame is switched on.
void AddExhaust(GameObject& root, Vector3 at) {
  GameObject* pipe = Child(root, "Exhaust", at);
  pipe->transform().SetLocalRotation(engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
  auto* smoke = pipe->AddComponent<engine::render::ParticleSystem>();
  smoke->main().loop = true;
  smoke->main().startLifetime = kSmokeLifetime;
  smoke->main().startColor = kSmokeColour;
  pipe->AddComponent<engine::render::ParticleSystemRenderer>();
  auto* exhaust = pipe->AddComponent<game::Tyx_Exhaust>();
  smoke->emission().rateOverTime = exhaust->minEmission;
  smoke->main().startSize = exhaust->minSize;
  smoke->main().startSpeed = exhaust->minSpeed;

  GameObject* flameObject = Child(*pipe, "Flame", Vector3::zero);
  auto* flame = flameObject->AddComponent<engine::render::ParticleSystem>();
  flame->main().loop = true;
  flame->main().startColor = exhaust->flameColor;
  flame->emission().enabled = false;
  flameObject->AddComponent<engine::render::ParticleSystemRenderer>();
  exhaust->flame = flame;
}

// A flat lamp of 0.2 x 0.1 m facing along its object's forward.
std::shared_ptr<Mesh> LampQuad() {
  auto mesh = std::make_shared<Mesh>("Lamp");
  mesh->SetVertices({{-0.1f, -0.05f, 0.0f}, {0.1f, -0.05f, 0.0f}, {-0.1f, 0.05f, 0.0f}, {0.1f, 0.05f, 0.0f}});
  mesh->SetTriangles({0, 2, 1, 1, 2, 3});
  mesh->RecalculateNormals();
  return mesh;
}

struct LampSpec {
  const char* name;
  game::Tyx_LightType type;
  engine::render::LightType light;
  float range;
  engine::Color colour;
  bool online;
  bool front;  // at the front corners (else the rear ones), facing out that way
  float side;  // -1 left, 1 right
  float height;  // above the ground
};

// One lamp: the Tyx_Light with its engine light, a child "Flare" and a child "Lens" whose quad
// glows in the light's colour through its own copy of "TyxLamp".
void AddLamp(GameObject& root, const LampSpec& spec, Vector3 size, const std::shared_ptr<Mesh>& quad) {
  const float x = spec.side * (size.x * 0.5f - kLampInset);
  const float z = spec.front ? size.z * 0.5f : -size.z * 0.5f;
  GameObject* object = Child(root, spec.name, {x, spec.height, z});
  object->transform().SetLocalRotation(engine::Quaternion::Euler(0.0f, spec.front ? 0.0f : 180.0f, 0.0f));
  auto* light = object->AddComponent<engine::render::Light>();
  light->SetType(spec.light);
  light->SetRange(spec.range);
  light->SetColor(spec.colour);
  light->SetIntensity(0.0f);
  if (spec.light == engine::render::LightType::Spot) light->SetSpotAngle(kHeadLightSpotAngle);
  GameObject* flareObject = Child(*object, "Flare", Vector3::zero);
  auto* flare = flareObject->AddComponent<engine::render::LensFlare>();
  flare->SetColor(spec.colour);
  flare->SetBrightness(0.0f);
  GameObject* lens = Child(*object, "Lens", Vector3::zero);  // flush with the body
  lens->AddComponent<engine::render::MeshFilter>(quad);
  auto* renderer = lens->AddComponent<engine::render::MeshRenderer>();
  renderer->SetSharedMaterial(engine::render::Material::Find(kLampMaterial));
  auto* lamp = object->AddComponent<game::Tyx_Light>();
  lamp->lightType = spec.type;
  lamp->isOnline = spec.online;
  lamp->maxLightIntencity = 1.0f;
  lamp->useDirectionalFlares = spec.type == game::Tyx_LightType::HeadLight;
  lamp->emitRenderers.push_back(
      {renderer, 0, "_EmissionColor", engine::Gradient({{engine::Color::black, 0.0f}, {spec.colour, 1.0f}}, {})});
}

// Head lights at the front corners, brake and reverse lights at the rear ones, and a blinker
// at every corner.
void AddLights(GameObject& root, const game::CarBodyTuning& tuning) {
  using game::Tyx_LightType;
  using engine::render::LightType;
  const engine::Color white = engine::Color::white;
  const engine::Color red{1.0f, 0.0f, 0.0f, 1.0f};
  const engine::Color orange{1.0f, 0.5f, 0.0f, 1.0f};
  const float low = kGroundClearance + tuning.size.y * 0.3f;
  const float high = kGroundClearance + tuning.size.y * 0.4f;
  const LampSpec lamps[] = {
      {"HeadLight L", Tyx_LightType::HeadLight, LightType::Spot, 40.0f, white, false, true, -1.0f, low},
      {"HeadLight R", Tyx_LightType::HeadLight, LightType::Spot, 40.0f, white, false, true, 1.0f, low},
      {"BrakeLight L", Tyx_LightType::BrakeLight, LightType::Point, 3.0f, red, true, false, -1.0f, high},
      {"BrakeLight R", Tyx_LightType::BrakeLight, LightType::Point, 3.0f, red, true, false, 1.0f, high},
      {"ReverseLight L", Tyx_LightType::ReverseLight, LightType::Point, 4.0f, white, true, false, -1.0f, low},
      {"ReverseLight R", Tyx_LightType::ReverseLight, LightType::Point, 4.0f, white, true, false, 1.0f, low},
      {"Indicator FL", Tyx_LightType::Indicator, LightType::Point, 2.0f, orange, false, true, -1.2f, high},
      {"Indicator FR", Tyx_LightType::Indicator, LightType::Point, 2.0f, orange, false, true, 1.2f, high},
      {"Indicator RL", Tyx_LightType::Indicator, LightType::Point, 2.0f, orange, false, false, -1.2f, low + 0.12f},
      {"Indicator RR", Tyx_LightType::Indicator, LightType::Point, 2.0f, orange, false, false, 1.2f, low + 0.12f},
  };
  const std::shared_ptr<Mesh> quad = LampQuad();
  for (const LampSpec& spec : lamps) AddLamp(root, spec, tuning.size, quad);
}

void ApplyWheelTuning(const game::CarBodyTuning& t, game::Tyx_WheelCollider* wheel) {
  if (wheel == nullptr) return;
  engine::physics::WheelCollider* collider = wheel->wheelCollider();
  if (collider == nullptr) return;
  collider->SetRadius(t.wheelRadius);
  collider->SetSuspensionSpring({t.suspensionSpring, t.suspensionDamper, t.suspensionTarget});
  collider->SetSuspensionDistance(t.suspensionDistance);
  collider->SetForceAppPointDistance(t.forceAppPointDistance);
  collider->SetMass(t.wheelMass);
  collider->SetWheelDampingRate(t.wheelDampingRate);
  collider->SetForwardFriction(t.forwardFriction.Curve());
  collider->SetSidewaysFriction(t.sidewaysFriction.Curve());
  wheel->camber = t.camber;
}

// The bot driver's values and the obstacle trigger: a box the body's width, 1.2 m high and
// 2.5 m long from the front bumper forward, on layer "Car". The driver takes its controller
// at creation, which comes when the root is activated, after the controller exists.
void AddBotDriver(GameObject& root, const game::CarBodyTuning& tuning, const std::string& targetTag) {
  auto* driver = root.AddComponent<game::Tyx_AICarControllerTeam>();
  driver->SetEnabled(false);
  driver->_AIType = game::Tyx_AICarControllerTeam::AIType::ChaseTarget;
  driver->targetTag = targetTag;
  driver->wideRayLength = 20;
  driver->tightRayLength = 20;
  driver->sideRayLength = 3;
  driver->obstacleLayers = ~engine::LayerMask::GetMask({"Player", "PoliceTrigger", "GangTrigger"});
  driver->limitSpeed = true;
  driver->maximumSpeed = 90.0f;
  driver->smoothedSteer = true;
  driver->nextWaypointPassRadius = 40;

  constexpr float kTriggerHeight = 1.2f;
  constexpr float kTriggerLength = 2.5f;
  const Vector3 size = tuning.size;
  GameObject* obstacle =
      Child(root, "ObstacleTrigger", {0.0f, kGroundClearance + kTriggerHeight * 0.5f, size.z * 0.5f + kTriggerLength * 0.5f});
  auto* box = obstacle->AddComponent<engine::physics::BoxCollider>();
  box->SetSize({size.x, kTriggerHeight, kTriggerLength});
  box->SetIsTrigger(true);
  obstacle->AddComponent<game::AIForwardObstacleTrigger>()->AIController = driver;
}

}  // namespace

game::Tyx_CarControllerV3* BuildCarBody(GameObject& root, const game::CarBodyTuning& tuning,
                                        const CarBodyOptions& options) {
  root.SetActive(false);
  const int carLayer = engine::LayerMask::NameToLayer("Car");
  root.SetLayer(carLayer >= 0 ? carLayer : game::kCarLayer);

  auto* body = root.AddComponent<engine::physics::Rigidbody>();
  body->SetMass(tuning.mass);
  body->SetAngularDrag(kAngularDrag);

  // The root stands on the ground under the body's centre.
  const Vector3 size = tuning.size;
  const float lowerHeight = size.y * kLowerBodyShare;
  auto* lower = root.AddComponent<engine::physics::BoxCollider>();
  lower->SetSize({size.x, lowerHeight, size.z});
  lower->SetCenter({0.0f, kGroundClearance + lowerHeight * 0.5f, 0.0f});
  auto* cabin = root.AddComponent<engine::physics::BoxCollider>();
  const float cabinHeight = size.y - lowerHeight;
  cabin->SetSize({size.x * kCabinWidthShare, cabinHeight, size.z * kCabinLengthShare});
  cabin->SetCenter({0.0f, kGroundClearance + lowerHeight + cabinHeight * 0.5f, -size.z * 0.05f});

  GameObject* com = Child(root, "COM", {0.0f, tuning.wheelRadius + tuning.comHeight, tuning.comForward});

  GameObject* chassis = Child(root, "Chassis", Vector3::zero);
  chassis->AddComponent<engine::render::MeshFilter>(
      SubdividedBox("Chassis", {0.0f, kGroundClearance + size.y * 0.5f, 0.0f}, size, kChassisSubdivisions));
  chassis->AddComponent<engine::render::MeshRenderer>();
  // The cabin's own dentable mesh over its collider.
  GameObject* cabinModel = Child(root, "Cabin", Vector3::zero);
  cabinModel->AddComponent<engine::render::MeshFilter>(
      SubdividedBox("Cabin", cabin->center(), cabin->size(), kCabinSubdivisions));
  cabinModel->AddComponent<engine::render::MeshRenderer>();

  // The engine's wheel object marks full compression and the suspension rests at travel =
  // target, so each model sits that much above the centre it should rest at.
  const float restLift = tuning.suspensionDistance * tuning.suspensionTarget;
  const float x = tuning.track * 0.5f;
  const float z = tuning.wheelbase * 0.5f;
  const float y = tuning.wheelRadius + restLift;
  const std::shared_ptr<Mesh> wheelMesh = WheelCylinder(tuning.wheelRadius, kWheelWidth, kWheelSegments);
  const auto wheel = [&](const char* name, Vector3 at) {
    GameObject* model = Child(root, name, at);
    model->AddComponent<engine::render::MeshFilter>(wheelMesh);
    model->AddComponent<engine::render::MeshRenderer>();
    return &model->transform();
  };
  engine::Transform* fl = wheel("FL", {-x, y, z});
  engine::Transform* fr = wheel("FR", {x, y, z});
  engine::Transform* rl = wheel("RL", {-x, y, -z});
  engine::Transform* rr = wheel("RR", {x, y, -z});
  // A brake caliper beside each wheel: it steers and follows the wheel but does not spin.
  const std::shared_ptr<Mesh> caliperMesh =
      SubdividedBox("Caliper", {0.0f, tuning.wheelRadius * 0.5f, 0.0f}, kCaliperSize, 1);
  const auto caliper = [&](const char* name, const engine::Transform* model) {
    GameObject* brake = Child(root, name, model->localPosition());
    brake->AddComponent<engine::render::MeshFilter>(caliperMesh);
    brake->AddComponent<engine::render::MeshRenderer>();
    return &brake->transform();
  };
  engine::Transform* calipers[] = {caliper("BrakeFL", fl), caliper("BrakeFR", fr), caliper("BrakeRL", rl),
                                   caliper("BrakeRR", rr)};

  // The bot's driver steps before the controller, so each physics step drives on its inputs.
  if (options.bot) AddBotDriver(root, tuning, options.botTargetTag);

  auto* car = root.AddComponent<game::Tyx_CarControllerV3>();
  CopyTuning(tuning, *car);
  car->COM = &com->transform();
  car->chassis = chassis;
  car->FrontLeftWheelTransform = fl;
  car->FrontRightWheelTransform = fr;
  car->RearLeftWheelTransform = rl;
  car->RearRightWheelTransform = rr;
  car->CreateWheelColliders();
  for (const auto& w : {car->FrontLeftWheelCollider, car->FrontRightWheelCollider, car->RearLeftWheelCollider,
                        car->RearRightWheelCollider}) {
    ApplyWheelTuning(tuning, w.get());
  }
  const engine::Ref<game::Tyx_WheelCollider>* wheels[] = {&car->FrontLeftWheelCollider, &car->FrontRightWheelCollider,
                                                          &car->RearLeftWheelCollider, &car->RearRightWheelCollider};
  for (int i = 0; i < 4; ++i) {
    if (game::Tyx_WheelCollider* w = wheels[i]->get()) w->supportModel = calipers[i];
  }
  // The wheel objects the helper made are part of the car's body, on its layer.
  if (engine::Transform* holder = root.transform().Find(game::Tyx_CarControllerV3::kWheelCollidersName)) {
    holder->gameObject().SetLayer(root.layer());
    for (int i = 0; i < holder->childCount(); ++i) holder->GetChild(i)->gameObject().SetLayer(root.layer());
  }

  // The exhausts at the rear bumper.
  const float bumper = -size.z * 0.5f;
  if (tuning.exhaustCount == 1) AddExhaust(root, {0.0f, kExhaustHeight, bumper});
  if (tuning.exhaustCount >= 2) {
    AddExhaust(root, {-kExhaustSpread, kExhaustHeight, bumper});
    AddExhaust(root, {kExhaustSpread, kExhaustHeight, bumper});
  }
  AddLights(root, tuning);
  // The driving camera's anchors and framing: the hood view at the driver's eyes, the wheel
  // view beside the front-right wheel facing forward, and the chase framing measured from the
  // body's renderers.
  Child(root, kHoodCameraName,
        {0.0f, kGroundClearance + size.y - kHoodBelowRoof, -kHoodBehindMidWheelbase})
      ->AddComponent<game::Tyx_HoodCamera>();
  Child(root, kWheelCameraName,
        {tuning.track * 0.5f + kWheelCameraOutside, tuning.wheelRadius, tuning.wheelbase * 0.5f - kWheelCameraBehindAxle})
      ->AddComponent<game::Tyx_WheelCamera>();
  root.AddComponent<game::Tyx_CameraConfig>()->automatic = true;

  if (options.active) root.SetActive(true);
  return car;
}

const game::CarBodyTuning* LoadCarBodyTuning(const std::string& name) {
  return engine::Resources::Load<game::CarBodyTuning>(game::CarBodyTuning::kResourceFolder + name);
}

game::Tyx_CarControllerV3* BuildCarBody(GameObject& root, const std::string& bodyName, const CarBodyOptions& options) {
  const game::CarBodyTuning* tuning = LoadCarBodyTuning(bodyName);
  return tuning != nullptr ? BuildCarBody(root, *tuning, options) : nullptr;
}

}  // namespace content
