#pragma once
// Tyx_NetworkSync: a match car's body stream. The device that runs the car's view sends its
// position, rotation, velocity and fuel; every other copy moves on from the last state it
// received, smooths toward it, snaps when it is more than DistanseThrashold off, and stops
// once the state is older than ExpectTimeCoef send intervals. At its network creation it sets
// the car up from the creation data [team byte, skin int, owner actor int].

#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/physics/physics.h"
#include "game/foundation/team.h"
#include "game/match/kz_net_helper.h"

namespace game {

class Gasoline;
class Tyx_CarControllerV3;
class VehicleManager;

class Tyx_NetworkSync : public kz_NetHelper {
  BC_COMPONENT(Tyx_NetworkSync, kz_NetHelper)

 public:
  static constexpr float ChassisMinSpeed = 4.0f;
  static constexpr float ChassisMaxSpeed = 20.0f;
  static constexpr float ChassisRotationSpeed = 5.0f;
  static constexpr float DistanseThrashold = 5.0f;
  static constexpr float BackLightThrashold = 1.0f;
  static constexpr float ExpectTimeCoef = 6.0f;

  engine::Ref<VehicleManager> carManager;
  engine::Ref<engine::physics::Rigidbody> rigid;
  engine::Ref<engine::Transform> self;
  engine::Ref<Tyx_CarControllerV3> carController;
  engine::Ref<Gasoline> gasoline;

  engine::Vector3 networkPos = engine::Vector3::zero;
  engine::Quaternion networkRot = engine::Quaternion::identity;
  engine::Vector3 currentVelocity = engine::Vector3::zero;
  float currentGasoline = 1.0f;
  float updateTime = 0.0f;
  float expectedTime = 0.3f;
  float interpolationSpeed = ChassisMinSpeed;

  // On the device that runs the car, the velocity it last sent; elsewhere the last received.
  float SqrSpeed() const { return currentVelocity.sqrMagnitude(); }
  engine::Vector3 Velocity() const { return currentVelocity; }

  void ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) override;
  // One physics step of a copy that this device does not run.
  void SmoothRemote();
  // The set-up from the view's creation data.
  void ApplySpawnData();

  void OnNetCreated(const engine::net::MessageInfo& info) override;
  void CreationStep() override;
  void EnableStep() override;
  void PhysicsStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool received_ = false;
  bool warned_ = false;
};

}  // namespace game
