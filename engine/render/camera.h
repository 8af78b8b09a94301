#pragma once
// Cameras: projection between world, viewport and screen, lookups of the main and current
// camera, and the settings the render pass culls with.
//
// Screen points are pixels from the bottom-left of the screen (or of the target texture), with
// z the distance in metres along the camera's forward (negative behind it). Viewport points
// run from (0, 0) to (1, 1) over the camera's rect. Camera space looks down -Z, as the
// projection matrices expect.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/texture.h"

namespace engine::render {

// A half-line: origin and unit direction.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour {
  BC_COMPONENT(Camera, Behaviour)

 public:
  static constexpr int kLayerCount = 32;
  using LayerDistances = std::array<float, kLayerCount>;

  Camera() = default;
  Camera(const Camera& other);

  // --- Lookups (current device) -----------------------------------------------------------
  // The first camera of allCameras() on an object tagged "MainCamera", or null.
  static Camera* main();
  // The camera being rendered; outside the render pass, the last one the previous pass
  // rendered (null before any, or once it is gone).
  static Camera* current();
  // Enabled cameras on active objects: screen cameras before texture cameras, then higher
  // depth first, then scene order.
  static std::vector<Camera*> allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }
  // Raised after every camera's render on the current device, for listeners elsewhere (a
  // screen grab after the main camera has drawn).
  static Event<Camera&>& onPostRender();

  // --- Projection settings ---------------------------------------------------------------
  float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void SetFieldOfView(float degrees);
  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool value) { orthographic_ = value; }
  float orthographicSize() const { return orthographicSize_; }  // half the view height, m
  void SetOrthographicSize(float size) { orthographicSize_ = size; }
  float nearClipPlane() const { return near_; }
  void SetNearClipPlane(float distance) { near_ = distance; }
  float farClipPlane() const { return far_; }
  void SetFarClipPlane(float distance) { far_ = distance; }
  // Normalised viewport rect on the screen or target.
  Rect rect() const { return rect_; }
  void SetRect(Rect viewport) { rect_ = viewport; }
  // The viewport in pixels (rect clamped to [0, 1], times the screen or target size).
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  // The custom matrix while one is set, else the one built from the settings above.
  Matrix4x4 projectionMatrix() const;
  void SetProjectionMatrix(const Matrix4x4& matrix);
  void ResetProjectionMatrix() { customProjection_ = false; }
  // World to camera space (camera looks down -Z).
  Matrix4x4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Matrix4x4& matrix);
  void ResetWorldToCameraMatrix() { customView_ = false; }
  Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

  // --- Rendering settings ------------------------------------------------------------------
  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  int cullingMask() const { return cullingMask_; }
  void SetCullingMask(int mask) { cullingMask_ = mask; }
  // Per layer; 0 culls at the far plane. Read and written whole.
  const LayerDistances& layerCullDistances() const { return layerCullDistances_; }
  void SetLayerCullDistances(const LayerDistances& distances) { layerCullDistances_ = distances; }
  // Spherical: distance from the camera; planar (default): depth along its forward.
  bool layerCullSpherical() const { return layerCullSpherical_; }
  void SetLayerCullSpherical(bool value) { layerCullSpherical_ = value; }
  const std::shared_ptr<RenderTexture>& targetTexture() const { return target_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> texture) { target_ = std::move(texture); }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  Color backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color color) { backgroundColor_ = color; }
  // Frame count of this camera's last render; -1 before any.
  std::int64_t renderedFrame() const { return renderedFrame_; }

  // --- Projection ---------------------------------------------------------------------------
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(Vector3 screen) const;
  Ray ViewportPointToRay(Vector3 viewport) const;

  // The six frustum planes (a, b, c, d with a·x + b·y + c·z + d >= 0 inside), world space.
  std::array<Vector4, 6> FrustumPlanes() const;

  void EnableStep() override;
  void DisableStep() override;

 private:
  friend class RenderSystem;
  // The order of allCameras(): screen cameras first, then by depth (higher first), then by
  // creation.
  static bool DrawsBefore(const Camera& a, const Camera& b);
  Matrix4x4 ViewProjection() const { return projectionMatrix() * worldToCameraMatrix(); }

  float fieldOfView_ = 60.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
  float depth_ = 0.0f;
  int cullingMask_ = -1;
  LayerDistances layerCullDistances_{};
  bool layerCullSpherical_ = false;
  std::shared_ptr<RenderTexture> target_;
  CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
  Color backgroundColor_{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  bool customProjection_ = false;
  Matrix4x4 projection_ = Matrix4x4::identity;
  bool customView_ = false;
  Matrix4x4 view_ = Matrix4x4::identity;
  std::int64_t renderedFrame_ = -1;
};

// True when the box is on the inner side of (or cuts) every plane.
bool BoundsInPlanes(const std::array<Vector4, 6>& planes, const Bounds& bounds);

}  // namespace engine::render
