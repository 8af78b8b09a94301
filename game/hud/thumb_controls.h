#pragma once
// The parts inside the thumb control templates, which the thumbs bind to: a button, a toggle
// and a hold circle that clicks once the finger has stayed on it for `timeToClick`.

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"

namespace game {

class InteractiveThumbButton : public engine::Behaviour {
  BC_COMPONENT(InteractiveThumbButton, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Image> image;
  // The button of this object, or null.
  engine::ui::Button* button() const { return GetComponent<engine::ui::Button>(); }

  void ClonedStep(const engine::CloneMap& map) override { image = map.Map(image); }
};

class InteractiveThumbToggle : public engine::Behaviour {
  BC_COMPONENT(InteractiveThumbToggle, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Image> image;
  // The toggle of this object, or null; its check mark (`graphic`) is an image.
  engine::ui::Toggle* toggle() const { return GetComponent<engine::ui::Toggle>(); }
  engine::ui::Image* checkMark() const;

  void ClonedStep(const engine::CloneMap& map) override { image = map.Map(image); }
};

// Pressed while a pointer is down on it. Each frame the fill shows how far the hold has come;
// the first frame the hold reaches `timeToClick` raises onClick, once per press.
class InteractiveThumbCircleButton : public engine::Behaviour,
                                     public engine::ui::IPointerDownHandler,
                                     public engine::ui::IPointerUpHandler,
                                     public engine::ui::IPointerExitHandler {
  BC_COMPONENT(InteractiveThumbCircleButton, engine::Behaviour)

 public:
  using VoidDelegate = engine::Event<>;

  engine::Ref<engine::ui::Image> image;
  engine::Ref<engine::ui::Image> fillImage;
  float timeToClick = 1.0f;
  float fadeSpeed = 5.0f;
  float idleScale = 1.0f;
  float pressedScale = 1.2f;
  engine::Color idleColor = engine::Color::white;
  engine::Color pressedColor = engine::Color::green;
  VoidDelegate onClick;

  bool IsPressed() const { return pressed_; }
  float timer() const { return timer_; }

  void OnPointerDown(engine::ui::PointerEventData& data) override;
  void OnPointerUp(engine::ui::PointerEventData& data) override;
  void OnPointerExit(engine::ui::PointerEventData& data) override;
  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  bool pressed_ = false;
  bool fired_ = false;  // onClick was raised in this press
  float timer_ = 0.0f;
};

// Mixes a colour from three sliders every frame.
class ColorPickerBySliders : public engine::Behaviour {
  BC_COMPONENT(ColorPickerBySliders, engine::Behaviour)

 public:
  engine::Color color = engine::Color::white;
  engine::Ref<engine::ui::Slider> redSlider;
  engine::Ref<engine::ui::Slider> greenSlider;
  engine::Ref<engine::ui::Slider> blueSlider;

  void FrameStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
