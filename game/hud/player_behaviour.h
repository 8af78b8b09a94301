#pragma once
// PlayerBehaviour: the local player's scanner for interactive objects. Three times a second
// (game time) it looks for thumb anchors within its reach and keeps the shown touch controls
// equal to the anchors in reach: those that came into reach are shown, those that left it (or
// were destroyed) hidden. The reach is TPSRadius in third person, else radius, read at every
// pass. Enabling runs a pass at once and sets the markers' reach distance to radius.

#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/physics/physics.h"

namespace game {

class InteractiveThumb;

class PlayerBehaviour : public engine::Behaviour {
  BC_COMPONENT(PlayerBehaviour, engine::Behaviour)

 public:
  static constexpr double UPDATE_TIME = 0.3333;

  float radius = 2.0f;     // reach in first person, metres
  float TPSRadius = 3.5f;  // reach in third person, metres
  int interactiveLayer = ~1;  // every layer but layer 0
  // The anchors whose controls this scanner shows, by the collider through which each was
  // found, in the order they were shown.
  std::vector<std::pair<engine::Ref<engine::physics::Collider>, engine::Ref<InteractiveThumb>>> interactiveThumbs;

  float Radius() const;
  // One pass: hides the controls of anchors out of reach, then shows those newly in reach.
  void Scan();

  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Routine ScanRoutine();
  void HideAll();

  engine::RoutineHandle scan_;
};

}  // namespace game
