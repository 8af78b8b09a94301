#pragma once

#include <string>

#include "engine/anim/animator.h"

namespace game {

// On entering its state, sets the animator's int `seedParameterName` to a draw in [0, maxSeed).
class RandomSeedStateMachine : public engine::anim::StateMachineBehaviour {
 public:
  std::string seedParameterName = "seed";
  int maxSeed = 2;
  void OnStateEnter(engine::anim::Animator& animator, const engine::anim::AnimatorStateInfo& state,
                    int layer) override;
};

}  // namespace game
