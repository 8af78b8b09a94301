#pragma once
// Tyx_CameraConfig: a car's framing for the driving camera: the chase distance and height the
// rig takes when it follows the car. With `automatic` they are measured on enable from the
// car's renderers at identity rotation (trail and particle renderers left out).

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class Tyx_CameraConfig : public engine::Behaviour {
  BC_COMPONENT(Tyx_CameraConfig, engine::Behaviour)

 public:
  static constexpr float kDistancePerExtent = 2.75f;
  static constexpr float kHeightPerExtent = 0.6f;
  static constexpr float kMinimumHeight = 1.0f;

  bool automatic = true;
  engine::Bounds combinedBounds;
  float distance = 10.0f;
  float height = 5.0f;

  // Gives the registry's active player camera this car's distance and height.
  void SetCameraSettings();
  // The largest extent of the box around every renderer below `root` (0 without one).
  float MaxBoundsExtent(engine::Transform& root);

  void EnableStep() override;
};

}  // namespace game
