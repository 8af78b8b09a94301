#pragma once
// InteractiveCanvas: the scene's layer of thumb controls. It creates a thumb's control from a
// template under `container`, pins every control over its anchor's screen point each late step
// (off the top of the screen while the anchor is behind the camera), and fades all controls
// together through one shared transparency factor.
//
// Instance is the canvas created last on the device. A control whose thumb is gone is
// destroyed in the next late step.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/ui/canvas.h"

namespace game {

class InteractiveThumb;

class InteractiveCanvas : public engine::Behaviour {
  BC_COMPONENT(InteractiveCanvas, engine::Behaviour)

 public:
  static constexpr float MIN_ALPHA = 0.01f;
  static constexpr float MAX_ALPHA = 0.8f;
  static constexpr float FADE_TIME = 0.5f;
  static constexpr float HIGHLIGHT_TIME = 7.0f;

  struct Entry {
    engine::Ref<InteractiveThumb> thumb;
    engine::Ref<engine::ui::RectTransform> control;
  };

  engine::TemplateRef defaultPrefab;
  engine::Ref<engine::Transform> container;
  // The shared transparency factor of every control that does not ignore it.
  float interactiveUIAlpha = MIN_ALPHA;
  // A highlight sequence is running.
  bool highlighted = false;
  // The canvas of this object, found at creation.
  engine::Ref<engine::ui::Canvas> canvas;
  // The last computed screen point.
  engine::Vector3 position;
  // The control of every shown thumb, in the order they were shown.
  std::vector<Entry> objects;

  static InteractiveCanvas* Instance();

  bool IsThumbShown(const InteractiveThumb& thumb) const;
  // The thumb's control: its existing one, else a new copy of `prefab` (else of
  // defaultPrefab). Null when the template cannot be made.
  engine::GameObject* ShowInteractive(InteractiveThumb& thumb, const engine::TemplateRef& prefab);
  // Destroys the thumb's control and forgets it; true when it had one.
  bool DestroyInteractive(InteractiveThumb& thumb);
  // Stops every routine of the canvas and fades toward MAX_ALPHA (true) or MIN_ALPHA.
  void SetInteractiveUIVisible(bool visible);
  // Lifts the factor to MAX_ALPHA for HIGHLIGHT_TIME and back; ignored while one runs.
  void HighlightInteractiveElements();

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

  static void RegisterMethods(engine::MethodBuilder<InteractiveCanvas>& m);

 private:
  engine::Routine Fade(float from, float to, float fadeTime);
  engine::Routine Highlight();
  void ApplyAlpha();
};

}  // namespace game
