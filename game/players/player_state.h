#pragma once
// The motion state of an on-foot player, as the character motor reports it and the position
// sync streams it (an int on the wire).

namespace game {

enum class PlayerState : int { Stand = 0, Crouch = 1, Jump = 2, SuperJump = 3 };

}  // namespace game
