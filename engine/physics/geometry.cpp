// Static level geometry as world-space triangles, for the navigation mesh.

#include "engine/physics/geometry.h"

#include <cmath>

#include "engine/physics/world.h"

namespace engine::physics {

namespace {

// Appends after whatever out already holds, so indices are offset by base, the vertex count on
// entry.
void AddBox(Vector3 half, const Matrix4x4& m, StaticTriangles& out) {
  const int base = static_cast<int>(out.vertices.size());
  // Bits 0, 1 and 2 of i pick the sign of x, y and z, so corner 5 is (+x, -y, +z). kFaces relies
  // on this numbering; changing one without the other breaks the winding.
  for (int i = 0; i < 8; ++i) {
    const Vector3 c{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
    out.vertices.push_back(m.MultiplyPoint3x4(c));
  }
  // Faces counter-clockwise seen from outside.
  static constexpr int kFaces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                        {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : kFaces) {
    for (int k : f) out.indices.push_back(base + k);
  }
}

// A capsule (or sphere, with zero half length) along local y, as rings.
void AddCapsule(float radius, float halfLength, const Matrix4x4& m, StaticTriangles& out) {
  constexpr int kSeg = 8;
  constexpr int kRings = 4;  // per cap
  const int base = static_cast<int>(out.vertices.size());
  // Rings must run from the bottom pole to the top one, since the index loop joins neighbours and
  // takes its winding from that order. With 4 rings per cap this makes 10 rings, 80 vertices and
  // 144 triangles. At zero half length the two equators coincide and the band between them has no
  // area.
  std::vector<std::pair<float, float>> rings;  // (y, ring radius)
  for (int i = 0; i <= kRings; ++i) {
    const float a = Mathf::PI * 0.5f * (1.0f - float(i) / kRings);
    rings.emplace_back(-halfLength - radius * std::sin(a), radius * std::cos(a));
  }
  for (int i = 0; i <= kRings; ++i) {
    const float a = Mathf::PI * 0.5f * float(i) / kRings;
    rings.emplace_back(halfLength + radius * std::sin(a), radius * std::cos(a));
  }
  for (const auto& [y, r] : rings) {
    for (int s = 0; s < kSeg; ++s) {
      const float a = 2.0f * Mathf::PI * float(s) / kSeg;
      out.vertices.push_back(m.MultiplyPoint3x4(Vector3{r * std::cos(a), y, r * std::sin(a)}));
    }
  }
  for (std::size_t i = 0; i + 1 < rings.size(); ++i) {
    for (int s = 0; s < kSeg; ++s) {
      const int a = base + static_cast<int>(i) * kSeg + s;
      // The modulo closes the ring: segment 7 joins back to segment 0.
      const int b = base + static_cast<int>(i) * kSeg + (s + 1) % kSeg;
      const int c = a + kSeg, d = b + kSeg;
      out.indices.insert(out.indices.end(), {a, c, b, b, c, d});
    }
  }
}

// Only rotation and origin are carried over, so the shape's own dimensions must already include
// any scale.
Matrix4x4 ToMatrix(const btTransform& t) {
  return Matrix4x4::TRS(FromBt(t.getOrigin()), FromBt(t.getRotation()), Vector3::one);
}

}  // namespace

// Appends one entry per accepted collider and does not clear out first.
void CollectStaticGeometry(Device& device, std::uint32_t layerMask, std::vector<StaticTriangles>& out) {
  Device::Scope scope(device);
  PhysicsWorld& world = PhysicsWorld::Of(device);
  // Must stay ahead of the loop, which reads entries, shapes and poses.
  world.Sync();
  for (Collider* c : FindAll<Collider>()) {
    if (!c->isWorldShape() || !c->isActiveAndEnabled() || c->isTrigger()) continue;
    // A mask of 5 (binary 101) keeps layers 0 and 2.
    if (((layerMask >> c->gameObject().layer()) & 1u) == 0) continue;
    const ColliderEntry* e = world.EntryOf(*c);
    if (e == nullptr || !e->shape || !e->inQueryWorld) continue;
    // Colliders on kinematic bodies are kept, at their current pose.
    if (e->body != nullptr && !e->body->kinematic) continue;
    StaticTriangles tris;
    tris.object = Ref<GameObject>(&c->gameObject());
    tris.layer = c->gameObject().layer();
    const btTransform pose = e->query.getWorldTransform();
    const Matrix4x4 m = ToMatrix(pose);
    const btCollisionShape* s = e->shape.get();
    switch (s->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        // Bullet stores box extents shrunk by the collision margin; this getter adds it back,
        // giving the full size.
        AddBox(FromBt(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin()), m, tris);
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        AddCapsule(static_cast<const btSphereShape*>(s)->getRadius(), 0.0f, m, tris);
        break;
      case CAPSULE_SHAPE_PROXYTYPE: {
        const auto* cap = static_cast<const btCapsuleShape*>(s);
        Quaternion axis = Quaternion::identity;
        // AddCapsule builds along y, so x and z capsules are turned first. The sign of the turn is
        // irrelevant because a capsule is symmetric end to end.
        if (cap->getUpAxis() == 0) axis = Quaternion::Euler(0, 0, 90);
        if (cap->getUpAxis() == 2) axis = Quaternion::Euler(90, 0, 0);
        // getHalfHeight leaves out the caps, as halfLength expects. The axis turn is on the right
        // so that it applies before the pose.
        AddCapsule(cap->getRadius(), cap->getHalfHeight(), m * Matrix4x4::Rotate(axis), tris);
        break;
      }
      case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
        // meshVertices is a flat x, y, z list; an incomplete triple at the end is ignored.
        for (std::size_t i = 0; i + 2 < e->meshVertices.size(); i += 3) {
          tris.vertices.push_back(m.MultiplyPoint3x4(
              Vector3{float(e->meshVertices[i]), float(e->meshVertices[i + 1]), float(e->meshVertices[i + 2])}));
        }
        // The indices need no offset because tris starts empty for each collider.
        tris.indices = e->meshIndices;
        break;
      }
      default:
        // Continues the collider loop, so a shape of another type adds no entry.
        continue;
    }
    out.push_back(std::move(tris));
  }
}

}  // namespace engine::physics
