/*
 * Keeps a distance in metres and a whole number of kilometres, with hooks on enable, physics step
 * and disable.
 */
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class Pedometer : public engine::Behaviour {
  BC_COMPONENT(Pedometer, engine::Behaviour)

 public:
  std::string id = "pedometer";  // not read
  bool logs = false;              // not read
  std::int32_t passedKilometers = 0;
  float mDistancePassed = 0.0f;

  // In metres, as SetPassedDistance takes it; `passedKilometers` is a separate field and not added
  // in.
  float PassedDistance() const { return mDistancePassed; }
  void SetPassedDistance(float metres);

  void EnableStep() override;
  void PhysicsStep() override;
  void DisableStep() override;

 private:
  engine::Vector3 prevPos_;
};

}  // namespace game
