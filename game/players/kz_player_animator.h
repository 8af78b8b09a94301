#pragma once
// kz_PlayerAnimator: the selectable body models of a player object (the bodies shown in a car
// and playing the death), and which of them is in use. The model comes from the owner's
// "ModelNumber" property or from the index his device announces; one chosen before this
// component's creation step stays shown.

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/net/types.h"
#include "game/match/kz_player_model.h"

namespace game {

class kz_PlayerAnimator : public engine::Behaviour {
  BC_COMPONENT(kz_PlayerAnimator, engine::Behaviour)

 public:
  // In character model order.
  std::vector<engine::Ref<kz_PlayerModel>> PlayerModels;
  // The player object's root; directions are measured in its frame.
  engine::Ref<engine::Transform> PlayerRoot;
  // The head-look target on foot and on remote copies.
  engine::Ref<engine::Transform> mTarget;
  engine::Ref<kz_PlayerModel> ActualPlayerModel;
  bool receivedPlayerModel = false;

  // The model of the member's "ModelNumber"; a missing or out-of-range value changes nothing.
  void SetPlayerModel(const engine::net::Player* owner);
  // Shows model `ID` alone. An index outside PlayerModels logs a warning and changes nothing.
  void SetPlayerModel(int ID);
  // The index of ActualPlayerModel in PlayerModels, -1 when none.
  int ModelId() const;
  // The animator of ActualPlayerModel, or null.
  engine::anim::Animator* ModelAnimator() const;

  void CreationStep() override;
  void ClonedStep(const engine::CloneMap& map) override;
};

}  // namespace game
