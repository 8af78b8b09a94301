#pragma once
// The thumb controls that the interactive canvas creates over world objects, and the canvas
// object of a scene's HUD.

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace content {

// "ThumbButton", "ThumbToggle" and "ThumbCircle"; the camera markers "CameraTarget" and
// "CameraTargetManager"; the map marker "MapMarker".
void AddThumbTemplates(engine::AppContent& app);

// The "InteractiveCanvas" object, stretched over `hud` (an overlay canvas), with its container.
engine::GameObject* AddInteractiveCanvas(engine::GameObject& hud);

}  // namespace content
