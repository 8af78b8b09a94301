/*
 * Declares a press effect for a button: pointer handlers for down and up, a late step for each
 * frame, and a pressed scale and alpha kept beside the original ones.
 */
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace game {

class ButtonPressAnimation : public engine::Behaviour,
                             public engine::ui::IPointerDownHandler,
                             public engine::ui::IPointerUpHandler {
  BC_COMPONENT(ButtonPressAnimation, engine::Behaviour)

 public:
  static constexpr float FADE_SPEED = 10.0f;
  engine::Ref<engine::ui::RectTransform> button;
  engine::Ref<engine::ui::CanvasGroup> group;
  engine::Vector3 pressedScale = engine::Vector3::one;
  float pressedAlpha = 1.0f;
  bool isPressed = false;

  void OnPointerDown(engine::ui::PointerEventData& data) override;
  void OnPointerUp(engine::ui::PointerEventData& data) override;
  void CreationStep() override;
  // Clears a press left over from before the button was disabled, since the matching pointer-up
  // may not have arrived.
  void EnableStep() override { isPressed = false; }
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Vector3 originScale_ = engine::Vector3::one;
  float originAlpha_ = 1.0f;
};

}  // namespace game
