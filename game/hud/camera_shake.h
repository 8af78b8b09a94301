#pragma once
// CameraShake: shakes its object's position for a short time and then pins it back to where
// it was created. The loot box opening shakes its stage with it.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class CameraShake : public engine::Behaviour {
  BC_COMPONENT(CameraShake, engine::Behaviour)

 public:
  // The power and duration of the loot box opening's shake.
  static constexpr float kLootboxPower = 0.3f;
  static constexpr float kLootboxDuration = 0.1f;

  // The last created shake of this device, null once it is gone.
  static CameraShake* myCameraShake();

  float shakeTimer = 0.0f;
  float shakeAmount = 0.0f;
  engine::Vector3 startPos;

  void ShakeCamera(float power, float duration);

  void CreationStep() override;
  void FrameStep() override;
};

}  // namespace game
