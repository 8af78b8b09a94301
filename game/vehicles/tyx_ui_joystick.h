#pragma once
// Tyx_UIJoystick: the driving thumb stick. A drag reads the finger's offset from the
// background's centre against half the background's width (on both axes): beyond it the
// direction has length 1, within it the offset's fraction. The handle follows; letting go
// puts both back to rest.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace game {

class Tyx_UIJoystick : public engine::Behaviour,
                       public engine::ui::IPointerDownHandler,
                       public engine::ui::IDragHandler,
                       public engine::ui::IPointerUpHandler {
  BC_COMPONENT(Tyx_UIJoystick, engine::Behaviour)

 public:
  engine::Ref<engine::ui::RectTransform> backgroundSprite;
  engine::Ref<engine::ui::RectTransform> handleSprite;
  engine::Vector2 inputVector = engine::Vector2::zero;
  engine::Vector2 joystickPosition = engine::Vector2::zero;
  // A camera made with the component, disabled: it never renders. The background's centre is
  // read through the canvas's own event camera, which an overlay canvas does not have.
  engine::Ref<engine::render::Camera> _refCam;

  float inputHorizontal() const { return inputVector.x; }
  float inputVertical() const { return inputVector.y; }

  void OnPointerDown(engine::ui::PointerEventData& data) override { (void)data; }
  void OnDrag(engine::ui::PointerEventData& data) override;
  void OnPointerUp(engine::ui::PointerEventData& data) override;

  void CreationStep() override;
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
