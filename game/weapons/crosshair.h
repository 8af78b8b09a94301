#pragma once
// Crosshair: the match HUD's crosshair, four images around a root that the third-person look
// moves to the aimed point. A size of 0 or less hides it in first person; in third person it
// stays, so the player sees where the world point is.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

namespace game {

class Crosshair : public engine::Behaviour {
  BC_COMPONENT(Crosshair, engine::Behaviour)

 public:
  engine::Ref<engine::ui::RectTransform> crosshairRoot;
  engine::Ref<engine::ui::Image> crosshairLeft;
  engine::Ref<engine::ui::Image> crosshairRight;
  engine::Ref<engine::ui::Image> crosshairUp;
  engine::Ref<engine::ui::Image> crosshairDown;
  engine::Ref<engine::ui::RectTransform> crosshairMoveRoot;

  // Shows the four images `size` from the middle, or hides them for a size of 0 or less in
  // first person.
  void DisplayCrosshair(float size);
  void MoveCrosshairTo(engine::Vector3 position);

  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
