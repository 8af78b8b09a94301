/*
 * Turns the contact points of wheels into ribbons of quads whose vertex alpha is the mark's
 * intensity. A caller passes the number one AddSkidMark returned into the next, which links
 * sections into trails inside a single shared ring. Adding only stores a section and raises
 * `updated`; LateStep then rebuilds the whole mesh once, however many sections came in.
 * CreationStep has to run first, since it sizes the ring.
 */
#include "game/vehicles/tyx_skidmarks.h"

#include <algorithm>

namespace game {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

void Tyx_Skidmarks::CreationStep() {
  // At least one slot: ring lookups take a remainder by maxMarks, and a negative count would
  // become a huge size in the casts below.
  maxMarks = std::max(maxMarks, 1);
  meshFilter = GetComponent<engine::render::MeshFilter>();
  skidmarks.assign(static_cast<std::size_t>(maxMarks), markSection{});
  const auto quads = static_cast<std::size_t>(maxMarks);
  vertices_.reserve(quads * 4);
  normals_.reserve(quads * 4);
  tangents_.reserve(quads * 4);
  colors_.reserve(quads * 4);
  uvs_.reserve(quads * 4);
  triangles_.reserve(quads * 6);
  // mesh() gives the filter an empty mesh of its own when it has none.
  if (engine::render::MeshFilter* filter = meshFilter.get()) (void)filter->mesh();
}

void Tyx_Skidmarks::StartStep() {
  // Sections hold world positions.
  if (transform().position() != Vector3::zero) transform().SetPosition(Vector3::zero);
}

// `index` must be 0 or more; the callers here rule out -1 first. With 1024 slots, number 1030 is
// found in slot 6.
const Tyx_Skidmarks::markSection& Tyx_Skidmarks::Section(int index) const {
  return skidmarks[static_cast<std::size_t>(index % maxMarks)];
}

int Tyx_Skidmarks::AddSkidMark(Vector3 position, Vector3 normal, float intensity, int lastIndex) {
  if (skidmarks.empty()) return -1;
  intensity = std::min(intensity, 1.0f);
  if (intensity < 0.0f) return -1;
  if (lastIndex < 0) lastIndex = -1;
  // Section 0 is a section like any other: a trail continuing from it keeps the distance rule.
  if (lastIndex >= 0 && (position - Section(lastIndex).pos).sqrMagnitude() < minDistance) return lastIndex;

  markSection& current = skidmarks[static_cast<std::size_t>(numMarks % maxMarks)];
  current.pos = position + normal * groundOffset;
  current.normal = normal;
  current.intensity = intensity;
  current.lastIndex = lastIndex;
  if (lastIndex != -1) {
    markSection& last = skidmarks[static_cast<std::size_t>(lastIndex % maxMarks)];
    // Travel along +z over ground with normal +y gives dir (-1, 0, 0), so at markWidth 0.275 the
    // left edge lies 0.1375 towards -x.
    const Vector3 dir = Vector3::Cross(current.pos - last.pos, normal).normalized();
    const Vector3 half = dir * (markWidth * 0.5f);
    current.posl = current.pos + half;
    current.posr = current.pos - half;
    current.tangent = Vector4{dir.x, dir.y, dir.z, 1.0f};
    // A trail's first section has no direction when it is added, so its edges and tangent are
    // filled in from the second one.
    if (last.lastIndex == -1) {
      last.tangent = current.tangent;
      last.posl = last.pos + half;
      last.posr = last.pos - half;
    }
  }
  updated = true;
  return numMarks++;
}

void Tyx_Skidmarks::LateStep() {
  if (updated) RebuildMesh();
}

void Tyx_Skidmarks::RebuildMesh() {
  updated = false;
  engine::render::MeshFilter* filter = meshFilter.get();
  if (filter == nullptr) return;
  engine::render::Mesh& mesh = *filter->mesh();
  mesh.Clear();

  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  uvs_.clear();
  triangles_.clear();
  const int live = std::min(numMarks, maxMarks);
  for (int i = 0; i < live; ++i) {
    const markSection& current = skidmarks[static_cast<std::size_t>(i)];
    // With maxMarks 1024 and numMarks 1030, slots 0 to 5 already hold numbers 1024 to 1029, and
    // predecessors numbered 6 or lower are passed over; joining to a reused slot would stretch a
    // quad across to another mark.
    if (current.lastIndex == -1 || current.lastIndex <= numMarks - maxMarks) continue;
    const markSection& last = Section(current.lastIndex);
    const int k = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), {last.posl, last.posr, current.posl, current.posr});
    normals_.insert(normals_.end(), {last.normal, last.normal, current.normal, current.normal});
    tangents_.insert(tangents_.end(), {last.tangent, last.tangent, current.tangent, current.tangent});
    const Color lastColor{0.0f, 0.0f, 0.0f, last.intensity};
    const Color currentColor{0.0f, 0.0f, 0.0f, current.intensity};
    colors_.insert(colors_.end(), {lastColor, lastColor, currentColor, currentColor});
    uvs_.insert(uvs_.end(), {Vector2{0.0f, 0.0f}, Vector2{1.0f, 0.0f}, Vector2{0.0f, 1.0f}, Vector2{1.0f, 1.0f}});
    triangles_.insert(triangles_.end(), {k, k + 2, k + 1, k + 2, k + 3, k + 1});
  }
  mesh.SetVertices(vertices_);
  mesh.SetNormals(normals_);
  mesh.SetTangents(tangents_);
  mesh.SetTriangles(triangles_);
  mesh.SetColors(colors_);
  mesh.SetUV(uvs_);
}

void Tyx_Skidmarks::ClonedStep(const engine::CloneMap& map) { meshFilter = map.Map(meshFilter); }

}  // namespace game
