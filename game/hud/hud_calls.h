#pragma once
// The HUD's calls by name, with their argument kinds: the registration and the callers both
// use these constants. The texts are the names the scene data and the game use.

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

}  // namespace game::hud_calls
