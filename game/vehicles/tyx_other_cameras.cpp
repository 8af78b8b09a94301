/*
 * Moves and aims several cameras from the player car's state, which is fetched anew from the scene
 * manager on each step. The roadside anchor and the wall guard work in the late step; the
 * cinematic rig turns in the frame step, and its helper hands it a field of view there. The
 * roadside anchor writes its zoom into the driving camera, while the wall guard reads that
 * camera's mode and shifts only the lens below its pivot. The menu camera needs no player car: it
 * orbits its own target, driven by time and drags.
 */
#include "game/vehicles/tyx_other_cameras.h"

#include <algorithm>
#include <cmath>

#include "engine/core/device.h"
#include "engine/render/camera.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_small_parts.h"

namespace game {

namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
namespace physics = engine::physics;

float FrameDelta() { return static_cast<float>(engine::Device::Current()->time().dt); }

Tyx_CarControllerV3* PlayerVehicle() { return Tyx_SceneManager::Instance()->activePlayerVehicle.get(); }

Tyx_Camera* PlayerCamera() { return Tyx_SceneManager::Instance()->activePlayerCamera.get(); }

// An angle wrapped once by 360 when beyond ±360, then held to the limits.
float ClampAngle(float angle, float low, float high) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return std::clamp(angle, low, high);
}

}  // namespace

// --- Roadside anchor -----------------------------------------------------------------------------

void Tyx_FixedCamera::LateStep() {
  // Works only while canTrackNow is set; otherwise the anchor stays where it is.
  Tyx_CarControllerV3* car = PlayerVehicle();
  if (!canTrackNow || car == nullptr) return;
  const engine::Transform& carT = car->transform();
  const float dt = FrameDelta();
  // Aims ahead of the car in proportion to its speed: at a speed of 100 the point lies 5 m in
  // front.
  targetPosition = carT.position() + carT.forward() * (car->speed * 0.05f);
  // Closes a share of the gap each frame, 10 percent at a 0.02 s step. The clamp keeps a frame
  // longer than 0.2 s from overshooting.
  smoothedPosition = Vector3::Lerp(smoothedPosition, targetPosition, Mathf::Clamp01(dt * 5.0f));
  if (Tyx_Camera* rig = PlayerCamera()) {
    // Zooms in as the car gets farther away, using the distance measured in the previous late
    // step. With the default limits, 20 m gives a blend of 0.6 between 60 and 20 degrees, so 36
    // degrees. Within a tenth of maxDistance the wide end is 70 instead.
    const float wide = distance > maxDistance / 10.0f ? maximumFOV : 70.0f;
    rig->targetFieldOfView = Mathf::Lerp(wide, minimumFOV, distance * 1.5f / maxDistance);
  }
  transform().LookAt(smoothedPosition);
  transform().Translate(carT.forward() * (car->speed / -50.0f) * dt, engine::Space::Self);
  distance = Vector3::Distance(transform().position(), carT.position());
  // Checked last, on the fresh distance, so the new spot is first aimed from in the next late
  // step.
  if (distance > maxDistance) ChangePosition();
}

void Tyx_FixedCamera::ChangePosition() {
  Tyx_CarControllerV3* car = PlayerVehicle();
  if (!canTrackNow || car == nullptr) return;
  const engine::Transform& carT = car->transform();
  // One random number serves twice: as the angle off the car's heading and, once clamped, as a
  // height in metres. A draw of -10 gives the lowest height, a draw of 3 gives 3 m.
  const float r = engine::Device::Current()->random().Range(-kRandomAngle, kRandomAngle);
  const Vector3 along = Quaternion::AngleAxis(r, carT.up()) * carT.forward();
  const Vector3 from = carT.position();
  // Points into found, so that vector must stay unchanged until the spot is set.
  const physics::RaycastHit* wall = nullptr;
  std::vector<physics::RaycastHit> found = physics::Physics::RaycastAll(from, along, maxDistance);
  for (const physics::RaycastHit& hit : found) {
    const physics::Collider* collider = hit.collider.get();
    // Triggers and the car's own colliders do not count as walls. The ray starts at the car's
    // position, so its own body could otherwise be hit first.
    if (collider == nullptr || collider->isTrigger() || Tyx_Camera::BelongsToCar(collider, car)) continue;
    // Keeps the nearest hit by comparing distances, without relying on the order of the results.
    if (wall == nullptr || hit.distance < wall->distance) wall = &hit;
  }
  engine::Transform& self = transform();
  if (wall != nullptr) {
    self.SetPosition(wall->point);
    // Turning toward the car comes first, because the next line moves along the anchor's own
    // forward axis to get clear of the wall.
    self.LookAt(from + Vector3::up * std::clamp(r, 0.5f, 5.0f));
    self.Translate(Vector3::forward * kTowardTheCar, engine::Space::Self);
  } else {
    // With the default 50 m this lands 45 m out, inside maxDistance, so the jump does not at once
    // call for another.
    self.SetPosition(from + Vector3::up * std::clamp(r, 0.0f, 5.0f) + along * (kOpenRoadShare * maxDistance));
  }
}

// --- Cinematic rig -----------------------------------------------------------------------------------

void Tyx_CinematicCamera::StartStep() {
  if (pivot) return;
  engine::GameObject* made = engine::GameObject::Create(Tyx_Camera::kPivotName);
  made->transform().SetParent(&transform(), false);
  pivot = made;
}

void Tyx_CinematicCamera::FrameStep() {
  Tyx_CarControllerV3* car = PlayerVehicle();
  if (car == nullptr) return;
  engine::Transform& self = transform();
  const Vector3 own = self.eulerAngles();
  // Faces against the car's heading and keeps the rig's own pitch and roll: a car heading of 90
  // degrees asks for a yaw of 270.
  const Quaternion wanted = Quaternion::Euler(own.x, car->transform().eulerAngles().y + 180.0f, own.z);
  self.SetRotation(Quaternion::Slerp(self.rotation(), wanted, FrameDelta() * 3.0f));
  // Stepping back along its own forward puts the rig ahead of the car once it has turned, looking
  // back at it. Using the rotation just set keeps the car centred during the swing.
  targetPosition = car->transform().position() - self.forward() * kDistance;
  self.SetPosition(targetPosition);
}

void Tyx_CinematicCamera::ClonedStep(const engine::CloneMap& map) { pivot = map.Map(pivot); }

void Tyx_FOVForCinematicCamera::StartStep() {
  if (!cinematicCamera) cinematicCamera = GetComponentInParent<Tyx_CinematicCamera>();
  if (!cinematicCamera) DisableForMissingReference(*this, "Tyx_FOVForCinematicCamera", "cinematic camera among its parents");
}

void Tyx_FOVForCinematicCamera::FrameStep() {
  // Copied every frame, so a change to FOV while running reaches the rig.
  if (Tyx_CinematicCamera* rig = cinematicCamera.get()) rig->targetFOV = FOV;
}

void Tyx_FOVForCinematicCamera::ClonedStep(const engine::CloneMap& map) { cinematicCamera = map.Map(cinematicCamera); }

// --- Wall-clip guard ---------------------------------------------------------------------------------

void Tyx_ProtectCameraFromWallClip::CreationStep() {
  if (!TyxCAmera) TyxCAmera = GetComponentInParent<Tyx_Camera>();
  if (!mainTransform) {
    if (auto* camera = GetComponentInChildren<engine::render::Camera>(true)) mainTransform = &camera->transform();
  }
  m_Pivot = &transform();
  if (!TyxCAmera || !mainTransform) {
    DisableForMissingReference(*this, "Tyx_ProtectCameraFromWallClip", !TyxCAmera ? "driving camera" : "camera below it");
    return;
  }
  // Serves as the resting distance and the upper limit for every later step, so the lens must
  // still be at its normal offset here.
  m_OriginalDist = mainTransform->localPosition().magnitude();
  currentDistance = m_OriginalDist;
}

void Tyx_ProtectCameraFromWallClip::LateStep() {
  Tyx_Camera* rig = TyxCAmera.get();
  engine::Transform* lens = mainTransform.get();
  if (rig == nullptr || lens == nullptr) return;
  using Mode = Tyx_Camera::CameraMode;
  // In these views the lens sits on the pivot itself, so there is no gap for a wall to block.
  if (rig->cameraMode == Mode::FPS || rig->cameraMode == Mode::WHEEL || rig->cameraMode == Mode::TOP) {
    lens->SetLocalPosition(Vector3::zero);
    return;
  }
  const engine::Transform& pivot = transform();
  float target = m_OriginalDist;
  ray.origin = pivot.position() + pivot.forward() * sphereCastRadius;
  ray.direction = -pivot.forward();
  // If the starting sphere already touches something, a thin ray from the pivot replaces the
  // sphere sweep. The ray is shortened by one radius.
  if (physics::Physics::CheckSphere(ray.origin, sphereCastRadius, clipMask, physics::QueryTriggerInteraction::Ignore)) {
    ray.origin = ray.origin + ray.direction * sphereCastRadius;
    hits = physics::Physics::RaycastAll(ray.origin, ray.direction, m_OriginalDist - sphereCastRadius, clipMask);
  } else {
    hits = physics::Physics::SphereCastAll(ray.origin, sphereCastRadius, ray.direction, m_OriginalDist + sphereCastRadius,
                                           clipMask);
  }
  // Sorted by distance so that the loop can stop at the first solid collider, which is then the
  // nearest.
  std::sort(hits.begin(), hits.end(),
            [](const physics::RaycastHit& a, const physics::RaycastHit& b) { return a.distance < b.distance; });
  protecting_ = false;
  for (const physics::RaycastHit& hit : hits) {
    const physics::Collider* collider = hit.collider.get();
    if (collider == nullptr || collider->isTrigger()) continue;
    // The lens sits on the pivot's negative z axis, so the sign is flipped: a hit at local z -3
    // gives a distance of 3.
    target = -pivot.InverseTransformPoint(hit.point).z;
    protecting_ = true;
    break;
  }
  // Moving in uses the short time so that a wall hides the view only briefly; moving back out is
  // slower and calmer.
  const float smoothTime = currentDistance > target ? clipMoveTime : returnTime;
  currentDistance = Mathf::SmoothDamp(currentDistance, target, m_MoveVelocity, smoothTime, Mathf::Infinity, FrameDelta());
  currentDistance = std::clamp(currentDistance, closestDistance, m_OriginalDist);
  lens->SetLocalPosition(-Vector3::forward * currentDistance);
}

void Tyx_ProtectCameraFromWallClip::ClonedStep(const engine::CloneMap& map) {
  TyxCAmera = map.Map(TyxCAmera);
  mainTransform = map.Map(mainTransform);
  m_Pivot = map.Map(m_Pivot);
}

// --- Menu orbit camera -------------------------------------------------------------------------------

void Tyx_CameraCarSelection::StartStep() {
  const Vector3 angles = transform().eulerAngles();
  // Yaw comes from the y angle and pitch from the x angle, so the orbit starts from the camera's
  // placed rotation.
  x = angles.y;
  y = angles.x;
}

// Needs a target, which both callers check first. Only the pitch is limited; the yaw may keep
// growing.
void Tyx_CameraCarSelection::Place() {
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  const Quaternion rotation = Quaternion::Euler(y, x, 0.0f);
  transform().SetRotation(rotation);
  transform().SetPosition(target->position() + rotation * Vector3{0.0f, 0.0f, -distance});
}

void Tyx_CameraCarSelection::LateStep() {
  if (!target) return;
  const float dt = FrameDelta();
  // Half of xSpeed in degrees per second, so 125 with the default.
  if (selfTurn) x += xSpeed * 0.5f * dt;
  Place();
  // Counts the time since the last drag; turning resumes after one second and the counter stops
  // there.
  if (selfTurnTime < 1.0f) selfTurnTime = std::min(selfTurnTime + dt, 1.0f);
  if (selfTurnTime >= 1.0f) selfTurn = true;
}

void Tyx_CameraCarSelection::OnDrag(engine::ui::PointerEventData& data) {
  // A drag of 10 units to the right adds 50 degrees of yaw at the default speed; 10 units up
  // lowers the pitch by 24.
  x += data.delta.x * xSpeed * 0.02f;
  y -= data.delta.y * ySpeed * 0.02f;
  if (target) Place();
  selfTurn = false;
  selfTurnTime = 0.0f;
}

void Tyx_CameraCarSelection::ClonedStep(const engine::CloneMap& map) { target = map.Map(target); }

}  // namespace game
