#pragma once
// The device's render state: the cameras and renderers that are live, the render pass that
// culls for each camera and reports visibility changes, and the effects pass that advances
// particles and trails. Made on first use; it joins the frame's AfterLate phase (effects at
// order 0, camera renders at order 100).

#include <cstdint>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/render/cull_grid.h"

namespace engine::render {

class Camera;
class Renderer;
class ParticleSystem;
class TrailRenderer;

class RenderSystem {
 public:
  static constexpr int kEffectsOrder = 0;
  static constexpr int kCameraOrder = 100;

  explicit RenderSystem(Device& device);
  ~RenderSystem();
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  static RenderSystem& Current();
  static RenderSystem& Of(Device& device) { return device.Local<RenderSystem>(); }

  // Enabled cameras on active objects, in registration order.
  const std::vector<Ref<Camera>>& cameras() const { return cameras_; }
  // Enabled renderers on active objects, in no particular order.
  const std::vector<Ref<Renderer>>& renderers() const { return renderers_; }
  const std::vector<Ref<ParticleSystem>>& particleSystems() const { return particles_; }
  const std::vector<Ref<TrailRenderer>>& trails() const { return trails_; }

  Camera* current() const;
  // Flips triangle winding while set (a mirrored camera's projection); kept per device.
  bool invertCulling() const { return invertCulling_; }
  void SetInvertCulling(bool value) { invertCulling_ = value; }
  // Raised after every camera's render, after its PostRenderStep (for listeners that are
  // not on the camera's object).
  Event<Camera&>& onPostRender() { return onPostRender_; }
  // Render passes run so far.
  std::int64_t passCount() const { return passCount_; }

  // Renders every enabled camera on an active object by ascending depth (then scene order):
  // PreRenderStep, culling, PostRenderStep; then sends the visibility changes. A pass reads
  // each renderer's bounds once, at its first camera's cull, and keeps bounds that follow the
  // transform from pass to pass while its pose stamp and local bounds stay the same (spatial
  // culling keeps them in a spatial grid); layers, masks and enables are read at every camera.
  void RenderCameras();
  // On: the grid; off: every camera tests every renderer. Both give the same visible sets and
  // hooks. Off by default: the grid's per-pass check of every renderer's pose still costs as
  // much as the full test at city sizes.
  bool spatialCulling() const { return spatialCulling_; }
  void SetSpatialCulling(bool on);
  // Testing: false has the full cull read every renderer's bounds again at every pass, the
  // reference for keeping the bounds of renderers whose pose and local box stayed the same.
  void SetKeepPassBounds(bool keep) { keepPassBounds_ = keep; }
  // Advances particles and trails by this frame's time.
  void StepEffects();

  // Registration by the components themselves.
  void AddCamera(Camera& camera);
  void RemoveCamera(Camera& camera);
  void AddRenderer(Renderer& renderer);
  void RemoveRenderer(Renderer& renderer);
  void AddParticleSystem(ParticleSystem& system);
  void RemoveParticleSystem(ParticleSystem& system);
  void AddTrail(TrailRenderer& trail);
  void RemoveTrail(TrailRenderer& trail);

 private:
  void Cull(Camera& camera);
  void CullSpatial(Camera& camera);
  void SyncGrid();
  void SyncRenderer(Renderer& renderer);

  Device& device_;
  std::vector<int> handlerIds_;
  std::vector<Ref<Camera>> cameras_;
  std::vector<Ref<Renderer>> renderers_;
  std::vector<Ref<ParticleSystem>> particles_;
  std::vector<Ref<ParticleSystem>> particleScratch_;  // the copy StepEffects walks
  std::vector<Ref<TrailRenderer>> trails_;
  std::vector<Ref<Renderer>> visible_;     // seen by some camera in the last pass
  std::vector<Ref<Renderer>> seenNow_;     // scratch of the pass under way
  std::vector<Ref<Camera>> order_;         // scratch: cameras of the pass under way
  Ref<Camera> current_;
  Event<Camera&> onPostRender_;
  bool invertCulling_ = false;
  bool spatialCulling_ = false;
  bool keepPassBounds_ = true;
  CullGrid grid_;
  std::vector<Ref<Renderer>> slotRenderer_;  // by grid slot
  std::vector<Ref<Renderer>> unplaced_;      // enabled since the grid was last brought up to date
  std::int64_t syncedPass_ = -1;
  std::vector<int> candidates_;              // scratch: grid slots of one camera's query
  std::vector<int> fresh_;                   // scratch: registry indices first seen by one camera
  std::vector<int> deadSlots_;               // scratch: slots whose renderer went without its DisableStep
  std::int64_t passCount_ = 0;
};

// The global culling flip of the current device (mirror cameras set it around their render).
struct GL {
  static bool invertCulling() { return RenderSystem::Current().invertCulling(); }
  static void SetInvertCulling(bool value) { RenderSystem::Current().SetInvertCulling(value); }
};

}  // namespace engine::render
