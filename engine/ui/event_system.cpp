/*
 * Delivers pointer and selection events to components. A kind of event is matched to its handler
 * interface in one switch, which serves both to ask whether a component takes the event and to
 * call it. ExecuteEvents builds on that: one search climbs the parents for the nearest object with
 * a taker, and one call runs the takers on a single object. EventSystem keeps the selected object
 * and sends its select and deselect events the same way, while EventTrigger answers these events
 * by running the entries whose kind matches.
 */
#include "engine/ui/event_system.h"

#include "engine/core/inline_list.h"
#include "engine/core/interface_cast.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

render::Camera* PointerEventData::pressEventCamera() const { return static_cast<render::Camera*>(pressCamera.get()); }
render::Camera* PointerEventData::enterEventCamera() const { return static_cast<render::Camera*>(enterCamera.get()); }

namespace {

// A component that is not a Behaviour has no enabled state to check, so it counts as live until
// its destruction is pending.
bool Live(const Component& c) {
  if (c.pendingDestroy()) return false;
  const auto* b = InterfaceCast<const Behaviour>(c);
  return b == nullptr || b->isActiveAndEnabled();
}

// True when `c` implements I; calls `call` on it with the data when there is data.
template <class I, class F>
bool Reach(Component& c, PointerEventData* data, F call) {
  auto* handler = InterfaceCast<I>(c);
  if (handler == nullptr) return false;
  // Null data makes this a pure query: the answer is the same, but no handler runs.
  if (data != nullptr) call(*handler, *data);
  return true;
}

// True when `c` takes `type`; with `data`, also calls its handler.
bool Route(Component& c, EventTriggerType type, PointerEventData* data) {
  using T = EventTriggerType;
  switch (type) {
    case T::PointerEnter: return Reach<IPointerEnterHandler>(c, data, [](auto& h, auto& d) { h.OnPointerEnter(d); });
    case T::PointerExit: return Reach<IPointerExitHandler>(c, data, [](auto& h, auto& d) { h.OnPointerExit(d); });
    case T::PointerDown: return Reach<IPointerDownHandler>(c, data, [](auto& h, auto& d) { h.OnPointerDown(d); });
    case T::PointerUp: return Reach<IPointerUpHandler>(c, data, [](auto& h, auto& d) { h.OnPointerUp(d); });
    case T::PointerClick: return Reach<IPointerClickHandler>(c, data, [](auto& h, auto& d) { h.OnPointerClick(d); });
    case T::BeginDrag: return Reach<IBeginDragHandler>(c, data, [](auto& h, auto& d) { h.OnBeginDrag(d); });
    case T::Drag: return Reach<IDragHandler>(c, data, [](auto& h, auto& d) { h.OnDrag(d); });
    case T::EndDrag: return Reach<IEndDragHandler>(c, data, [](auto& h, auto& d) { h.OnEndDrag(d); });
    case T::Drop: return Reach<IDropHandler>(c, data, [](auto& h, auto& d) { h.OnDrop(d); });
    case T::Select: return Reach<ISelectHandler>(c, data, [](auto& h, auto&) { h.OnSelect(); });
    case T::Deselect: return Reach<IDeselectHandler>(c, data, [](auto& h, auto&) { h.OnDeselect(); });
    // Kinds without a case above, such as Scroll and Move, are taken by no component.
    default: return false;
  }
}

// True when `c` would take `type` now.
bool Takes(Component& c, EventTriggerType type) {
  const auto* base = InterfaceCast<const IEventSystemHandler>(c);
  // Handles must be asked as well as Route. An EventTrigger implements every handler interface, so
  // with a lone Drag entry Route would still accept PointerClick, and the trigger would stop the
  // click from climbing to a parent.
  return base != nullptr && Live(c) && base->Handles(type) && Route(c, type, nullptr);
}

bool HasHandler(const GameObject& object, EventTriggerType type) {
  if (object.pendingDestroy() || !object.activeInHierarchy()) return false;
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    if (Takes(object.componentAt(i), type)) return true;
  }
  return false;
}

}  // namespace

// --- ExecuteEvents ------------------------------------------------------------------------------

GameObject* ExecuteEvents::GetEventHandler(GameObject* object, EventTriggerType type) {
  // The search starts at the object itself. Inactive or dying objects are passed over and the
  // climb goes on, so a hit on a plain label inside a button yields the button.
  for (Transform* t = object == nullptr ? nullptr : &object->transform(); t != nullptr; t = t->parent()) {
    if (HasHandler(t->gameObject(), type)) return &t->gameObject();
  }
  return nullptr;
}

bool ExecuteEvents::Execute(GameObject* object, EventTriggerType type, PointerEventData& data) {
  if (object == nullptr || object->pendingDestroy() || !object->activeInHierarchy()) return false;
  // Over a snapshot of handles: a handler may add or destroy components. It stays on the
  // stack for an object with up to kInline handlers.
  InlineList<Ref<Component>, 8> targets;
  for (std::size_t i = 0; i < object->componentCount(); ++i) {
    Component& c = object->componentAt(i);
    if (Takes(c, type)) targets.push_back(Ref<Component>(&c));
  }
  bool any = false;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    Component* c = targets[i].get();
    // Checked again before each call, since an earlier handler may have destroyed or disabled this
    // component or deactivated the object.
    if (c == nullptr || !Live(*c) || !object->activeInHierarchy()) continue;
    // Route stands left of the || so that it runs even when an earlier handler has already set the
    // result.
    any = Route(*c, type, &data) || any;
  }
  return any;
}

// Only the nearest taker gets the event; objects above it are not told.
GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* object, EventTriggerType type, PointerEventData& data) {
  GameObject* handler = GetEventHandler(object, type);
  if (handler != nullptr) Execute(handler, type, data);
  return handler;
}

// --- EventSystem ----------------------------------------------------------------------------------

EventSystem* EventSystem::current() {
  Device* device = Device::Current();
  return device == nullptr ? nullptr : UiSystem::Of(*device).currentEventSystem();
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  if (selecting_) {
    Log::Error("EventSystem: SetSelectedGameObject while already selecting was ignored");
    return;
  }
  // Selecting the object already selected sends no events.
  if (Ref<GameObject>(object) == selected_) return;
  selecting_ = true;
  // Select and Deselect handlers get no data, but Execute needs some, because Route only calls a
  // handler when data is present.
  PointerEventData none;
  GameObject* old = selected_.get();
  // Set before the events go out, so a Deselect handler already sees the new selection. It cannot
  // change it, as selecting_ is still true.
  selected_ = Ref<GameObject>(object);
  if (old != nullptr) ExecuteEvents::Execute(old, EventTriggerType::Deselect, none);
  if (object != nullptr) ExecuteEvents::Execute(object, EventTriggerType::Select, none);
  selecting_ = false;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  const PointerEventData* data = UiSystem::Current().pointer(pointerId);
  return data != nullptr && data->hit;
}

void EventSystem::EnableStep() { UiSystem::Current().AddEventSystem(*this); }
void EventSystem::DisableStep() {
  Device* device = Device::Current();
  // Looks the service up without assuming a device or service exists; with neither, there is
  // nothing to leave.
  if (UiSystem* ui = device == nullptr ? nullptr : device->FindLocal<UiSystem>()) ui->RemoveEventSystem(*this);
}
void EventSystem::StartStep() {
  // A selection made before the start step is kept.
  if (firstSelectedGameObject && !selected_) SetSelectedGameObject(firstSelectedGameObject.get());
}

// --- EventTrigger ------------------------------------------------------------------------------------

EventTrigger::Entry& EventTrigger::Add(EventTriggerType type, std::function<void(PointerEventData*)> listener) {
  // Entries of the same kind are not merged; each one runs. The returned reference stays valid as
  // more are appended, because a deque does not move its elements then.
  Entry& entry = triggers.emplace_back();
  entry.eventID = type;
  entry.callback.AddListener(std::move(listener));
  return entry;
}

void EventTrigger::ClonedStep(const CloneMap& map) {
  for (Entry& e : triggers) e.callback.Remap(map);
}

bool EventTrigger::Handles(EventTriggerType type) const {
  for (const Entry& e : triggers) {
    if (e.eventID == type) return true;
  }
  return false;
}

void EventTrigger::Run(EventTriggerType type, PointerEventData* data) {
  // By index: a listener may add entries.
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    // The size is read anew each round, so a matching entry appended by a listener also runs in
    // this pass. Listeners get null data for Select and Deselect.
    if (triggers[i].eventID == type) triggers[i].callback.Invoke(data);
  }
}

}  // namespace engine::ui
