#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

// One frame of a pulse: `goal` turns to `low` once the x scale is above `upper` and to
// `high` once it is below `lower`; the scale moves toward `goal` by at most `maxStep`.
void PulseScale(engine::Transform& target, engine::Vector3& goal, engine::Vector3 low, engine::Vector3 high,
                float upper, float lower, float maxStep);

class TimerResizer : public engine::Behaviour {
  BC_COMPONENT(TimerResizer, engine::Behaviour)

 public:
  static constexpr float Eps = 0.05f;
  engine::Ref<engine::Transform> target;
  engine::Vector3 maxScale = engine::Vector3::one;
  engine::Vector3 minScale = engine::Vector3::one;
  float speed = 1.0f;
  engine::Vector3 targetValue;
  float exprctedMax = 0.0f;
  float exprctedMin = 0.0f;

  void StartStep() override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override { target = map.Map(target); }
};

}  // namespace game
