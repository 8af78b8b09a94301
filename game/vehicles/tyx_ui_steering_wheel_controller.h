#pragma once
// Tyx_UISteeringWheelController: the on-screen steering wheel. A finger on the wheel turns it
// by the angle it sweeps around the wheel's centre (up to the maximum either way); let go, it
// springs back by a fixed step a frame. Its input is the turn as a fraction of the maximum,
// in hundredths. It works only with the steering-wheel control kind: otherwise, or without
// its rect and canvas group, the wheel object is switched off.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace game {

class Tyx_UISteeringWheelController : public engine::Behaviour {
  BC_COMPONENT(Tyx_UISteeringWheelController, engine::Behaviour)

 public:
  engine::Ref<engine::GameObject> steeringWheelGameObject;
  // Found on the same object at creation.
  engine::Ref<engine::ui::Image> steeringWheelTexture;
  float input = 0.0f;
  float steeringWheelAngle = 0.0f;               // degrees, positive clockwise
  float steeringWheelMaximumsteerAngle = 270.0f;
  float steeringWheelResetPosSpeed = 20.0f;      // degrees a frame
  float steeringWheelCenterDeadZoneRadius = 5.0f;  // screen units
  engine::Ref<engine::ui::RectTransform> steeringWheelRect;
  engine::Ref<engine::ui::CanvasGroup> steeringWheelCanvasGroup;
  float steeringWheelTempAngle = 0.0f;
  float steeringWheelNewAngle = 0.0f;
  bool steeringWheelPressed = false;
  engine::Vector2 steeringWheelCenter = engine::Vector2::zero;
  engine::Vector2 steeringWheelTouchPos = engine::Vector2::zero;
  engine::Ref<engine::ui::EventTrigger> eventTrigger;

  bool isSteeringWheelPressed() const { return steeringWheelPressed; }

  void CreationStep() override;
  void FrameStep() override;
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void SetUp();
  void Steer();
  // The angle in degrees between screen up and the touch seen from the centre.
  float TouchAngle() const;
  bool entriesAdded_ = false;
};

}  // namespace game
