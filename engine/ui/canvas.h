#pragma once
// Canvases and rect transforms: where interface elements sit on the screen or in the world.
//
// A RectTransform sits beside an object's Transform and drives its local position from
// anchors, pivot and anchored position against the parent's rect:
//   size = (anchorMax - anchorMin) * parentSize + sizeDelta
//   localPosition.xy = (lerp(anchorMin, anchorMax, pivot) - parentPivot) * parentSize + anchoredPosition
// A root Canvas sizes and places its own rect: on an overlay canvas one world unit is one
// screen pixel, so a world position (px, py, z) lands on pixel (px, py).

#include <array>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::render {
class Camera;
}

namespace engine::ui {

class Canvas;

class RectTransform final : public Component {
  BC_COMPONENT(RectTransform, Component)

 public:
  enum class Axis { Horizontal, Vertical };
  enum class Edge { Left, Right, Top, Bottom };

  RectTransform() = default;
  RectTransform(const RectTransform& other) = default;
  static void RegisterMethods(MethodBuilder<RectTransform>& m);

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 value);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 value);
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 value);
  // Follows writes to the Transform's local position made meanwhile.
  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(Vector2 value);
  Vector3 anchoredPosition3D() const;
  void SetAnchoredPosition3D(Vector3 value);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 value);
  // The lower-left and upper-right corners relative to the anchors.
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 value);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 value);

  // The rect in local space, around the pivot.
  Rect rect() const;
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors both ends to one parent edge, `inset` from it, with `size` along that axis.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // Bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetLocalCorners() const;
  // The corners of a local rect, in GetLocalCorners' order.
  static std::array<Vector3, 4> CornersOf(const Rect& r);
  std::array<Vector3, 4> GetWorldCorners() const;

  // The parent's rect transform, or null.
  RectTransform* parentRect() const;
  // The Canvas on this object or the nearest above it, or null.
  Canvas* canvas() const;

  // Writes the Transform's local position from the anchored position, then does the same for
  // every child rect (their sizes depend on this one).
  void Apply();

 private:
  friend class Canvas;
  Vector2 AnchorOffset() const;
  // Sets an anchor, the pivot or the size, keeping the anchored position.
  void SetShape(Vector2& field, Vector2 value);
  void ApplySelf();
  void ApplyChildren();

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchored_{0.0f, 0.0f};
  Vector2 sizeDelta_{100.0f, 100.0f};
  Vector2 written_{0.0f, 0.0f};  // the local position last written, to notice outside moves
  bool hasWritten_ = false;
};

// The rect transform of `object`, added when it has none.
RectTransform& RectOf(GameObject& object);

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Canvas : public Behaviour {
  BC_COMPONENT(Canvas, Behaviour)

 public:
  Canvas() = default;
  Canvas(const Canvas& other);

  RenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode mode);
  // The camera of camera and world canvases.
  render::Camera* worldCamera() const;
  void SetWorldCamera(render::Camera* camera);
  float planeDistance() const { return planeDistance_; }
  void SetPlaneDistance(float distance) { planeDistance_ = distance; }
  int sortingOrder() const;
  void SetSortingOrder(int order);
  // A nested canvas with its own sorting order draws and takes pointers by it.
  bool overrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool value);
  // The root canvas's scale: its scaler's factor, or the one set here.
  float scaleFactor() const;
  void SetScaleFactor(float factor) { scaleFactor_ = factor; }

  bool isRootCanvas() const;
  Canvas& rootCanvas();
  // The camera pointers are projected through: none for overlay canvases (and camera
  // canvases without a camera); world canvases fall back to the main camera.
  render::Camera* eventCamera() const;
  // Overlay, or a camera canvas without a camera.
  bool drawsAsOverlay() const;

  // Places and sizes a root canvas's rect from the screen, camera and scale.
  void UpdateRoot();
  // UpdateRoot without laying out the children again; true when the root's rect changed
  // shape (so every child must be placed again).
  bool PlaceRoot();

  // Lays out every canvas of the current device now.
  static void ForceUpdateCanvases();

  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const CloneMap& map) override { camera_ = map.Map(camera_); }

 private:
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  Ref<Component> camera_;  // a render::Camera
  float planeDistance_ = 100.0f;
  int sortingOrder_ = 0;
  bool overrideSorting_ = false;
  float scaleFactor_ = 1.0f;
};

// Scales a root canvas: by a constant factor, or by the screen against a reference size.
class CanvasScaler : public Behaviour {
  BC_COMPONENT(CanvasScaler, Behaviour)

 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize, ConstantPhysicalSize };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float constantScaleFactor = 1.0f;
  Vector2 referenceResolution{800.0f, 600.0f};
  // 0 matches the width, 1 the height.
  float matchWidthOrHeight = 0.0f;
  float referencePixelsPerUnit = 100.0f;
  float fallbackScreenDPI = 96.0f;
  float defaultSpriteDPI = 96.0f;

  // The factor for a screen of w x h pixels at `dpi`:
  // 2^lerp(log2(w / rw), log2(h / rh), match) when scaling with the screen.
  float FactorFor(float width, float height, float dpi) const;
};

// Lets a canvas take pointers; a canvas without one ignores them.
class GraphicRaycaster : public Behaviour {
  BC_COMPONENT(GraphicRaycaster, Behaviour)

 public:
  bool ignoreReversedGraphics = true;
  void EnableStep() override;
  void DisableStep() override;
};

// Alpha, interactable and raycast blocking for a subtree, combined down the hierarchy.
class CanvasGroup : public Behaviour {
  BC_COMPONENT(CanvasGroup, Behaviour)

 public:
  static void RegisterMethods(MethodBuilder<CanvasGroup>& m);

  float alpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = alpha; }
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool value);
  bool ignoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool value);

  // The combined settings of the enabled groups on `object` and above it (up to the first
  // that ignores its parents).
  struct Combined {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
  };
  static Combined Of(const GameObject& object);

 private:
  float alpha_ = 1.0f;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

struct RectTransformUtility {
  // The screen point on the rect's plane in the rect's local space, through `camera` (none:
  // an overlay canvas); false when the ray misses the plane.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                 const render::Camera* camera, Vector2& localPoint);
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                 const render::Camera* camera, Vector3& worldPoint);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                           const render::Camera* camera = nullptr);
  // A world point on the screen through `camera` (none: the point's x and y as they are).
  static Vector2 WorldToScreenPoint(const render::Camera* camera, Vector3 world);
};

}  // namespace engine::ui
