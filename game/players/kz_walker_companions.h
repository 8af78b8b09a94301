#pragma once
// The companions of the first-person walker (kz_PlayerMovement):
//   kz_PlayerFootStep   footsteps from the body animator's motion on its FootStepSource.
//   kz_HeadBob          a head that bobs and sways with the stride and springs on landings.
//   kz_TilHead          the camera rolls with the mouse and falls and shakes on small impacts.
//   kz_MouseLook        mouse look about up and left, pitch limited.
//   kz_CameraIdentity   reports its camera to the match controller as the one rendering.
//   LeftHandAnim        holds the left hand at a point in the inverse-kinematics pass.

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"
#include "engine/core/routine.h"
#include "engine/render/camera.h"

namespace game {

class kz_PlayerAnimator;
class kz_PlayerMovement;

class kz_PlayerFootStep : public engine::Behaviour {
  BC_COMPONENT(kz_PlayerFootStep, engine::Behaviour)

 public:
  engine::Ref<kz_PlayerMovement> movement;
  engine::Ref<kz_PlayerAnimator> animator;
  engine::Ref<engine::audio::AudioSource> source;

  // Finds the walker on the root (when unset), its body animator and that one's source.
  void Initialized();
  void CreationStep() override { Initialized(); }
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine Loop();
};

class kz_HeadBob : public engine::Behaviour {
  BC_COMPONENT(kz_HeadBob, engine::Behaviour)

 public:
  engine::Ref<engine::Transform> head;
  float headBobFrequency = 1.5f;
  float headBobHeight = 0.3f;
  float headBobSwayAngle = 0.5f;
  float headBobSideMovement = 0.05f;
  float bobHeightSpeedMultiplier = 0.3f;
  float bobStrideSpeedLengthen = 0.3f;
  float jumpLandMove = 3.0f;
  float jumpLandTilt = 60.0f;
  engine::AssetRef<engine::audio::AudioClip> jumpSound;
  engine::AssetRef<engine::audio::AudioClip> landSound;
  float springElastic = 1.1f;
  float springDampen = 0.8f;
  float springVelocityThreshold = 0.05f;
  float springPositionThreshold = 0.05f;

  engine::Ref<kz_PlayerMovement> character;
  engine::Vector3 originalLocalPos = engine::Vector3::zero;
  float headBobCycle = 0.0f;
  float headBobFade = 0.0f;
  float springPos = 0.0f;
  float springVelocity = 0.0f;
  engine::Vector3 prevPosition = engine::Vector3::zero;
  engine::Vector3 prevVelocity = engine::Vector3::zero;
  bool prevGrounded = true;

  void StartStep() override;
  void PhysicsStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

class kz_TilHead : public engine::Behaviour {
  BC_COMPONENT(kz_TilHead, engine::Behaviour)

 public:
  float smooth = 4.0f;
  float tiltAngle = 6.0f;
  float m_time = 0.2f;
  float DownAmount = 8.0f;
  engine::Ref<engine::Transform> m_transform;
  engine::Vector3 OrigiPosition = engine::Vector3::zero;

  // The fall (a turn down by DownAmount over m_time that stays) and a 0.25 s shake.
  void OnSmallImpact();
  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { m_transform = map.Map(m_transform); }

 private:
  engine::Routine Fall();
  engine::Routine Shake(float duration, float intensity);
};

class kz_MouseLook : public engine::Behaviour {
  BC_COMPONENT(kz_MouseLook, engine::Behaviour)

 public:
  enum class RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };
  // The settings store key of the look sensitivity, and its value when absent.
  static constexpr const char* kSensitivityKey = "sensitive";
  static constexpr float kDefaultSensitivity = 6.0f;

  bool isPlayer = true;
  RotationAxes axes = RotationAxes::MouseXAndY;
  float sensitivityX = 15.0f;
  float sensitivityY = 15.0f;
  float minimumX = -360.0f;
  float maximumX = 360.0f;
  float minimumY = -60.0f;
  float maximumY = 60.0f;
  float offsetY = 0.0f;
  float rotationX = 0.0f;
  float rotationY = 0.0f;
  engine::Ref<engine::GameObject> m_Camera;
  engine::Quaternion originalRotation = engine::Quaternion::identity;
  bool isDeath = false;

  void OnLocalDeath() { isDeath = true; }
  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { m_Camera = map.Map(m_Camera); }

 private:
  // The main camera, else the current one, else this object.
  engine::GameObject* GetCurrentCamera();
  float FieldOfView() const;
};

class kz_CameraIdentity : public engine::Behaviour {
  BC_COMPONENT(kz_CameraIdentity, engine::Behaviour)

 public:
  engine::Ref<engine::render::Camera> m_Camera;

  void EnableStep() override;
  void ClonedStep(const engine::CloneMap& map) override { m_Camera = map.Map(m_Camera); }
};

class LeftHandAnim : public engine::Behaviour {
  BC_COMPONENT(LeftHandAnim, engine::Behaviour)

 public:
  engine::Ref<engine::anim::Animator> animator;

  engine::Transform* HandPosition() const { return handPosition_.get(); }
  void SetHandPosition(engine::Transform* hand) { handPosition_ = hand; }

  void AnimatorIKStep(int layer) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Ref<engine::Transform> handPosition_;
};

}  // namespace game
