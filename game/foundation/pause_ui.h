/*
 * Offers Show and Hide over two GUI groups and a player list, which is flagged inactive at first;
 * these references to other objects need the clone step.
 */
#pragma once

#include "engine/core/object.h"
#include "game/foundation/gui_group.h"

namespace game {

class PauseUI : public engine::Behaviour {
  BC_COMPONENT(PauseUI, engine::Behaviour)

 public:
  engine::Ref<GUIGroup> mainUI;
  engine::Ref<GUIGroup> exitDialogUI;
  engine::Ref<engine::GameObject> playerList;
  bool playerListActive = false;

  void Show();
  void Hide();

  static void RegisterMethods(engine::MethodBuilder<PauseUI>& m);
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
