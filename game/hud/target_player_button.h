#pragma once
// TargetPlayerButton: a button that names one player of the match (a human by his object's
// name, a bot by the name on its name tag). Nothing places it and its tap does nothing.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"

namespace game {

class GhostLayer;
class Player;

class TargetPlayerButton : public engine::Behaviour {
  BC_COMPONENT(TargetPlayerButton, engine::Behaviour)

 public:
  engine::Ref<engine::ui::Text> playerName;
  engine::Ref<GhostLayer> layer;
  engine::Ref<Player> player;

  // Remembers the player, shows his name and shows the button.
  void SetData(Player* newPlayer);
  void OnClick() {}

  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
