/*
 * Keeps the device's lists of live cameras and renderers and, once a frame, works out which
 * renderers some camera can see. A pass snapshots and sorts the cameras, culls for each one
 * between its pre-render and post-render hooks, then compares the result with the previous pass to
 * send visibility hooks. Both culling paths, the full scan and the grid, feed the same seenNow_
 * list. The pass number ties the steps together: stamps on the renderers are compared with it, so
 * nothing has to be reset between passes. Hooks can destroy or disable objects, so handles are
 * resolved again after them.
 */
#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine::render {

RenderSystem::RenderSystem(Device& device) : device_(device) {
  // Effects take the lower order so that particles and trails have advanced before the cameras
  // read bounds. Both handlers capture this, so their ids are kept for the destructor.
  handlerIds_.push_back(device.AddPhaseHandler(Phase::AfterLate, [this](Device&) { StepEffects(); }, kEffectsOrder));
  handlerIds_.push_back(device.AddPhaseHandler(Phase::AfterLate, [this](Device&) { RenderCameras(); }, kCameraOrder));
}

RenderSystem::~RenderSystem() {
  // Without this the device would go on calling lambdas that point at a destroyed object.
  for (int id : handlerIds_) device_.RemovePhaseHandler(id);
}

RenderSystem& RenderSystem::Current() { return DeviceLocal<RenderSystem>::Current(); }

Camera* RenderSystem::current() const { return current_.get(); }

void RenderSystem::AddCamera(Camera& camera) {
  Ref<Camera> ref(camera);
  // Adding a camera twice keeps its first position and one entry, so it renders once per pass.
  if (std::find(cameras_.begin(), cameras_.end(), ref) == cameras_.end()) cameras_.push_back(ref);
}

void RenderSystem::RemoveCamera(Camera& camera) {
  Ref<Camera> ref(camera);
  cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), ref), cameras_.end());
}

void RenderSystem::AddRenderer(Renderer& renderer) {
  // registryIndex_ doubles as the membership flag: -1 means unregistered, anything else is the
  // position in renderers_. Every move within the list must update it.
  if (renderer.registryIndex_ >= 0) return;
  renderer.registryIndex_ = static_cast<int>(renderers_.size());
  renderers_.emplace_back(renderer);
  // Queued for the grid because a camera earlier in this pass may already have synced it; the next
  // SyncGrid call places it.
  if (spatialCulling_) unplaced_.emplace_back(renderer);
}

void RenderSystem::RemoveRenderer(Renderer& renderer) {
  // The grid slot is released before the registry check below, which can return early.
  if (renderer.cullSlot_ >= 0) {
    grid_.Remove(renderer.cullSlot_);
    slotRenderer_[static_cast<std::size_t>(renderer.cullSlot_)] = nullptr;
    renderer.cullSlot_ = -1;
  }
  const int index = renderer.registryIndex_;
  if (index < 0 || index >= static_cast<int>(renderers_.size())) return;
  renderer.registryIndex_ = -1;
  const auto at = static_cast<std::size_t>(index);
  // Swap with the last entry, so removal costs the same at any position. Removing index 1 of 4
  // moves entry 3 to index 1 and rewrites its registryIndex_ to 1. The moved handle may itself be
  // null, hence the test.
  if (at + 1 != renderers_.size()) {
    renderers_[at] = renderers_.back();
    if (Renderer* moved = renderers_[at].get()) moved->registryIndex_ = index;
  }
  renderers_.pop_back();
}

void RenderSystem::RenderCameras() {
  // Raising the number makes every seenPass_, boundsPass_ and syncedPass_ stale at once.
  ++passCount_;
  // The pass walks a copy, since hooks may add or remove cameras in cameras_ while it runs.
  order_.clear();
  for (const Ref<Camera>& ref : cameras_) {
    if (Camera* c = ref.get(); c != nullptr && c->isActiveAndEnabled()) order_.push_back(ref);
  }
  // A stable insertion sort: a pass has a handful of cameras, and std::stable_sort would take
  // a buffer from the heap on every frame.
  const auto before = [](const Ref<Camera>& a, const Ref<Camera>& b) {
    // Depth decides first and sequence breaks ties: depths 0, -1, 0 with sequences 1, 2, 3 render
    // in the order 2, 1, 3.
    if (a->depth() != b->depth()) return a->depth() < b->depth();
    return a->sequence() < b->sequence();
  };
  for (std::size_t i = 1; i < order_.size(); ++i) {
    for (std::size_t j = i; j > 0 && before(order_[j], order_[j - 1]); --j) std::swap(order_[j], order_[j - 1]);
  }

  seenNow_.clear();
  current_ = nullptr;  // stays on the last camera rendered, or null when none is
  const std::int64_t frame = device_.time().frameCount;
  for (const Ref<Camera>& ref : order_) {
    Camera* camera = ref.get();
    // An earlier camera's hooks may have switched this one off.
    if (camera == nullptr || !camera->isActiveAndEnabled()) continue;
    current_ = ref;
    SendHook(camera->gameObject(), kHookRender, [](Behaviour& b) { b.PreRenderStep(); });
    // PreRenderStep may have destroyed or disabled the camera, so the old pointer can't be used
    // without asking the handle again.
    camera = ref.get();
    if (camera == nullptr || !camera->isActiveAndEnabled()) continue;
    if (spatialCulling_) {
      CullSpatial(*camera);
    } else {
      Cull(*camera);
    }
    camera->renderedFrame_ = frame;
    if (camera->targetTexture() != nullptr) camera->targetTexture()->MarkRendered(frame);
    SendHook(camera->gameObject(), kHookRender, [](Behaviour& b) { b.PostRenderStep(); });
    // Resolved once more because PostRenderStep may have destroyed the camera; listeners are then
    // not called.
    if (Camera* c = ref.get()) onPostRender_.Raise(*c);
  }

  // Visibility changes, once per renderer per change.
  for (const Ref<Renderer>& ref : visible_) {
    Renderer* r = ref.get();
    // A renderer seen in this pass carries the current pass number and stays visible. One disabled
    // or out of view since the last pass keeps an older number and turns invisible here.
    if (r == nullptr || !r->visible_ || r->seenPass_ == passCount_) continue;
    // The flag changes before the hook goes out, so isVisible() already gives the new answer
    // inside it.
    r->visible_ = false;
    SendHook(r->gameObject(), kHookVisibility, [](Behaviour& b) { b.BecameInvisibleStep(); });
  }
  for (const Ref<Renderer>& ref : seenNow_) {
    Renderer* r = ref.get();
    if (r == nullptr || r->visible_) continue;
    r->visible_ = true;
    SendHook(r->gameObject(), kHookVisibility, [](Behaviour& b) { b.BecameVisibleStep(); });
  }
  // This pass's list becomes the reference for the next one; the old list is kept as scratch, with
  // its storage, and cleared when the next pass starts.
  visible_.swap(seenNow_);
}

namespace {

// What one camera culls with: its mask, per-layer distances and frustum.
struct CameraView {
  // Built per camera after PreRenderStep, so changes made by that hook count. The distances are
  // held by reference, so a view must not outlive its camera.
  explicit CameraView(const Camera& camera)
      : eye(camera.transform().position()),
        forward(camera.transform().forward()),
        planes(camera.FrustumPlanes()),
        distances(camera.layerCullDistances()),
        spherical(camera.layerCullSpherical()),
        mask(static_cast<std::uint32_t>(camera.cullingMask())),
        farPlane(camera.farClipPlane()) {}

  // The layer must be 0 to 31, one bit each: layer 5 tests the bit of value 32.
  bool Takes(int layer) const { return (mask & (1u << layer)) != 0; }
  // Within the layer's distance (the far plane when it has none) and the frustum.
  bool Sees(int layer, const Bounds& b) const {
    // With a layer distance of 50, a centre 40 ahead and 60 to the side passes the planar test
    // (40) but fails the spherical one (about 72). A distance of 0 or less falls back to the far
    // plane.
    const float own = distances[static_cast<std::size_t>(layer)];
    const float limit = own > 0.0f ? own : farPlane;
    const float distance = spherical ? Vector3::Distance(eye, b.center) : Vector3::Dot(b.center - eye, forward);
    return !(distance > limit) && BoundsInPlanes(planes, b);  // a NaN distance is not past it
  }

  Vector3 eye, forward;
  std::array<Vector4, 6> planes;
  const Camera::LayerDistances& distances;
  bool spherical;
  std::uint32_t mask;
  float farPlane;
};

}  // namespace

namespace {
// Exact comparison, with no tolerance, so the smallest change counts. A NaN never equals itself
// and therefore forces a fresh computation.
bool SameBounds(const Bounds& a, const Bounds& b) {
  return a.center.x == b.center.x && a.center.y == b.center.y && a.center.z == b.center.z &&
         a.extents.x == b.extents.x && a.extents.y == b.extents.y && a.extents.z == b.extents.z;
}
}  // namespace

void RenderSystem::Cull(Camera& camera) {
  const CameraView view(camera);

  for (std::size_t i = 0; i < renderers_.size();) {
    Renderer* r = renderers_[i].get();
    if (r == nullptr) {  // went without its DisableStep
      // The last entry fills the gap and i stays put, so the entry moved in is examined next.
      renderers_[i] = renderers_.back();
      if (Renderer* moved = renderers_[i].get()) moved->registryIndex_ = static_cast<int>(i);
      renderers_.pop_back();
      continue;
    }
    ++i;
    if (!r->isActiveAndEnabled()) continue;
    const int layer = r->gameObject().layer();
    if (!view.Takes(layer)) continue;
    // Only the first camera that takes the renderer's layer refreshes its bounds; later cameras of
    // the pass reuse them, even if a hook has moved it in between.
    if (r->boundsPass_ != passCount_) {
      // Bounds that follow the transform are those of the last pass while neither the pose
      // nor the local box changed.
      if (!keepPassBounds_ || !r->BoundsFollowTransform()) {
        r->passBounds_ = r->bounds();
      } else {
        const std::uint64_t stamp = r->transform().poseStamp();
        const Bounds local = r->LocalBounds();
        // A negative boundsPass_ means nothing was ever computed, so the stored stamp and box
        // can't be relied on yet.
        if (r->boundsPass_ < 0 || stamp != r->passPoseStamp_ || !SameBounds(local, r->passLocal_)) {
          r->passBounds_ = r->bounds();
          r->passPoseStamp_ = stamp;
          r->passLocal_ = local;
        }
      }
      r->boundsPass_ = passCount_;
    }
    if (!view.Sees(layer, r->passBounds_)) continue;
    // A renderer seen by several cameras enters the list once.
    if (r->seenPass_ != passCount_) {
      r->seenPass_ = passCount_;
      seenNow_.emplace_back(*r);
    }
  }
}

void RenderSystem::SetSpatialCulling(bool on) {
  if (on == spatialCulling_) return;
  spatialCulling_ = on;
  grid_.Clear();
  slotRenderer_.clear();
  unplaced_.clear();
  // No pass has number -1, so the next grid cull does a full sync and places every registered
  // renderer anew.
  syncedPass_ = -1;
  for (const Ref<Renderer>& ref : renderers_) {
    if (Renderer* r = ref.get()) r->cullSlot_ = -1;
  }
}

// Places a renderer that has no slot, or moves its box if it changed. Renderers whose bounds don't
// follow the transform skip the stamp test and have their world box compared instead.
void RenderSystem::SyncRenderer(Renderer& r) {
  if (r.cullSlot_ < 0) {
    if (r.BoundsFollowTransform()) {
      r.cullPoseStamp_ = r.transform().poseStamp();
      r.cullLocal_ = r.LocalBounds();
    }
    r.cullSlot_ = grid_.Insert(r.bounds());
    const auto slot = static_cast<std::size_t>(r.cullSlot_);
    // Slot numbers come from the grid, so the lookup table grows to fit the one just handed out.
    if (slot >= slotRenderer_.size()) slotRenderer_.resize(slot + 1);
    slotRenderer_[slot] = Ref<Renderer>(r);
    return;
  }
  if (r.BoundsFollowTransform()) {
    // Unchanged pose and local box: the world box is the one already placed.
    const std::uint64_t stamp = r.transform().poseStamp();
    const Bounds local = r.LocalBounds();
    if (stamp == r.cullPoseStamp_ && SameBounds(local, r.cullLocal_)) return;
    r.cullPoseStamp_ = stamp;
    r.cullLocal_ = local;
  }
  const Bounds b = r.bounds();
  if (!SameBounds(b, grid_.bounds(r.cullSlot_))) grid_.Move(r.cullSlot_, b);
}

void RenderSystem::SyncGrid() {
  if (syncedPass_ != passCount_) {
    // The first camera of the pass: every renderer, dropping those that went without their
    // DisableStep as the full cull does.
    syncedPass_ = passCount_;
    bool dropped = false;
    for (std::size_t i = 0; i < renderers_.size();) {
      Renderer* r = renderers_[i].get();
      if (r == nullptr) {
        renderers_[i] = renderers_.back();
        if (Renderer* moved = renderers_[i].get()) moved->registryIndex_ = static_cast<int>(i);
        renderers_.pop_back();
        dropped = true;
        continue;
      }
      ++i;
      SyncRenderer(*r);
    }
    unplaced_.clear();
    if (dropped) {
      // A destroyed renderer leaves no record of its slot, so the whole table is searched for used
      // slots with null handles. That is done only when the loop above dropped something.
      for (std::size_t slot = 0; slot < slotRenderer_.size(); ++slot) {
        if (slotRenderer_[slot].get() == nullptr && grid_.used(static_cast<int>(slot))) {
          grid_.Remove(static_cast<int>(slot));
        }
      }
    }
    return;
  }
  // A later camera: only what was enabled since (by an earlier camera's hooks).
  for (const Ref<Renderer>& ref : unplaced_) {
    Renderer* r = ref.get();
    // Since being queued it may have been destroyed, unregistered or already placed; each case is
    // skipped.
    if (r != nullptr && r->registryIndex_ >= 0 && r->cullSlot_ < 0) SyncRenderer(*r);
  }
  unplaced_.clear();
}

void RenderSystem::CullSpatial(Camera& camera) {
  SyncGrid();
  const CameraView view(camera);

  candidates_.clear();
  // Slots are collected first and tested afterwards, so the grid isn't changed while it is being
  // queried.
  grid_.Query(view.planes, [this](int slot) { candidates_.push_back(slot); });
  fresh_.clear();
  for (const int slot : candidates_) {
    Renderer* r = slotRenderer_[static_cast<std::size_t>(slot)].get();
    if (r == nullptr) {
      deadSlots_.push_back(slot);
      continue;
    }
    if (!r->isActiveAndEnabled()) continue;
    const int layer = r->gameObject().layer();
    if (!view.Takes(layer) || !view.Sees(layer, grid_.bounds(slot))) continue;
    if (r->seenPass_ != passCount_) {
      r->seenPass_ = passCount_;
      // Indices stay valid until they are read below, because nothing in between alters
      // renderers_.
      fresh_.push_back(r->registryIndex_);
    }
  }
  // In registry order, as the full cull finds them.
  std::sort(fresh_.begin(), fresh_.end());
  for (const int index : fresh_) seenNow_.push_back(renderers_[static_cast<std::size_t>(index)]);
  for (const int slot : deadSlots_) {
    if (grid_.used(slot)) grid_.Remove(slot);
  }
  deadSlots_.clear();
}

}  // namespace engine::render
