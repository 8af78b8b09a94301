/*
 * Drives the player's car through the on-screen buttons, using two simulated fingers: one for the
 * pedals, one for steering. Each autopilot step finds the active car and its canvas, records the
 * drive, casts a ray ahead and, at a slower pace, picks a goal and checks for being stuck. The car
 * then heads for a detour point if it has one, else the next corner of its path, else the goal
 * itself; backing up overrides all three. Losing the car, its control or the canvas lifts both
 * fingers and makes the next step with a car start as a new seat.
 */
#include "game/vehicles/car_pilot.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/autopilot.h"
#include "game/players/player.h"
#include "game/vehicles/tyx_camera.h"
#include "game/vehicles/tyx_car_controller_v3.h"
#include "game/vehicles/tyx_mobile_buttons.h"
#include "game/vehicles/tyx_scene_manager.h"
#include "game/vehicles/tyx_ui_controller.h"

namespace game {

namespace {

using engine::Vector3;

// These index kFingers, fingerDown_ and held_ alike, so each finger's state stays at the same
// position in all three.
constexpr int kPedal = 0;
constexpr int kSteer = 1;
constexpr int kFingers[2] = {CarPilot::kPedalFinger, CarPilot::kSteerFinger};
// Seconds between two searches for the registry or the canvas when the scene has none.
constexpr double kLookupPeriod = 1.0;
// Below this speed (km/h) a blocked pilot creeps on, steering round, instead of braking.
constexpr float kCreepSpeed = 10.0f;
// Above this speed (km/h) a turn sharper than kSharpTurn degrees is taken off the gas.
constexpr float kTurnSpeed = 30.0f;
constexpr float kSharpTurn = 45.0f;
// A position jump larger than this in one frame is a teleport, not a drive.
constexpr float kTeleport = 10.0f;
// The ray starts this high above the car's origin.
constexpr float kRayHeight = 0.7f;

// Distances and angles are taken in the ground plane, so slopes and the zero height of some detour
// points do not count.
Vector3 Flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

// The map's extent: the level's "Ground" collider, else a square of 400 m.
engine::Bounds MapBounds() {
  if (engine::GameObject* ground = engine::GameObject::Find("Ground")) {
    if (auto* box = ground->GetComponent<engine::physics::BoxCollider>()) return box->bounds();
  }
  return engine::Bounds(Vector3::zero, {400.0f, 10.0f, 400.0f});
}

// A hidden button counts as no button. Passing the resulting null to Hold lifts the finger instead
// of pressing something that is not on screen.
engine::GameObject* ObjectOf(Tyx_UIController* control) {
  return control != nullptr && control->gameObject().activeInHierarchy() ? &control->gameObject() : nullptr;
}

}  // namespace

CarPilot::CarPilot(engine::Device& device) : device_(device) {
  engine::Device::Scope scope(device_);
  // The step keeps a bare this, so the pilot must stay alive at the same address for as long as
  // the autopilot runs it.
  Autopilot::Install(device_).AddStep([this](Autopilot& pilot) { Step(pilot); });
}

CarPilot::~CarPilot() = default;

CarPilot& CarPilot::Install(engine::Device& device) { return device.Local<CarPilot>(); }

CarPilot* CarPilot::Find(const engine::Device& device) { return engine::DeviceLocal<CarPilot>::Find(device); }

// A fixed goal is never replaced by roaming or by the hunt, and it outlasts a change of car. The
// old corners are dropped and no path is planned, so the car heads straight for it apart from
// detours.
void CarPilot::SetGoal(Vector3 goal) {
  fixedGoal_ = true;
  hasGoal_ = true;
  goal_ = goal;
  corners_.clear();
  corner_ = 0;
  hasDetour_ = false;
}

// The cached registry is returned at once while it lives; only a missing one is searched for, at
// most once per kLookupPeriod. Real time is used for that wait rather than the game time that
// paces the driving.
Tyx_SceneManager* CarPilot::Registry() {
  if (Tyx_SceneManager* registry = registry_.get()) return registry;
  const double now = device_.time().realTime;
  if (now < nextLookup_) return nullptr;
  nextLookup_ = now + kLookupPeriod;
  // Found, never made: the pilot must not add a registry to a scene that has none.
  registry_ = engine::FindFirst<Tyx_SceneManager>();
  controls_ = engine::FindFirst<Tyx_MobileButtons>();
  return registry_.get();
}

Tyx_MobileButtons* CarPilot::Controls() {
  Tyx_MobileButtons* controls = controls_.get();
  if (controls == nullptr) {
    // The canvas shows while a car is driven: look for it again once it may have come.
    controls_ = engine::FindFirst<Tyx_MobileButtons>();
    controls = controls_.get();
  }
  // A disabled canvas is reported as null but stays cached, so it serves again without a search
  // once it is enabled.
  return controls != nullptr && controls->isActiveAndEnabled() ? controls : nullptr;
}

// Called each step with the control wanted now, null for none. Changing control takes two steps:
// going from gas to brake, the first lifts the finger and the second presses the brake. Holding
// the same control does nothing further.
void CarPilot::Hold(Autopilot& pilot, int index, engine::GameObject* control) {
  const int finger = kFingers[index];
  if (fingerDown_[index] && held_[index].get() != control) {
    pilot.FingerUp(finger);
    fingerDown_[index] = false;
    held_[index] = {};
    return;  // the new control is touched next frame
  }
  if (control == nullptr || fingerDown_[index]) return;
  pilot.FingerDown(finger, Autopilot::ScreenCentre(*control));
  fingerDown_[index] = true;
  held_[index] = control;
}

void CarPilot::LiftAll(Autopilot& pilot) {
  for (int index : {kPedal, kSteer}) {
    if (fingerDown_[index]) pilot.FingerUp(kFingers[index]);
    fingerDown_[index] = false;
    held_[index] = {};
  }
}

void CarPilot::Step(Autopilot& pilot) {
  Tyx_SceneManager* registry = Registry();
  Tyx_CarControllerV3* car = registry != nullptr ? registry->activePlayerVehicle.get() : nullptr;
  Tyx_MobileButtons* controls = car != nullptr ? Controls() : nullptr;
  if (car == nullptr || !car->canControl || car->externalController || controls == nullptr) {
    LiftAll(pilot);
    // Forgetting the car makes even the same one count as a new seat later, and clearing hasLast_
    // keeps the distance between two seats out of metres_.
    car_ = {};
    hasLast_ = false;
    return;
  }
  const double now = device_.time().time;
  const Vector3 at = car->transform().position();
  if (car_.get() != car) {
    // A new seat: start the stuck watch and the record afresh.
    car_ = car;
    stuckFrom_ = at;
    stuckSince_ = now;
    backUpUntil_ = -1.0;
    hasDetour_ = false;
    // Makes Decide run in this same step, so a car without a fixed goal gets one before the
    // steering below needs it.
    nextDecision_ = now;
    if (!fixedGoal_) hasGoal_ = false;
  }
  Record(at, now);
  // Dropped before Look runs, so that Look can plan a new detour in the same step if something is
  // still ahead.
  if (hasDetour_ && Flat(detour_ - at).magnitude() < kDetourArrival) hasDetour_ = false;
  Look(*car);
  if (now >= nextDecision_) {
    nextDecision_ = now + kDecisionPeriod;
    Decide(*car, now);
  }

  const Vector3 forward = Flat(car->transform().forward()).normalized();
  const Vector3 target = hasDetour_ ? detour_ : NextCorner(at);
  const Vector3 to = Flat(target - at);
  // Positive angles lie to the right of the nose. A target exactly at the car's position has no
  // direction, so it counts as straight ahead.
  const float angle = to.sqrMagnitude() > 0.0f ? Vector3::SignedAngle(forward, to, Vector3::up) : 0.0f;
  engine::GameObject* left = ObjectOf(controls->leftButton.get());
  engine::GameObject* right = ObjectOf(controls->rightButton.get());
  engine::GameObject* gas = ObjectOf(controls->gasButton.get());
  engine::GameObject* brake = ObjectOf(controls->brakeButton.get());

  if (now < backUpUntil_) {
    // Backing up turns the nose to the chosen side: steer the other way.
    Hold(pilot, kPedal, brake);
    Hold(pilot, kSteer, backUpSide_ > 0.0f ? left : right);
    return;
  }
  if (!hasGoal_) {
    Hold(pilot, kPedal, nullptr);
    Hold(pilot, kSteer, nullptr);
    return;
  }
  engine::GameObject* steer = nullptr;
  if (angle > kDeadBand) steer = right;
  if (angle < -kDeadBand) steer = left;
  Hold(pilot, kSteer, steer);

  engine::GameObject* pedal = nullptr;
  // The order sets the priority. Blocked at 20 km/h brakes, but blocked at 8 km/h falls through
  // and may still get gas to creep round. A 60 degree turn at 35 km/h coasts, while at 25 km/h it
  // gets gas if that is under the target speed.
  if (blocked_ && car->speed > kCreepSpeed) {
    pedal = brake;
  } else if (std::fabs(angle) > kSharpTurn && car->speed > kTurnSpeed) {
    pedal = nullptr;
  } else if (car->speed < (hasDetour_ ? kDetourSpeed : kCruiseSpeed)) {
    pedal = gas;
  }
  Hold(pilot, kPedal, pedal);
}

void CarPilot::Decide(Tyx_CarControllerV3& car, double now) {
  engine::Random& random = Autopilot::Install(device_).random();
  const Vector3 at = car.transform().position();
  const Vector3 forward = Flat(car.transform().forward()).normalized();

  // The police hunt the nearest gangster car in sight.
  Vector3 hunted;
  // Each sighting moves the goal to the car's latest position and drops the planned corners, so
  // the chase runs in a straight line. Once sight is lost, the last position remains the goal
  // until it is reached.
  if (!fixedGoal_ && SeesGangCar(car, hunted)) {
    hasGoal_ = true;
    goal_ = hunted;
    corners_.clear();
    corner_ = 0;
  }
  if (!hasGoal_ || (!fixedGoal_ && Flat(goal_ - at).magnitude() < kArrival)) Roam(at);

  // Stuck: hardly moved for a while: back up, turning toward the detour side.
  if (Flat(at - stuckFrom_).magnitude() >= kStuckDistance) {
    stuckFrom_ = at;
    stuckSince_ = now;
  } else if (now - stuckSince_ >= kStuckTime) {
    backUpUntil_ = now + kBackUpTime;
    backUpSide_ = random.value() < 0.5f ? -1.0f : 1.0f;
    if (!hasDetour_) {
      const Vector3 across = Vector3::Cross(Vector3::up, forward).normalized() * backUpSide_;
      // Side +1 is right of the nose, -1 left. The point lies ahead and to that side, so the car
      // swings round the obstacle after reversing; a detour already held is kept.
      detour_ = at + forward * kLookAhead + across * kDetourSide;
      hasDetour_ = true;
    }
    stuckFrom_ = at;
    // The clock is set to start when the reversing ends, so the time spent backing up does not
    // count toward being stuck again.
    stuckSince_ = now + kBackUpTime;
  }
}

void CarPilot::Look(Tyx_CarControllerV3& car) {
  const Vector3 at = car.transform().position();
  const Vector3 forward = Flat(car.transform().forward()).normalized();
  int mask = engine::physics::kAllLayers;
  const int carLayer = engine::LayerMask::NameToLayer("Car");
  // The ray starts within the car, so its layer is masked out; other cars on that layer are not
  // seen as obstacles either. The range check keeps an unknown layer, reported as a negative
  // number, out of the shift.
  if (carLayer >= 0 && carLayer < 32) mask &= ~(1 << carLayer);
  engine::physics::RaycastHit hit;
  const Vector3 origin = at + Vector3{0.0f, kRayHeight, 0.0f};
  const auto ignore = engine::physics::QueryTriggerInteraction::Ignore;
  if (!engine::physics::Physics::Raycast(origin, forward, hit, kPlanAhead, mask, ignore)) {
    blocked_ = false;
    return;
  }
  // Refreshed even while a detour is held, so braking follows the present view. A hit farther than
  // kLookAhead plans a detour without braking.
  blocked_ = hit.distance <= kLookAhead;
  if (hasDetour_) return;
  const float side = Autopilot::Install(device_).random().value() < 0.5f ? -1.0f : 1.0f;
  const Vector3 across = Vector3::Cross(Vector3::up, forward).normalized() * side;
  // Facing +z with a hit at z = 20 and side +1, the point is kDetourSide to the right at z = 20 +
  // kDetourPast, beside and beyond the obstacle. The side is drawn once per detour, so the car
  // does not waver.
  detour_ = Flat(hit.point) + across * kDetourSide + forward * kDetourPast;
  hasDetour_ = true;
}

void CarPilot::Roam(Vector3 at) {
  engine::Random& random = Autopilot::Install(device_).random();
  const engine::Bounds map = MapBounds();
  const float angle = random.Range(0.0f, 360.0f) * engine::Mathf::Deg2Rad;
  const float distance = random.Range(kRoamMin, kRoamMax);
  Vector3 goal = at + Vector3{std::sin(angle), 0.0f, std::cos(angle)} * distance;
  const float margin = 10.0f;
  // Keeps goals 10 m inside the edge. On the fallback map, which spans -200 to 200, an x of 230
  // becomes 190.
  goal.x = engine::Mathf::Clamp(goal.x, map.min().x + margin, map.max().x - margin);
  goal.z = engine::Mathf::Clamp(goal.z, map.min().z + margin, map.max().z - margin);
  goal_ = goal;
  hasGoal_ = true;
  corners_.clear();
  corner_ = 0;
  engine::nav::NavMeshPath path;
  if (engine::nav::NavMesh::CalculatePath(at, goal_, engine::nav::kAllAreas, path) && path.corners.size() >= 2) {
    corners_ = path.corners;
    // Corner 0 is the start of the path, where the car already is. Without a usable path the list
    // stays empty and the car drives straight at the goal.
    corner_ = 1;
  }
}

Vector3 CarPilot::NextCorner(Vector3 from) {
  while (corner_ < corners_.size() && Flat(corners_[corner_] - from).magnitude() < kArrival) ++corner_;
  // Passed corners are skipped for good, several in one call if they lie close together; after the
  // last one the goal itself is returned.
  return corner_ < corners_.size() ? corners_[corner_] : goal_;
}

bool CarPilot::SeesGangCar(Tyx_CarControllerV3& car, Vector3& where) const {
  const VehicleManager* own = car.GetComponent<VehicleManager>();
  const Player* driver = own != nullptr ? own->player() : nullptr;
  if (driver == nullptr || driver->team != Team::Police) return false;
  // Reads the cached registry directly, since Registry() may search and store and so cannot be
  // called from a const method. Step has already refreshed it.
  const Tyx_SceneManager* registry = registry_.get();
  const Tyx_Camera* rig = registry != nullptr ? registry->activePlayerCamera.get() : nullptr;
  engine::render::Camera* camera = rig != nullptr ? rig->thisCam.get() : nullptr;
  if (camera == nullptr) return false;
  const Vector3 eye = camera->transform().position();
  const int walls = engine::LayerMask::GetMask({"Default"});
  // Serves as both the sight limit and the best distance so far. With cars in range at 50, 30 and
  // 60 m, the second replaces the first and the third is skipped before the costlier view and wall
  // tests.
  float nearest = kSightRange;
  bool found = false;
  for (const auto& other : registry->allVehicles) {
    Tyx_CarControllerV3* candidate = other.get();
    if (candidate == nullptr || candidate == &car) continue;
    const VehicleManager* manager = candidate->GetComponent<VehicleManager>();
    const Player* gangster = manager != nullptr ? manager->player() : nullptr;
    if (gangster == nullptr || gangster->team != Team::Gang) continue;
    const Vector3 point = candidate->transform().position() + Vector3{0.0f, 1.0f, 0.0f};
    const float distance = (point - eye).magnitude();
    if (distance >= nearest) continue;
    const Vector3 v = camera->WorldToViewportPoint(point);
    // The point must be in front of the camera and within the 0 to 1 viewport square, so a car
    // behind the view or off screen is not seen.
    if (!(v.z > 0.0f && v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f)) continue;
    if (engine::physics::Physics::Linecast(eye, point, walls, engine::physics::QueryTriggerInteraction::Ignore)) continue;
    nearest = distance;
    where = candidate->transform().position();
    found = true;
  }
  return found;
}

void CarPilot::Record(Vector3 at, double now) {
  if (hasLast_) {
    const float step = Flat(at - last_).magnitude();
    // A 12 m jump adds nothing, yet last_ still moves to the new place, so the next 0.5 m step
    // adds just 0.5.
    if (step < kTeleport) metres_ += step;
  }
  last_ = at;
  hasLast_ = true;
  if (now >= nextSample_) {
    path_.push_back(at);
    nextSample_ = now + 1.0;
  }
}

}  // namespace game
