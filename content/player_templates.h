#pragma once
// The player object's templates: "MPlayer3" (one per human, created over the network with
// the chosen gun as creation data), the third-person bodies "Players/Body_<name>" that it
// holds one of per character model, and the ammunition drop "AmmoDrop" (a room object).

#include "engine/core/scene.h"

namespace content {

// The four character models, in model order: two of the police, then two of the gang.
inline constexpr const char* kPlayerModelNames[] = {"Officer", "Detective", "Runner", "Boss"};

// Adds the templates above.
void AddPlayerTemplates(engine::AppContent& app);

}  // namespace content
