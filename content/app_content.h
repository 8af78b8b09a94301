#pragma once
// The game's content as every device receives it: the build list of scenes, the templates and
// the resource types.

#include <memory>

#include "engine/core/scene.h"

namespace content {

// Build scene 0 is the start-up scene. Resource files live under content/resources/.
std::shared_ptr<const engine::AppContent> MakeAppContent();

}  // namespace content
