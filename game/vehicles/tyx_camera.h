#pragma once
// Tyx_Camera: the one camera rig that follows the local player's car. The rig is a root with
// this component, a child "Pivot" (collision shake, the top view's distance) and the camera
// below it. It chases from behind (TPS), sits on the hood (FPS) or beside a wheel (WHEEL),
// stands at a roadside anchor (FIXED), circles with a scene rig (CINEMATIC), looks down (TOP)
// or chases from the car's own frame (TPSALT). ChangeCamera cycles through the modes the rig
// offers; a mode whose anchor is missing is skipped.
//
// The rig is parented by its mode: free in TPS and TOP, on the car in TPSALT, on the hood,
// wheel, fixed or cinematic anchor otherwise. A car being destroyed with the rig below it lets
// go of it first (Tyx_CarControllerV3::DestroyStep), so the rig outlives the car.
//
// Every enable raises OnWmoCameraSpawned (the scene registry makes the rig its active player
// camera), restores LastSelectedMode and listens to the player cars' collisions for the shake.
// All state is this device's; nothing is saved.
//
// Tyx_CameraHolder: a scene reference to a rig, no behaviour.

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"

namespace engine::ui {
struct PointerEventData;
}

namespace game {

class Tyx_CarControllerV3;
class Tyx_HoodCamera;
class Tyx_WheelCamera;
class Tyx_FixedCamera;
class Tyx_CinematicCamera;

class Tyx_Camera : public engine::Behaviour {
  BC_COMPONENT(Tyx_Camera, engine::Behaviour)

 public:
  enum class CameraMode : int { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, CINEMATIC = 4, TOP = 5, TPSALT = 6 };

  static constexpr const char* kPivotName = "Pivot";
  static constexpr float kAutoChangeSeconds = 10.0f;
  static constexpr float kOcclusionStandOff = 0.2f;  // m off the wall along its normal
  static constexpr float kShakeMinimumSpeed = 5.0f;  // m/s along the contact normal

  // Raised with the rig's object each time a rig is enabled (this device's rigs only).
  static engine::Event<engine::GameObject*>& OnWmoCameraSpawned();

  bool isRendering = true;
  engine::Ref<Tyx_CarControllerV3> playerCar;
  engine::Ref<engine::Transform> followTransform;
  engine::Ref<engine::physics::Rigidbody> playerRigid;
  float playerSpeed = 0.0f;  // km/h, smoothed
  engine::Vector3 playerVelocity;  // m/s in the car's frame
  engine::Ref<engine::render::Camera> thisCam;
  engine::Ref<engine::GameObject> pivot;
  CameraMode cameraMode = CameraMode::TPS;
  CameraMode LastCameraMode = CameraMode::TPS;
  bool useTopCameraMode = false;
  bool useHoodCameraMode = true;
  bool useTPSCameraMode = true;
  bool useOrbitInTPSCameraMode = false;
  bool useOrbitInHoodCameraMode = false;
  bool useWheelCameraMode = true;
  bool useFixedCameraMode = false;
  bool useCinematicCameraMode = false;
  bool useOrthoForTopCamera = false;
  bool useOcclusion = true;
  int occlusionLayerMask = engine::physics::kAllLayers;
  bool useAutoChangeCamera = false;
  float autoChangeCameraTimer = 0.0f;
  engine::Vector3 topCameraAngle{45.0f, 45.0f, 0.0f};
  float distanceOffset = 0.0f;
  float maximumZDistanceOffset = 10.0f;
  float topCameraDistance = 100.0f;
  engine::Vector3 targetPosition, lastFollowerPosition, lastTargetPosition;
  int direction = 1;
  int lastDirection = 1;
  float TPSDistance = 6.0f;
  float TPSHeight = 2.0f;
  float TPSHeightDamping = 10.0f;
  float TPSRotationDamping = 5.0f;
  float TPSTiltMaximum = 15.0f;
  float TPSTiltMultiplier = 2.0f;
  float TPSTiltAngle = 0.0f;
  float TPSYawAngle = 0.0f;
  float TPSPitchAngle = 7.0f;
  float timeWhileNotDrag = 0.0f;
  bool isCameraMoving = false;
  bool isLookingBack = true;
  float resetCameraTime = 3.0f;
  float currentRotationAngle = 0.0f;
  engine::Vector3 targetEulerAngles;
  int clipMask = engine::physics::kAllLayers;
  float targetFieldOfView = 60.0f;
  float TPSMinimumFOV = 50.0f;
  float TPSMaximumFOV = 70.0f;
  float hoodCameraFOV = 60.0f;
  float wheelCameraFOV = 60.0f;
  float minimumOrtSize = 10.0f;
  float maximumOrtSize = 20.0f;
  int cameraSwitchCount = 0;
  engine::Ref<Tyx_HoodCamera> hoodCam;
  engine::Ref<Tyx_WheelCamera> wheelCam;
  // The scene's roadside anchor and cinematic rig, found by GetTarget; a scene without one
  // never offers its mode.
  engine::Ref<Tyx_FixedCamera> fixedCam;
  engine::Ref<Tyx_CinematicCamera> cinematicCam;
  engine::Vector3 collisionVector, collisionPos;
  engine::Quaternion collisionRot = engine::Quaternion::identity;
  float index = 0.0f;
  engine::Quaternion orbitRotation = engine::Quaternion::identity;
  float orbitX = 0.0f, orbitY = 0.0f;
  float minOrbitY = -20.0f, maxOrbitY = 80.0f;
  float minFpsRotationY = -20.0f, maxFpsRotationY = 80.0f;
  float minFpsRotationX = -80.0f, maxFpsRotationX = 80.0f;
  float orbitXSpeed = 7.5f, orbitYSpeed = 5.0f;
  float orbitResetTimer = 0.0f;
  engine::Quaternion currentRotation = engine::Quaternion::identity;
  engine::Quaternion wantedRotation = engine::Quaternion::identity;
  engine::Vector3 cameraDirection;

  CameraMode LastSelectedMode() const { return lastSelectedMode_; }
  void SetLastSelectedMode(CameraMode mode) { lastSelectedMode_ = mode; }

  // The next offered mode of the cycle; then the local driver's body is shown unless in FPS.
  void ChangeCamera();
  void ChangeCamera(CameraMode mode) { cameraMode = mode; }
  void OrbitByDrag(const engine::ui::PointerEventData& data);
  void SetTarget(engine::GameObject* car);
  void RemoveTarget();
  void GetTarget();
  void ToggleCamera(bool state) { isRendering = state; }
  void ResetCamera();
  // The player car was in a collision (the shake).
  void Collision(const engine::physics::Collision& collision);

  // The rig's position after easing from the past follow state toward `target` at `speed`;
  // the current position when time stands still or the inputs cannot give a finite result.
  engine::Vector3 SmoothApproach(engine::Vector3 pastPosition, engine::Vector3 pastTargetPosition,
                                 engine::Vector3 targetPos, float speed) const;
  // A non-trigger collider that is not the player car's lies between `point` and the camera,
  // on every layer but the vehicles' one.
  bool Occluding(engine::Vector3 point) const;
  // Moves the camera in front of a non-trigger collider between `point` and it.
  void OccludeRay(engine::Vector3 point);
  // The collider belongs to the followed car (its body, or under its root).
  bool BelongsToPlayerCar(const engine::physics::Collider* collider) const;
  static bool BelongsToCar(const engine::physics::Collider* collider, const Tyx_CarControllerV3* car);

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void FrameStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void TPS();
  void TPSALT();
  void FPS();
  void WHEEL();
  void FIXED();
  void CINEMATIC();
  void TOP();
  void ORBIT();
  // Chase field of view from the smoothed speed and the collision wobble.
  float ChaseFieldOfView() const;
  void ParentTo(engine::Transform* anchor);
  static float Dt();

  CameraMode lastSelectedMode_ = CameraMode::TPS;
  engine::EventToken collisionToken_;
};

class Tyx_CameraHolder : public engine::Behaviour {
  BC_COMPONENT(Tyx_CameraHolder, engine::Behaviour)

 public:
  engine::Ref<Tyx_Camera> Camera;
  void ClonedStep(const engine::CloneMap& map) override { Camera = map.Map(Camera); }
};

}  // namespace game
