#include "engine/ui/ui_system.h"

#include <algorithm>
#include <tuple>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/gui.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

struct UiSystem::Pointer {
  PointerEventData data;
  Vector2 last;
  bool pressed = false;  // between its press and its release
  bool seen = false;     // has had an event
  // A touch that ended is kept, not live, so the finger's next tap can count as a repeat click.
  bool live = false;
};

namespace {

// Repeated presses on one target within this many seconds count up the click count.
constexpr float kMultiClickTime = 0.3f;

// One raycast candidate: what is drawn later on a higher canvas is on top.
struct Hit {
  GameObject* object = nullptr;
  Canvas* canvas = nullptr;
  std::tuple<int, int, int> order{-1, 0, 0};  // overlay, sorting order, draw index
};

bool HasRaycaster(const GameObject& graphicObject) {
  for (const Transform* t = &graphicObject.transform(); t != nullptr; t = t->parent()) {
    if (!t->gameObject().GetComponent<Canvas>()) continue;
    bool live = false;
    ForEachOwn<GraphicRaycaster>(t->gameObject(), [&live](const GraphicRaycaster& r) { live = live || r.isActiveAndEnabled(); });
    if (live) return true;
  }
  return false;
}

// `canvas` is the nearest canvas at or above `object` (what Graphic::canvas() finds) and
// `camera` its event camera; both are carried down the walk, not looked up for every graphic.
void Collect(GameObject& object, Canvas& root, Canvas* canvas, render::Camera* camera, Vector2 point,
             int& drawIndex, Hit& best) {
  if (!object.activeInHierarchy() || object.pendingDestroy()) return;
  if (Canvas* own = object.GetComponent<Canvas>()) {
    canvas = own;
    camera = own->eventCamera();
  }
  ForEachOwn<Graphic>(object, [&](Graphic& g) {
    const int index = drawIndex++;
    if (!g.isActiveAndEnabled() || !g.raycastTarget()) return;
    if (canvas == nullptr || !g.Raycast(point, camera)) return;
    if (!HasRaycaster(object) || !CanvasGroup::Of(object).blocksRaycasts) return;
    const std::tuple<int, int, int> order{root.drawsAsOverlay() ? 1 : 0, canvas->sortingOrder(), index};
    if (best.object == nullptr || order > best.order) best = Hit{&object, canvas, order};
  });
  Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) {
    Collect(t.GetChild(i)->gameObject(), root, canvas, camera, point, drawIndex, best);
  }
}

std::vector<Ref<GameObject>> Chain(GameObject* leaf) {
  std::vector<Ref<GameObject>> chain;
  for (Transform* t = leaf == nullptr ? nullptr : &leaf->transform(); t != nullptr; t = t->parent()) {
    chain.emplace_back(&t->gameObject());
  }
  return chain;
}

bool Contains(const std::vector<Ref<GameObject>>& list, const Ref<GameObject>& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

UiSystem::UiSystem(Device& device) : device_(device) {
  handlers_.push_back(device.AddPhaseHandler(
      Phase::Input,
      [this](Device&) {
        typedText_ = std::move(pendingText_);
        pendingText_.clear();
      },
      input::DeviceInput::kHandlerOrder + 1));
  handlers_.push_back(device.AddPhaseHandler(Phase::BeforeUpdate, [this](Device&) { DispatchPointers(); }));
  handlers_.push_back(device.AddPhaseHandler(Phase::AfterLate, [this](Device&) { LayoutCanvases(); }, kLayoutOrder));
}

UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Current() { return DeviceLocal<UiSystem>::Current(); }

void Install(Device& device) {
  UiSystem::Of(device);
  InstallGui(device);
}

void RegisterUiContent(AppContent& app) { app.AddDeviceSetup(Install); }

// --- Registries ------------------------------------------------------------------------------

void UiSystem::AddCanvas(Canvas& canvas) {
  Ref<Canvas> ref(&canvas);
  if (std::find(canvases_.begin(), canvases_.end(), ref) == canvases_.end()) {
    canvases_.push_back(ref);
  }
}

void UiSystem::RemoveCanvas(Canvas& canvas) { std::erase(canvases_, Ref<Canvas>(&canvas)); }

std::vector<Canvas*> UiSystem::canvases() const {
  std::vector<Canvas*> out;
  for (const Ref<Canvas>& c : canvases_) {
    if (Canvas* canvas = c.get(); canvas != nullptr && canvas->isActiveAndEnabled()) out.push_back(canvas);
  }
  return out;
}

void UiSystem::AddEventSystem(EventSystem& system) {
  RemoveEventSystem(system);
  eventSystems_.emplace_back(&system);
}

void UiSystem::RemoveEventSystem(EventSystem& system) { std::erase(eventSystems_, Ref<EventSystem>(&system)); }

EventSystem* UiSystem::currentEventSystem() const {
  for (auto it = eventSystems_.rbegin(); it != eventSystems_.rend(); ++it) {
    if (EventSystem* s = it->get(); s != nullptr && s->isActiveAndEnabled()) return s;
  }
  return nullptr;
}

InputField* UiSystem::focusedField() const {
  auto* field = static_cast<InputField*>(focusedField_.get());
  return field != nullptr && field->isActiveAndEnabled() && field->isFocused() ? field : nullptr;
}

void UiSystem::SetFocusedField(InputField* field) { focusedField_ = Ref<Component>(field); }

const PointerEventData* UiSystem::pointer(int id) const {
  auto it = pointers_.find(id);
  return it == pointers_.end() || !it->second->live ? nullptr : &it->second->data;
}

// --- Layout ------------------------------------------------------------------------------------

void UiSystem::LayoutCanvases() {
  Device::Scope scope(device_);
  for (Canvas* canvas : canvases()) {
    if (!canvas->isRootCanvas()) continue;
    canvas->UpdateRoot();
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(canvas->gameObject()));
  }
}

// --- Pointers -------------------------------------------------------------------------------------

UiSystem::Pointer& UiSystem::PointerFor(int id) {
  std::unique_ptr<Pointer>& p = pointers_[id];
  if (!p) {
    p = std::make_unique<Pointer>();
    p->data.pointerId = id;
  }
  p->live = true;
  return *p;
}

void UiSystem::DispatchPointers() {
  Device::Scope scope(device_);
  if (currentEventSystem() == nullptr) {
    // Presses made meanwhile start afresh once an event system is back.
    pointers_.clear();
    return;
  }
  input::InputState& input = input::DeviceInput::Of(device_);
  for (const input::Touch& touch : input.touches()) {
    const bool ending = touch.phase == input::TouchPhase::Ended || touch.phase == input::TouchPhase::Canceled;
    Pointer& p = PointerFor(touch.fingerId);
    // A touch that began and ended within one frame is pressed and released in it.
    const bool press = touch.phase == input::TouchPhase::Began || (ending && !p.pressed);
    ProcessPointer(p, touch.position, press, ending, true);
    if (ending) p.live = false;
  }

  const bool down = input.GetMouseButtonDown(0);
  const bool up = input.GetMouseButtonUp(0);
  auto mouse = pointers_.find(-1);
  const bool mouseActive = down || up || input.GetMouseButton(0) || input.mouseDelta() != Vector2::zero ||
                           mouse != pointers_.end();
  if (mouseActive) {
    Pointer& p = PointerFor(-1);
    ProcessPointer(p, input.mousePosition(), down || (up && !p.pressed), up, false);
  }
}

void UiSystem::ProcessPointer(Pointer& p, Vector2 position, bool pressed, bool released, bool touch) {
  PointerEventData& d = p.data;
  EventSystem* system = currentEventSystem();
  d.delta = p.seen ? position - p.last : Vector2::zero;
  d.position = position;
  d.used = false;
  p.seen = true;

  Hit best;
  int drawIndex = 0;
  for (Canvas* canvas : canvases()) {
    if (canvas->isRootCanvas()) Collect(canvas->gameObject(), *canvas, nullptr, nullptr, position, drawIndex, best);
  }
  GameObject* hit = best.object;
  d.hit = Ref<GameObject>(hit);
  Ref<Component> hitCamera(best.canvas == nullptr ? nullptr : static_cast<Component*>(best.canvas->eventCamera()));

  auto enter = [&](GameObject* target) {
    const std::vector<Ref<GameObject>> chain = Chain(target);
    const std::vector<Ref<GameObject>> old = d.hovered;
    d.pointerEnter = Ref<GameObject>(target);
    d.enterCamera = hitCamera;
    d.hovered = chain;
    for (const Ref<GameObject>& h : old) {
      if (!Contains(chain, h)) ExecuteEvents::Execute(h.get(), EventTriggerType::PointerExit, d);
    }
    for (const Ref<GameObject>& n : chain) {
      if (!Contains(old, n)) ExecuteEvents::Execute(n.get(), EventTriggerType::PointerEnter, d);
    }
  };

  if (pressed) {
    d.eligibleForClick = true;
    d.delta = Vector2::zero;
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = position;
    d.pressCamera = hitCamera;
    p.pressed = true;
    if (touch) enter(hit);
    if (system != nullptr) {
      GameObject* selectable = ExecuteEvents::GetEventHandler(hit, EventTriggerType::Select);
      if (selectable != system->currentSelectedGameObject()) system->SetSelectedGameObject(nullptr);
    }
    // The press's click count is known to its down handlers.
    GameObject* down = ExecuteEvents::GetEventHandler(hit, EventTriggerType::PointerDown);
    GameObject* target = down != nullptr ? down : ExecuteEvents::GetEventHandler(hit, EventTriggerType::PointerClick);
    const float now = static_cast<float>(device_.time().unscaledTime);
    if (target != nullptr && Ref<GameObject>(target) == d.lastPress && now - d.clickTime < kMultiClickTime) {
      ++d.clickCount;
    } else {
      d.clickCount = 1;
    }
    d.clickTime = now;
    if (down != nullptr) ExecuteEvents::Execute(down, EventTriggerType::PointerDown, d);
    d.pointerPress = Ref<GameObject>(target);
    d.rawPointerPress = Ref<GameObject>(hit);
    d.pointerDrag = Ref<GameObject>(ExecuteEvents::GetEventHandler(hit, EventTriggerType::Drag));
  }

  if (!released) {
    if (!touch || p.pressed) {
      if (Ref<GameObject>(hit) != d.pointerEnter || (hit == nullptr && !d.hovered.empty())) enter(hit);
    }
    if (GameObject* drag = d.pointerDrag.get(); drag != nullptr && p.pressed) {
      const float threshold = system == nullptr ? 10.0f : static_cast<float>(system->pixelDragThreshold);
      if (!d.dragging && (!d.useDragThreshold || (position - d.pressPosition).sqrMagnitude() >= threshold * threshold)) {
        ExecuteEvents::Execute(drag, EventTriggerType::BeginDrag, d);
        d.dragging = true;
        if (d.pointerPress != d.pointerDrag) {
          ExecuteEvents::Execute(d.pointerPress.get(), EventTriggerType::PointerUp, d);
          d.eligibleForClick = false;
          d.pointerPress = nullptr;
          d.rawPointerPress = nullptr;
        }
      }
      if (d.dragging && d.delta != Vector2::zero) ExecuteEvents::Execute(d.pointerDrag.get(), EventTriggerType::Drag, d);
    }
  } else {
    GameObject* press = d.pointerPress.get();
    ExecuteEvents::Execute(press, EventTriggerType::PointerUp, d);
    GameObject* clickHandler = ExecuteEvents::GetEventHandler(hit, EventTriggerType::PointerClick);
    if (press != nullptr && press == clickHandler && d.eligibleForClick) {
      ExecuteEvents::Execute(press, EventTriggerType::PointerClick, d);
    }
    if (d.pointerDrag && d.dragging) ExecuteEvents::ExecuteHierarchy(hit, EventTriggerType::Drop, d);
    if (d.pointerDrag && d.dragging) ExecuteEvents::Execute(d.pointerDrag.get(), EventTriggerType::EndDrag, d);
    d.lastPress = d.pointerPress;
    d.eligibleForClick = false;
    d.pointerPress = nullptr;
    d.rawPointerPress = nullptr;
    d.pointerDrag = nullptr;
    d.dragging = false;
    p.pressed = false;
    enter(touch ? nullptr : hit);
  }
  p.last = position;
}

}  // namespace engine::ui
