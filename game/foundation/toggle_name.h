#pragma once

#include <vector>

#include "engine/core/object.h"

namespace game {

// Shows the first four of its objects exactly while the toggle is off.
class ToggleName : public engine::Behaviour {
  BC_COMPONENT(ToggleName, engine::Behaviour)

 public:
  std::vector<engine::Ref<engine::GameObject>> nameEffectText;

  void ToggleChanged(bool on);
  static void RegisterMethods(engine::MethodBuilder<ToggleName>& m);
  void StartStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  void SetFirstFour(bool active);
};

}  // namespace game
