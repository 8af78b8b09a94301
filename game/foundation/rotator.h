/*
 * Multiplies axis by speed in StartStep; changing either field afterwards does not by itself
 * update cashedSpeed.
 */
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class Rotator : public engine::Behaviour {
  BC_COMPONENT(Rotator, engine::Behaviour)

 public:
  float speed = 0.0f;
  engine::Vector3 axis = engine::Vector3::up;
  engine::Vector3 cashedSpeed;

  void StartStep() override { cashedSpeed = axis * speed; }
  void FrameStep() override;
};

}  // namespace game
