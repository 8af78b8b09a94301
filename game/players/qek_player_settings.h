#pragma once
// The player hub's settings objects and their per-player records.
//
// A settings object is a shared data asset that holds only tuning values; each operation takes
// the hub and keeps that player's state in one of the hub's runtime slots. A slot owns one
// record and knows its exact class: `GetOrCreate<T>` replaces an empty slot or a record of any
// other class by a new T. A copied hub starts with empty slots.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/core/ref.h"
#include "engine/net/stream.h"
#include "engine/net/types.h"
#include "engine/physics/physics.h"
#include "game/players/qek_game_settings.h"
#include "game/weapons/qek_weapon_injection.h"

namespace game {

class Qek_PlayerBehaviour;

// Base of every runtime record a slot holds.
struct QekRuntimeData {
  virtual ~QekRuntimeData() = default;
};

class RuntimeSlot {
 public:
  RuntimeSlot() = default;
  RuntimeSlot(const RuntimeSlot&) {}
  RuntimeSlot& operator=(const RuntimeSlot&) {
    data_.reset();
    return *this;
  }
  bool empty() const { return data_ == nullptr; }
  // The record when it is exactly a T, else null.
  template <class T>
  T* As() const {
    return data_ != nullptr && typeid(*data_) == typeid(T) ? static_cast<T*>(data_.get()) : nullptr;
  }
  template <class T>
  T& GetOrCreate() {
    if (T* t = As<T>()) return *t;
    auto made = std::make_unique<T>();
    T& ref = *made;
    data_ = std::move(made);
    return ref;
  }
  QekRuntimeData* get() const { return data_.get(); }
  void Reset() { data_.reset(); }

 private:
  std::unique_ptr<QekRuntimeData> data_;
};

// An owned object that a copy of its holder does not share: the copy starts without one.
template <class T>
class OwnedOnCopyEmpty {
 public:
  OwnedOnCopyEmpty() = default;
  OwnedOnCopyEmpty(const OwnedOnCopyEmpty&) {}
  OwnedOnCopyEmpty& operator=(const OwnedOnCopyEmpty&) {
    p_.reset();
    return *this;
  }
  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  explicit operator bool() const { return p_ != nullptr; }
  T& Make() {
    p_ = std::make_unique<T>();
    return *p_;
  }

 private:
  std::unique_ptr<T> p_;
};

// The input of this frame; one per owner's copy.
struct Qek_PlayerInput {
  float hor = 0.0f;
  float ver = 0.0f;
  bool crouch = false;
  bool jump = false;
  bool lmb = false;
  bool rmb = false;
  bool reload = false;
  bool thirdPerson = false;
  // One entry per weapon slot key, true while that slot's button is held.
  std::vector<bool> weaponSlotUses;
  // Look deltas gathered since the look last consumed them.
  engine::Vector2 desiredRotation = engine::Vector2::zero;
};

// Movement on the owner's copy.
struct MovementRuntimeData : QekRuntimeData {
  engine::Vector3 moveDirection = engine::Vector3::zero;
  engine::Vector3 localMoveDirection = engine::Vector3::zero;
  bool isGrounded = false;
  // 0 standing, 1 crouching, 3 swimming.
  int state = 0;
  bool isJumping = false;
  int jumpCount = 0;
  std::string currentMaterial;
  float nextFootstep = 0.0f;
  bool lastCrouch = false;
  bool lastJump = false;
  bool playSlowWalkAnimation = false;
};

// Movement on a remote copy, filled from the stream.
struct BootsOnGroundSyncRuntimeData : QekRuntimeData {
  engine::Vector3 velocity = engine::Vector3::zero;
  bool isGrounded = false;
  int state = 0;
  std::string currentMaterial;
  float nextFootstep = 0.0f;
  bool playSlowWalkAnimation = false;
};

// Look on the local player.
struct BasicMouseLookRuntimeData : QekRuntimeData {
  float mouseX = 0.0f;
  float mouseY = 0.0f;
  float recoilMouseX = 0.0f;
  float recoilMouseY = 0.0f;
  float finalMouseX = 0.0f;
  float finalMouseY = 0.0f;
  bool lastThirdPersonButton = false;
  bool wasAimingLast = false;
  float firstPersonThirdPersonBlend = 0.0f;
  engine::physics::RaycastHit perspectiveClippingAvoidmentHit;
  engine::physics::RaycastHit worldPositionCrosshair;
};

// Look on a remote copy: the received pitch.
struct BasicMouseLookOthersRuntimeData : QekRuntimeData {
  float mouseY = 0.0f;
};

// Movement settings object. The base gives empty bodies to the late step and the relays.
class Qek_MovementBase : public Qek_WeaponInjection {
 public:
  virtual void Init(Qek_PlayerBehaviour& pb) = 0;
  virtual void CalculateMovementUpdate(Qek_PlayerBehaviour& pb) = 0;
  virtual void CalculateMovementLateUpdate(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void OnControllerColliderHitRelay(Qek_PlayerBehaviour& pb, const engine::physics::ControllerColliderHit& hit) {
    (void)pb;
    (void)hit;
  }
  virtual bool CanFire(Qek_PlayerBehaviour& pb) = 0;
  virtual bool IsRunning(Qek_PlayerBehaviour& pb) = 0;
  // 1 while walking on the ground, else 0.
  virtual int GetCurrentWeaponMoveAnimation(Qek_PlayerBehaviour& pb) = 0;
  virtual float GetCurrentWalkAnimationSpeed(Qek_PlayerBehaviour& pb) = 0;
  virtual engine::Vector3 GetMovementDirection(Qek_PlayerBehaviour& pb) = 0;
  virtual void CalculateFootstepsUpdate(Qek_PlayerBehaviour& pb) = 0;
  virtual void ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                             const engine::net::MessageInfo& info) = 0;
  virtual engine::Vector3 GetVelocity(Qek_PlayerBehaviour& pb) = 0;
  virtual void PlaySound(Qek_PlayerBehaviour& pb, int id, int id2, int arrayID) = 0;
  virtual void PlayAnimation(Qek_PlayerBehaviour& pb, int id, int id2) = 0;
  virtual void OnTriggerEnterRelay(Qek_PlayerBehaviour& pb, engine::physics::Collider& other) {
    (void)pb;
    (void)other;
  }
  virtual void OnTriggerExitRelay(Qek_PlayerBehaviour& pb, engine::physics::Collider& other) {
    (void)pb;
    (void)other;
  }
  virtual void OnCameraTriggerEnterRelay(Qek_PlayerBehaviour& pb, engine::physics::Collider& other) {
    (void)pb;
    (void)other;
  }
  virtual void OnCameraTriggerExitRelay(Qek_PlayerBehaviour& pb, engine::physics::Collider& other) {
    (void)pb;
    (void)other;
  }
};

// Look settings object. The base's start, late step and relay do nothing and it adds no offset.
class Qek_MouseLookBase : public engine::Asset {
 public:
  virtual void StartLocalPlayer(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void CalculateLookUpdate(Qek_PlayerBehaviour& pb) = 0;
  virtual bool ReachedYMax(Qek_PlayerBehaviour& pb) = 0;
  virtual void CalculateLookLateUpdate(Qek_PlayerBehaviour& pb) { (void)pb; }
  virtual void OnControllerColliderHitRelay(Qek_PlayerBehaviour& pb, const engine::physics::ControllerColliderHit& hit) {
    (void)pb;
    (void)hit;
  }
  virtual void ExchangeState(Qek_PlayerBehaviour& pb, engine::net::NetStream& stream,
                             const engine::net::MessageInfo& info) = 0;
  virtual float GetSpeedMultiplier(Qek_PlayerBehaviour& pb) = 0;
  virtual engine::Vector3 GetCameraOffset(Qek_PlayerBehaviour& pb) {
    (void)pb;
    return engine::Vector3::zero;
  }
  virtual engine::Quaternion GetCameraRotationOffset(Qek_PlayerBehaviour& pb) {
    (void)pb;
    return engine::Quaternion::identity;
  }
  virtual engine::Vector3 GetWeaponOffset(Qek_PlayerBehaviour& pb) {
    (void)pb;
    return engine::Vector3::zero;
  }
  virtual engine::Quaternion GetWeaponRotationOffset(Qek_PlayerBehaviour& pb) {
    (void)pb;
    return engine::Quaternion::identity;
  }
  virtual Qek_GameInformation::Perspective GetPerspective(Qek_PlayerBehaviour& pb) = 0;
};

// Input settings object: sets up the controls once per life and fills the input record every
// frame on the local player.
class Qek_InputManagerBase : public engine::Asset {
 public:
  virtual void InitializeControls(Qek_PlayerBehaviour& pb) = 0;
  virtual void WriteToPlayerInput(Qek_PlayerBehaviour& pb) = 0;
};

}  // namespace game
