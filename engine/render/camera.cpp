/*
 * Converts points between world, viewport and screen, and keeps the camera registered with the
 * current RenderSystem while it is enabled. A world point passes through the view matrix, the
 * projection and the divide by w to reach the viewport, and pixelRect() then places it in pixels;
 * the way back inverts these steps. Both matrices are rebuilt from the settings at each call
 * unless a custom one is set, so a changed setting needs no refresh. The frustum planes for
 * culling come from the same two matrices.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/library.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"

namespace engine::render {

namespace {

// Perspective with a vertical field of view; camera space looks down -Z, depth to [-1, 1].
Matrix4x4 Perspective(float fovDegrees, float aspect, float nearPlane, float farPlane) {
  // f is the cotangent of half the field of view: 90 degrees gives 1, so a point as high as it is
  // deep lands on the edge. Row 3 puts -z into w, which makes Divide shrink distant points. Depth
  // comes out as -1 at z = -nearPlane and 1 at z = -farPlane.
  Matrix4x4 m = Matrix4x4::zero;
  const float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
  m(0, 0) = f / aspect;
  m(1, 1) = f;
  m(2, 2) = (farPlane + nearPlane) / (nearPlane - farPlane);
  m(2, 3) = 2.0f * farPlane * nearPlane / (nearPlane - farPlane);
  m(3, 2) = -1.0f;
  return m;
}

// size is half the view height, so y = size maps to 1. w stays 1, so the later divide changes
// nothing.
Matrix4x4 Orthographic(float size, float aspect, float nearPlane, float farPlane) {
  Matrix4x4 m = Matrix4x4::identity;
  m(0, 0) = 1.0f / (size * aspect);
  m(1, 1) = 1.0f / size;
  m(2, 2) = -2.0f / (farPlane - nearPlane);
  m(2, 3) = -(farPlane + nearPlane) / (farPlane - nearPlane);
  return m;
}

Vector3 Divide(Vector4 v) {
  // A point in the camera's plane has w = 0; keep its sign rather than divide by zero.
  float w = v.w;
  if (w == 0.0f) w = 1e-20f;
  return {v.x / w, v.y / w, v.z / w};
}

}  // namespace

// renderedFrame_ is left out, so a copy starts at -1 like a camera that has not rendered yet. The
// target texture is shared, not duplicated.
Camera::Camera(const Camera& other)
    : Behaviour(other),
      fieldOfView_(other.fieldOfView_),
      orthographic_(other.orthographic_),
      orthographicSize_(other.orthographicSize_),
      near_(other.near_),
      far_(other.far_),
      rect_(other.rect_),
      depth_(other.depth_),
      cullingMask_(other.cullingMask_),
      layerCullDistances_(other.layerCullDistances_),
      layerCullSpherical_(other.layerCullSpherical_),
      target_(other.target_),
      clearFlags_(other.clearFlags_),
      backgroundColor_(other.backgroundColor_),
      customProjection_(other.customProjection_),
      projection_(other.projection_),
      customView_(other.customView_),
      view_(other.view_) {}

void Camera::EnableStep() { RenderSystem::Current().AddCamera(*this); }
void Camera::DisableStep() { RenderSystem::Current().RemoveCamera(*this); }

Camera* Camera::current() { return RenderSystem::Current().current(); }
Event<Camera&>& Camera::onPostRender() { return RenderSystem::Current().onPostRender(); }

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (const Ref<Camera>& ref : RenderSystem::Current().cameras()) {
    if (Camera* c = ref.get(); c != nullptr && c->isActiveAndEnabled()) out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return DrawsBefore(*a, *b); });
  return out;
}

bool Camera::DrawsBefore(const Camera& a, const Camera& b) {
  const bool aTexture = a.target_ != nullptr, bTexture = b.target_ != nullptr;
  if (aTexture != bTexture) return !aTexture;
  if (a.depth_ != b.depth_) return a.depth_ > b.depth_;
  return a.sequence() < b.sequence();
}

// The first of allCameras() with the tag, found without building the list.
Camera* Camera::main() {
  Camera* best = nullptr;
  for (const Ref<Camera>& ref : RenderSystem::Current().cameras()) {
    Camera* c = ref.get();
    if (c == nullptr || !c->isActiveAndEnabled() || !c->CompareTag("MainCamera")) continue;
    if (best == nullptr || DrawsBefore(*c, *best)) best = c;
  }
  return best;
}

// Perspective divides by the tangent of half the angle, which is zero at 0 degrees and has no
// finite value at 180.
void Camera::SetFieldOfView(float degrees) { fieldOfView_ = Mathf::Clamp(degrees, 1e-5f, 179.0f); }

Rect Camera::pixelRect() const {
  float w = 0.0f, h = 0.0f;
  if (target_ != nullptr) {
    w = static_cast<float>(target_->width());
    h = static_cast<float>(target_->height());
  } else {
    const Screen& screen = Screen::Current();
    w = static_cast<float>(screen.width());
    h = static_cast<float>(screen.height());
  }
  // The edges are clamped, not the width: a rect starting at 0.5 with width 1 is cut at 1 and
  // covers 960 of 1920 pixels.
  const float x0 = Mathf::Clamp01(rect_.xMin()), y0 = Mathf::Clamp01(rect_.yMin());
  const float x1 = Mathf::Clamp01(rect_.xMax()), y1 = Mathf::Clamp01(rect_.yMax());
  return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

int Camera::pixelWidth() const { return Mathf::RoundToInt(pixelRect().width); }
int Camera::pixelHeight() const { return Mathf::RoundToInt(pixelRect().height); }

float Camera::aspect() const {
  const Rect r = pixelRect();
  // An empty viewport answers 1, which keeps a zero aspect out of the projections' division.
  return r.height > 0.0f && r.width > 0.0f ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
  if (customProjection_) return projection_;
  return orthographic_ ? Orthographic(orthographicSize_, aspect(), near_, far_)
                       : Perspective(fieldOfView_, aspect(), near_, far_);
}

void Camera::SetProjectionMatrix(const Matrix4x4& matrix) {
  projection_ = matrix;
  customProjection_ = true;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (customView_) return view_;
  const Transform& t = transform();
  // Scale is fixed at one so that a scaled object does not stretch the view. The z flip that
  // follows turns the transform's +Z forward into the -Z the projections expect.
  const Matrix4x4 local = Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one).inverse();
  return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * local;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4& matrix) {
  view_ = matrix;
  customView_ = true;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  const Matrix4x4 view = worldToCameraMatrix();
  const Vector4 eye = view * Vector4{world.x, world.y, world.z, 1.0f};
  const Vector3 ndc = Divide(projectionMatrix() * eye);
  // z is the distance along the camera's forward, taken before projection, and not the projected
  // depth.
  return {(ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, -eye.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  const Matrix4x4 inverseProjection = projectionMatrix().inverse();
  const float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
  // The line through the viewport point from the near to the far plane, in camera space;
  // the result is where it reaches depth z.
  const Vector3 a = Divide(inverseProjection * Vector4{nx, ny, -1.0f, 1.0f});
  const Vector3 b = Divide(inverseProjection * Vector4{nx, ny, 1.0f, 1.0f});
  const float dz = b.z - a.z;
  // With planes at 0.3 and 1000 and a wanted depth of 10, t is (-10 + 0.3) / -999.7, about 0.0097.
  // It is not clamped, so depths outside the planes extrapolate along the same line.
  const float t = dz != 0.0f ? (-viewport.z - a.z) / dz : 0.0f;
  const Vector3 eye = a + (b - a) * t;
  return cameraToWorldMatrix().MultiplyPoint(eye);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  const Rect r = pixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  const Rect r = pixelRect();
  return {r.width != 0.0f ? (screen.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (screen.y - r.y) / r.height : 0.0f,
          screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
  const Vector3 from = ViewportToWorldPoint({viewport.x, viewport.y, near_});
  const Vector3 to = ViewportToWorldPoint({viewport.x, viewport.y, far_});
  return Ray(from, to - from);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

std::array<Vector4, 6> Camera::FrustumPlanes() const {
  const Matrix4x4 m = ViewProjection();
  // In clip space a point is inside when x, y and z each lie within [-w, w]. Row 3 yields w and
  // row 0 yields x, so r3 + r0 is the plane x >= -w and r3 - r0 is x <= w. The planes are not
  // normalised: use their sign, not their value as a distance.
  const Vector4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
  return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

// Rejects only a box wholly behind a single plane, so one just outside a frustum corner can still
// pass. For the plane x >= 0, centre -2 with extent 3 gives 1 and stays; extent 1 gives -1 and is
// rejected.
bool BoundsInPlanes(const std::array<Vector4, 6>& planes, const Bounds& bounds) {
  const Vector3 c = bounds.center, e = bounds.extents;
  for (const Vector4& p : planes) {
    // The box corner furthest along the plane's normal decides.
    const float reach = std::fabs(p.x) * e.x + std::fabs(p.y) * e.y + std::fabs(p.z) * e.z;
    if (p.x * c.x + p.y * c.y + p.z * c.z + p.w + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace engine::render
