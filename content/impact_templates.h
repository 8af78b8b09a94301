#pragma once
// The templates of hits: the surface effects "ImpactDefault", "ImpactDirt", "ImpactMetal" and
// "ImpactWood", the body effects "ImpactBlood1" and "ImpactBlood2", the bullet mark
// "BulletMark" and the ejected shell "Shell". All are pooled copies that return themselves.

#include "engine/core/scene.h"

namespace content {

void AddImpactTemplates(engine::AppContent& app);

}  // namespace content
