#pragma once
// The driving camera's scene anchors and helpers, and a menu camera. Each follows the scene
// registry's active player vehicle.
//   Tyx_FixedCamera               a roadside anchor (FIXED): it watches the car pass and jumps ahead
//                                 along the road once the car is too far or hidden
//   Tyx_CinematicCamera           a rig that swings behind the car's front, 10 m off (CINEMATIC)
//   Tyx_FOVForCinematicCamera     gives the cinematic rig its field of view
//   Tyx_ProtectCameraFromWallClip on the driving camera's pivot: pulls the camera in front of walls
//   Tyx_CameraCarSelection        an orbit camera round a car shown in a menu, turned by drags

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"

namespace game {

class Tyx_Camera;
class Tyx_CarControllerV3;

class Tyx_FixedCamera : public engine::Behaviour {
  BC_COMPONENT(Tyx_FixedCamera, engine::Behaviour)

 public:
  static constexpr float kRandomAngle = 15.0f;     // degrees either side of the car's heading
  static constexpr float kTowardTheCar = 5.0f;     // m from a wall toward the car
  static constexpr float kOpenRoadShare = 0.9f;    // of maxDistance ahead without a wall

  engine::Vector3 targetPosition;
  engine::Vector3 smoothedPosition;
  float maxDistance = 50.0f;
  float distance = 0.0f;
  float minimumFOV = 20.0f;
  float maximumFOV = 60.0f;
  // Set by the driving camera while it is in FIXED.
  bool canTrackNow = false;

  // A new roadside spot ahead of the car, within 15 degrees of its heading: at the first wall
  // along that line (5 m toward the car), else 0.9 of maxDistance out.
  void ChangePosition();

  void LateStep() override;
};

class Tyx_CinematicCamera : public engine::Behaviour {
  BC_COMPONENT(Tyx_CinematicCamera, engine::Behaviour)

 public:
  static constexpr float kDistance = 10.0f;  // m behind its own forward from the car

  engine::Ref<engine::GameObject> pivot;  // "Pivot", made at start when missing
  engine::Vector3 targetPosition;
  float targetFOV = 60.0f;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_FOVForCinematicCamera : public engine::Behaviour {
  BC_COMPONENT(Tyx_FOVForCinematicCamera, engine::Behaviour)

 public:
  engine::Ref<Tyx_CinematicCamera> cinematicCamera;
  float FOV = 30.0f;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class Tyx_ProtectCameraFromWallClip : public engine::Behaviour {
  BC_COMPONENT(Tyx_ProtectCameraFromWallClip, engine::Behaviour)

 public:
  engine::Ref<Tyx_Camera> TyxCAmera;
  float clipMoveTime = 0.05f;  // s to close in on a wall
  float returnTime = 0.4f;     // s to move back out
  float sphereCastRadius = 0.1f;
  float closestDistance = 0.5f;
  int clipMask = 0;  // layers that pull the camera in
  engine::Ref<engine::Transform> mainTransform;  // the child camera
  engine::Ref<engine::Transform> m_Pivot;
  float m_OriginalDist = 0.0f;
  float m_MoveVelocity = 0.0f;
  float currentDistance = 0.0f;
  engine::Ray ray;
  std::vector<engine::physics::RaycastHit> hits;

  // A wall pulled the camera in at the last late step.
  bool protecting() const { return protecting_; }

  // The camera's distance from the pivot is taken at creation, before the rig first resets
  // its camera.
  void CreationStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool protecting_ = false;
};

class Tyx_CameraCarSelection : public engine::Behaviour, public engine::ui::IDragHandler {
  BC_COMPONENT(Tyx_CameraCarSelection, engine::Behaviour)

 public:
  engine::Ref<engine::Transform> target;
  float distance = 10.0f;
  float xSpeed = 250.0f;
  float ySpeed = 120.0f;
  float yMinLimit = -20.0f;
  float yMaxLimit = 80.0f;
  float x = 0.0f, y = 0.0f;
  bool selfTurn = true;
  float selfTurnTime = 0.0f;

  void OnDrag(engine::ui::PointerEventData& data) override;

  void StartStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void Place();
};

}  // namespace game
