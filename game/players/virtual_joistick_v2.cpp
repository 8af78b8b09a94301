/*
 * Turns pointer events into a stick direction. A press or drag stores the event's camera, projects
 * the finger onto the layout and measures the knob against interminatedStickPosition, the current
 * centre, before Publish sends the result to the listeners. Positions are world-space while
 * placing and anchored while measuring, so each placement is read back from the knob.
 */
#include "game/players/virtual_joistick_v2.h"

#include "engine/core/log.h"

namespace game {

using engine::Vector2;
using engine::ui::PointerEventData;
using engine::ui::RectTransform;

void VirtualJoistickV2::CreationStep() {
  // The rest position must be read before the first touch moves the base, because a release
  // returns to it.
  if (JoystickBase) initialPosition = JoystickBase->anchoredPosition();
  if (Stick) interminatedStickPosition = Stick->anchoredPosition();
}

void VirtualJoistickV2::ClonedStep(const engine::CloneMap& map) {
  JoystickBase = map.Map(JoystickBase);
  Stick = map.Map(Stick);
  CurrentEventCamera = map.Map(CurrentEventCamera);
  onMove.Remap(map);
}

void VirtualJoistickV2::Hide(bool hidden) {
  if (JoystickBase) JoystickBase->gameObject().SetActive(!hidden);
  if (Stick) Stick->gameObject().SetActive(!hidden);
}

void VirtualJoistickV2::TakeCamera(const PointerEventData& data) {
  if (engine::render::Camera* camera = data.pressEventCamera()) CurrentEventCamera = camera;
}

void VirtualJoistickV2::PlaceUnderFinger(RectTransform& rect, Vector2 screenPoint) {
  if (engine::ui::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, screenPoint, CurrentEventCamera.get(),
                                                                           worldJoystickPosition)) {
    rect.transform().SetPosition(worldJoystickPosition);
  }
}

void VirtualJoistickV2::OnPointerDown(PointerEventData& data) {
  if (!SnapsToFinger) {
    OnDrag(data);
    return;
  }
  if (!Stick || !JoystickBase) return;
  // The camera comes first, since both placements below project through it.
  TakeCamera(data);
  PlaceUnderFinger(*Stick, data.position);
  PlaceUnderFinger(*JoystickBase, data.position);
  // The touch point becomes the new centre, so the first drag measures from where the finger
  // landed. Nothing is published until it moves.
  interminatedStickPosition = Stick->anchoredPosition();
}

void VirtualJoistickV2::OnDrag(PointerEventData& data) {
  if (!Stick || !JoystickBase) return;
  TakeCamera(data);
  PlaceUnderFinger(*Stick, data.position);
  stickAnchoredPosition = Stick->anchoredPosition();
  // A locked axis takes the centre's coordinate, which makes its offset 0 whatever the finger
  // does.
  if (!HasAxis(ControlMovementDirection::Horizontal)) stickAnchoredPosition.x = interminatedStickPosition.x;
  if (!HasAxis(ControlMovementDirection::Vertical)) stickAnchoredPosition.y = interminatedStickPosition.y;
  Stick->SetAnchoredPosition(stickAnchoredPosition);

  // Written as a negated test so that NaN is caught along with 0 and negative ranges, before the
  // divisions below.
  if (!(MovementRange > 0.0f)) {
    // No range to measure against: the stick reads as at rest.
    if (!loggedRange_) {
      engine::Log::Warning("VirtualJoistickV2 '" + gameObject().name() +
                           "': MovementRange must be above 0; the stick reads (0, 0)");
      loggedRange_ = true;
    }
    Publish(Vector2::zero);
    return;
  }

  difference = stickAnchoredPosition - interminatedStickPosition;
  const float length = difference.magnitude();
  // With range 50 and an offset of (60, 80), the length is 100 and the direction (0.6, 0.8).
  // Either the base and centre move on by (30, 40), or the knob is pulled back to (30, 40) from
  // the centre; both publish (0.6, 0.8).
  if (length > MovementRange) {
    const Vector2 direction = difference.normalized();
    if (MoveBase && SnapsToFinger) {
      const Vector2 shift = direction * (length - MovementRange);
      JoystickBase->SetAnchoredPosition(JoystickBase->anchoredPosition() + shift);
      interminatedStickPosition += shift;
    } else {
      Stick->SetAnchoredPosition(interminatedStickPosition + direction * MovementRange);
    }
  }
  // Measured again, because the branch above may have moved the centre or the knob.
  difference = Stick->anchoredPosition() - interminatedStickPosition;
  Publish({engine::Mathf::Clamp(difference.x / MovementRange, -1.0f, 1.0f),
           engine::Mathf::Clamp(difference.y / MovementRange, -1.0f, 1.0f)});
}

void VirtualJoistickV2::OnPointerUp(PointerEventData& data) {
  (void)data;
  if (JoystickBase) JoystickBase->SetAnchoredPosition(initialPosition);
  if (Stick) Stick->SetAnchoredPosition(initialPosition);
  interminatedStickPosition = initialPosition;
  Publish(Vector2::zero);
}

void VirtualJoistickV2::Publish(Vector2 value) { onMove.Invoke(value.x, value.y, 0.0f); }

}  // namespace game
