#include "engine/ui/ui_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <tuple>

#include "engine/core/hash.h"
#include "engine/core/interface_cast.h"
#include "engine/core/scratch_pool.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/gui.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

// One raycast candidate: what is drawn later on a higher canvas is on top.
struct UiSystem::Hit {
  GameObject* object = nullptr;
  Canvas* canvas = nullptr;
  std::tuple<int, int, int> order{-1, 0, 0};  // overlay, sorting order, draw index
};

struct UiSystem::Pointer {
  PointerEventData data;
  Vector2 last;
  // The last raycast's hit, kept while the pointer stays put and no canvas changes.
  Ref<GameObject> hitObject;
  Ref<Canvas> hitCanvas;
  std::uint64_t hitGeneration = 0;
  bool hitKnown = false;
  bool pressed = false;  // between its press and its release
  bool seen = false;     // has had an event
  // A touch that ended is kept, not live, so the finger's next tap can count as a repeat click.
  bool live = false;
};

namespace {

// Repeated presses on one target within this many seconds count up the click count.
constexpr float kMultiClickTime = 0.3f;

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
template <class Hit>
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

// The leaf and its ancestors, into `chain`.
void Chain(GameObject* leaf, std::vector<Ref<GameObject>>& chain) {
  chain.clear();
  for (Transform* t = leaf == nullptr ? nullptr : &leaf->transform(); t != nullptr; t = t->parent()) {
    chain.emplace_back(&t->gameObject());
  }
}

bool Contains(const std::vector<Ref<GameObject>>& list, const Ref<GameObject>& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// --- Canvas states -----------------------------------------------------------------------------

namespace {

// FNV-1a over raw bytes: exact, where the vectors' own comparison allows 1e-5.
// What the layout and raycast records compare: any value's bytes, a text by its characters.
struct Digest : Fnv1a {
  template <class T>
  void Add(const T& v) {
    Value(v);
  }
  void Add(const std::string& text) { Text(text); }
};

bool HasLiveGroup(const GameObject& object) {
  bool live = false;
  ForEachOwn<LayoutGroup>(object, [&live](const LayoutGroup& g) { live = live || g.enabled(); });
  return live;
}

// What layout reads from the settings of one component (sizes it reports, how it places).
void AddLayoutSettings(Digest& d, const Component& c) {
  const TypeInfo& type = c.GetType();
  if (type.IsA(Text::StaticType())) {
    const auto& t = static_cast<const Text&>(c);
    d.Add(t.text());
    d.Add(t.fontSize());
    d.Add(t.supportRichText());
    d.Add(t.horizontalOverflow());
    d.Add(t.lineSpacing());
  } else if (type.IsA(Image::StaticType())) {
    const auto& image = static_cast<const Image&>(c);
    d.Add(image.preferredWidth());
    d.Add(image.preferredHeight());
  } else if (type.IsA(LayoutElement::StaticType())) {
    const auto& e = static_cast<const LayoutElement&>(c);
    for (float v : {e.minWidthValue, e.minHeightValue, e.preferredWidthValue, e.preferredHeightValue,
                    e.flexibleWidthValue, e.flexibleHeightValue}) {
      d.Add(v);
    }
    d.Add(e.priority);
    d.Add(e.ignore);
  } else if (type.IsA(ContentSizeFitter::StaticType())) {
    const auto& f = static_cast<const ContentSizeFitter&>(c);
    d.Add(f.horizontalFit);
    d.Add(f.verticalFit);
  } else if (type.IsA(LayoutGroup::StaticType())) {
    const auto& g = static_cast<const LayoutGroup&>(c);
    d.Add(g.padding);
    d.Add(g.childAlignment);
    if (type.IsA(HorizontalOrVerticalLayoutGroup::StaticType())) {
      const auto& h = static_cast<const HorizontalOrVerticalLayoutGroup&>(c);
      d.Add(h.spacing);
      for (bool b : {h.childControlWidth, h.childControlHeight, h.childForceExpandWidth, h.childForceExpandHeight,
                     h.childScaleWidth, h.childScaleHeight, h.reverseArrangement}) {
        d.Add(b);
      }
    } else if (type.IsA(GridLayoutGroup::StaticType())) {
      const auto& grid = static_cast<const GridLayoutGroup&>(c);
      d.Add(grid.cellSize);
      d.Add(grid.spacing);
      d.Add(grid.startAxis);
      d.Add(grid.constraint);
      d.Add(grid.constraintCount);
    }
  } else if (type.IsA(Behaviour::StaticType())) {
    // A layout element of the game's own: the sizes it reports.
    if (const auto* e = InterfaceCast<const ILayoutElement>(c)) {
      for (float v : {e->minWidth(), e->preferredWidth(), e->flexibleWidth(), e->minHeight(), e->preferredHeight(),
                      e->flexibleHeight()}) {
        d.Add(v);
      }
      d.Add(e->layoutPriority());
      d.Add(e->ignoreLayout());
    }
  }
}

}  // namespace

// What a root canvas's hierarchy was at its last layout, object by object in pre-order, to find
// what changed since: the shape (children, activity, components and their enabled flags) and
// the state (local pose, rect, layout settings) of each object.
struct UiSystem::CanvasState {
  struct Node {
    Transform* transform = nullptr;
    RectTransform* rect = nullptr;
    int parent = -1;
    int end = 0;           // one past the last descendant
    bool reached = false;  // layout reaches it: it and every object above it up to the root have rects
    bool dirty = false;
    std::uint64_t shape = 0;
    std::uint64_t state = 0;
  };
  // A graphic pointers may hit (enabled and a raycast target when the list was built), in draw
  // order.
  struct Target {
    GameObject* object = nullptr;
    Graphic* graphic = nullptr;
    int canvas = 0;        // into canvases
    int index = 0;         // draw index within this root
    bool bounded = false;  // the graphic hits only inside its rect, whose screen bounds are lo..hi
    Vector2 lo, hi;
    std::uint64_t stamp = 0;  // the graphic's pose stamp and rect when lo..hi were found
    Rect rect;
  };

  Ref<Canvas> canvas;
  bool built = false;
  std::vector<Node> nodes;
  std::vector<int> roots;  // scratch of LayOutDirty
  std::vector<Target> targets;
  std::vector<Target> previous;   // the last list, whose bounds a new one reuses
  std::vector<Canvas*> canvases;  // the canvases targets sit on
  int graphics = 0;

  static std::uint64_t ShapeOf(const Transform& t) {
    Digest d;
    const GameObject& go = t.gameObject();
    d.Add(t.childCount());
    d.Add(go.activeInHierarchy());
    d.Add(go.pendingDestroy());
    d.Add(go.componentCount());
    for (std::size_t i = 0; i < go.componentCount(); ++i) {
      const Component& c = go.componentAt(i);
      d.Add(&c.GetType());
      d.Add(c.pendingDestroy());
      if (c.GetType().IsA(Behaviour::StaticType())) d.Add(static_cast<const Behaviour&>(c).enabled());
    }
    return d.value;
  }

  static std::uint64_t StateOf(const Transform& t, const RectTransform* rect, bool root) {
    Digest d;
    // The root's pose is the canvas's placement, which no layout reads.
    if (!root) {
      d.Add(t.localPosition());
      d.Add(t.localRotation());
      d.Add(t.localScale());
    }
    if (rect != nullptr) {
      d.Add(rect->anchorMin());
      d.Add(rect->anchorMax());
      d.Add(rect->pivot());
      d.Add(rect->sizeDelta());
    }
    const GameObject& go = t.gameObject();
    for (std::size_t i = 0; i < go.componentCount(); ++i) AddLayoutSettings(d, go.componentAt(i));
    return d.value;
  }

  void Build(Transform& root) {
    nodes.clear();
    Add(root, -1);
    built = true;
  }

  void Add(Transform& t, int parent) {
    const int at = static_cast<int>(nodes.size());
    Node& n = nodes.emplace_back();
    n.transform = &t;
    n.rect = t.gameObject().GetComponent<RectTransform>();
    n.parent = parent;
    n.reached = n.rect != nullptr && (parent < 0 || nodes[static_cast<std::size_t>(parent)].reached);
    n.shape = ShapeOf(t);
    n.state = StateOf(t, n.rect, parent < 0);
    for (int i = 0; i < t.childCount(); ++i) Add(*t.GetChild(i), at);
    nodes[static_cast<std::size_t>(at)].end = static_cast<int>(nodes.size());
  }

  // Marks the objects whose state changed; false when the shape of the hierarchy changed.
  bool Verify(Transform& root) {
    std::size_t cursor = 0;
    return Check(root, cursor);
  }

  bool Check(Transform& t, std::size_t& cursor) {
    if (cursor >= nodes.size() || nodes[cursor].transform != &t) return false;
    Node& n = nodes[cursor++];
    // The component kinds are part of the shape, so the rect is still the one noted.
    if (n.shape != ShapeOf(t)) return false;
    const std::uint64_t state = StateOf(t, n.rect, n.parent < 0);
    if (state != n.state) {
      n.dirty = true;
      n.state = state;
    }
    for (int i = 0; i < t.childCount(); ++i) {
      if (!Check(*t.GetChild(i), cursor)) return false;
    }
    return true;
  }

  // Lays out again, from its layout root, each object whose state changed: its own layout and
  // its parent's, up through the parents whose groups measure their children.
  void LayOutDirty(bool apply) {
    roots.clear();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (!nodes[i].dirty) continue;
      int r = static_cast<int>(i);
      for (int p = nodes[i].parent; p >= 0 && HasLiveGroup(nodes[static_cast<std::size_t>(p)].transform->gameObject());
           p = nodes[static_cast<std::size_t>(p)].parent) {
        r = p;
      }
      roots.push_back(r);
    }
    std::sort(roots.begin(), roots.end());
    int covered = 0;
    for (int r : roots) {
      if (r < covered) continue;  // inside a root already laid out
      const Node& n = nodes[static_cast<std::size_t>(r)];
      covered = n.end;
      if (!n.reached) continue;
      if (apply) n.rect->Apply();
      LayoutRebuilder::ForceRebuildLayoutImmediate(*n.rect);
      // Layout writes only inside the part it laid out: note that part's new state.
      for (int i = r; i < n.end; ++i) {
        Node& m = nodes[static_cast<std::size_t>(i)];
        m.state = StateOf(*m.transform, m.rect, m.parent < 0);
      }
    }
    for (Node& n : nodes) n.dirty = false;
  }

  // The graphics as the full raycast walk meets them.
  void CollectTargets(Canvas& root) {
    std::swap(targets, previous);
    targets.clear();
    canvases.clear();
    graphics = 0;
    Walk(root.gameObject(), -1);
  }

  void Walk(GameObject& object, int canvasIndex) {
    if (!object.activeInHierarchy() || object.pendingDestroy()) return;
    if (Canvas* own = object.GetComponent<Canvas>()) {
      canvasIndex = static_cast<int>(canvases.size());
      canvases.push_back(own);
    }
    ForEachOwn<Graphic>(object, [&](Graphic& g) {
      const int index = graphics++;
      // Only a graphic that can be hit is listed: the raycast passes any other over, and one
      // that becomes a target (enabled, activated, made a target) is an edit, which builds the
      // lists again. It still takes its place in the draw order.
      if (!g.isActiveAndEnabled() || !g.raycastTarget()) return;
      const std::size_t at = targets.size();
      Target& target = targets.emplace_back();
      target.object = &object;
      target.graphic = &g;
      target.canvas = canvasIndex;
      target.index = index;
      const TypeInfo& type = g.GetType();
      const RectTransform* rect = g.GetComponent<RectTransform>();
      // The engine's own graphics hit only inside their rect.
      if (rect != nullptr && (&type == &Graphic::StaticType() || &type == &Image::StaticType() ||
                              &type == &RawImage::StaticType() || &type == &Text::StaticType())) {
        // A rect's corners follow its own and its parents' rects and poses, and every write
        // of a rect moves its transform (which gives it and all below it a new pose stamp):
        // the same graphic in the same place with the same stamp keeps its bounds.
        target.stamp = object.transform().poseStamp();
        target.rect = rect->rect();
        if (at < previous.size()) {
          const Target& was = previous[at];
          if (was.graphic == &g && was.object == &object && was.stamp == target.stamp &&
              target.stamp != 0 && was.rect == target.rect) {
            target.bounded = was.bounded;
            target.lo = was.lo;
            target.hi = was.hi;
            return;
          }
        }
        std::array<Vector3, 4> corners = RectTransform::CornersOf(target.rect);
        for (Vector3& c : corners) c = object.transform().TransformPoint(c);
        Vector2 lo{corners[0].x, corners[0].y};
        Vector2 hi = lo;
        float extent = 0.0f;
        for (const Vector3& c : corners) {
          lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
          hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
          extent = std::max({extent, std::fabs(c.x), std::fabs(c.y)});
        }
        // Widened past the rounding of the exact test, which has the last word.
        const float margin = 1e-3f + extent * 1e-5f;
        target.lo = lo - Vector2{margin, margin};
        target.hi = hi + Vector2{margin, margin};
        target.bounded = std::isfinite(margin) && std::isfinite(target.lo.x) && std::isfinite(target.lo.y) &&
                         std::isfinite(target.hi.x) && std::isfinite(target.hi.y);
      }
    });
    Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) Walk(t.GetChild(i)->gameObject(), canvasIndex);
  }
};

void UiSystem::NoteEditOnCurrent() {
  if (Device* device = Device::Current()) {
    if (UiSystem* ui = device->FindLocal<UiSystem>()) ui->NoteEdit();
  }
}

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
  CollectCanvases(out);
  return out;
}

void UiSystem::CollectCanvases(std::vector<Canvas*>& out) const {
  out.clear();
  for (const Ref<Canvas>& c : canvases_) {
    if (Canvas* canvas = c.get(); canvas != nullptr && canvas->isActiveAndEnabled()) out.push_back(canvas);
  }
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
  ScratchPool<Canvas*>::Lease live(canvasScratch_);
  CollectCanvases(*live);
  for (Canvas* canvas : *live) {
    if (!canvas->isRootCanvas()) continue;
    if (incremental_) {
      LayoutIncremental(*canvas);
      continue;
    }
    canvas->UpdateRoot();
    LayoutRebuilder::ForceRebuildLayoutImmediate(RectOf(canvas->gameObject()));
  }
  // States of canvases gone or no longer roots are dropped.
  std::erase_if(states_, [](const std::unique_ptr<CanvasState>& st) {
    Canvas* c = st->canvas.get();
    return c == nullptr || !c->isActiveAndEnabled() || !c->isRootCanvas();
  });
}

UiSystem::CanvasState& UiSystem::StateOf(Canvas& canvas) {
  for (const std::unique_ptr<CanvasState>& st : states_) {
    if (st->canvas.get() == &canvas) return *st;
  }
  states_.push_back(std::make_unique<CanvasState>());
  states_.back()->canvas = Ref<Canvas>(&canvas);
  return *states_.back();
}

void UiSystem::LayoutIncremental(Canvas& canvas) {
  CanvasState& st = StateOf(canvas);
  RectTransform& root = RectOf(canvas.gameObject());
  // A new root size (the screen, the scaler, the camera) moves every child.
  const bool resized = canvas.PlaceRoot();
  if (resized || !st.built || !st.Verify(canvas.transform())) {
    canvas.UpdateRoot();
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
  } else {
    // World canvases are not placed, so their rects are not applied either.
    st.LayOutDirty(canvas.renderMode() != RenderMode::WorldSpace);
    return;
  }
  st.Build(canvas.transform());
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
  targetsValid_ = false;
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

UiSystem::Hit UiSystem::RaycastFull(Vector2 position) const {
  Hit best;
  int drawIndex = 0;
  for (Canvas* canvas : canvases()) {
    if (canvas->isRootCanvas()) Collect(canvas->gameObject(), *canvas, nullptr, nullptr, position, drawIndex, best);
  }
  return best;
}

bool UiSystem::RefreshTargets() {
  // A handler may also move a widget by writing its transform: any pose write since the
  // lists were built makes them be built again (the digest then tells a real change).
  const std::uint64_t poses = device_.poseWriteCount();
  if (targetsValid_ && targetsEdits_ == edits_ && targetsPoses_ == poses) return false;
  const bool edited = targetsEdits_ != edits_;
  Digest d;
  bool overlayOnly = true;
  ScratchPool<Canvas*>::Lease live(canvasScratch_);
  CollectCanvases(*live);
  for (Canvas* canvas : *live) {
    if (!canvas->isRootCanvas()) continue;
    CanvasState& st = StateOf(*canvas);
    st.CollectTargets(*canvas);
    d.Add(canvas);
    d.Add(canvas->drawsAsOverlay());
    for (Canvas* c : st.canvases) {
      d.Add(c);
      d.Add(c->sortingOrder());
      overlayOnly = overlayOnly && c->drawsAsOverlay();
    }
    for (const CanvasState::Target& t : st.targets) {
      d.Add(t.graphic);
      d.Add(t.canvas);
      d.Add(t.bounded);
      d.Add(t.lo);
      d.Add(t.hi);
      overlayOnly = overlayOnly && t.bounded;
    }
  }
  targetsValid_ = true;
  targetsEdits_ = edits_;
  targetsPoses_ = poses;
  // Through a camera a hit also follows the camera, which the lists do not keep; raycasters
  // and canvas groups change only through setters and enables, which count as edits.
  const bool changed = edited || !overlayOnly || d.value != targetsHash_;
  targetsHash_ = d.value;
  if (changed) ++hitGeneration_;
  return changed;
}

UiSystem::Hit UiSystem::RaycastCached(Vector2 position) {
  Hit best;
  int offset = 0;
  ScratchPool<Canvas*>::Lease live(canvasScratch_);
  CollectCanvases(*live);
  for (Canvas* root : *live) {
    if (!root->isRootCanvas()) continue;
    CanvasState& st = StateOf(*root);
    const bool overlayRoot = root->drawsAsOverlay();
    cameras_.clear();
    for (Canvas* c : st.canvases) cameras_.push_back(c->eventCamera());
    for (const CanvasState::Target& t : st.targets) {
      Graphic& g = *t.graphic;
      if (g.pendingDestroy() || !g.isActiveAndEnabled() || !g.raycastTarget() || t.canvas < 0) continue;
      render::Camera* camera = cameras_[static_cast<std::size_t>(t.canvas)];
      if (camera == nullptr && t.bounded &&
          (position.x < t.lo.x || position.x > t.hi.x || position.y < t.lo.y || position.y > t.hi.y)) {
        continue;
      }
      if (!g.Raycast(position, camera)) continue;
      if (!HasRaycaster(*t.object) || !CanvasGroup::Of(*t.object).blocksRaycasts) continue;
      Canvas* canvas = st.canvases[static_cast<std::size_t>(t.canvas)];
      const std::tuple<int, int, int> order{overlayRoot ? 1 : 0, canvas->sortingOrder(), offset + t.index};
      if (best.object == nullptr || order > best.order) best = Hit{t.object, canvas, order};
    }
    offset += st.graphics;
  }
  return best;
}

void UiSystem::ProcessPointer(Pointer& p, Vector2 position, bool pressed, bool released, bool touch) {
  PointerEventData& d = p.data;
  EventSystem* system = currentEventSystem();
  d.delta = p.seen ? position - p.last : Vector2::zero;
  d.position = position;
  d.used = false;
  p.seen = true;

  const bool moved = position.x != p.last.x || position.y != p.last.y;
  Hit best;
  if (!incremental_) {
    best = RaycastFull(position);
  } else {
    RefreshTargets();
    if (!moved && !pressed && !released && p.hitKnown && p.hitGeneration == hitGeneration_) {
      best.object = p.hitObject.get();
      best.canvas = p.hitCanvas.get();
    } else {
      best = RaycastCached(position);
    }
    p.hitObject = Ref<GameObject>(best.object);
    p.hitCanvas = Ref<Canvas>(best.canvas);
    p.hitGeneration = hitGeneration_;
    p.hitKnown = true;
  }
  GameObject* hit = best.object;
  d.hit = Ref<GameObject>(hit);
  Ref<Component> hitCamera(best.canvas == nullptr ? nullptr : static_cast<Component*>(best.canvas->eventCamera()));

  auto enter = [&](GameObject* target) {
    ScratchPool<Ref<GameObject>>::Lease chainLease(objectScratch_), oldLease(objectScratch_);
    std::vector<Ref<GameObject>>& chain = *chainLease;
    std::vector<Ref<GameObject>>& old = *oldLease;
    Chain(target, chain);
    old = d.hovered;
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
