#pragma once
// CarPilot: the device pilot's hands and eyes for the local player's car. It is one step of
// the device's Autopilot and drives only through the touch driving canvas, as a person would:
// finger 12 holds the gas or the brake button, finger 13 the left or the right button, each at
// the middle of the control, found through the canvas's Tyx_MobileButtons (so a moved layout
// is played alike). It acts while the scene's player vehicle takes its driver's input
// (controllable, not driven from outside) and lifts both fingers otherwise; getting in and
// out is not its business.
//
// It drives to roam goals picked as the on-foot pilot picks them (along the navigation mesh's
// path when there is one, straight at the goal otherwise); a police pilot heads for the
// nearest gangster car it can see from the driving camera. It steers toward the next corner
// with a dead band of 5 degrees, holds the gas below 60 km/h, brakes while a ray 15 m ahead
// hits something other than a car, steers round what a ray 40 m ahead hits by a detour corner
// beside it (at no more than 30 km/h), and backs up for 2 s when it moved less than 1 m in
// 3 s. Every choice is drawn, on the decision
// period of game time, from the Autopilot's generator, so one seed gives one drive.

#include <vector>

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class Autopilot;
class Tyx_CarControllerV3;
class Tyx_MobileButtons;
class Tyx_SceneManager;

class CarPilot {
 public:
  static constexpr int kPedalFinger = 12;
  static constexpr int kSteerFinger = 13;
  static constexpr float kDeadBand = 5.0f;       // degrees
  static constexpr float kCruiseSpeed = 60.0f;   // km/h
  static constexpr float kLookAhead = 15.0f;     // metres
  static constexpr float kStuckDistance = 1.0f;  // metres ...
  static constexpr float kStuckTime = 3.0f;      // ... in seconds
  static constexpr float kBackUpTime = 2.0f;     // seconds
  static constexpr float kDecisionPeriod = 0.2f;  // seconds
  static constexpr float kArrival = 8.0f;        // metres: a goal or corner this close is reached
  static constexpr float kRoamMin = 60.0f;       // roam goals lie this far away
  static constexpr float kRoamMax = 180.0f;
  static constexpr float kSightRange = 120.0f;   // metres, for police looking for gangster cars
  // What lies this far ahead is driven round: a detour corner beside and just past it, taken
  // at no more than the detour speed.
  static constexpr float kPlanAhead = 40.0f;     // metres
  static constexpr float kDetourSide = 25.0f;    // metres beside what blocks the way
  static constexpr float kDetourPast = 3.0f;     // metres past the point hit
  static constexpr float kDetourArrival = 4.0f;  // metres
  static constexpr float kDetourSpeed = 30.0f;   // km/h

  explicit CarPilot(engine::Device& device);
  CarPilot(const CarPilot&) = delete;
  CarPilot& operator=(const CarPilot&) = delete;
  ~CarPilot();

  // Makes the device's car pilot (once) as a step of its Autopilot (installed with it).
  static CarPilot& Install(engine::Device& device);
  static CarPilot* Find(const engine::Device& device);

  // Drives to `goal` (straight, round what blocks it) instead of roaming; tests use it.
  void SetGoal(engine::Vector3 goal);
  // Metres driven while seated, and the car's position once a second of that.
  double metres() const { return metres_; }
  const std::vector<engine::Vector3>& path() const { return path_; }

 private:
  void Step(Autopilot& pilot);
  void LiftAll(Autopilot& pilot);
  // Puts `finger` on `control` (none lifts it). A finger on another control is lifted first
  // and goes down on the new one in the next frame: a pressed button keeps its finger.
  void Hold(Autopilot& pilot, int finger, engine::GameObject* control);
  Tyx_SceneManager* Registry();
  Tyx_MobileButtons* Controls();
  void Decide(Tyx_CarControllerV3& car, double now);
  void Roam(engine::Vector3 at);
  bool SeesGangCar(Tyx_CarControllerV3& car, engine::Vector3& where) const;
  engine::Vector3 NextCorner(engine::Vector3 from);
  void Record(engine::Vector3 at, double now);
  // The rays ahead: brake, and plan a detour round what lies in the way.
  void Look(Tyx_CarControllerV3& car);

  engine::Device& device_;
  engine::Ref<Tyx_SceneManager> registry_;
  engine::Ref<Tyx_MobileButtons> controls_;
  double nextLookup_ = 0.0;
  engine::Ref<Tyx_CarControllerV3> car_;  // the car being driven

  // Hands.
  engine::Ref<engine::GameObject> held_[2];     // pedal, steer
  bool fingerDown_[2] = {false, false};

  // Mind.
  bool fixedGoal_ = false;
  bool hasGoal_ = false;
  engine::Vector3 goal_ = engine::Vector3::zero;
  std::vector<engine::Vector3> corners_;
  std::size_t corner_ = 0;
  bool hasDetour_ = false;
  engine::Vector3 detour_ = engine::Vector3::zero;
  double nextDecision_ = 0.0;
  engine::Vector3 stuckFrom_ = engine::Vector3::zero;
  double stuckSince_ = 0.0;
  double backUpUntil_ = -1.0;
  float backUpSide_ = 1.0f;
  bool blocked_ = false;

  // Record.
  double metres_ = 0.0;
  bool hasLast_ = false;
  engine::Vector3 last_ = engine::Vector3::zero;
  double nextSample_ = 0.0;
  std::vector<engine::Vector3> path_;
};

}  // namespace game
