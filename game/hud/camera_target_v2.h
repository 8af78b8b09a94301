#pragma once
// CameraTargetV2: an on-screen marker of a world target. For now only its class-wide reach
// distance, the distance below which a marker counts as reached, which the local player's
// interaction scanner sets to its first-person radius. One value per device.

#include "engine/core/object.h"

namespace game {

class CameraTargetV2 : public engine::Behaviour {
  BC_COMPONENT(CameraTargetV2, engine::Behaviour)

 public:
  static constexpr float kDefaultClosestDistance = 1.4f;

  static float ClosestDistance();
  static void SetClosestDistance(float distance);
};

}  // namespace game
