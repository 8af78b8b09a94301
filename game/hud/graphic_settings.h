#pragma once
// GraphicSettings: the quality level choice, one toggle per level of the engine (toggle i is
// level i). The engine keeps the level itself; nothing is stored here.

#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

namespace game {

class GraphicSettings : public engine::Behaviour {
  BC_COMPONENT(GraphicSettings, engine::Behaviour)

 public:
  // Every toggle among the children, inactive ones included, taken at creation.
  std::vector<engine::Ref<engine::ui::Toggle>> toggles;

  // Sets the engine's quality level, then raises the quality-changed event with it.
  static void SetQualitySettings(int quality);

  void CreationStep() override;
  // Shows the current level without setting it again, then listens to the toggles.
  void EnableStep() override;
  // Drops the run-time listeners of the toggles; the scene's bindings stay.
  void DisableStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
