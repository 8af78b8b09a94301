#pragma once
// Car: the record of one match car's components, held by its VehicleManager and filled on the
// car's template, so that every part of a car reaches its siblings through it. It holds the
// parts that exist; each later part adds its own field and the template builder fills it.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"

namespace game {

class CarDestroyTimer;
class CarHealth;
class Gasoline;
class kz_VehicleCollision;
class Tyx_CameraConfig;
class Tyx_CarControllerV3;
class Tyx_NetworkSync;
class TuningController;
class VehicleManager;

struct Car {
  engine::Ref<Tyx_CarControllerV3> controller;
  engine::Ref<VehicleManager> vehicleManager;
  // The car's framing for the driving camera.
  engine::Ref<Tyx_CameraConfig> cameraConfig;
  engine::Ref<Gasoline> gasoline;
  engine::Ref<engine::net::NetView> netView;
  // The body stream.
  engine::Ref<Tyx_NetworkSync> networkSync;
  // The car's look.
  engine::Ref<TuningController> tuning;
  engine::Ref<engine::physics::Rigidbody> rigidbody;
  engine::Ref<engine::Transform> transform;
  engine::Ref<engine::GameObject> gameObject;
  // Health and how the car ends: collision damage, hit points, the abandoned-car timer.
  engine::Ref<kz_VehicleCollision> vehicleCollision;
  engine::Ref<CarHealth> carHealth;
  engine::Ref<CarDestroyTimer> carDestroyTimer;

  void Remap(const engine::CloneMap& map);
};

}  // namespace game
