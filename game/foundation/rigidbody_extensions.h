#pragma once
// Forces on rigid bodies applied a frame later.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"
#include "game/foundation/foundation_calls.h"

namespace game {

struct RigidbodyExtensions {
  // Adds the force to the body as a continuous force at the end of this frame, through a
  // throw-away helper on the body's object.
  static void AddForceNextFrame(engine::physics::Rigidbody& body, engine::Vector3 force);
};

class RigidbodyCoroutineHelper : public engine::Behaviour {
  BC_COMPONENT(RigidbodyCoroutineHelper, engine::Behaviour)

 public:
  static void RegisterMethods(engine::MethodBuilder<RigidbodyCoroutineHelper>& m) {
    m.Method(foundation_calls::kAddForceNextFrame, &RigidbodyCoroutineHelper::AddForceNextFrame);
  }
  // Waits for the end of the frame, adds the force, and destroys this helper.
  engine::Routine AddForceNextFrame(engine::Vector3 force);
};

}  // namespace game
