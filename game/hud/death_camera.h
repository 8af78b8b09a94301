#pragma once
// DeathCamera: the view of the local player who has just died. For two seconds it holds the
// view he had at the moment of death (the first-person eyes or the driving camera), then it
// turns slowly toward his body and glides along its line of sight to a set distance from it,
// never below 1.5 m. It rides on the player object and goes with it at the respawn.

#include <cstdint>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class HumanPlayer;
class Tyx_Camera;

class DeathCamera : public engine::Behaviour {
  BC_COMPONENT(DeathCamera, engine::Behaviour)

 public:
  enum class DeathMode : std::int32_t {
    CarTP = 0,  // in a car, seen from the third-person driving camera
    CarFP = 1,  // in a car, seen from the first-person driving camera
    FP = 2,     // on foot
  };

  // Seconds of the still view.
  static constexpr float WaitTime = 2.0f;
  // The camera's lowest world height.
  static constexpr float MinHight = 1.5f;

  float speed = 0.5f;  // per second, the glide and the turn
  // Whose body is shown again in CarFP.
  engine::Ref<HumanPlayer> player;
  bool isManual = false;
  engine::Ref<engine::Transform> target;
  float distance = 0.0f;

  // The still view from `start` (its rotation; in CarTP its position too), the following of
  // `newTarget` at `newDistance` from WaitTime on.
  void Init(engine::Transform* newTarget, float newDistance, const engine::Transform& start, DeathMode mode);
  // A death at the wheel: from the driving camera's pose, at its chase distance, in its
  // first-person or third-person view.
  void InitFromDrivingCamera(engine::Transform* newTarget, const Tyx_Camera& rig);
  void Activate();
  void Show();

  static void RegisterMethods(engine::MethodBuilder<DeathCamera>& m);
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
