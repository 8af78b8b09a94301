#pragma once
// The foundation's part of the build list and its templates.
//
// AddStartUpScenes adds the start-up scene "Start" (index 0 when added first: save load,
// privacy notice, hand-over to the menu) and the menu scene "MainMenu" (index 1: the menu's
// panels, its popup, the lobby (configured from the "LobbySettings" asset, whose resource
// type it registers) and an event system; built over several frames so that the preloader
// shows its progress). AddPreloaderScene adds "Preloader", which must stay the last scene
// of the build list. AddFoundationTemplates adds the player template "MPlayer3" and the
// pooled one-shot sound source "OneShotAudio" of the audio settings asset.

#include "engine/core/scene.h"

namespace content {

void AddStartUpScenes(engine::AppContent& app);
void AddPreloaderScene(engine::AppContent& app);
void AddFoundationTemplates(engine::AppContent& app);

}  // namespace content
