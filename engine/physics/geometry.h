#pragma once
// The static level geometry the physics world holds, as triangles: what the navigation mesh
// is built from.

#include <cstdint>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::physics {

struct StaticTriangles {
  Ref<GameObject> object;          // the collider's object
  int layer = 0;
  std::vector<Vector3> vertices;   // world space
  std::vector<int> indices;        // triangles, counter-clockwise seen from the outside/above
};

// Every enabled, non-trigger collider without a dynamic body, on an active object whose layer
// is in layerMask, as world-space triangles (boxes, spheres and capsules tessellated, meshes,
// terrain height fields), in a deterministic order (scene search order, then component order).
void CollectStaticGeometry(Device& device, std::uint32_t layerMask, std::vector<StaticTriangles>& out);

}  // namespace engine::physics
