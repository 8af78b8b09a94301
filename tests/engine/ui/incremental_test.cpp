// The incremental layout and pointer passes against the full ones: two devices build the same
// moving interface, one with the incremental passes and one walking every canvas in full, and
// every rect and every pointer event must agree frame by frame.

#include <cstdio>

#include "engine/core/math.h"
#include "engine/render/screen.h"
#include "engine/ui/layout.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

// Writes every pointer event it takes as "label:kind".
class FullRecorder : public Behaviour,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler {
  BC_COMPONENT(FullRecorder, Behaviour)

 public:
  // Borrowed, not owned. Write uses it unchecked, so it must be set before the first pointer event
  // arrives.
  std::vector<std::string>* out = nullptr;
  std::string label;
  // A handle moves its own rect by the drag, as a slider knob or joystick does.
  bool followsDrag = false;

  void OnPointerEnter(PointerEventData& d) override { Write("enter", d); }
  void OnPointerExit(PointerEventData& d) override { Write("exit", d); }
  void OnPointerDown(PointerEventData& d) override { Write("down", d); }
  void OnPointerUp(PointerEventData& d) override { Write("up", d); }
  void OnPointerClick(PointerEventData& d) override { Write("click", d); }
  void OnBeginDrag(PointerEventData& d) override { Write("begin", d); }
  void OnDrag(PointerEventData& d) override {
    Write("drag", d);
    // The move happens inside the pointer pass, so a pass that kept the old rect would hit or lay
    // out differently from here on.
    if (followsDrag) {
      RectTransform& r = RectOf(gameObject());
      r.SetAnchoredPosition(r.anchoredPosition() + d.delta);
    }
  }
  void OnEndDrag(PointerEventData& d) override { Write("end", d); }
  void OnDrop(PointerEventData& d) override { Write("drop", d); }

 private:
  void Write(const char* kind, const PointerEventData& d) {
    // The pointer id keeps the fingers apart: a press by finger 1 on the first drifting box reads
    // "drift0:down#1".
    out->push_back(label + ":" + kind + "#" + std::to_string(d.pointerId));
  }
};

// One device's copy of the interface and the script that moves it.
struct MovingUi {
  std::unique_ptr<Device> device;
  // The recorders keep this vector's address, so a MovingUi must stay where it was built.
  std::vector<std::string> events;
  GameObject* root = nullptr;
  std::vector<Text*> lines;
  std::vector<LayoutElement*> cells;
  std::vector<GameObject*> grid;
  std::vector<RectTransform*> drifting;
  Transform* pushed = nullptr;  // moved through its Transform, not its rect
  Image* blinking = nullptr;
  HorizontalLayoutGroup* row = nullptr;

  explicit MovingUi(bool incremental) : device(MakeDevice()) {
    Device::Scope scope(*device);
    // Set before anything is built, so the whole interface lives under one mode.
    UiSystem::Of(*device).SetIncremental(incremental);
    render::Screen::Of(*device).SetResolution(1280, 720, true);
    root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>();
    RectOf(*root);
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1280.0f, 720.0f};
    // Width and height count equally, as a geometric mean. The scale starts at 1, becomes 1.5 at
    // 1920 x 1080 and about 0.92 at 1024 x 768, the root of 0.8 x 1.067.
    scaler->matchWidthOrHeight = 0.5f;
    root->AddComponent<GraphicRaycaster>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();

    // A fitted column of texts over a row of sized cells.
    RectTransform& column = Box("Column", *root, {20, 300}, {300, 300});
    column.gameObject().AddComponent<VerticalLayoutGroup>()->childForceExpandHeight = false;
    // The column's height follows its texts, so an edit to one line resizes the column and shifts
    // other lines too.
    column.gameObject().AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 6; ++i) {
      RectTransform& r = Child("Line" + std::to_string(i), column.gameObject());
      Text* t = r.gameObject().AddComponent<Text>();
      t->SetText("line " + std::to_string(i));
      t->SetFontSize(16);
      Record(r.gameObject(), "line" + std::to_string(i));
      lines.push_back(t);
    }
    RectTransform& cellRow = Box("Row", *root, {20, 40}, {600, 80});
    row = cellRow.gameObject().AddComponent<HorizontalLayoutGroup>();
    row->spacing = 4;
    for (int i = 0; i < 6; ++i) {
      RectTransform& r = Child("Cell" + std::to_string(i), cellRow.gameObject());
      r.gameObject().AddComponent<Image>();
      auto* e = r.gameObject().AddComponent<LayoutElement>();
      // Preferred widths run from 40 to 90, 390 in all. With five gaps of 4 the cells need 410 of
      // the row's 600, which leaves spare width to share out.
      e->preferredWidthValue = 40.0f + 10.0f * static_cast<float>(i);
      e->flexibleWidthValue = i % 2 == 0 ? 1.0f : 0.0f;
      Record(r.gameObject(), "cell" + std::to_string(i));
      cells.push_back(e);
    }
    // A grid whose cells come and go.
    RectTransform& gridRect = Box("Grid", *root, {700, 300}, {400, 300});
    auto* layout = gridRect.gameObject().AddComponent<GridLayoutGroup>();
    // Four columns fit: 4 x 90 plus 3 x 6 is 378 of 400, and a fifth would need 474. The twelve
    // cells start as three rows.
    layout->cellSize = {90, 60};
    layout->spacing = {6, 6};
    for (int i = 0; i < 12; ++i) {
      RectTransform& r = Child("Grid" + std::to_string(i), gridRect.gameObject());
      r.gameObject().AddComponent<Image>();
      Record(r.gameObject(), "grid" + std::to_string(i));
      grid.push_back(&r.gameObject());
    }
    // Free boxes drifting over the rest, one dragged by its own handler, one pushed through
    // its Transform, one blinking on and off as a target.
    for (int i = 0; i < 4; ++i) {
      // These places last only until the first Step, which puts each box on its path.
      RectTransform& r = Box("Drift" + std::to_string(i), *root, {100.0f + 150.0f * i, 200}, {80, 80});
      r.gameObject().AddComponent<Image>();
      Record(r.gameObject(), "drift" + std::to_string(i));
      drifting.push_back(&r);
    }
    RectTransform& handle = Box("Handle", *root, {900, 100}, {60, 60});
    handle.gameObject().AddComponent<Image>();
    Record(handle.gameObject(), "handle").followsDrag = true;
    RectTransform& pushedRect = Box("Pushed", *root, {500, 500}, {100, 60});
    pushedRect.gameObject().AddComponent<Image>();
    Record(pushedRect.gameObject(), "pushed");
    pushed = &pushedRect.transform();
    RectTransform& blink = Box("Blink", *root, {300, 420}, {200, 100});
    blinking = blink.gameObject().AddComponent<Image>();
    Record(blink.gameObject(), "blink");
    // Lays everything out now, so the test can compare the starting rects before any frame has
    // run.
    Canvas::ForceUpdateCanvases();
  }

  RectTransform& Child(const std::string& name, GameObject& parent) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&parent.transform(), false);
    return RectOf(*go);
  }
  RectTransform& Box(const std::string& name, GameObject& parent, Vector2 at, Vector2 size) {
    RectTransform& r = Child(name, parent);
    // With anchors and pivot all at the lower left, `at` is the offset of the box's lower left
    // corner from its parent's.
    r.SetAnchorMin(Vector2::zero);
    r.SetAnchorMax(Vector2::zero);
    r.SetPivot(Vector2::zero);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(at);
    return r;
  }
  FullRecorder& Record(GameObject& go, const std::string& label) {
    auto* r = go.AddComponent<FullRecorder>();
    r->out = &events;
    r->label = label;
    return *r;
  }

  // The script of frame `f`: the game's edits, then the fingers.
  void Step(int f) {
    Device::Scope scope(*device);
    for (std::size_t i = 0; i < drifting.size(); ++i) {
      // The boxes follow one another a radian apart. The vertical swing runs 1.3 times as fast as
      // the horizontal, so the overlaps keep changing.
      const float a = static_cast<float>(f) * 0.05f + static_cast<float>(i);
      drifting[i]->SetAnchoredPosition({300.0f + 250.0f * std::cos(a), 250.0f + 150.0f * std::sin(a * 1.3f)});
    }
    // Twenty frames of +3 carry it 60 units out, and the next twenty bring it back.
    pushed->SetLocalPosition(pushed->localPosition() + Vector3{f % 40 < 20 ? 3.0f : -3.0f, 0.0f, 0.0f});
    if (f % 7 == 0) lines[static_cast<std::size_t>(f / 7) % lines.size()]->SetText(std::string(1 + f % 83, 'x'));
    // A plain field write with no setter to announce it: the incremental layout has to notice the
    // new value by itself. The row's spacing below is the same case.
    if (f % 11 == 0) cells[static_cast<std::size_t>(f / 11) % cells.size()]->preferredWidthValue = 30.0f + f % 50;
    if (f % 13 == 0) grid[static_cast<std::size_t>(f / 13) % grid.size()]->SetActive(f % 26 != 0);
    if (f % 17 == 0) blinking->SetEnabled(!blinking->enabled());
    // The periods of 17 and 19 frames slide against each other, so every mix of enabled and
    // raycast target comes up.
    if (f % 19 == 0) blinking->SetRaycastTarget(!blinking->raycastTarget());
    if (f % 29 == 0) row->spacing = static_cast<float>(f % 9);
    if (f == 100) render::Screen::Of(*device).SetResolution(1920, 1080, true);
    if (f == 200) render::Screen::Of(*device).SetResolution(1024, 768, true);

    // Three fingers, each on a cycle of its own: press, move, hold still, release.
    InputState& in = DeviceInput::Of(*device);
    for (int finger = 0; finger < 3; ++finger) {
      const int cycle = 24 + 6 * finger;
      // Fingers 1 and 2 start in mid-cycle, at phases 5 and 10, and first press at frames 25 and
      // 26.
      const int phase = (f + 5 * finger) % cycle;
      const int round = (f + 5 * finger) / cycle;
      // Each round starts elsewhere: finger 0 presses at (150, 60) in round 0 and at (347, 191) in
      // round 1. Even the longest travel ends inside the first 1280 x 720 screen.
      const Vector2 start{150.0f + static_cast<float>((round * 197 + finger * 311) % 900),
                          60.0f + static_cast<float>((round * 131 + finger * 89) % 560)};
      // Travel stops growing at half the cycle. Finger 0 goes 108 pixels right and 54 up by phase
      // 12, holds there, and lifts at phase 23 from the same point.
      const float travel = static_cast<float>(std::min(phase, cycle / 2)) * 9.0f;
      const Vector2 at = start + Vector2{travel, travel * 0.5f};
      if (phase == 0) {
        in.InjectTouchBegin(finger, at);
      } else if (phase == cycle - 1) {
        in.InjectTouchEnd(finger, at);
      } else if (phase <= cycle / 2) {
        in.InjectTouchMove(finger, at);
      } else {
        in.InjectTouchStationary(finger);
      }
    }
    // Runs last, so this frame's layout and pointer passes see all the edits and touches above.
    device->Frame(kFrame);
  }

  // Every rect of the canvas: name, world corners and size, exactly.
  std::string Rects() {
    Device::Scope scope(*device);
    std::string out;
    Write(root->transform(), out);
    return out;
  }
  static void Write(const Transform& t, std::string& out) {
    // An object without a rect writes no line, but its children are still visited.
    if (const RectTransform* r = t.gameObject().GetComponent<RectTransform>()) {
      char line[256];
      const auto c = r->GetWorldCorners();
      const Rect rect = r->rect();
      // %a prints a float's exact value in hexadecimal, so even a difference in the last bit fails
      // the comparison. Corners 0 and 2 are opposite ones.
      std::snprintf(line, sizeof line, "%s %a %a %a %a %a %a\n", t.gameObject().name().c_str(), c[0].x, c[0].y,
                    c[2].x, c[2].y, rect.width, rect.height);
      out += line;
    }
    for (int i = 0; i < t.childCount(); ++i) Write(*t.GetChild(i), out);
  }
};

TEST(IncrementalUiTest, MatchesTheFullPassesOverAMovingInterface) {
  MovingUi incremental(true);
  MovingUi full(false);
  ASSERT_EQ(incremental.Rects(), full.Rects());
  std::size_t eventCount = 0;
  for (int f = 0; f < 400; ++f) {
    incremental.Step(f);
    full.Step(f);
    // Stops at the first frame that differs, since later differences may only follow from it.
    ASSERT_EQ(incremental.Rects(), full.Rects()) << "rects after frame " << f;
    ASSERT_EQ(incremental.events, full.events) << "events of frame " << f;
    eventCount += full.events.size();
    // Clearing keeps the vectors the recorders point to and limits each comparison to one frame.
    incremental.events.clear();
    full.events.clear();
  }
  // The script reaches the targets: the comparison is not of two empty logs.
  EXPECT_GT(eventCount, 100u);
}

}  // namespace
}  // namespace ui_test
