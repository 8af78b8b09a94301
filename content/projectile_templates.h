#pragma once
// The templates of shots and blasts: the bullets "BulletPistol" and "BulletRifle" (a bullet
// with a short tracer trail; it casts its own rays, so it has no collider or body), the frag
// explosion "FragExplosion", the rocket "Rocket" and its smaller "RocketExplosion".

#include "engine/core/scene.h"

namespace content {

void AddProjectileTemplates(engine::AppContent& app);

}  // namespace content
