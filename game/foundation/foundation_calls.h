#pragma once
// The foundation's calls by name: every method a foundation class registers for delayed
// calls, messages, routines started by name and scene-event bindings, with its argument kinds.
// The registration and the callers both use these constants, so a misspelt name or a wrong
// argument kind does not compile. The texts are the names the scene data and the game use.

#include <cstdint>
#include <string>

#include "engine/core/call_name.h"
#include "engine/core/math.h"

namespace game::foundation_calls {

using engine::CallName;

// Panels (GUIGroup and the pause menu's PauseUI) and CanvasGroupManager.
inline constexpr CallName<> kShow{"Show"};
inline constexpr CallName<> kHide{"Hide"};
inline constexpr CallName<float> kShowAfter{"Show"};  // seconds of game time
inline constexpr CallName<float> kHideAfter{"Hide"};
inline constexpr CallName<bool> kSetVisible{"SetVisible"};
inline constexpr CallName<> kDisable{"Disable"};

// Pause and back key.
inline constexpr CallName<bool> kSetPause{"SetPause"};
inline constexpr CallName<> kClickProtection{"ClickProtection"};

// Start-up and scene switching (SceneLoader, InitController).
inline constexpr CallName<std::int32_t> kLoadSceneBehaviour{"LoadSceneBehaviour"};
inline constexpr CallName<std::int32_t> kLoadSceneBehaviourNoPreloader{"LoadSceneBehaviourNoPreloader"};
inline constexpr CallName<std::int32_t> kLoadSceneBehaviourSync{"LoadSceneBehaviourSync"};
inline constexpr CallName<> kOnAcceptPrivacyPolicy{"OnAcceptPrivacyPolicy"};
inline constexpr CallName<> kStartSocial{"StartSocial"};
inline constexpr CallName<> kInitializeSocial{"InitializeSocial"};

// The object pool's periodic clean-up.
inline constexpr CallName<> kCleanUp{"CleanUp"};

// The routine behind SceneExtensions' AddForceNextFrame.
inline constexpr CallName<engine::Vector3> kAddForceNextFrame{"AddForceNextFrame"};

// Timers and counters.
inline constexpr CallName<float> kStartTimerFor{"StartTimer"};  // seconds
inline constexpr CallName<> kStartTimer{"StartTimer"};
inline constexpr CallName<> kStopTimer{"StopTimer"};
inline constexpr CallName<> kMarkViewed{"MarkViewed"};
inline constexpr CallName<std::int32_t> kChangeRating{"ChangeRating"};
inline constexpr CallName<> kCleanRating{"CleanRating"};

// Widgets.
inline constexpr CallName<> kOnAchivement{"OnAchivement"};
inline constexpr CallName<> kOnLeaderboard{"OnLeaderboard"};
inline constexpr CallName<bool> kChange{"Change"};
inline constexpr CallName<bool> kToggleChanged{"ToggleChanged"};
inline constexpr CallName<std::string> kOpenLink{"OpenLink"};

}  // namespace game::foundation_calls
