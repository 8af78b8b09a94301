#pragma once
// Tyx_AICarController: the waypoint-or-chase driver scenes may place on a car. It patrols the
// waypoint loop, or hunts the nearest car tagged `targetTag` that came within `detectorRadius`
// of its detector (and lets it go beyond 1.25 times that), driving with the team driver's
// steps. The scene registry lists its car; a police siren on its car flashes while it chases.

#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/vehicles/ai_driver_steps.h"

namespace game {

class Tyx_AICarController : public AIDriverSteps {
  BC_COMPONENT(Tyx_AICarController, AIDriverSteps)

 public:
  static constexpr const char* kDetectorName = "Detector";

  // The device's class-wide events, raised on enable and on destroy.
  static engine::Event<Tyx_AICarController*>& OnTyxAISpawned();
  static engine::Event<Tyx_AICarController*>& OnTyxAIDestroyed();

  engine::Ref<engine::GameObject> detector;
  float detectorRadius = 100.0f;
  std::vector<engine::Ref<Tyx_CarControllerV3>> targetsInZone;

  // The car nearest this one (squared distance, the first on ties); null for none.
  engine::Transform* GetClosestEnemy(const std::vector<Tyx_CarControllerV3*>& cars) const;
  // The detector's branch: a collider with a body whose car (among its parents) is tagged
  // `targetTag` joins targetsInZone once; the driver's own car never does.
  void DetectorEntered(const engine::physics::Collider* collider);

  void CreationStep() override;
  void EnableStep() override;
  void StartStep() override;
  void FrameStep() override;
  void PhysicsStep() override;
  void DestroyStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 protected:
  bool WritesHandbrake() const override { return false; }
};

// On the driver's "Detector" (its own kinematic body, so its trigger's hooks reach only this
// object): hands each collider that enters the sphere to the driver.
class AIDetectorRelay : public engine::Behaviour {
  BC_COMPONENT(AIDetectorRelay, engine::Behaviour)

 public:
  engine::Ref<Tyx_AICarController> driver;

  void TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
