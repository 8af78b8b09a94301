#pragma once
// The marks the car tuning looks for on a car model: which renderer slots take the chassis
// paint, the glass tint and the wheel paint, and the object the add-on part hangs under.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/template.h"
#include "game/foundation/renderer_holder.h"

namespace game {

class CarChasisRenderer : public RendererHolder {
  BC_COMPONENT(CarChasisRenderer, RendererHolder)
};

class CarToneRenderer : public RendererHolder {
  BC_COMPONENT(CarToneRenderer, RendererHolder)
};

class CarWheelRenderer : public RendererHolder {
  BC_COMPONENT(CarWheelRenderer, RendererHolder)
};

// The add-on part shown under it is remembered with the template it came from, so that it goes
// back to the pool under that template.
class CarImprovementsContainer : public engine::Behaviour {
  BC_COMPONENT(CarImprovementsContainer, engine::Behaviour)

 public:
  engine::Ref<engine::GameObject> shown;
  engine::TemplateRef shownTemplate;

  void ClonedStep(const engine::CloneMap& map) override {
    engine::Behaviour::ClonedStep(map);
    shown = map.Map(shown);
  }
};

}  // namespace game
