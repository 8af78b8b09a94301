#pragma once
// InteractiveMusicThumb: the radio's on/off toggle. A new control shows whether the radio
// plays; the radio is used only when the toggle and the radio disagree, so restoring the
// control's value never switches it.

#include "game/hud/thumbs.h"

namespace game {

class MusicPlayer;

class InteractiveMusicThumb : public InteractiveToggleThumb {
  BC_COMPONENT(InteractiveMusicThumb, InteractiveToggleThumb)

 public:
  // The radio this thumb switches: its attached object.
  MusicPlayer* Radio() const;

  void OnInteract() override;
  void OnThumbCreated(engine::GameObject& control) override;
};

}  // namespace game
