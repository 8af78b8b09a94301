#pragma once
// Triangle meshes: vertex attributes, triangles per submesh and bounds. Setters copy into the
// arrays the mesh already has, so a mesh rebuilt every frame at the same size allocates
// nothing after its first build.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"

namespace engine::render {

class Mesh : public Asset {
 public:
  Mesh() : submeshes_(1) {}
  explicit Mesh(std::string name) : name(std::move(name)), submeshes_(1) {}

  std::string name;

  // The current device's shared mesh by name (content/resources, or registered).
  static std::shared_ptr<Mesh> Find(const std::string& name);
  static void Register(Device& device, std::shared_ptr<Mesh> mesh);

  int vertexCount() const { return static_cast<int>(vertices_.size()); }
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector3>& normals() const { return normals_; }
  const std::vector<Vector4>& tangents() const { return tangents_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<Vector2>& uv() const { return uv_; }

  // A new vertex count drops attributes of another length and is refused (with an error)
  // while triangles index past it.
  void SetVertices(const std::vector<Vector3>& vertices);
  // Attributes must be empty or one per vertex; others are refused with an error.
  void SetNormals(const std::vector<Vector3>& normals);
  void SetTangents(const std::vector<Vector4>& tangents);
  void SetColors(const std::vector<Color>& colors);
  void SetUV(const std::vector<Vector2>& uv);

  int subMeshCount() const { return static_cast<int>(submeshes_.size()); }
  // At least 1; new submeshes are empty, dropped ones lose their triangles.
  void SetSubMeshCount(int count);
  // Every submesh's triangles, in submesh order.
  std::vector<int> triangles() const;
  const std::vector<int>& GetTriangles(int submesh) const;
  // Makes `triangles` the only submesh. Refused (with an error) when the count is not a
  // multiple of 3 or an index is outside the vertices. Recalculates the bounds.
  void SetTriangles(const std::vector<int>& triangles);
  void SetTriangles(const std::vector<int>& triangles, int submesh);

  // Local bounds; kept until recalculated or set.
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
  void RecalculateBounds();
  // Smooth normals: each vertex the normalised sum of its triangles' face normals.
  void RecalculateNormals();
  // Removes every vertex, attribute and triangle (keeping their memory).
  void Clear();

  // After reading from a file: the bounds are derived from the vertices.
  void Loaded() { RecalculateBounds(); }

  template <class V> void Fields(V& v) {
    v("name", name); v("vertices", vertices_); v("normals", normals_); v("tangents", tangents_);
    v("colors", colors_); v("uv", uv_); v("submeshes", submeshes_);
  }

 private:
  template <class T>
  bool Attribute(std::vector<T>& target, const std::vector<T>& values, const char* what);
  bool ValidTriangles(const std::vector<int>& triangles) const;

  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Color> colors_;
  std::vector<Vector2> uv_;
  std::vector<std::vector<int>> submeshes_;
  Bounds bounds_;
};

}  // namespace engine::render
