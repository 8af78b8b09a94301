/*
 * Carries a car's pose, velocity and fuel between devices. CreationStep takes the controller, body
 * and fuel tank from the VehicleManager beside it, and the later steps and ApplySpawnData rely on
 * those references. ExchangeState either samples the car into the stream or checks a packet and
 * stores it without moving anything. PhysicsStep then has SmoothRemote play that stored state onto
 * the copy, so packet arrival and movement meet only in the network fields and updateTime.
 */
#include "game/cars/tyx_network_sync.h"

#include <cmath>
#include <string>

#include "engine/core/device.h"
#include "engine/core/log.h"
#include "engine/net/client.h"
#include "engine/net/view.h"
#include "game/cars/gasoline.h"
#include "game/cars/tuning_controller.h"
#include "game/cars/vehicle_manager.h"
#include "game/foundation/network_object.h"
#include "game/vehicles/tyx_car_controller_v3.h"

namespace game {

namespace {

using engine::Quaternion;
using engine::Vector3;

bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(Quaternion q) { return IsFinite(Vector3{q.x, q.y, q.z}) && std::isfinite(q.w); }

float GameTime() { return static_cast<float>(engine::Device::Current()->time().time); }
float StepTime() { return static_cast<float>(engine::Device::Current()->time().dt); }

}  // namespace

void Tyx_NetworkSync::ClonedStep(const engine::CloneMap& map) {
  kz_NetHelper::ClonedStep(map);
  carManager = map.Map(carManager);
  rigid = map.Map(rigid);
  self = map.Map(self);
  carController = map.Map(carController);
  gasoline = map.Map(gasoline);
}

void Tyx_NetworkSync::CreationStep() {
  kz_NetHelper::CreationStep();
  engine::net::NetView* v = view();
  // The check keeps this component from being registered with the view twice.
  if (v != nullptr && !v->Observes(*this)) v->Observe(*this);
  // An unconnected device neither streams nor applies; a view switched off stays off.
  if (v != nullptr && !NetworkConnected()) v->SetEnabled(false);
  carManager = GetComponent<VehicleManager>();
  if (VehicleManager* manager = carManager.get()) {
    carController = manager->Car.controller;
    rigid = manager->Car.rigidbody;
    // A tank that is already set is kept, unlike the controller and body, which are overwritten
    // from the manager.
    if (!gasoline) gasoline = manager->Car.gasoline;
  }
  // Inert until someone drives it.
  if (Tyx_CarControllerV3* c = carController.get()) {
    c->externalController = true;
    c->canControl = false;
  }
  if (v != nullptr) gameObject().SetName(gameObject().name() + std::to_string(v->id()));
  self = &transform();
}

void Tyx_NetworkSync::EnableStep() {
  kz_NetHelper::EnableStep();
  if (!NetworkConnected()) {
    SetEnabled(false);
    return;
  }
  const double rate = engine::net::Client::Current().sendRate();
  // At a send rate of 20 this gives 6 / 20 = 0.3 seconds. A rate of zero or below keeps the
  // previous value and avoids the division.
  expectedTime = rate > 0.0 ? static_cast<float>(ExpectTimeCoef / rate) : expectedTime;
  if (const Gasoline* fuel = gasoline.get()) currentGasoline = fuel->GasolineValue();
}

void Tyx_NetworkSync::ExchangeState(engine::net::NetStream& stream, const engine::net::MessageInfo& info) {
  if (stream.isWriting()) {
    const engine::physics::Rigidbody* body = rigid.get();
    currentVelocity = body != nullptr ? body->velocity() : Vector3::zero;
    // The reading side takes the values by position, so the order of position, rotation, velocity,
    // fuel must change on both sides together.
    stream.Write(transform().position());
    stream.Write(transform().rotation());
    stream.Write(currentVelocity);
    stream.Write(gasoline ? gasoline->GasolineValue() : currentGasoline);
    return;
  }
  // Everything is read into locals first, so a rejected packet leaves the last good state
  // untouched.
  const Vector3 position = stream.Read<Vector3>();
  const Quaternion rotation = stream.Read<Quaternion>();
  const Vector3 velocity = stream.Read<Vector3>();
  const float fuel = stream.Read<float>();
  if (stream.Short() || !IsFinite(position) || !IsFinite(rotation) || !IsFinite(velocity) || !std::isfinite(fuel) ||
      !(Quaternion::Dot(rotation, rotation) > 1e-6f)) {
    // Logged once per component; later bad packets are dropped silently.
    if (!warned_) {
      warned_ = true;
      engine::Log::Warning("Tyx_NetworkSync '" + gameObject().name() + "': a body packet from actor " +
                           std::to_string(info.senderActor) + " is dropped (short, of the wrong kinds or not finite)");
    }
    return;
  }
  networkPos = position;
  networkRot = rotation.normalized();
  currentVelocity = velocity;
  currentGasoline = fuel;
  // The speed doubles as the smoothing rate: 2 becomes 4, so a nearly still car keeps closing its
  // gap, and 35 becomes 20.
  interpolationSpeed = engine::Mathf::Clamp(currentVelocity.magnitude(), ChassisMinSpeed, ChassisMaxSpeed);
  // Stamped with this device's clock on arrival, so the age in SmoothRemote does not include the
  // time the packet travelled.
  updateTime = GameTime();
  received_ = true;
}

void Tyx_NetworkSync::PhysicsStep() {
  const engine::net::NetView* v = view();
  if (v != nullptr && !v->IsControlledHere()) SmoothRemote();
}

void Tyx_NetworkSync::SmoothRemote() {
  // Until a good packet arrives, networkPos is still zero and must not be taken for a real place.
  if (!received_) return;
  const float age = GameTime() - updateTime;
  if (age < expectedTime) {
    const float dt = StepTime();
    const Quaternion rotation = Quaternion::Lerp(transform().rotation(), networkRot, dt * ChassisRotationSpeed);
    // Carries the packet forward by its age: velocity 20 at age 0.1 puts the target 2 units ahead
    // of networkPos.
    const Vector3 target = networkPos + currentVelocity * age;
    const Vector3 current = transform().position();
    // A step of 0.02 at speed 20 closes 0.4 of the gap; the clamp keeps a long step from
    // overshooting the target.
    const float t = engine::Mathf::Clamp01(dt * interpolationSpeed);
    const Vector3 position = current + (target - current) * t;
    engine::physics::Rigidbody* body = rigid.get();
    // The snap is measured against where the car should be now, not against the old packet:
    // a fast car would otherwise be thrown back on every step.
    if ((position - target).sqrMagnitude() > DistanseThrashold * DistanseThrashold) {
      // The distance is what remains after this step's smoothing. With t = 0.4, a gap of 8 leaves
      // 4.8 and is smoothed, while a gap of 9 leaves 5.4 and snaps.
      if (body != nullptr) {
        body->SetPosition(target);
        body->SetRotation(networkRot);
      } else {
        transform().SetPositionAndRotation(target, networkRot);
      }
    } else if (body != nullptr) {
      body->MovePosition(position);
      body->MoveRotation(rotation);
    } else {
      transform().SetPositionAndRotation(position, rotation);
    }
  }
  // Outside the age test, so the last received fuel is applied even when the pose is too old to
  // follow.
  if (Gasoline* fuel = gasoline.get()) fuel->SetGasolineValue(currentGasoline);
}

void Tyx_NetworkSync::OnNetCreated(const engine::net::MessageInfo& info) {
  (void)info;
  ApplySpawnData();
}

void Tyx_NetworkSync::ApplySpawnData() {
  const engine::net::NetView* v = view();
  Team team = Team::Default;
  std::int32_t owner = -1;
  std::int32_t skin = -1;
  const engine::ValueArray* data = v != nullptr ? &v->creationData() : nullptr;
  if (data != nullptr && data->size() == 3 && (*data)[0].Is<std::uint8_t>() && (*data)[1].Is<std::int32_t>() &&
      (*data)[2].Is<std::int32_t>()) {
    const std::uint8_t code = (*data)[0].Get<std::uint8_t>();
    // A code above Gang falls back to Default, so no value outside that range is cast to Team;
    // skin and owner are still used.
    team = code <= static_cast<std::uint8_t>(Team::Gang) ? static_cast<Team>(code) : Team::Default;
    skin = (*data)[1].Get<std::int32_t>();
    owner = (*data)[2].Get<std::int32_t>();
  } else {
    engine::Log::Error("Tyx_NetworkSync '" + gameObject().name() +
                       "': the creation data is not [team byte, skin int, owner int]; read as no team and no owner");
  }
  // An owner of -1, the value left by unreadable data, does not overwrite OriginalOwnerID.
  if (owner >= 0 && carManager) carManager->OriginalOwnerID = owner;
  // The team's look: the default tuning with the skin as chassis option.
  if (TuningController* tuning = GetComponent<TuningController>()) {
    tuning->Initialize();
    tuning->ApplyWithChange(team == Team::Police, skin);
  }
  // A second chance to find the tank, in case CreationStep got none from the manager.
  if (!gasoline && carManager) gasoline = carManager->Car.gasoline;
  if (Gasoline* fuel = gasoline.get()) {
    fuel->SetInitValue(team);
    // Read back after SetInitValue, so that currentGasoline holds the team's starting fuel until a
    // packet replaces it.
    currentGasoline = fuel->GasolineValue();
  }
}

}  // namespace game
