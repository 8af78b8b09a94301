#pragma once
// VirtualJoistickV2: the on-screen stick. It turns the finger's offset from the stick's
// centre into a direction in [-1, 1] on each axis and publishes it through onMove as
// (horizontal, vertical, 0). With SnapsToFinger the base and the knob jump under the finger
// where it touches down; with MoveBase as well the base trails a finger that goes past the
// range. Releasing puts both back at the rest position and publishes (0, 0, 0).
//
// Positions are the anchored positions of JoystickBase and Stick, siblings in one layout.

#include <cstdint>
#include <string>

#include "engine/core/bound_event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace game {

class VirtualJoistickV2 : public engine::Behaviour,
                          public engine::ui::IPointerDownHandler,
                          public engine::ui::IDragHandler,
                          public engine::ui::IPointerUpHandler {
  BC_COMPONENT(VirtualJoistickV2, engine::Behaviour)

 public:
  // Bit flags: the axes along which the knob may move.
  enum class ControlMovementDirection : std::int32_t { Horizontal = 1, Vertical = 2, Both = 3 };

  // Canvas units from the centre to full deflection.
  float MovementRange = 50.0f;
  // Kept for the scene data; nothing reads them.
  std::string HorizontalAxisName = "Horizontal";
  std::string VerticalAxisName = "Vertical";
  bool MoveBase = true;
  bool SnapsToFinger = true;
  ControlMovementDirection JoystickMoveAxis = ControlMovementDirection::Both;
  engine::Ref<engine::ui::RectTransform> JoystickBase;
  engine::Ref<engine::ui::RectTransform> Stick;
  // (horizontal, vertical, 0).
  engine::BoundEvent<float, float, float> onMove;

  // The knob's centre and the base's rest position, anchored.
  engine::Vector2 interminatedStickPosition = engine::Vector2::zero;
  engine::Vector2 initialPosition = engine::Vector2::zero;
  // The camera of the last event that had one.
  engine::Ref<engine::render::Camera> CurrentEventCamera;
  engine::Vector3 worldJoystickPosition = engine::Vector3::zero;
  engine::Vector2 difference = engine::Vector2::zero;
  engine::Vector2 stickAnchoredPosition = engine::Vector2::zero;

  float _oneOverMovementRange() const { return 1.0f / MovementRange; }
  // Hides or shows the base and the knob.
  void Hide(bool hidden);

  void OnPointerDown(engine::ui::PointerEventData& data) override;
  void OnDrag(engine::ui::PointerEventData& data) override;
  void OnPointerUp(engine::ui::PointerEventData& data) override;

  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool HasAxis(ControlMovementDirection axis) const {
    return (static_cast<std::int32_t>(JoystickMoveAxis) & static_cast<std::int32_t>(axis)) != 0;
  }
  // Takes the event's camera when it has one.
  void TakeCamera(const engine::ui::PointerEventData& data);
  // Puts `rect` under the finger: the screen point projected onto the rect's plane.
  void PlaceUnderFinger(engine::ui::RectTransform& rect, engine::Vector2 screenPoint);
  void Publish(engine::Vector2 value);
  bool loggedRange_ = false;
};

}  // namespace game
