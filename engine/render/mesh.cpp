/*
 * Keeps vertex attributes and per-submesh index lists consistent by checking each setter's input
 * against the current vertices. Vertices therefore go in first, then attributes and triangles,
 * since both are measured against the vertex count. Refused input is logged and leaves the mesh
 * unchanged. Setting triangles also refreshes the bounds, whereas setting vertices alone does not.
 */
#include "engine/render/mesh.h"

#include <string>

#include "engine/core/log.h"
#include "engine/render/library.h"

namespace engine::render {

std::shared_ptr<Mesh> Mesh::Find(const std::string& name) { return Library<Mesh>::Find(name); }
void Mesh::Register(Device& device, std::shared_ptr<Mesh> mesh) { Library<Mesh>::Register(device, std::move(mesh)); }

// An empty list passes and removes the attribute. Returns false, with the target untouched, on a
// length mismatch.
template <class T>
bool Mesh::Attribute(std::vector<T>& target, const std::vector<T>& values, const char* what) {
  if (!values.empty() && values.size() != vertices_.size()) {
    Log::Error("Mesh '" + name + "': " + what + " has " + std::to_string(values.size()) +
               " entries for " + std::to_string(vertices_.size()) + " vertices");
    return false;
  }
  target.assign(values.begin(), values.end());
  return true;
}

// An empty list is valid, which lets SetTriangles clear a submesh.
bool Mesh::ValidTriangles(const std::vector<int>& triangles) const {
  if (triangles.size() % 3 != 0) {
    Log::Error("Mesh '" + name + "': the triangle list length is not a multiple of 3");
    return false;
  }
  const int count = vertexCount();
  for (int index : triangles) {
    if (index < 0 || index >= count) {
      Log::Error("Mesh '" + name + "': a triangle refers to vertex " + std::to_string(index) + " of " +
                 std::to_string(count));
      return false;
    }
  }
  return true;
}

void Mesh::SetVertices(const std::vector<Vector3>& vertices) {
  const int count = static_cast<int>(vertices.size());
  // Checked before anything is written: a triangle using index 5 needs at least 6 vertices, so a
  // list of 4 is refused. To shrink further, clear or replace the triangles first.
  for (const auto& sub : submeshes_) {
    for (int index : sub) {
      if (index >= count) {
        Log::Error("Mesh '" + name + "': too few vertices for its triangles");
        return;
      }
    }
  }
  vertices_.assign(vertices.begin(), vertices.end());
  // Attributes of matching length are kept even though the positions changed; going from 4 to 6
  // vertices clears normals that had 4 entries.
  auto fit = [count](auto& list) {
    if (static_cast<int>(list.size()) != count) list.clear();
  };
  fit(normals_);
  fit(tangents_);
  fit(colors_);
  fit(uv_);
}

void Mesh::SetNormals(const std::vector<Vector3>& normals) { Attribute(normals_, normals, "normals"); }
void Mesh::SetTangents(const std::vector<Vector4>& tangents) { Attribute(tangents_, tangents, "tangents"); }
void Mesh::SetColors(const std::vector<Color>& colors) { Attribute(colors_, colors, "colors"); }
void Mesh::SetUV(const std::vector<Vector2>& uv) { Attribute(uv_, uv, "uv"); }

// Never drops below one submesh, because GetTriangles falls back to the first.
void Mesh::SetSubMeshCount(int count) { submeshes_.resize(static_cast<std::size_t>(count < 1 ? 1 : count)); }

std::vector<int> Mesh::triangles() const {
  std::vector<int> all;
  for (const auto& sub : submeshes_) all.insert(all.end(), sub.begin(), sub.end());
  return all;
}

const std::vector<int>& Mesh::GetTriangles(int submesh) const {
  if (submesh < 0 || submesh >= subMeshCount()) {
    Log::Error("Mesh '" + name + "': no submesh " + std::to_string(submesh));
    return submeshes_.front();
  }
  return submeshes_[static_cast<std::size_t>(submesh)];
}

void Mesh::SetTriangles(const std::vector<int>& triangles) {
  if (!ValidTriangles(triangles)) return;
  // Drops the other submeshes but keeps the first one's memory for the assign.
  submeshes_.resize(1);
  submeshes_[0].assign(triangles.begin(), triangles.end());
  RecalculateBounds();
}

void Mesh::SetTriangles(const std::vector<int>& triangles, int submesh) {
  if (submesh < 0 || submesh >= subMeshCount()) {
    Log::Error("Mesh '" + name + "': no submesh " + std::to_string(submesh));
    return;
  }
  if (!ValidTriangles(triangles)) return;
  submeshes_[static_cast<std::size_t>(submesh)].assign(triangles.begin(), triangles.end());
  RecalculateBounds();
}

void Mesh::RecalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starts from a real vertex, not zero, so the box need not contain the origin: x values 3 and 5
  // give 3 to 5. Vertices no triangle uses count too.
  Vector3 lo = vertices_.front(), hi = vertices_.front();
  for (const Vector3& v : vertices_) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  // Starts from zero because the loop below adds to each entry.
  normals_.assign(vertices_.size(), Vector3::zero);
  for (const auto& sub : submeshes_) {
    for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
      const auto a = static_cast<std::size_t>(sub[i]), b = static_cast<std::size_t>(sub[i + 1]),
                 c = static_cast<std::size_t>(sub[i + 2]);
      // Clockwise triangles seen from the front face +normal in this left-handed frame.
      const Vector3 n = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
      // The cross product is left unnormalised: its length is twice the triangle's area, so larger
      // triangles pull a shared vertex's normal further their way.
      normals_[a] += n;
      normals_[b] += n;
      normals_[c] += n;
    }
  }
  for (Vector3& n : normals_) n = n.normalized();
}

void Mesh::Clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  uv_.clear();
  // One empty submesh remains, as in a newly constructed mesh.
  submeshes_.resize(1);
  submeshes_[0].clear();
  bounds_ = Bounds();
}

}  // namespace engine::render
