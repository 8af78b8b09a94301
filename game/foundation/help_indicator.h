#pragma once

#include <string>

#include "engine/core/object.h"
#include "game/foundation/gui_group.h"

namespace game {

// A hint shown until the player has viewed it once (saved as "{id}_viewed").
class HelpIndicator : public engine::Behaviour {
  BC_COMPONENT(HelpIndicator, engine::Behaviour)

 public:
  std::string id;
  engine::Ref<GUIGroup> group;

  bool IsViewed() const;
  // In memory; the next save of the progress record writes it.
  void SetIsViewed(bool viewed);
  void MarkViewed();

  static void RegisterMethods(engine::MethodBuilder<HelpIndicator>& m);
  void CreationStep() override;
  void EnableStep() override;
  void ClonedStep(const engine::CloneMap& map) override { group = map.Map(group); }
};

}  // namespace game
