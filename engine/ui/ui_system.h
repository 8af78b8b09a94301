#pragma once
// The device's interface service: the live canvases and event systems, the pointers, the
// typed text of the screen keyboard, and the frame slots the interface runs in:
//   Input (after the input service)  typed text of this frame becomes readable;
//   BeforeUpdate                     pointer events (before FrameStep);
//   AfterLate at kLayoutOrder        canvas layout (before the cameras render);
//   BeforeGui / AfterGui             the immediate-mode GUI frame (gui.h).
// Made on first use by a canvas, an event system or a GUI call; Install makes it at once.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scratch_pool.h"
#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace engine::render {
class Camera;
}

namespace engine::ui {

class Canvas;
class EventSystem;
class InputField;
struct PointerEventData;

class UiSystem {
 public:
  static constexpr int kLayoutOrder = -50;

  explicit UiSystem(Device& device);
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;
  ~UiSystem();

  static UiSystem& Current();
  static UiSystem& Of(Device& device) { return device.Local<UiSystem>(); }
  Device& device() const { return device_; }

  // --- Registries --------------------------------------------------------------------------
  void AddCanvas(Canvas& canvas);
  void RemoveCanvas(Canvas& canvas);
  // Live canvases in the order they were enabled.
  std::vector<Canvas*> canvases() const;
  void AddEventSystem(EventSystem& system);
  void RemoveEventSystem(EventSystem& system);
  // The last enabled event system, or null.
  EventSystem* currentEventSystem() const;

  // --- Passes ------------------------------------------------------------------------------
  // Lays out every live root canvas: places it, then fitters and layout groups top-down.
  void LayoutCanvases();
  void DispatchPointers();
  // On (the default), layout redoes only the parts of a canvas whose inputs changed since its
  // last layout, and pointers raycast against a per-frame list of each canvas's graphics, a
  // pointer that neither moved nor changed keeping its hit while no canvas changed. Off, both
  // passes walk every canvas in full: the reference the incremental passes must match.
  void SetIncremental(bool on) { incremental_ = on; }
  bool incremental() const { return incremental_; }
  // Rect, graphic, group and canvas setters call it: a pointer dispatched after an edit made
  // by an earlier pointer's handler raycasts against the edited canvas.
  void NoteEdit() { ++edits_; }
  // NoteEdit on the current device's service, when there is one.
  static void NoteEditOnCurrent();

  // --- Screen keyboard -------------------------------------------------------------------------
  // Text typed on the device keyboard; it is readable in the next frame (TypedText).
  void InjectText(std::string text) { pendingText_ += text; }
  const std::string& typedText() const { return typedText_; }
  // The focused input field (the screen keyboard shows while there is one).
  InputField* focusedField() const;
  void SetFocusedField(InputField* field);

  // --- Pointers ---------------------------------------------------------------------------------
  // The live pointer with this id (touch finger id, or -1 for the mouse), or null.
  const PointerEventData* pointer(int id) const;

 private:
  struct Pointer;
  struct CanvasState;
  struct Hit;
  void ProcessPointer(Pointer& p, Vector2 position, bool pressed, bool released, bool touch);
  Pointer& PointerFor(int id);
  // The top graphic under `position`: walked in full, or from the canvases' raycast lists.
  Hit RaycastFull(Vector2 position) const;
  Hit RaycastCached(Vector2 position);
  // Brings the raycast lists up to date; true when something a hit depends on changed.
  bool RefreshTargets();
  CanvasState& StateOf(Canvas& canvas);
  void LayoutIncremental(Canvas& canvas);

  Device& device_;
  std::vector<Ref<Canvas>> canvases_;
  std::vector<Ref<EventSystem>> eventSystems_;
  std::map<int, std::unique_ptr<Pointer>> pointers_;
  std::string pendingText_;
  std::string typedText_;
  Ref<Component> focusedField_;
  std::vector<int> handlers_;
  bool incremental_ = true;
  std::uint64_t edits_ = 0;
  std::vector<std::unique_ptr<CanvasState>> states_;
  std::uint64_t targetsEdits_ = 0;    // edits_ when the raycast lists were built
  std::uint64_t targetsPoses_ = 0;    // the device's pose writes when they were built
  std::uint64_t targetsHash_ = 0;     // what the hits of the lists depend on
  std::uint64_t hitGeneration_ = 0;   // bumped when that changes
  bool targetsValid_ = false;         // within one dispatch
  std::vector<render::Camera*> cameras_;  // scratch of RaycastCached
  // Storage reused by the passes (a nested call, from a handler, leases a buffer of its own).
  ScratchPool<Canvas*> canvasScratch_;          // the passes' lists of live canvases
  ScratchPool<Ref<GameObject>> objectScratch_;  // hover chains of a pointer

  // Fills `out` with what canvases() returns.
  void CollectCanvases(std::vector<Canvas*>& out) const;
};

// Calls `visit` on each component of `object` that is a T (by its type record, which is
// cheaper than a cast on the hot paths of layout and raycasts) and is not pending destruction.
template <class T, class F>
void ForEachOwn(const GameObject& object, F&& visit) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    Component& c = object.componentAt(i);
    if (!c.pendingDestroy() && c.GetType().IsA(T::StaticType())) visit(static_cast<T&>(c));
  }
}

// Makes the device's interface service and GUI context (and so their frame slots) now.
void Install(Device& device);

// Adds `Install` to the content's device set-ups, so every device of the app has its
// interface service and GUI context from its first frame.
void RegisterUiContent(AppContent& app);

}  // namespace engine::ui
