// Built when the physics library is not linked: only explicit meshes feed the mesh.

#include "engine/nav/nav_world.h"

namespace engine::nav {

void CollectColliderSources(Device& device, std::uint32_t layerMask, BuildInput& out) {
  (void)device;
  (void)layerMask;
  (void)out;
}

}  // namespace engine::nav
