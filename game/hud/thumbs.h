#pragma once
// The thumb kinds: tappable buttons, a toggle and a hold circle. Each binds the part of its
// control template in OnThumbCreated, forgets it in OnThumbDestroyed, and applies the shared
// transparency to its images as origin alpha x factor.

#include <memory>

#include "engine/core/bound_event.h"
#include "engine/core/event.h"
#include "engine/render/texture.h"
#include "game/hud/depended_interactive_thumb.h"
#include "game/hud/interactive_thumb.h"
#include "game/hud/thumb_controls.h"

namespace game {

// A button that greys out while its attached object is working.
class ButtonThumb : public DependedInteractiveThumb {
  BC_COMPONENT(ButtonThumb, DependedInteractiveThumb)

 public:
  std::shared_ptr<engine::render::Sprite> buttonSprite;
  bool useCustomColor = false;
  bool useCustomAlpha = false;
  engine::Color customColor = engine::Color::white;
  engine::BoundEvent<> onClick;
  engine::Ref<InteractiveThumbButton> button;
  float originButtonAlpha = 1.0f;

  void EnableStep() override;
  void DisableStep() override;
  void OnInteract() override;
  void OnThumbCreated(engine::GameObject& control) override;
  void OnThumbDestroyed() override;
  void RefreshThumb() override;
  void SetAlpha(float alpha) override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void OnInteractionStateChanged(bool isOnInteraction, bool isOnline);
  engine::Ref<InteractiveObject> subscribed_;
  engine::EventToken stateToken_;
};

class InteractiveButtonThumb : public InteractiveThumb {
  BC_COMPONENT(InteractiveButtonThumb, InteractiveThumb)

 public:
  std::shared_ptr<engine::render::Sprite> buttonSprite;
  bool useCustomColor = false;
  engine::Color customColor = engine::Color::white;
  engine::BoundEvent<> onClick;
  engine::Ref<InteractiveThumbButton> button;
  float originButtonAlpha = 1.0f;

  void OnInteract() override;
  void OnThumbCreated(engine::GameObject& control) override;
  void OnThumbDestroyed() override;
  void SetAlpha(float alpha) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

// A switch whose value outlives its control: it is kept in currentValue while hidden.
class InteractiveToggleThumb : public InteractiveThumb {
  BC_COMPONENT(InteractiveToggleThumb, InteractiveThumb)

 public:
  using BoolEvent = engine::BoundEvent<bool>;

  std::shared_ptr<engine::render::Sprite> buttonSprite;
  engine::Color imageColor = engine::Color::white;
  engine::Color checkMarkColor = engine::Color::yellow;
  bool defaultValue = false;
  BoolEvent onValueChanged;
  engine::Ref<InteractiveThumbToggle> toggle;
  bool currentValue = false;
  float originButtonAlpha = 1.0f;
  float originMarkAlpha = 1.0f;

  void CreationStep() override;
  void OnThumbCreated(engine::GameObject& control) override;
  void OnThumbDestroyed() override;
  void SetAlpha(float alpha) override;
  // Raises onValueChanged, then OnInteract.
  virtual void OnToggleValueChanged(bool value);
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  // The bound toggle, read back when the control goes (its lookup no longer finds it then).
  engine::Ref<engine::ui::Toggle> boundToggle_;
};

// A hold circle: the interaction starts once the finger has stayed on it for timeToClick.
class CircleThumb : public DependedInteractiveThumb {
  BC_COMPONENT(CircleThumb, DependedInteractiveThumb)

 public:
  float timeToClick = 1.0f;
  float pressedScale = 1.2f;
  std::shared_ptr<engine::render::Sprite> sprite;
  engine::Color idleColor = engine::Color::white;
  engine::Color pressedColor = engine::Color::green;
  engine::BoundEvent<> onClick;
  engine::Ref<InteractiveThumbCircleButton> interactiveCircle;
  float originButtonAlpha = 1.0f;

  void OnInteract() override;
  void OnThumbCreated(engine::GameObject& control) override;
  void OnThumbDestroyed() override;
  void RefreshThumb() override;
  void SetAlpha(float alpha) override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
