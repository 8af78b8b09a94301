#pragma once
// InteractiveTransform: a part that swings or slides between its closed pose (where it was
// created) and an open pose over `time` seconds, one way per interaction. Each interaction
// toggles IsOpened at its start, after the start event; the part then animates from the
// stored pose of the old state to that of the new one, so reversing a half-finished movement
// jumps to the other end first. Interactions that overlap each toggle, and the later one
// writes the pose.
//
// With a parent set, the part follows it: at the parent's start event, a part in the same
// state as the parent interacts too (so a closed child opens with its closed parent), while a
// part in the other state keeps it.

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "game/hud/interactive_object.h"

namespace game {

class InteractiveTransform : public InteractiveObject {
  BC_COMPONENT(InteractiveTransform, InteractiveObject)

 public:
  bool rotateOnInteract = false;
  bool moveOnInteract = false;
  // The open pose: local position, and local rotation as Euler angles in degrees.
  engine::Vector3 targetLocalPosition = engine::Vector3::zero;
  engine::Vector3 targetLocalRotation = engine::Vector3::zero;
  engine::Ref<InteractiveTransform> parentInteractiveTransform;
  // The closed pose, recorded at creation.
  engine::Quaternion initialRotation = engine::Quaternion::identity;
  engine::Vector3 initialPosition = engine::Vector3::zero;

  bool IsOpened() const { return isOpened_; }

  void EnableStep() override;
  void DisableStep() override;
  engine::Routine InteractionProcess() override;
  void StartInteraction(bool isOnline) override;
  bool IsAvailable() override;
  // Records the closed pose; IsOpened = false.
  void CreationStep() override;

  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnParentStateChanged(bool isOnInteraction, bool isOnline);

  bool isOpened_ = false;
  bool warnedTime_ = false;  // a `time` of 0 or less is logged once
  engine::Ref<InteractiveTransform> followed_;  // the parent this part listens to
  engine::EventToken following_;
};

}  // namespace game
