#pragma once
// The sound side of the content: the radio template and its places in a city level, and the
// click and tick sounds of a screen's buttons and toggles.

#include "content/match_scenes.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace content {

// "Radio": a small box that plays the playlist, switched by its thumb toggle.
void AddRadioTemplate(engine::AppContent& app);

// A radio beside the first spawn point of each team.
void AddRadios(const LevelLayout& layout);

// A click on every button below `root` and, with `toggles`, a tick on every toggle; a control
// that has its sound keeps it.
void AddInterfaceSounds(engine::GameObject& root, bool toggles);

}  // namespace content
