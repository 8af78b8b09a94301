/*
 * Gives renderers their material slots and world boxes, and enters them in the device's render
 * system while they are enabled. Materials and meshes are shared until someone asks for an own
 * version; a flag then records that the copy was made, and setting a shared one clears it. World
 * bounds come from a local box supplied by each kind of renderer, put through a transform matrix
 * that for skinned meshes may be the root bone's.
 */
#include "engine/render/renderer.h"

#include <cmath>

#include "engine/render/render_system.h"

namespace engine::render {

// Each world half-size sums the absolute matrix entries of its row times the local half-sizes, so
// rotation and mirroring can't make it negative. A box with half-sizes of 1 turned 45 degrees
// about z gets about 1.41 in x and y, and 1 in z.
Bounds TransformBounds(const Matrix4x4& m, const Bounds& local) {
  const Vector3 center = m.MultiplyPoint3x4(local.center);
  Vector3 extents;
  for (int row = 0; row < 3; ++row) {
    extents[row] = std::fabs(m(row, 0)) * local.extents.x + std::fabs(m(row, 1)) * local.extents.y +
                   std::fabs(m(row, 2)) * local.extents.z;
  }
  Bounds out;
  out.center = center;
  out.extents = extents;
  return out;
}

// --- Renderer ------------------------------------------------------------------------------

Renderer::Renderer(const Renderer& other)
    : Behaviour(other),
      materials_(other.materials_),
      shadowCastingMode_(other.shadowCastingMode_),
      receiveShadows_(other.receiveShadows_) {}

// A renderer that goes without its DisableStep leaves a null handle, which the pass drops.
Renderer::~Renderer() = default;

void Renderer::EnableStep() { RenderSystem::Current().AddRenderer(*this); }
void Renderer::DisableStep() { RenderSystem::Current().RemoveRenderer(*this); }

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return materials_.empty() ? nullptr : materials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
  } else {
    materials_.front() = std::move(material);
  }
  // Clearing the flag covers all slots, so the next materials() call copies every one again,
  // including those that were already own copies.
  ownMaterials_ = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  ownMaterials_ = false;
}

// Changes to the returned materials don't reach other renderers, since each filled slot now holds
// its own copy. Null slots stay null, and the flag is set even when there are no slots.
const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  if (!ownMaterials_) {
    for (auto& slot : materials_) {
      if (slot == nullptr) continue;
      auto copy = std::make_shared<Material>(*slot);
      copy->name = slot->name + " (Instance)";
      slot = std::move(copy);
    }
    ownMaterials_ = true;
  }
  return materials_;
}

std::shared_ptr<Material> Renderer::material() {
  const auto& own = materials();
  return own.empty() ? nullptr : own.front();
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
  materials();  // the other slots become its own as well
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
  } else {
    materials_.front() = std::move(material);
  }
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  // The given objects count as own already, so materials() returns them without copying or
  // renaming.
  ownMaterials_ = true;
}

Bounds Renderer::bounds() const { return TransformBounds(transform().localToWorldMatrix(), LocalBounds()); }

// --- Mesh filter and renderers ---------------------------------------------------------------

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  // Dropping the flag makes the next mesh() call copy this mesh, leaving the shared one unchanged.
  mesh_ = std::move(mesh);
  own_ = false;
}

const std::shared_ptr<Mesh>& MeshFilter::mesh() {
  if (!own_) {
    if (mesh_ != nullptr) {
      auto copy = std::make_shared<Mesh>(*mesh_);
      copy->name = mesh_->name + " Instance";
      mesh_ = std::move(copy);
    } else {
      mesh_ = std::make_shared<Mesh>();
    }
    own_ = true;
  }
  return mesh_;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh) {
  mesh_ = std::move(mesh);
  // Marked as own, so mesh() hands back this same object and not a copy.
  own_ = true;
}

// The filter is looked up on every call, so a mesh swapped on it shows up in the next comparison
// of local bounds.
Bounds MeshRenderer::LocalBounds() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  if (filter == nullptr || filter->sharedMesh() == nullptr) return Bounds();
  return filter->sharedMesh()->bounds();
}

SkinnedMeshRenderer::SkinnedMeshRenderer(const SkinnedMeshRenderer& other)
    : Renderer(other),
      mesh_(other.mesh_),
      bones_(other.bones_),
      rootBone_(other.rootBone_),
      updateWhenOffscreen_(other.updateWhenOffscreen_),
      localBounds_(other.localBounds_),
      hasLocalBounds_(other.hasLocalBounds_) {}

// The copy constructor takes over the original's bone handles; here each one is passed through the
// clone map, and the root bone with them.
void SkinnedMeshRenderer::ClonedStep(const CloneMap& map) {
  for (auto& bone : bones_) bone = map.Map(bone);
  rootBone_ = map.Map(rootBone_);
}

Bounds SkinnedMeshRenderer::localBounds() const {
  // A separate flag, so that even a zero-sized box set by hand wins over the mesh's bounds.
  if (hasLocalBounds_) return localBounds_;
  return mesh_ != nullptr ? mesh_->bounds() : Bounds();
}

Bounds SkinnedMeshRenderer::bounds() const {
  const Transform* space = rootBone_.get();
  // An unset or destroyed root bone gives null, and the renderer's own transform takes its place.
  if (space == nullptr) space = &transform();
  return TransformBounds(space->localToWorldMatrix(), localBounds());
}

Bounds SpriteRenderer::LocalBounds() const { return sprite_ != nullptr ? sprite_->bounds() : Bounds(); }

}  // namespace engine::render
