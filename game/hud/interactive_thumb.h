#pragma once
// InteractiveThumb: the invisible anchor of a touch control that floats over an interactive
// object on the screen. While the scanner shows it, the scene's InteractiveCanvas keeps a
// control (a button, a toggle or a hold circle) pinned over the anchor; using the control
// interacts with the thumb's objects. The anchor is found through a trigger sphere that the
// thumb sets up when it is enabled.
//
// A shown thumb's control is destroyed with it: its DestroyStep hides it.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/template.h"

namespace game {

class InteractiveCanvas;
class InteractiveObject;

class InteractiveThumb : public engine::Behaviour {
  BC_COMPONENT(InteractiveThumb, engine::Behaviour)

 public:
  // The control to create; empty uses the canvas's defaultPrefab.
  engine::TemplateRef prefab;
  // Keeps this control out of the canvas's shared transparency.
  bool ignoreCanvasAlpha = false;
  engine::Ref<InteractiveObject> attachedObject;
  std::vector<engine::Ref<InteractiveObject>> attachedObjects;
  // Scale of the created control.
  float scale = 1.0f;
  // The canvas the control was last shown on.
  engine::Ref<InteractiveCanvas> canvas;
  // The created control while shown; it keeps pointing at a destroyed control afterwards.
  engine::Ref<engine::GameObject> thumbObject;
  // Radius of the anchor's trigger sphere: the radius of the sphere collider the thumb was
  // built with, else 0.1.
  float colliderRadius = 0.1f;

  bool IsVisible() const { return visible_; }
  engine::Transform* selfTransform() const { return selfTransform_.get(); }

  void CreationStep() override;
  void EnableStep() override;
  void DestroyStep() override;

  // Called by the scanner.
  void Show();
  void Hide();
  // Activates or deactivates an existing control; applied again at each Show.
  void SetVisible(bool visible);

  // The control was used. Base: every attached object interacts, with isOnline false.
  virtual void OnInteract();
  // Base: activates or deactivates the control when it exists.
  virtual void OnVisibleStateChanged(bool visible);
  // Binds a created control / forgets it. Base: nothing (a bare anchor binds no part); every
  // control kind overrides both.
  virtual void OnThumbCreated(engine::GameObject& control) { (void)control; }
  virtual void OnThumbDestroyed() {}
  // Re-applies the look to the control. Base: nothing.
  virtual void RefreshThumb() {}
  // Applies the shared transparency factor. Base: nothing.
  virtual void SetAlpha(float alpha) { (void)alpha; }

  void ClonedStep(const engine::CloneMap& map) override;

  // Logs that the control lacks the part this thumb binds to; the control stays unbound.
  void WarnMissingPart(const engine::GameObject& control, const char* part) const;

 private:
  engine::Routine AddTriggerSphere();

  bool visible_ = true;
  engine::Ref<engine::Transform> selfTransform_;
};

}  // namespace game
