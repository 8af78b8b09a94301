#include "content/vehicle_test_track.h"

#include <cmath>
#include <string>

#include "content/vehicle_scenes.h"
#include "content/vehicle_templates.h"
#include "engine/core/template.h"
#include "game/vehicles/tyx_ai_car_controller_team.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_other_cameras.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"

namespace content {

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

constexpr float kSpawnSpacing = 8.0f;
constexpr int kSpawnsPerRow = 10;
const Vector3 kSpawnOrigin{-36.0f, 0.05f, -400.0f};

constexpr float kRampAngle = 10.0f;  // degrees
constexpr float kRampLength = 40.0f;
constexpr float kRampWidth = 8.0f;
constexpr float kRampThickness = 0.5f;
const Vector3 kRampFoot{-70.0f, 0.0f, 0.0f};  // where its surface meets the ground

// The oval: two straights 200 m long, 100 m apart, joined by half circles of 50 m radius.
const Vector3 kOvalCentre{0.0f, 0.0f, 250.0f};
constexpr float kOvalHalfWidth = 50.0f;
constexpr float kOvalStraight = 200.0f;
constexpr float kOvalBend = kOvalHalfWidth * 0.70710678f;  // the half circle's points at 45 degrees
constexpr float kBrakeZoneSpeed = 50.0f;

float Radians(float degrees) { return degrees * 3.14159265f / 180.0f; }

// A static box with its top face at `top` (the centre of that face), of `size`.
GameObject* Slab(const char* name, Vector3 top, Vector3 size, const char* material) {
  GameObject* object = GameObject::Create(name);
  object->transform().SetPosition(top - Vector3{0.0f, size.y * 0.5f, 0.0f});
  auto* box = object->AddComponent<engine::physics::BoxCollider>();
  box->SetSize(size);
  if (material != nullptr) box->SetSharedMaterial(engine::Resources::Load<engine::physics::PhysicMaterial>(material));
  return object;
}

// The roadside anchor, the cinematic rig and a second driving camera rig that offers their
// views, guarded against walls; the second rig stays off until a test switches it on.
void AddTrackCameras() {
  GameObject* roadside = GameObject::Create(kTrackFixedCameraName);
  roadside->transform().SetPosition({-50.0f, 2.0f, -380.0f});
  roadside->AddComponent<game::Tyx_FixedCamera>()->maxDistance = 50.0f;

  GameObject* cinematic = GameObject::Create(kTrackCinematicCameraName);
  cinematic->AddComponent<game::Tyx_CinematicCamera>();
  GameObject* lens = GameObject::Create("FOV");
  lens->transform().SetParent(&cinematic->transform(), false);
  lens->AddComponent<game::Tyx_FOVForCinematicCamera>()->FOV = 30.0f;

  GameObject* rig = engine::Instantiate(engine::Templates::Get(kDrivingCameraTemplate));
  if (rig == nullptr) return;
  rig->SetName(kTrackSecondRigName);
  auto* camera = rig->GetComponent<game::Tyx_Camera>();
  camera->useFixedCameraMode = true;
  camera->useCinematicCameraMode = true;
  engine::GameObject& pivot = *camera->pivot;
  camera->thisCam->transform().SetLocalPosition({0.0f, 0.0f, -6.0f});
  auto* guard = pivot.AddComponent<game::Tyx_ProtectCameraFromWallClip>();
  int mask = engine::physics::kAllLayers;
  const int car = engine::LayerMask::NameToLayer("Car");
  if (car >= 0 && car < 32) mask &= ~(1 << car);
  guard->clipMask = mask;
  guard->clipMoveTime = 0.05f;
  guard->returnTime = 0.4f;
  guard->closestDistance = 0.5f;
  rig->SetActive(false);
}

// The waypoint loop and the brake zone on its back straight, listed by their containers.
void AddAiCourse() {
  GameObject* loop = GameObject::Create(kTrackWaypointsName);
  auto* waypoints = loop->AddComponent<game::Tyx_AIWaypointsContainer>();
  for (int i = 0; i < kTrackWaypoints; ++i) {
    GameObject* point = GameObject::Create("Waypoint " + std::to_string(i));
    point->transform().SetParent(&loop->transform(), false);
    point->transform().SetPosition(VehicleTestTrackWaypoint(i));
    waypoints->waypoints.emplace_back(&point->transform());
  }

  GameObject* zones = GameObject::Create("AI Brake Zones");
  auto* list = zones->AddComponent<game::Tyx_AIBrakeZonesContainer>();
  GameObject* zone = GameObject::Create(kTrackBrakeZoneName);
  zone->transform().SetParent(&zones->transform(), false);
  zone->transform().SetPosition(VehicleTestTrackBrakeZoneCentre());
  auto* box = zone->AddComponent<engine::physics::BoxCollider>();
  box->SetSize(VehicleTestTrackBrakeZoneSize());
  box->SetIsTrigger(true);
  zone->AddComponent<game::Tyx_AIBrakeZone>()->targetSpeed = kBrakeZoneSpeed;
  list->brakeZones.emplace_back(&zone->transform());
}

}  // namespace

void BuildVehicleTestTrack() {
  Slab("Asphalt", Vector3::zero, {200.0f, 1.0f, 1200.0f}, "Asphalt");
  Slab("Grass", {120.0f, 0.0f, 0.0f}, {40.0f, 1.0f, 200.0f}, "Grass");
  Slab("Dirt", {160.0f, 0.0f, 0.0f}, {40.0f, 1.0f, 200.0f}, "Dirt");

  // The ramp rises towards +z from its foot; its box is centred half a thickness below the
  // middle of its surface.
  const float angle = Radians(kRampAngle);
  const Vector3 along{0.0f, std::sin(angle), std::cos(angle)};
  const Vector3 normal{0.0f, std::cos(angle), -std::sin(angle)};
  GameObject* ramp = GameObject::Create("Ramp");
  ramp->transform().SetPositionAndRotation(kRampFoot + along * (kRampLength * 0.5f) - normal * (kRampThickness * 0.5f),
                                           Quaternion::Euler(-kRampAngle, 0.0f, 0.0f));
  ramp->AddComponent<engine::physics::BoxCollider>()->SetSize({kRampWidth, kRampThickness, kRampLength});

  GameObject* wall = GameObject::Create("Concrete Wall");
  wall->transform().SetPosition({-60.0f, 1.5f, -100.0f});
  wall->AddComponent<engine::physics::BoxCollider>()->SetSize({30.0f, 3.0f, 1.0f});

  AddVehicleSceneManager();
  AddDrivingCamera();
  AddTrackCameras();
  // The touch driving controls, and the event system that hands them their touches.
  AddDrivingCanvas();
  GameObject::Create("EventSystem")->AddComponent<engine::ui::EventSystem>();
  AddAiCourse();

  GameObject* spawns = GameObject::Create("Spawns");
  for (int i = 0; i < kTestTrackSpawns; ++i) {
    const TrackPose pose = VehicleTestTrackSpawn(i);
    GameObject* spawn = GameObject::Create("Spawn " + std::to_string(i));
    spawn->transform().SetParent(&spawns->transform(), false);
    spawn->transform().SetPositionAndRotation(pose.position, pose.rotation);
  }
}

TrackPose VehicleTestTrackSpawn(int index) {
  const float column = static_cast<float>(index % kSpawnsPerRow);
  const float row = static_cast<float>(index / kSpawnsPerRow);
  return {kSpawnOrigin + Vector3{column * kSpawnSpacing, 0.0f, row * kSpawnSpacing}, Quaternion::identity};
}

TrackPose VehicleTestTrackRampTop() {
  const float angle = Radians(kRampAngle);
  // 4 m below the top edge, a little above the surface, nose down the slope.
  const float along = kRampLength - 4.0f;
  const Vector3 onSurface = kRampFoot + Vector3{0.0f, std::sin(angle), std::cos(angle)} * along;
  const Vector3 normal{0.0f, std::cos(angle), -std::sin(angle)};
  return {onSurface + normal * 0.1f, Quaternion::Euler(kRampAngle, 180.0f, 0.0f)};
}

Vector3 VehicleTestTrackWaypoint(int index) {
  // Two on each straight, two on each half circle, anticlockwise from the front straight.
  const Vector3 points[kTrackWaypoints] = {
      {kOvalHalfWidth, 0.0f, -kOvalStraight * 0.25f},    {kOvalHalfWidth, 0.0f, kOvalStraight * 0.25f},
      {kOvalBend, 0.0f, kOvalStraight * 0.5f + kOvalBend}, {-kOvalBend, 0.0f, kOvalStraight * 0.5f + kOvalBend},
      {-kOvalHalfWidth, 0.0f, kOvalStraight * 0.25f},   {-kOvalHalfWidth, 0.0f, -kOvalStraight * 0.25f},
      {-kOvalBend, 0.0f, -kOvalStraight * 0.5f - kOvalBend}, {kOvalBend, 0.0f, -kOvalStraight * 0.5f - kOvalBend},
  };
  return kOvalCentre + points[((index % kTrackWaypoints) + kTrackWaypoints) % kTrackWaypoints];
}

TrackPose VehicleTestTrackOvalStart() {
  return {kOvalCentre + Vector3{kOvalHalfWidth, 0.05f, -kOvalStraight * 0.25f - 50.0f}, Quaternion::identity};
}

Vector3 VehicleTestTrackBrakeZoneCentre() { return kOvalCentre + Vector3{-kOvalHalfWidth, 1.0f, 0.0f}; }

Vector3 VehicleTestTrackBrakeZoneSize() { return {40.0f, 6.0f, 60.0f}; }

}  // namespace content
