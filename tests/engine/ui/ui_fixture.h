/*
 * Gives each test a running device with a canvas to press, and turns what the pressed objects
 * receive into strings that can be compared. The constructor starts the device and installs the
 * interface service before it creates objects, so a test body can place rects at once. Tests
 * attach recorders, then call Touch, Move and Release, which each inject one input and run one
 * frame. The recorders append to one shared list, so the order between objects is kept, and Take
 * hands that list over and empties it.
 */
#pragma once
// A device with the interface service installed and made current, an overlay canvas that
// takes pointers, an event system, and helpers to build rects and press the screen.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"
#include "tests/support/device_fixture.h"

namespace ui_test {

using namespace engine;
using namespace engine::ui;
using namespace engine::input;

// The step given to the device fixture. Tests that wait count in it: 20 frames are a third of a
// second.
constexpr double kFrame = 1.0 / 60.0;

inline DeviceSettings UiSettings(int index = 0) {
  DeviceSettings settings;
  settings.index = index;
  settings.consoleLogLevel = LogLevel::Off;
  return settings;
}

// Builds a second device beside the fixture's, which uses index 0. The caller owns it and enters a
// Device::Scope to work on it.
inline std::unique_ptr<Device> MakeDevice(int index = 0) {
  auto device = std::make_unique<Device>(UiSettings(index), std::make_shared<AppContent>());
  Install(*device);
  return device;
}

// Writes every event it takes as "name:kind" into a shared list.
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  BC_COMPONENT(Recorder, Behaviour)

 public:
  // Not owned. The list must outlive the recorder, and while this is null events are dropped.
  std::vector<std::string>* out = nullptr;
  std::string label = "r";
  static void RegisterMethods(MethodBuilder<Recorder>& m) {
    m.Method("Note", &Recorder::Note);
    m.Method("Mark", &Recorder::Mark);
  }
  void Note(int value) { Write("note " + std::to_string(value)); }
  void Mark() { Write("mark"); }
  void OnPointerDown(PointerEventData&) override { Write("down"); }
  void OnPointerUp(PointerEventData&) override { Write("up"); }
  void OnBeginDrag(PointerEventData&) override { Write("begin"); }
  void OnDrag(PointerEventData& d) override {
    // The casts cut towards zero, so a move of less than one pixel reads as "drag 0,0".
    Write("drag " + std::to_string(static_cast<int>(d.delta.x)) + "," + std::to_string(static_cast<int>(d.delta.y)));
  }
  void OnEndDrag(PointerEventData&) override { Write("end"); }
  void Write(const std::string& line) {
    if (out != nullptr) out->push_back(label + ":" + line);
  }
};

class UiTest : public test_support::DeviceFixture {
 protected:
  UiTest() : DeviceFixture(kFrame) {
    Start(UiSettings(), std::make_shared<AppContent>());
    Install(device());
    canvasObject_ = GameObject::Create("Canvas");
    canvas_ = canvasObject_->AddComponent<Canvas>();
    RectOf(*canvasObject_);
    canvasObject_->AddComponent<GraphicRaycaster>();
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    // Updates the canvas now, since no frame has run yet when the test body starts placing rects.
    Canvas::ForceUpdateCanvases();
  }
  // Recorders write into events_ until the device is gone.
  ~UiTest() override { Stop(); }

  // A rect under `parent` (the canvas by default) anchored at the parent's bottom-left, with
  // its bottom-left corner at `at` and size `size`.
  RectTransform& Box(const std::string& name, Vector2 at, Vector2 size, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&(parent == nullptr ? *canvasObject_ : *parent).transform(), false);
    RectTransform& r = RectOf(*go);
    // With both anchors on one point the size delta is the plain size, and with the pivot at zero
    // the position is that of the bottom-left corner: a box at 10, 10 in a panel at 700, 600
    // starts at 710, 610.
    r.SetAnchorMin(Vector2::zero);
    r.SetAnchorMax(Vector2::zero);
    r.SetPivot(Vector2::zero);
    r.SetSizeDelta(size);
    r.SetAnchoredPosition(at);
    return r;
  }
  Image& ImageBox(const std::string& name, Vector2 at, Vector2 size, GameObject* parent = nullptr) {
    return *Box(name, at, size, parent).gameObject().AddComponent<Image>();
  }
  Recorder& Record(GameObject& go, const std::string& label) {
    Recorder* r = go.AddComponent<Recorder>();
    r->out = &events_;
    r->label = label;
    return *r;
  }

  // Asks for the fixture's own device, so input goes there even while a scope has another one
  // current.
  InputState& input() { return DeviceInput::Of(*device_); }
  void Frame() { Frames(1); }
  void Touch(Vector2 at, int finger = 0) {
    input().InjectTouchBegin(finger, at);
    Frame();
  }
  void Move(Vector2 to, int finger = 0) {
    input().InjectTouchMove(finger, to);
    Frame();
  }
  void Release(Vector2 at, int finger = 0) {
    input().InjectTouchEnd(finger, at);
    Frame();
  }
  // Takes two frames, so down and up don't fall into the same one.
  void Tap(Vector2 at, int finger = 0) {
    Touch(at, finger);
    Release(at, finger);
  }
  std::vector<std::string> Take() { return std::exchange(events_, {}); }

  GameObject* canvasObject_ = nullptr;
  Canvas* canvas_ = nullptr;
  std::vector<std::string> events_;
};

}  // namespace ui_test
