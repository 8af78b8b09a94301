#pragma once
// The car body builder: a drivable body on four wheels from a CarBodyTuning record. Later
// parts of a car (anchors, lights, exhausts, sounds, AI) are added to the same builder.

#include <string>

#include "game/vehicles/car_body_tuning.h"

namespace engine {
class GameObject;
}

namespace game {
class Tyx_CarControllerV3;
}

namespace content {

inline constexpr const char* kHoodCameraName = "HoodCamera";
inline constexpr const char* kWheelCameraName = "WheelCamera";

struct CarBodyOptions {
  // Leaves the root active, so the controller's creation runs at the end of the build; off
  // for a template prototype, whose copies are created when instantiated.
  bool active = true;
  // A bot's body: a disabled team AI driver on the root, ahead of the controller, hunting
  // players tagged `botTargetTag`, and the obstacle trigger "ObstacleTrigger" in front.
  bool bot = false;
  std::string botTargetTag{};
};

// Builds the body under `root`, in order: the Rigidbody on layer "Car", the lower body and
// cabin colliders, "COM", "Chassis" and "Cabin" (subdivided box meshes over the body and the
// cabin collider), the wheel models "FL", "FR", "RL", "RR" and the calipers "BrakeFL",
// "BrakeFR", "BrakeRL", "BrakeRR", then the controller with the tuning, whose wheel helper
// makes the wheels; the tuning's wheel values go over the helper's and each wheel takes its
// caliper as its support model. The root stays inactive during the build,
// so the controller is created with its whole car. Then the driving camera's anchors
// "HoodCamera" and "WheelCamera" and the root's automatic Tyx_CameraConfig. Returns the
// controller.
game::Tyx_CarControllerV3* BuildCarBody(engine::GameObject& root, const game::CarBodyTuning& tuning,
                                        const CarBodyOptions& options = {});

// The body record "Tyx Assets/Bodies/NAME" of the current device; null (logged by the
// resources) when missing or unreadable.
const game::CarBodyTuning* LoadCarBodyTuning(const std::string& name);

// The body of the record `bodyName` under `root`; null, with `root` left as it was, when the
// record is missing or unreadable.
game::Tyx_CarControllerV3* BuildCarBody(engine::GameObject& root, const std::string& bodyName,
                                        const CarBodyOptions& options = {});

}  // namespace content
