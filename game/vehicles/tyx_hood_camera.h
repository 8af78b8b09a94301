#pragma once
// Tyx_HoodCamera and Tyx_WheelCamera: the anchors on a car that the driving camera sits on in
// its first-person and wheel views. FixShake briefly switches off the interpolation of a body
// on the anchor's own object (one physics step off, then on again); an anchor without a body
// ends it at once. The engine's bodies store the interpolation setting but do not smooth by
// it, so the toggle changes nothing visible here.

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

namespace camera_anchor {
engine::Routine FixShake(engine::GameObject& anchor);
}

class Tyx_HoodCamera : public engine::Behaviour {
  BC_COMPONENT(Tyx_HoodCamera, engine::Behaviour)

 public:
  void FixShake() { StartRoutine(camera_anchor::FixShake(gameObject())); }
};

class Tyx_WheelCamera : public engine::Behaviour {
  BC_COMPONENT(Tyx_WheelCamera, engine::Behaviour)

 public:
  void FixShake() { StartRoutine(camera_anchor::FixShake(gameObject())); }
};

}  // namespace game
