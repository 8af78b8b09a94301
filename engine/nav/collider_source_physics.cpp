// Static colliders as source geometry, with the area of their object's NavMeshArea marker.

#include "engine/nav/nav_world.h"
#include "engine/physics/geometry.h"

namespace engine::nav {

// Appends the triangles of static colliders to the build input, shape by shape, joining their
// separate vertex lists into one.
void CollectColliderSources(Device& device, std::uint32_t layerMask, BuildInput& out) {
  std::vector<physics::StaticTriangles> shapes;
  physics::CollectStaticGeometry(device, layerMask, shapes);
  for (const physics::StaticTriangles& shape : shapes) {
    const unsigned char recastArea = RecastAreaOf(shape.object.get());
    // Shape indices start at 0, so they are shifted: with 30 floats already stored, base is 10 and
    // index 2 becomes 12.
    const int base = static_cast<int>(out.vertices.size() / 3);
    const int count = static_cast<int>(shape.vertices.size());
    for (const Vector3& v : shape.vertices) out.vertices.insert(out.vertices.end(), {v.x, v.y, v.z});
    for (std::size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
      const int a = shape.indices[i], b = shape.indices[i + 1], c = shape.indices[i + 2];
      // Skips the whole triangle, area included, so areas stay one per triangle.
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
      out.triangles.insert(out.triangles.end(), {base + a, base + b, base + c});
      out.areas.push_back(recastArea);
    }
  }
}

}  // namespace engine::nav
