/*
 * Places the view of one followed car each frame, easing the rig's pose, the lens and a pivot
 * between them toward values worked out for the current mode. FrameStep first refreshes the
 * smoothed speed, the car-frame velocity and the field of view; LateStep then runs the mode's own
 * method on them and calls ResetCamera when the mode differs from the last one. SetTarget must
 * have supplied a car with a body before either does its work. Collisions feed an offset, a
 * rotation and a wobble counter that later frames decay. Orbit angles, written by drags, are
 * shared by the chase and hood views.
 */
#include "game/vehicles/tyx_camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/device.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "game/vehicles/tyx_camera_config.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_hood_camera.h"
#include "game/vehicles/tyx_other_cameras.h"
#include "game/vehicles/tyx_settings.h"

namespace game {

namespace {

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;
namespace physics = engine::physics;

// Turns m/s into km/h, so 10 m/s becomes 36.
constexpr float kKmhPerMs = 3.6f;
// Must equal the number of CameraMode values, which run from 0 without gaps: ChangeCamera casts
// its counter straight to the enum and wraps at this bound.
constexpr int kModeCount = 7;

struct CameraEvents {
  engine::Event<engine::GameObject*> spawned;
};

engine::Time& Clock() { return engine::Device::Current()->time(); }

bool IsZero(Vector3 v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The nearest hit along the segment that `accept` takes (triggers never reach it).
template <class Accept>
bool NearestHit(Vector3 from, Vector3 to, int mask, const Accept& accept, physics::RaycastHit& out) {
  const Vector3 along = to - from;
  const float length = along.magnitude();
  if (!(length > 0.0f)) return false;
  bool found = false;
  for (const physics::RaycastHit& hit :
       physics::Physics::RaycastAll(from, along * (1.0f / length), length, mask, physics::QueryTriggerInteraction::Ignore)) {
    // The distance in `out` is compared only once something was found, so the caller may pass an
    // unfilled hit. Hits are compared one by one, so their order does not matter, and of two at
    // equal distance the first stays.
    if (!accept(hit) || (found && hit.distance >= out.distance)) continue;
    out = hit;
    found = true;
  }
  return found;
}

}  // namespace

// The event lives in device-local storage, so subscribers on one device do not hear rigs enabled
// on another.
engine::Event<engine::GameObject*>& Tyx_Camera::OnWmoCameraSpawned() {
  return engine::DeviceLocal<CameraEvents>::Current().spawned;
}

float Tyx_Camera::Dt() { return static_cast<float>(Clock().dt); }

void Tyx_Camera::CreationStep() {
  // References that are already set are kept; the search only fills empty ones.
  if (!thisCam) thisCam = gameObject().GetComponentInChildren<engine::render::Camera>(true);
  if (!pivot) {
    if (engine::Transform* found = transform().Find(kPivotName)) pivot = &found->gameObject();
  }
  // Seeds the cycle from the configured mode, so the first ChangeCamera goes on from there, and
  // gives EnableStep a mode to restore.
  cameraSwitchCount = static_cast<int>(cameraMode);
  lastSelectedMode_ = cameraMode;
}

// The mode is restored after the event is raised, so a mode that a listener sets while handling it
// is replaced by lastSelectedMode_.
void Tyx_Camera::EnableStep() {
  OnWmoCameraSpawned().Raise(&gameObject());
  collisionToken_ = Tyx_CarControllerV3::OnTyxPlayerCollision().Subscribe(
      [this](Tyx_CarControllerV3* car, const physics::Collision& collision) {
        // Only the followed car's own hits shake the view.
        if (car != nullptr && car == playerCar.get()) Collision(collision);
      });
  lastFollowerPosition = transform().position();
  lastTargetPosition = transform().position();
  cameraMode = lastSelectedMode_;
}

// The subscribed handler captures this rig, so it has to be removed here and the token cleared
// before the next enable subscribes again.
void Tyx_Camera::DisableStep() {
  Tyx_CarControllerV3::OnTyxPlayerCollision().Unsubscribe(collisionToken_);
  collisionToken_ = {};
}

void Tyx_Camera::ClonedStep(const engine::CloneMap& map) {
  playerCar = map.Map(playerCar);
  followTransform = map.Map(followTransform);
  playerRigid = map.Map(playerRigid);
  thisCam = map.Map(thisCam);
  pivot = map.Map(pivot);
  hoodCam = map.Map(hoodCam);
  wheelCam = map.Map(wheelCam);
  fixedCam = map.Map(fixedCam);
  cinematicCam = map.Map(cinematicCam);
}

// --- Targets -----------------------------------------------------------------------------

void Tyx_Camera::SetTarget(engine::GameObject* car) {
  playerCar = car != nullptr ? car->GetComponent<Tyx_CarControllerV3>() : nullptr;
  GetTarget();
}

// Detaches the rig before dropping the car, so it no longer hangs below the car or one of its
// anchors.
void Tyx_Camera::RemoveTarget() {
  transform().SetParent(nullptr);
  playerCar = {};
  playerRigid = {};
}

void Tyx_Camera::GetTarget() {
  Tyx_CarControllerV3* car = playerCar.get();
  if (car == nullptr) return;
  if (const auto* config = car->GetComponent<Tyx_CameraConfig>()) {
    TPSDistance = config->distance;
    TPSHeight = config->height;
  }
  playerRigid = car->rigid;
  followTransform = car->COM;
  hoodCam = car->gameObject().GetComponentInChildren<Tyx_HoodCamera>(true);
  wheelCam = car->gameObject().GetComponentInChildren<Tyx_WheelCamera>(true);
  fixedCam = engine::FindFirst<Tyx_FixedCamera>();
  cinematicCam = engine::FindFirst<Tyx_CinematicCamera>();
  // Has to come last: the reset parents the rig to the anchors looked up just above.
  ResetCamera();
}

// --- Modes ---------------------------------------------------------------------------------

void Tyx_Camera::ChangeCamera() {
  // TPSALT is always offered, so one round of the count ends the loop.
  for (int guard = 0; guard <= kModeCount; ++guard) {
    ++cameraSwitchCount;
    if (cameraSwitchCount >= kModeCount) {
      cameraSwitchCount = 0;
      if (useTPSCameraMode) {
        cameraMode = CameraMode::TPS;
        break;
      }
      continue;
    }
    bool offered = false;
    switch (static_cast<CameraMode>(cameraSwitchCount)) {
      case CameraMode::FPS: offered = useHoodCameraMode && hoodCam; break;
      case CameraMode::WHEEL: offered = useWheelCameraMode && wheelCam; break;
      case CameraMode::FIXED: offered = useFixedCameraMode && fixedCam; break;
      case CameraMode::CINEMATIC: offered = useCinematicCameraMode && cinematicCam; break;
      case CameraMode::TOP: offered = useTopCameraMode; break;
      case CameraMode::TPSALT: offered = true; break;
      case CameraMode::TPS: break;
    }
    if (offered) {
      cameraMode = static_cast<CameraMode>(cameraSwitchCount);
      break;
    }
  }
  // The driver's body is hidden in first person through the car record's seated player,
  // which the entering of cars provides; without it no body changes.
}

// Scales a drag into degrees: with the default speeds a delta of 100 turns the view by 100 * 7.5 *
// 0.02 = 15 sideways and by 10 in pitch, with the pitch sign reversed. Both idle timers restart,
// so neither ORBIT nor TPSALT recentres the view in the middle of a drag.
void Tyx_Camera::OrbitByDrag(const engine::ui::PointerEventData& data) {
  orbitX += data.delta.x * orbitXSpeed * 0.02f;
  orbitY -= data.delta.y * orbitYSpeed * 0.02f;
  orbitResetTimer = 0.0f;
  timeWhileNotDrag = 0.0f;
}

// Puts the rig exactly on the anchor by zeroing its local pose. A null anchor just detaches it and
// applies no new pose.
void Tyx_Camera::ParentTo(engine::Transform* anchor) {
  transform().SetParent(anchor, false);
  if (anchor != nullptr) {
    transform().SetLocalPosition(Vector3::zero);
    transform().SetLocalRotation(Quaternion::identity);
  }
}

// Clears what the previous mode left behind (tilt, shake, lens offset, orthographic projection,
// orbit) and then sets the parent and target field of view of the current one. A mode that changes
// any other lens or pivot state needs its undo here.
void Tyx_Camera::ResetCamera() {
  // Tracking is switched off for every mode and back on only in the FIXED case, so leaving that
  // view stops the anchor.
  if (fixedCam) fixedCam->canTrackNow = false;
  TPSTiltAngle = 0.0f;
  collisionPos = Vector3::zero;
  collisionRot = Quaternion::identity;
  if (thisCam) {
    thisCam->transform().SetLocalPosition(Vector3::zero);
    thisCam->transform().SetLocalRotation(Quaternion::identity);
    thisCam->SetOrthographic(false);
  }
  if (pivot) {
    pivot->transform().SetLocalPosition(collisionPos);
    pivot->transform().SetLocalRotation(collisionRot);
  }
  lastFollowerPosition = transform().position();
  lastTargetPosition = targetPosition;
  orbitX = 0.0f;
  orbitY = 0.0f;
  Tyx_CarControllerV3* car = playerCar.get();
  switch (cameraMode) {
    case CameraMode::TPS:
      transform().SetParent(nullptr);
      targetFieldOfView = TPSMaximumFOV;
      break;
    case CameraMode::FPS:
      ParentTo(hoodCam ? &hoodCam->transform() : nullptr);
      targetFieldOfView = hoodCameraFOV;
      if (hoodCam) hoodCam->FixShake();
      break;
    case CameraMode::WHEEL:
      ParentTo(wheelCam ? &wheelCam->transform() : nullptr);
      targetFieldOfView = wheelCameraFOV;
      break;
    case CameraMode::FIXED:
      ParentTo(fixedCam ? &fixedCam->transform() : nullptr);
      targetFieldOfView = 60.0f;
      if (fixedCam) fixedCam->canTrackNow = true;
      break;
    case CameraMode::CINEMATIC:
      ParentTo(cinematicCam && cinematicCam->pivot ? &cinematicCam->pivot->transform() : nullptr);
      targetFieldOfView = 30.0f;
      break;
    case CameraMode::TOP:
      transform().SetParent(nullptr);
      // In the top view this field carries the orthographic size, while FrameStep still eases the
      // perspective field of view toward the same number.
      targetFieldOfView = minimumOrtSize;
      if (pivot) {
        pivot->transform().SetLocalPosition(Vector3::zero);
        pivot->transform().SetLocalRotation(Quaternion::identity);
      }
      if (car != nullptr) {
        const engine::Transform& carT = car->transform();
        targetPosition = carT.position() + carT.forward() * distanceOffset;
        transform().SetPosition(carT.position());
        // Both past positions restart at the car, so SmoothApproach does not ease in from where
        // the previous mode stood.
        lastFollowerPosition = carT.position();
        lastTargetPosition = targetPosition;
      }
      break;
    case CameraMode::TPSALT:
      if (car != nullptr) transform().SetParent(&car->transform(), true);
      targetFieldOfView = TPSMaximumFOV;
      if (thisCam) thisCam->SetFieldOfView(TPSMaximumFOV);
      orbitX = 0.0f;
      orbitY = 0.0f;
      if (car != nullptr) {
        // Starts the eased yaw at the car's heading, which avoids a swing from a stale angle.
        currentRotationAngle = car->transform().eulerAngles().y;
        transform().SetPosition(car->transform().position() + Vector3::up * TPSHeight);
      }
      break;
  }
}

// --- Frame steps -------------------------------------------------------------------------------

void Tyx_Camera::FrameStep() {
  if (thisCam) {
    engine::GameObject& lens = thisCam->gameObject();
    // The lens object follows isRendering. Switched off, this step ends early, but LateStep does
    // not test the flag and goes on moving the rig.
    if (isRendering && !lens.activeSelf()) lens.SetActive(true);
    if (!isRendering) {
      if (lens.activeSelf()) lens.SetActive(false);
      return;
    }
  } else if (!isRendering) {
    return;
  }
  // A car without a known body is looked up again on each rendered frame until both references are
  // set; the speed and velocity below need both.
  if (!playerCar || !playerRigid) {
    GetTarget();
    return;
  }
  const float dt = Dt();
  playerSpeed = Mathf::Lerp(playerSpeed, playerCar->speed, dt * 5.0f);
  playerVelocity = playerCar->transform().InverseTransformDirection(playerRigid->velocity());
  // The wobble counter falls by 5 per second, so the full 10 set by a collision runs out in about
  // two seconds.
  if (index > 0.0f) index -= dt * 5.0f;
  if (thisCam) thisCam->SetFieldOfView(Mathf::Lerp(thisCam->fieldOfView(), targetFieldOfView, dt * 5.0f));
}

void Tyx_Camera::LateStep() {
  // Without an active car nothing below runs, and that includes the camera key and the automatic
  // change.
  if (!playerCar || !playerRigid || !playerCar->gameObject().activeInHierarchy()) return;
  switch (cameraMode) {
    case CameraMode::TPS:
      TPS();
      if (useOrbitInTPSCameraMode) ORBIT();
      break;
    case CameraMode::FPS:
      FPS();
      if (useOrbitInHoodCameraMode) {
        // The hood limits are applied before ORBIT, which clamps orbitY again to its own range, so
        // the tighter of the two pitch ranges wins.
        orbitY = std::clamp(orbitY, minFpsRotationY, maxFpsRotationY);
        orbitX = std::clamp(orbitX, minFpsRotationX, maxFpsRotationX);
        ORBIT();
      }
      break;
    case CameraMode::WHEEL: WHEEL(); break;
    case CameraMode::FIXED: FIXED(); break;
    case CameraMode::CINEMATIC: CINEMATIC(); break;
    case CameraMode::TOP: TOP(); break;
    case CameraMode::TPSALT: TPSALT(); break;
  }
  // Compared after the mode's method, because WHEEL and CINEMATIC may fall back to TPS inside it;
  // that change is then reset in this same step. A change made by ChangeCamera further down is met
  // in the next LateStep, since LastCameraMode is stored before it.
  if (LastCameraMode != cameraMode) ResetCamera();
  const float dt = Dt();
  if (!isCameraMoving) timeWhileNotDrag += dt;
  LastCameraMode = cameraMode;
  autoChangeCameraTimer += dt;
  if (engine::input::Input::GetKeyDown(Tyx_Settings::Instance()->changeCameraKB)) ChangeCamera();
  if (useAutoChangeCamera && autoChangeCameraTimer > kAutoChangeSeconds) {
    autoChangeCameraTimer = 0.0f;
    ChangeCamera();
  }
}

// Widens with speed: at 75 km/h the defaults give 60, halfway between 50 and 70, plus the cosine
// term. With the counter run down to about zero the cosine is near 1 and adds about 5; while it
// falls from 10 the term swings between -5 and 5.
float Tyx_Camera::ChaseFieldOfView() const {
  return Mathf::Lerp(TPSMinimumFOV, TPSMaximumFOV, std::abs(playerSpeed) / 150.0f) + std::cos(index) * 5.0f;
}

void Tyx_Camera::TPS() {
  const engine::Transform& car = playerCar->transform();
  const float dt = Dt();
  // A change of driving direction drops the orbit, so the view turns to the new side without an
  // old drag angle on top.
  if (playerCar->direction != lastDirection) {
    direction = playerCar->direction;
    orbitX = 0.0f;
    orbitY = 0.0f;
  }
  lastDirection = playerCar->direction;

  const float yaw = (direction == 1 ? 0.0f : 180.0f) + (useOrbitInTPSCameraMode ? orbitX : 0.0f);
  const float pitch = useOrbitInTPSCameraMode ? orbitY : 0.0f;
  wantedRotation = car.rotation() * Quaternion::AngleAxis(yaw, Vector3::up) * Quaternion::AngleAxis(pitch, Vector3::right);
  if (engine::input::Input::GetKey(Tyx_Settings::Instance()->lookBackKB)) {
    wantedRotation = wantedRotation * Quaternion::AngleAxis(180.0f, Vector3::up);
  }
  // During the first second of the scene the rotation is taken over at once instead of eased, so
  // the view does not start by swinging round from identity.
  currentRotation = Clock().sceneTime > 1.0 ? Quaternion::Lerp(currentRotation, wantedRotation, TPSRotationDamping * dt)
                                            : wantedRotation;

  // Sideways sliding tilts the view. At 5 m/s to the right the clamp gives -1, so the tilt is -15
  // * 5 / 50 * 2 = -3 degrees; the lens then heads for -0.3 on its local x and the roll below
  // becomes +3.
  TPSTiltAngle = Mathf::Lerp(0.0f, TPSTiltMaximum * std::clamp(-playerVelocity.x, -1.0f, 1.0f),
                             std::abs(playerVelocity.x) / 50.0f) *
                 TPSTiltMultiplier;

  // Pulls the camera in with speed: at 50 km/h k is 0.875, which turns a distance of 6 into 5.25
  // and a height of 2 into 1.75.
  const float k = Mathf::Lerp(1.0f, 0.75f, playerRigid->velocity().magnitude() * kKmhPerMs / 100.0f);
  targetPosition = car.position() - (currentRotation * Vector3::forward) * TPSDistance * k + Vector3::up * TPSHeight * k;
  transform().SetPosition(targetPosition);

  if (thisCam) {
    engine::Transform& lens = thisCam->transform();
    lens.SetLocalPosition(Vector3::Lerp(lens.localPosition(), {TPSTiltAngle / 10.0f, 0.0f, 0.0f}, Mathf::Clamp01(dt * 3.0f)));
  }

  // Only the yaw of this look-at survives; pitch and roll are replaced right below. It must follow
  // SetPosition, as the yaw depends on where the rig stands.
  transform().LookAt(car.position());
  const Vector3 own = transform().eulerAngles();
  transform().SetEulerAngles({currentRotation.eulerAngles().x + TPSPitchAngle * k, own.y,
                              TPSYawAngle - std::clamp(TPSTiltAngle, -TPSTiltMaximum, TPSTiltMaximum)});

  lastFollowerPosition = transform().position();
  lastTargetPosition = targetPosition;

  const engine::Time& clock = Clock();
  // The shake offset decays on unscaled time and so fades even while the game's time stands still;
  // the pivot itself follows on scaled time.
  collisionPos = Vector3::Lerp(collisionPos, Vector3::zero, Mathf::Clamp01(static_cast<float>(clock.unscaledDt) * 5.0f));
  if (clock.timeScale > 0.0) collisionRot = Quaternion::Lerp(collisionRot, Quaternion::identity, dt * 5.0f);
  if (pivot) {
    engine::Transform& p = pivot->transform();
    p.SetLocalPosition(Vector3::Lerp(p.localPosition(), collisionPos, Mathf::Clamp01(dt * 10.0f)));
    p.SetLocalRotation(Quaternion::Lerp(p.localRotation(), collisionRot, dt * 10.0f));
  }

  targetFieldOfView = ChaseFieldOfView();
  // Runs last because it overrides the lens position set above. The next frame's lerp toward the
  // tilt offset then starts from the pushed-in place, which eases the lens back once the view is
  // clear.
  if (useOcclusion) OccludeRay(car.position());
}

void Tyx_Camera::TPSALT() {
  if (!followTransform) return;
  const engine::Transform& follow = *followTransform;
  const float dt = Dt();
  // After resetCameraTime without a drag the orbit is dropped, and the eased yaw below brings the
  // view round gradually.
  if (timeWhileNotDrag >= resetCameraTime) {
    orbitX = 0.0f;
    orbitY = 0.0f;
  }
  targetFieldOfView = ChaseFieldOfView();

  const Vector3 v = follow.InverseTransformDirection(playerRigid->velocity());
  // Truncation leaves 0 for any sideways speed under 1 m/s, so small drifts do not tilt the view.
  // At 10 m/s to the left side is 1 and the tilt is 15 * 10 / 50 = 3 degrees.
  const float side = std::trunc(std::clamp(-v.x, -1.0f, 1.0f));
  TPSTiltAngle = Mathf::Lerp(0.0f, TPSTiltMaximum * side, std::abs(v.x) / 50.0f);

  const float wantedYaw = isLookingBack ? 180.0f : follow.eulerAngles().y + orbitX;
  currentRotationAngle = Mathf::LerpAngle(currentRotationAngle, wantedYaw, TPSRotationDamping * dt);
  const float height = Mathf::Lerp(transform().position().y, follow.position().y + TPSHeight, TPSHeightDamping * dt);

  targetPosition = follow.position() - Quaternion::Euler(0.0f, currentRotationAngle, 0.0f) * Vector3::forward * TPSDistance;
  // The yaw-only offset is horizontal, so the height comes entirely from this separately damped
  // value.
  targetPosition.y = height;
  transform().SetPosition(targetPosition);
  transform().LookAt(follow.position() + Vector3::up);

  targetEulerAngles = transform().eulerAngles();
  targetEulerAngles.z = std::clamp(TPSTiltAngle, -10.0f, 10.0f);
  transform().SetEulerAngles(targetEulerAngles);

  cameraDirection = transform().position() - follow.position();
  if (!pivot) return;
  physics::RaycastHit hit;
  const float length = cameraDirection.magnitude();
  const bool blocked = length > 0.0f &&
                       physics::Physics::Raycast(follow.position(), cameraDirection * (1.0f / length), hit, TPSDistance,
                                                 clipMask, physics::QueryTriggerInteraction::Ignore);
  // Hits in the nearer half of the chase distance are ignored: with a distance of 6 a hit at 4
  // moves the pivot there, while one at 2.5 leaves it at its rest position.
  if (blocked && hit.distance > TPSDistance * 0.5f) {
    pivot->transform().SetPosition(hit.point);
  } else {
    pivot->transform().SetLocalPosition(Vector3::zero);
  }
}

void Tyx_Camera::FPS() {
  const float dt = Dt();
  // Written in world space, so it replaces whatever rotation the hood anchor passes on. The orbit
  // used is the one ORBIT stored on the previous step, as LateStep calls ORBIT after this method.
  transform().SetRotation(Quaternion::Lerp(transform().rotation(), playerCar->transform().rotation() * orbitRotation, dt * 5.0f));
  if (thisCam) {
    engine::Transform& lens = thisCam->transform();
    // Turns the lens by one degree per m/s of sideways speed, up to 25 either way.
    const Quaternion lean = Quaternion::Euler(0.0f, std::clamp(playerVelocity.x, -25.0f, 25.0f), 0.0f);
    lens.SetLocalRotation(Quaternion::Lerp(lens.localRotation(), lean, dt * 3.0f));
  }
}

// Limits the pitch, builds the rotation that FPS applies, and recentres the view after two seconds
// above 10 km/h with the yaw more than one degree off. Below that speed the timer stands still, so
// a parked car can be looked at for as long as wanted.
void Tyx_Camera::ORBIT() {
  orbitY = std::clamp(orbitY, minOrbitY, maxOrbitY);
  orbitRotation = Quaternion::Euler(orbitY, orbitX, 0.0f);
  if (playerSpeed > 10.0f && std::abs(orbitX) > 1.0f) orbitResetTimer += Dt();
  if (playerSpeed > 10.0f && orbitResetTimer >= 2.0f) {
    orbitX = 0.0f;
    orbitY = 0.0f;
    orbitResetTimer = 0.0f;
  }
}

void Tyx_Camera::WHEEL() {
  if (useOcclusion && Occluding(playerCar->transform().position())) cameraMode = CameraMode::TPS;
}

void Tyx_Camera::FIXED() {
  Tyx_FixedCamera* anchor = fixedCam.get();
  if (anchor == nullptr) return;
  // Detached with its world pose kept, so the anchor stays put instead of being carried along by a
  // moving parent.
  if (anchor->transform().parent() != nullptr) anchor->transform().SetParent(nullptr, true);
  if (useOcclusion && Occluding(playerCar->transform().position())) anchor->ChangePosition();
}

void Tyx_Camera::CINEMATIC() {
  Tyx_CinematicCamera* rig = cinematicCam.get();
  if (rig == nullptr) return;
  if (rig->transform().parent() != nullptr) rig->transform().SetParent(nullptr, true);
  targetFieldOfView = rig->targetFOV;
  if (useOcclusion && Occluding(playerCar->transform().position())) cameraMode = CameraMode::TPS;
}

void Tyx_Camera::TOP() {
  const engine::Transform& car = playerCar->transform();
  // Uses the distanceOffset of the previous step, since the new one is computed a few lines down.
  // At 50 km/h the defaults lead to an offset of 5 ahead of the car and a view size of 15.
  targetPosition = car.position() + car.forward() * distanceOffset;
  if (useOrthoForTopCamera && thisCam) thisCam->SetOrthographic(true);
  const float share = std::abs(playerSpeed) / 100.0f;
  distanceOffset = Mathf::Lerp(0.0f, maximumZDistanceOffset, share);
  targetFieldOfView = Mathf::Lerp(minimumOrtSize, maximumOrtSize, share);
  if (thisCam) thisCam->SetOrthographicSize(targetFieldOfView);
  // The floor of 0.1 matters for a standing car: SmoothApproach returns the current position for a
  // speed of zero, so the rig would stop short of its target.
  transform().SetPosition(SmoothApproach(lastFollowerPosition, lastTargetPosition, targetPosition,
                                         std::max(std::abs(playerSpeed * 0.5f), 0.1f)));
  transform().SetRotation(Quaternion::Euler(topCameraAngle));
  lastFollowerPosition = transform().position();
  lastTargetPosition = targetPosition;
  // Backs the lens away along the rig's own view axis, so the rig's position stays the point being
  // looked at.
  if (pivot) pivot->transform().SetLocalPosition({0.0f, 0.0f, -topCameraDistance});
}

// Solves exponential following for a target that moves evenly during the frame, which keeps the
// lag steady when frame times vary. On one axis, with a past position of 10, a past target of 12,
// a target of 13 and t = 1, v is 1 and f is -1, so the result is 13 - 1 - 0.37 = 11.63.
Vector3 Tyx_Camera::SmoothApproach(Vector3 pastPosition, Vector3 pastTargetPosition, Vector3 targetPos, float speed) const {
  const Vector3 current = transform().position();
  const engine::Time& clock = Clock();
  if (clock.timeScale == 0.0 || !std::isfinite(speed) || speed == 0.0f) return current;
  // A vector of exactly zero counts as not yet set, so no easing starts from the world origin.
  if (IsZero(pastPosition) || IsZero(pastTargetPosition) || IsZero(targetPos)) return current;
  // The small addend keeps the division below defined when the frame's dt is zero.
  const float t = static_cast<float>(clock.dt) * speed + 0.00001f;
  const Vector3 v = (targetPos - pastTargetPosition) * (1.0f / t);
  const Vector3 f = pastPosition - pastTargetPosition + v;
  const Vector3 result = targetPos - v + f * std::exp(-t);
  if (!IsFinite(result) || IsZero(result)) return current;
  return result;
}

// --- Walls and hits ----------------------------------------------------------------------------

bool Tyx_Camera::BelongsToPlayerCar(const physics::Collider* collider) const {
  if (playerRigid && collider != nullptr && collider->attachedRigidbody() == playerRigid.get()) return true;
  return BelongsToCar(collider, playerCar.get());
}

bool Tyx_Camera::BelongsToCar(const physics::Collider* collider, const Tyx_CarControllerV3* car) {
  if (collider == nullptr || car == nullptr) return false;
  if (car->rigid && collider->attachedRigidbody() == car->rigid.get()) return true;
  // Catches colliders that are not attached to the car's body. The test uses the topmost parent,
  // so if the car is placed under another object, everything below that object counts as the car
  // too.
  return collider->transform().IsChildOf(car->transform().root());
}

bool Tyx_Camera::Occluding(Vector3 point) const {
  if (!thisCam) return false;
  int mask = physics::kAllLayers;
  const int vehicleLayer = engine::LayerMask::NameToLayer(Tyx_Settings::Instance()->TyxLayer);
  // The range check keeps the shift defined when the layer name gives no usable index; the mask
  // then stays at all layers.
  if (vehicleLayer >= 0 && vehicleLayer < 32) mask &= ~(1 << vehicleLayer);
  physics::RaycastHit hit;
  return NearestHit(point, thisCam->transform().position(), mask,
                    [this](const physics::RaycastHit& h) { return !BelongsToPlayerCar(h.collider.get()); }, hit);
}

void Tyx_Camera::OccludeRay(Vector3 point) {
  if (!thisCam) return;
  physics::RaycastHit hit;
  if (NearestHit(point, thisCam->transform().position(), occlusionLayerMask,
                 [this](const physics::RaycastHit& h) { return !BelongsToPlayerCar(h.collider.get()); }, hit)) {
    thisCam->transform().SetPosition(hit.point + hit.normal * kOcclusionStandOff);
  }
}

// Turns a hit into shake for the chase views. A hit at 20 m/s straight into a wall, with the
// normal level to the rig's up, gives a collisionVector of length 0.67, pushes collisionPos by
// 3.33 and narrows the view by the capped 15.
void Tyx_Camera::Collision(const physics::Collision& collision) {
  if (!isActiveAndEnabled() || !isRendering) return;
  if (cameraMode != CameraMode::TPS && cameraMode != CameraMode::TPSALT) return;
  if (collision.contacts.empty()) return;
  const Vector3 normal = collision.contacts.front().normal;
  // Scales the velocity down as the contact normal nears the rig's up axis, so landings and bumps
  // from below shake little or not at all.
  const Vector3 v = collision.relativeVelocity * (1.0f - std::abs(Vector3::Dot(transform().up(), normal)));
  const float c = std::abs(Vector3::Dot(normal, v.normalized()));
  // Written as a negated comparison so that a NaN speed is rejected as well.
  if (!(v.magnitude() * c >= kShakeMinimumSpeed)) return;
  collisionVector = transform().InverseTransformDirection(v) * (1.0f / 30.0f);
  collisionPos = collisionPos - collisionVector * 5.0f;
  collisionRot = Quaternion::Euler(-collisionVector.z * 10.0f, -collisionVector.y * 10.0f, -collisionVector.x * 10.0f);
  const float fov = thisCam ? thisCam->fieldOfView() : targetFieldOfView;
  // Lasts until the next TPS or TPSALT step computes the chase field of view again; FrameStep
  // eases toward it in between.
  targetFieldOfView = fov - std::clamp(collision.relativeVelocity.magnitude(), 0.0f, 15.0f);
  // Anything past the speed gate gives at least 5 * 50 = 250 here, so the clamp makes each
  // accepted hit start the wobble at 10.
  index = std::clamp(c * v.magnitude() * 50.0f, 0.0f, 10.0f);
}

}  // namespace game
