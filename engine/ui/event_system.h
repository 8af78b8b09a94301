#pragma once
// Pointer events. Each touch (and the mouse) is a pointer; the interface service raycasts it
// against the canvases that have a GraphicRaycaster and sends the events to the nearest
// object, from the hit upward, that handles that kind:
//   enter (the changed part of the hovered chain; touches enter on press)
//   down to the press target (its down handler, else its click handler)
//   begin-drag once past the drag threshold, then drag each frame the pointer moved
//   up to the press target; click when the release hits the same click handler
//   drop, end-drag, exit (touches on release).
// Press and drag targets keep the pointer when it leaves their rect; a target that is
// destroyed or deactivated meanwhile gets nothing more.

#include <deque>
#include <functional>
#include <vector>

#include "engine/core/bound_event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::render {
class Camera;
}

namespace engine::ui {

enum class EventTriggerType {
  PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick,
  Drag, Drop, Scroll, UpdateSelected, Select, Deselect, Move,
  InitializePotentialDrag, BeginDrag, EndDrag, Submit, Cancel,
};

enum class InputButton { Left, Right, Middle };

class EventSystem;

// One pointer's state as handlers see it.
struct PointerEventData {
  int pointerId = 0;
  Vector2 position;
  Vector2 delta;          // since the last event of this pointer
  Vector2 pressPosition;
  InputButton button = InputButton::Left;
  int clickCount = 0;
  float clickTime = 0.0f;  // unscaled time of the last click
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  bool used = false;

  Ref<GameObject> pointerEnter;     // hovered object (the hit)
  Ref<GameObject> pointerPress;     // the object that took the down (or click)
  Ref<GameObject> rawPointerPress;  // the hit at the press
  Ref<GameObject> lastPress;
  Ref<GameObject> pointerDrag;      // the object that takes the drag
  Ref<GameObject> hit;              // the current hit
  std::vector<Ref<GameObject>> hovered;
  Ref<Component> pressCamera;       // a render::Camera; none for overlay canvases
  Ref<Component> enterCamera;

  // The camera of the canvas pressed (none for overlay canvases).
  render::Camera* pressEventCamera() const;
  render::Camera* enterEventCamera() const;
  void Use() { used = true; }
};

// Base of every handler interface.
class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
  // An event trigger takes only the kinds it has entries for.
  virtual bool Handles(EventTriggerType type) const { (void)type; return true; }
};

class IPointerEnterHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IPointerDownHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IBeginDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
class IDropHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDrop(PointerEventData& data) = 0;
};
class ISelectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnSelect() = 0;
};
class IDeselectHandler : public virtual IEventSystemHandler {
 public:
  virtual void OnDeselect() = 0;
};

// Sending events to objects.
struct ExecuteEvents {
  // The nearest object from `object` upward with a live handler of `type`, or null.
  static GameObject* GetEventHandler(GameObject* object, EventTriggerType type);
  // Calls every live handler of `type` on `object` itself; false when there was none.
  static bool Execute(GameObject* object, EventTriggerType type, PointerEventData& data);
  // Execute on the nearest handler upward; returns that object or null.
  static GameObject* ExecuteHierarchy(GameObject* object, EventTriggerType type, PointerEventData& data);
};

// The device's pointer settings and selection. Pointers are dispatched while an enabled one
// exists; the last one enabled is the current one.
class EventSystem : public Behaviour {
  BC_COMPONENT(EventSystem, Behaviour)

 public:
  // The current device's current event system, or null.
  static EventSystem* current();

  int pixelDragThreshold = 10;
  bool sendNavigationEvents = true;
  Ref<GameObject> firstSelectedGameObject;

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  // Deselects the old object and selects the new one (null selects nothing).
  void SetSelectedGameObject(GameObject* object);
  bool alreadySelecting() const { return selecting_; }
  // True when the pointer (touch finger id, -1 for the mouse) is over a raycast graphic.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  void EnableStep() override;
  void DisableStep() override;
  void StartStep() override;

 private:
  Ref<GameObject> selected_;
  bool selecting_ = false;
};

// Runs bound events for the kinds it has entries for; other kinds pass it by.
class EventTrigger : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public ISelectHandler,
                     public IDeselectHandler {
  BC_COMPONENT(EventTrigger, Behaviour)

 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    BoundEvent<PointerEventData*> callback;
  };

  // Entries may be added at run time.
  std::deque<Entry> triggers;  // entries stay in place while others are added
  // Adds an entry of `type` with one run-time listener.
  Entry& Add(EventTriggerType type, std::function<void(PointerEventData*)> listener);

  bool Handles(EventTriggerType type) const override;
  void ClonedStep(const CloneMap& map) override;
  void OnPointerEnter(PointerEventData& data) override { Run(EventTriggerType::PointerEnter, &data); }
  void OnPointerExit(PointerEventData& data) override { Run(EventTriggerType::PointerExit, &data); }
  void OnPointerDown(PointerEventData& data) override { Run(EventTriggerType::PointerDown, &data); }
  void OnPointerUp(PointerEventData& data) override { Run(EventTriggerType::PointerUp, &data); }
  void OnPointerClick(PointerEventData& data) override { Run(EventTriggerType::PointerClick, &data); }
  void OnBeginDrag(PointerEventData& data) override { Run(EventTriggerType::BeginDrag, &data); }
  void OnDrag(PointerEventData& data) override { Run(EventTriggerType::Drag, &data); }
  void OnEndDrag(PointerEventData& data) override { Run(EventTriggerType::EndDrag, &data); }
  void OnDrop(PointerEventData& data) override { Run(EventTriggerType::Drop, &data); }
  void OnSelect() override { Run(EventTriggerType::Select, nullptr); }
  void OnDeselect() override { Run(EventTriggerType::Deselect, nullptr); }

 private:
  void Run(EventTriggerType type, PointerEventData* data);
};

}  // namespace engine::ui
