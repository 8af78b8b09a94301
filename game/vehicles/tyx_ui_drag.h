#pragma once
// Tyx_UIDrag: the clear area of the driving canvas whose drags orbit the driving camera of
// the scene's player vehicle.

#include "engine/core/object.h"
#include "engine/ui/event_system.h"

namespace game {

class Tyx_UIDrag : public engine::Behaviour,
                   public engine::ui::IDragHandler,
                   public engine::ui::IEndDragHandler {
  BC_COMPONENT(Tyx_UIDrag, engine::Behaviour)

 public:
  bool isPressing = false;

  void OnDrag(engine::ui::PointerEventData& data) override;
  void OnEndDrag(engine::ui::PointerEventData& data) override;
};

}  // namespace game
