#pragma once
// The weapon model templates: the first-person models ("FP_<weapon>", on the layer only the
// player's weapon camera draws), the third-person models ("TP_<weapon>") and the generic sway
// animator "GenericWeaponSway". Their users place them at local zero, identity and unit scale.

#include "engine/core/scene.h"

namespace content {

void AddWeaponTemplates(engine::AppContent& app);

}  // namespace content
