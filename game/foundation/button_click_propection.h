#pragma once

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace game {

// Keeps its button from being clicked twice within a second.
class ButtonClickPropection : public engine::Behaviour {
  BC_COMPONENT(ButtonClickPropection, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Button> button;
  bool hasRunningCoroutine = false;

  void CreationStep() override;
  void EnableStep() override;
  void DisableStep() override;

 private:
  void OnClick();
  void EndProtection();
  engine::RoutineHandle pending_;
};

}  // namespace game
