#include "engine/render/render_system.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine::render {

RenderSystem::RenderSystem(Device& device) : device_(device) {
  handlerIds_.push_back(device.AddPhaseHandler(Phase::AfterLate, [this](Device&) { StepEffects(); }, kEffectsOrder));
  handlerIds_.push_back(device.AddPhaseHandler(Phase::AfterLate, [this](Device&) { RenderCameras(); }, kCameraOrder));
}

RenderSystem::~RenderSystem() {
  for (int id : handlerIds_) device_.RemovePhaseHandler(id);
}

RenderSystem& RenderSystem::Current() { return DeviceLocal<RenderSystem>::Current(); }

Camera* RenderSystem::current() const { return current_.get(); }

void RenderSystem::AddCamera(Camera& camera) {
  Ref<Camera> ref(camera);
  if (std::find(cameras_.begin(), cameras_.end(), ref) == cameras_.end()) cameras_.push_back(ref);
}

void RenderSystem::RemoveCamera(Camera& camera) {
  Ref<Camera> ref(camera);
  cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), ref), cameras_.end());
}

void RenderSystem::AddRenderer(Renderer& renderer) {
  if (renderer.registryIndex_ >= 0) return;
  renderer.registryIndex_ = static_cast<int>(renderers_.size());
  renderers_.emplace_back(renderer);
}

void RenderSystem::RemoveRenderer(Renderer& renderer) {
  const int index = renderer.registryIndex_;
  if (index < 0 || index >= static_cast<int>(renderers_.size())) return;
  renderer.registryIndex_ = -1;
  const auto at = static_cast<std::size_t>(index);
  if (at + 1 != renderers_.size()) {
    renderers_[at] = renderers_.back();
    if (Renderer* moved = renderers_[at].get()) moved->registryIndex_ = index;
  }
  renderers_.pop_back();
}

void RenderSystem::RenderCameras() {
  ++passCount_;
  order_.clear();
  for (const Ref<Camera>& ref : cameras_) {
    if (Camera* c = ref.get(); c != nullptr && c->isActiveAndEnabled()) order_.push_back(ref);
  }
  std::stable_sort(order_.begin(), order_.end(), [](const Ref<Camera>& a, const Ref<Camera>& b) {
    if (a->depth() != b->depth()) return a->depth() < b->depth();
    return a->sequence() < b->sequence();
  });

  seenNow_.clear();
  current_ = nullptr;  // stays on the last camera rendered, or null when none is
  const std::int64_t frame = device_.time().frameCount;
  for (const Ref<Camera>& ref : order_) {
    Camera* camera = ref.get();
    // An earlier camera's hooks may have switched this one off.
    if (camera == nullptr || !camera->isActiveAndEnabled()) continue;
    current_ = ref;
    SendHook(camera->gameObject(), kHookRender, [](Behaviour& b) { b.PreRenderStep(); });
    camera = ref.get();
    if (camera == nullptr || !camera->isActiveAndEnabled()) continue;
    Cull(*camera);
    camera->renderedFrame_ = frame;
    if (camera->targetTexture() != nullptr) camera->targetTexture()->MarkRendered(frame);
    SendHook(camera->gameObject(), kHookRender, [](Behaviour& b) { b.PostRenderStep(); });
    if (Camera* c = ref.get()) onPostRender_.Raise(*c);
  }

  // Visibility changes, once per renderer per change.
  for (const Ref<Renderer>& ref : visible_) {
    Renderer* r = ref.get();
    if (r == nullptr || !r->visible_ || r->seenPass_ == passCount_) continue;
    r->visible_ = false;
    SendHook(r->gameObject(), kHookVisibility, [](Behaviour& b) { b.BecameInvisibleStep(); });
  }
  for (const Ref<Renderer>& ref : seenNow_) {
    Renderer* r = ref.get();
    if (r == nullptr || r->visible_) continue;
    r->visible_ = true;
    SendHook(r->gameObject(), kHookVisibility, [](Behaviour& b) { b.BecameVisibleStep(); });
  }
  visible_.swap(seenNow_);
}

void RenderSystem::Cull(Camera& camera) {
  const Transform& t = camera.transform();
  const Vector3 eye = t.position();
  const Vector3 forward = t.forward();
  const std::array<Vector4, 6> planes = camera.FrustumPlanes();
  const Camera::LayerDistances& distances = camera.layerCullDistances();
  const bool spherical = camera.layerCullSpherical();
  const auto mask = static_cast<std::uint32_t>(camera.cullingMask());
  const float farPlane = camera.farClipPlane();

  for (std::size_t i = 0; i < renderers_.size();) {
    Renderer* r = renderers_[i].get();
    if (r == nullptr) {  // went without its DisableStep
      renderers_[i] = renderers_.back();
      if (Renderer* moved = renderers_[i].get()) moved->registryIndex_ = static_cast<int>(i);
      renderers_.pop_back();
      continue;
    }
    ++i;
    if (!r->isActiveAndEnabled()) continue;
    const int layer = r->gameObject().layer();
    if ((mask & (1u << layer)) == 0) continue;
    if (r->boundsPass_ != passCount_) {
      r->passBounds_ = r->bounds();
      r->boundsPass_ = passCount_;
    }
    const Bounds& b = r->passBounds_;
    const float limit = distances[static_cast<std::size_t>(layer)] > 0.0f ? distances[static_cast<std::size_t>(layer)]
                                                                           : farPlane;
    const float distance = spherical ? Vector3::Distance(eye, b.center) : Vector3::Dot(b.center - eye, forward);
    if (distance > limit) continue;
    if (!BoundsInPlanes(planes, b)) continue;
    if (r->seenPass_ != passCount_) {
      r->seenPass_ = passCount_;
      seenNow_.emplace_back(*r);
    }
  }
}

}  // namespace engine::render
