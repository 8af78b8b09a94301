#pragma once
// Tyx_Skidmarks: the scene's one skid-mark mesh, shared by every wheel. Wheels add sections
// to their own trails in their physics steps; once per frame, after the updates, the mesh is
// rebuilt from a ring buffer of `maxMarks` sections when anything was added. Section number n
// lives in slot n mod maxMarks; a section whose predecessor has been overwritten draws nothing.
// Positions are world positions, so the object stands at the origin.
//
// The component keeps its vertex, normal, tangent, colour, UV and index arrays between
// frames, reserved for maxMarks quads at creation, and the mesh copies into its own arrays:
// once the ring is full a rebuild allocates nothing.

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace game {

class Tyx_Skidmarks : public engine::Behaviour {
  BC_COMPONENT(Tyx_Skidmarks, engine::Behaviour)

 public:
  struct markSection {
    engine::Vector3 pos;
    engine::Vector3 normal;
    engine::Vector4 tangent;
    engine::Vector3 posl;
    engine::Vector3 posr;
    float intensity = 0.0f;
    int lastIndex = 0;
  };

  engine::Ref<engine::render::MeshFilter> meshFilter;
  int maxMarks = 1024;
  float markWidth = 0.275f;    // m
  float groundOffset = 0.02f;  // m along the ground normal
  float minDistance = 0.05f;   // m², between two sections of one trail
  int numMarks = 0;            // sections added since creation; never wraps
  std::vector<markSection> skidmarks;
  bool updated = false;

  // Adds a section to the trail whose last section is `lastIndex` (-1 starts a trail) and
  // returns the number to pass next time; -1 when nothing was added. A call closer than
  // √minDistance to the trail's last section adds nothing and returns `lastIndex`.
  int AddSkidMark(engine::Vector3 position, engine::Vector3 normal, float intensity, int lastIndex);
  // The mesh from the live sections (the frame's late step does this when a mark was added).
  void RebuildMesh();
  // The section of number `index` (its ring slot).
  const markSection& Section(int index) const;

  void CreationStep() override;
  void StartStep() override;
  void LateStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  std::vector<engine::Vector3> vertices_;
  std::vector<engine::Vector3> normals_;
  std::vector<engine::Vector4> tangents_;
  std::vector<engine::Color> colors_;
  std::vector<engine::Vector2> uvs_;
  std::vector<int> triangles_;
};

}  // namespace game
