#pragma once
// The HUD's calls by name, with their argument kinds: the registration and the callers both
// use these constants. The texts are the names the scene data and the game use.

#include <string>

#include "engine/core/call_name.h"

namespace game::hud_calls {

using engine::CallName;

// An interactive object's interaction, started by name (a wiper repeats it after a delay).
inline constexpr CallName<bool> kDoInteraction{"DoInteraction"};  // isOnline
// The interactive canvas lifts every thumb control to full view for a while.
inline constexpr CallName<> kHighlightInteractiveElements{"HighlightInteractiveElements"};
// The sound switch set from a scene control.
inline constexpr CallName<bool> kSetState{"SetState"};  // on
// The settings screen's apply button; the settings button uses the screen's "Show".
inline constexpr CallName<> kApply{"Apply"};
// The older options screen's controls.
inline constexpr CallName<> kLoadConfig{"LoadConfig"};
inline constexpr CallName<> kSaveConfig{"SaveConfig"};
inline constexpr CallName<int> kSetFPSInput{"SetFPSInput"};
inline constexpr CallName<> kValueChangeCheck{"ValueChangeCheck"};

// The on-foot touch layer's handlers, bound to its controls' pointer events, and its delayed
// taps of the weapon buttons.
inline constexpr CallName<std::string> kOnPointerDown{"OnPointerDown"};  // virtual button name
inline constexpr CallName<std::string> kOnPointerUp{"OnPointerUp"};
inline constexpr CallName<> kOnPointerDownJumpButton{"OnPointerDownJumpButton"};
inline constexpr CallName<> kOnPointerUpJumpButton{"OnPointerUpJumpButton"};
inline constexpr CallName<> kOnPointerDownViewButton{"OnPointerDownViewButton"};
inline constexpr CallName<> kOnPointerUpViewButton{"OnPointerUpViewButton"};
inline constexpr CallName<> kOnPointerDownAiming{"OnPointerDownAiming"};
inline constexpr CallName<> kOnPointerUpAiming{"OnPointerUpAiming"};
inline constexpr CallName<> kOnPointerDownPrimary{"OnPointerDownPrimary"};
inline constexpr CallName<> kOnPointerUpPrimary{"OnPointerUpPrimary"};
inline constexpr CallName<> kOnPointerDownSecondary{"OnPointerDownSecondary"};
inline constexpr CallName<> kOnPointerUpSecondary{"OnPointerUpSecondary"};
inline constexpr CallName<> kOnPointerDownReload{"OnPointerDownReload"};
inline constexpr CallName<> kOnPointerUpReload{"OnPointerUpReload"};
inline constexpr CallName<> kPrimaryDown{"PrimaryDown"};
inline constexpr CallName<> kPrimaryUp{"PrimaryUp"};
inline constexpr CallName<> kSecondaryDown{"SecondaryDown"};
inline constexpr CallName<> kSecondaryUp{"SecondaryUp"};
inline constexpr CallName<float, float, float> kOnMove{"OnMove"};  // the stick's direction

// The spectator overlay's buttons, and the death camera's start after its still view (it
// uses foundation's "Show" for the driver's body).
inline constexpr CallName<> kNextPlayer{"NextPlayer"};
inline constexpr CallName<> kPrevPlayer{"PrevPlayer"};
inline constexpr CallName<> kActivate{"Activate"};

}  // namespace game::hud_calls
