#pragma once
// Tyx_UIController: one pressable driving control of the touch canvas: a button whose value
// ramps up while it is held and falls back when it is let go (at the settings' button
// sensitivity and gravity), or a slider that reads its value while held and springs back to 0
// when released. The value is 0 .. 1; a control that is not interactable reads 0.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/event_system.h"
#include "engine/ui/widgets.h"

namespace game {

// Places the root canvas of `control` and lays it out now, so that a control read before the
// canvas's first layout of the frame (at start) stands where it will be drawn.
void PlaceCanvasOf(engine::Component& control);

class Tyx_UIController : public engine::Behaviour,
                         public engine::ui::IPointerDownHandler,
                         public engine::ui::IPointerUpHandler {
  BC_COMPONENT(Tyx_UIController, engine::Behaviour)

 public:
  // Found on the same object at creation.
  engine::Ref<engine::ui::Button> button;
  engine::Ref<engine::ui::Slider> slider;
  float input = 0.0f;
  bool pressing = false;

  void OnPointerDown(engine::ui::PointerEventData& data) override;
  void OnPointerUp(engine::ui::PointerEventData& data) override;
  void OnPress(bool isPressed) { pressing = isPressed; }

  void CreationStep() override;
  void FrameStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
