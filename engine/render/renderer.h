#pragma once
// Renderers: what the render pass culls and the level picture draws. Each has materials, shadow
// settings, world bounds and a visibility flag the last render pass set. MeshFilter holds the
// mesh a MeshRenderer draws.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine::render {

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class Renderer : public Behaviour {
  BC_COMPONENT(Renderer, Behaviour)

 public:
  Renderer() = default;
  // A copy shares the original's materials; its own copies are made on its first read.
  Renderer(const Renderer& other);
  ~Renderer() override;

  // --- Materials ---------------------------------------------------------------------------
  // The first slot, or null.
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> material);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  // The renderer's own materials: the first read copies the shared ones once, named
  // "<name> (Instance)", and puts the copies in their slots.
  std::shared_ptr<Material> material();
  const std::vector<std::shared_ptr<Material>>& materials();
  // Takes `material` as its own first slot.
  void SetMaterial(std::shared_ptr<Material> material);
  // Takes these as its own materials (replace a slot: read materials(), change, write back).
  void SetMaterials(std::vector<std::shared_ptr<Material>> materials);

  // --- Shadows and visibility --------------------------------------------------------------
  ShadowCastingMode shadowCastingMode() const { return shadowCastingMode_; }
  void SetShadowCastingMode(ShadowCastingMode mode) { shadowCastingMode_ = mode; }
  bool receiveShadows() const { return receiveShadows_; }
  void SetReceiveShadows(bool value) { receiveShadows_ = value; }
  // Seen by some camera in the last render pass.
  bool isVisible() const { return visible_; }

  // World-space bounds of what it draws.
  virtual Bounds bounds() const;
  // Bounds in the object's own space (a point at the origin when it draws nothing).
  virtual Bounds LocalBounds() const { return Bounds(); }
  // True while bounds() is LocalBounds() under the object's transform, so the render pass may
  // keep them until either changes. A renderer whose bounds() reads anything else (particles,
  // another transform) says false and has them read on every pass.
  virtual bool BoundsFollowTransform() const { return true; }

  void EnableStep() override;
  void DisableStep() override;

 private:
  friend class RenderSystem;
  std::vector<std::shared_ptr<Material>> materials_;
  bool ownMaterials_ = false;
  ShadowCastingMode shadowCastingMode_ = ShadowCastingMode::On;
  bool receiveShadows_ = true;
  bool visible_ = false;
  // Render-pass bookkeeping.
  std::int64_t seenPass_ = -1;
  std::int64_t boundsPass_ = -1;
  Bounds passBounds_;
  // What passBounds_ was computed from, when the bounds follow the transform.
  std::uint64_t passPoseStamp_ = 0;
  Bounds passLocal_;
  int registryIndex_ = -1;
  // The spatial cull's record: its slot in the grid and what its bounds were computed from.
  int cullSlot_ = -1;
  std::uint64_t cullPoseStamp_ = 0;
  Bounds cullLocal_;
};

// Holds the mesh of its object.
class MeshFilter : public Component {
  BC_COMPONENT(MeshFilter, Component)

 public:
  MeshFilter() = default;
  explicit MeshFilter(std::shared_ptr<Mesh> mesh) : mesh_(std::move(mesh)) {}
  // A copy shares the mesh; its own copy is made on its first mesh() read.
  MeshFilter(const MeshFilter& other) : Component(other), mesh_(other.mesh_) {}

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);
  // The object's own mesh: the first read copies the shared one ("<name> Instance"), or
  // makes an empty one when there is none.
  const std::shared_ptr<Mesh>& mesh();
  void SetMesh(std::shared_ptr<Mesh> mesh);

 private:
  std::shared_ptr<Mesh> mesh_;
  bool own_ = false;
};

// Draws the mesh of the MeshFilter on its object.
class MeshRenderer : public Renderer {
  BC_COMPONENT(MeshRenderer, Renderer)

 public:
  Bounds LocalBounds() const override;
};

class SkinnedMeshRenderer : public Renderer {
  BC_COMPONENT(SkinnedMeshRenderer, Renderer)

 public:
  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer& other);
  void ClonedStep(const CloneMap& map) override;

  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }
  const std::vector<Ref<Transform>>& bones() const { return bones_; }
  void SetBones(std::vector<Ref<Transform>> bones) { bones_ = std::move(bones); }
  // The space of localBounds; its own transform when unset.
  Ref<Transform> rootBone() const { return rootBone_; }
  void SetRootBone(Ref<Transform> bone) { rootBone_ = bone; }
  bool updateWhenOffscreen() const { return updateWhenOffscreen_; }
  void SetUpdateWhenOffscreen(bool value) { updateWhenOffscreen_ = value; }
  // Bounds in the root bone's space; from the mesh until set.
  Bounds localBounds() const;
  void SetLocalBounds(const Bounds& bounds) {
    localBounds_ = bounds;
    hasLocalBounds_ = true;
  }

  Bounds bounds() const override;
  Bounds LocalBounds() const override { return localBounds(); }
  bool BoundsFollowTransform() const override { return false; }  // placed by the root bone

 private:
  std::shared_ptr<Mesh> mesh_;
  std::vector<Ref<Transform>> bones_;
  Ref<Transform> rootBone_;
  bool updateWhenOffscreen_ = false;
  Bounds localBounds_;
  bool hasLocalBounds_ = false;
};

class SpriteRenderer : public Renderer {
  BC_COMPONENT(SpriteRenderer, Renderer)

 public:
  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
  // Tint, alpha included (stored unclamped).
  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }

  Bounds LocalBounds() const override;

 private:
  std::shared_ptr<Sprite> sprite_;
  Color color_ = Color::white;
};

// The local box `local` under `m`, as a world axis-aligned box.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local);

}  // namespace engine::render
