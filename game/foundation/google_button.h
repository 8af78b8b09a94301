/*
 * Deactivates its own object whenever it is enabled, so the button goes away again even when a
 * screen activates it.
 */
#pragma once

#include "engine/core/object.h"

namespace game {

// The game-services buttons never show.
class GoogleButton : public engine::Behaviour {
  BC_COMPONENT(GoogleButton, engine::Behaviour)

 public:
  void OnAchivement();
  void OnLeaderboard();
  static void RegisterMethods(engine::MethodBuilder<GoogleButton>& m);
  void EnableStep() override { gameObject().SetActive(false); }
};

}  // namespace game
