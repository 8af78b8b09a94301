/*
 * Lays out UI rectangles, fits root canvases to the screen or a camera, and maps screen points
 * onto rectangles. A RectTransform keeps anchors, pivot, size delta and anchored position, and
 * writes the result to its Transform's local position; its actual size is worked out from the
 * parent chain on each request. Canvas::PlaceRoot sets the size and pose of a root, after which
 * ApplyChildren carries the change down the tree. Each rectangle remembers the position it last
 * wrote, which is how moves made directly on the Transform are noticed. Edits that can affect
 * layout or pointer hits are reported to the UiSystem.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/core/device.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

// Each axis has its own fraction, since a pivot can differ in x and y.
Vector2 LerpVec(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

}  // namespace

// --- RectTransform ---------------------------------------------------------------------------

void RectTransform::RegisterMethods(MethodBuilder<RectTransform>& m) {
  m.Method("SetAnchoredPosition", &RectTransform::SetAnchoredPosition);
  m.Method("SetSizeDelta", &RectTransform::SetSizeDelta);
  m.Method("GetAnchoredPosition", &RectTransform::anchoredPosition);
  m.Method("GetSizeDelta", &RectTransform::sizeDelta);
}

// Only the direct parent counts: a plain Transform in between makes this rectangle behave as if it
// had no parent rectangle.
RectTransform* RectTransform::parentRect() const {
  Transform* parent = transform().parent();
  return parent == nullptr ? nullptr : parent->gameObject().GetComponent<RectTransform>();
}

Canvas* RectTransform::canvas() const { return gameObject().GetComponentInParent<Canvas>(true); }

// The vector from the parent's pivot to this rectangle's anchor reference point, which is the
// pivot's share of the way between the two anchors. In an 800 x 600 parent with a centred pivot,
// both anchors at (0, 0) give (-400, -300).
Vector2 RectTransform::AnchorOffset() const {
  const RectTransform* parent = parentRect();
  if (parent == nullptr) return Vector2::zero;
  const Vector2 parentSize = parent->rect().size();
  return Vector2::Scale(LerpVec(anchorMin_, anchorMax_, pivot_) - parent->pivot_, parentSize);
}

// The anchors claim a share of the parent and the size delta is added to it: anchors 0 to 1 in an
// 800-wide parent with delta -20 give 780. The origin is the pivot, so a centred pivot puts the
// left edge at -390. Without a parent rectangle the size is the delta alone.
Rect RectTransform::rect() const {
  const RectTransform* parent = parentRect();
  const Vector2 parentSize = parent == nullptr ? Vector2::zero : parent->rect().size();
  const Vector2 size = Vector2::Scale(anchorMax_ - anchorMin_, parentSize) + sizeDelta_;
  return Rect{-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The stored value holds only while the local position is still the one ApplySelf wrote. Otherwise
// the position is derived back from the Transform, so code that moves the Transform directly is
// respected.
Vector2 RectTransform::anchoredPosition() const {
  const Vector3 local = transform().localPosition();
  // A write to the Transform since the last one made here moves the anchored position.
  if (hasWritten_ && (local.x != written_.x || local.y != written_.y)) {
    return Vector2{local.x, local.y} - AnchorOffset();
  }
  if (!hasWritten_) return Vector2{local.x, local.y} - AnchorOffset();
  return anchored_;
}

Vector3 RectTransform::anchoredPosition3D() const {
  const Vector2 a = anchoredPosition();
  return {a.x, a.y, transform().localPosition().z};
}

// Keeps the local z. The written position must be recorded together with the write, or
// anchoredPosition would take this class's own move for one from outside.
void RectTransform::ApplySelf() {
  const Vector2 at = AnchorOffset() + anchored_;
  const Vector3 local = transform().localPosition();
  transform().SetLocalPosition({at.x, at.y, local.z});
  written_ = at;
  hasWritten_ = true;
}

// Goes through direct children only; each child's Apply continues down. The chain stops at a child
// without a RectTransform.
void RectTransform::ApplyChildren() {
  Transform& t = transform();
  for (int i = 0; i < t.childCount(); ++i) {
    if (RectTransform* child = t.GetChild(i)->gameObject().GetComponent<RectTransform>()) child->Apply();
  }
}

// Run after the parent's shape has changed. The anchored position is taken first, so a move made
// on the Transform is adopted; an untouched child keeps its stored value and follows the new
// anchor offset.
void RectTransform::Apply() {
  anchored_ = anchoredPosition();
  ApplySelf();
  ApplyChildren();
}

void RectTransform::SetAnchoredPosition(Vector2 value) {
  UiSystem::NoteEditOnCurrent();
  anchored_ = value;
  // Children are not reapplied: their local positions are relative to this pivot and the size has
  // not changed.
  ApplySelf();
}

void RectTransform::SetAnchoredPosition3D(Vector3 value) {
  UiSystem::NoteEditOnCurrent();
  anchored_ = {value.x, value.y};
  ApplySelf();
  const Vector3 local = transform().localPosition();
  // Written last because ApplySelf keeps the old z. x and y stay the same, so the recorded
  // position still matches.
  transform().SetLocalPosition({local.x, local.y, value.z});
}

// The field is one of this object's own shape members. The anchored position has to be read before
// it changes, because deriving it from the Transform uses the anchors and pivot. Children follow,
// as their offsets depend on this size and pivot.
void RectTransform::SetShape(Vector2& field, Vector2 value) {
  UiSystem::NoteEditOnCurrent();
  anchored_ = anchoredPosition();
  field = value;
  ApplySelf();
  ApplyChildren();
}

void RectTransform::SetAnchorMin(Vector2 value) { SetShape(anchorMin_, value); }
void RectTransform::SetAnchorMax(Vector2 value) { SetShape(anchorMax_, value); }
void RectTransform::SetPivot(Vector2 value) { SetShape(pivot_, value); }
void RectTransform::SetSizeDelta(Vector2 value) { SetShape(sizeDelta_, value); }

// The lower-left corner measured from the lower-left anchor: position 10 with size delta 100 and
// pivot 0.5 gives -40.
Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + Vector2::Scale(sizeDelta_, Vector2::one - pivot_);
}

// Moves the lower-left corner and leaves the upper-right one in place. With pivot 0.5, raising the
// corner by 10 shrinks the size delta by 10 and moves the position by 5. Both old values are read
// before the size delta changes, since offsetMin depends on it.
void RectTransform::SetOffsetMin(Vector2 value) {
  UiSystem::NoteEditOnCurrent();
  const Vector2 offset = value - offsetMin();
  const Vector2 position = anchoredPosition();
  sizeDelta_ = sizeDelta_ - offset;
  anchored_ = position + Vector2::Scale(offset, Vector2::one - pivot_);
  ApplySelf();
  ApplyChildren();
}

// The mirror case: the upper-right corner moves, so the size delta grows by the offset and the
// position shifts by the pivot's share of it.
void RectTransform::SetOffsetMax(Vector2 value) {
  UiSystem::NoteEditOnCurrent();
  const Vector2 offset = value - offsetMax();
  const Vector2 position = anchoredPosition();
  sizeDelta_ = sizeDelta_ + offset;
  anchored_ = position + Vector2::Scale(offset, pivot_);
  ApplySelf();
  ApplyChildren();
}

// Solves rect() for the size delta on one axis: size 500 between anchors 0.25 and 0.75 of an
// 800-wide parent needs 500 - 400 = 100. SetSizeDelta then reports the edit and updates the
// children.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = axis == Axis::Horizontal ? 0 : 1;
  const RectTransform* parent = parentRect();
  const float parentSize = parent == nullptr ? 0.0f : parent->rect().size()[i];
  Vector2 delta = sizeDelta_;
  delta[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
  SetSizeDelta(delta);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  UiSystem::NoteEditOnCurrent();
  const int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool end = edge == Edge::Top || edge == Edge::Right;
  const float anchor = end ? 1.0f : 0.0f;
  // Read before the anchors change, so the other axis keeps its position.
  Vector2 position = anchoredPosition();
  anchorMin_[i] = anchor;
  anchorMax_[i] = anchor;
  sizeDelta_[i] = size;
  // The position is that of the pivot, measured inwards from the edge. For the top edge with inset
  // 10, size 40 and pivot 0.5 it is -10 - 20 = -30; for the bottom edge it is +30.
  position[i] = end ? -inset - size * (1.0f - pivot_[i]) : inset + size * pivot_[i];
  anchored_ = position;
  ApplySelf();
  ApplyChildren();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const { return CornersOf(rect()); }

// Order: lower left, upper left, upper right, lower right.
std::array<Vector3, 4> RectTransform::CornersOf(const Rect& r) {
  return {Vector3{r.x, r.y, 0.0f}, Vector3{r.x, r.y + r.height, 0.0f},
          Vector3{r.x + r.width, r.y + r.height, 0.0f}, Vector3{r.x + r.width, r.y, 0.0f}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  std::array<Vector3, 4> corners = GetLocalCorners();
  for (Vector3& c : corners) c = transform().TransformPoint(c);
  return corners;
}

// Adds the component when it is missing, so a call can change the object.
RectTransform& RectOf(GameObject& object) {
  if (RectTransform* rect = object.GetComponent<RectTransform>()) return *rect;
  return *object.AddComponent<RectTransform>();
}

// --- Canvas ----------------------------------------------------------------------------------

Canvas::Canvas(const Canvas& other)
    : Behaviour(other),
      renderMode_(other.renderMode_),
      camera_(other.camera_),
      planeDistance_(other.planeDistance_),
      sortingOrder_(other.sortingOrder_),
      overrideSorting_(other.overrideSorting_),
      scaleFactor_(other.scaleFactor_) {}

// Where and in which order canvases take pointers: an edit makes them raycast again.
void Canvas::SetRenderMode(RenderMode mode) {
  renderMode_ = mode;
  UiSystem::NoteEditOnCurrent();
}
void Canvas::SetSortingOrder(int order) {
  sortingOrder_ = order;
  UiSystem::NoteEditOnCurrent();
}
void Canvas::SetOverrideSorting(bool value) {
  overrideSorting_ = value;
  UiSystem::NoteEditOnCurrent();
}

render::Camera* Canvas::worldCamera() const { return static_cast<render::Camera*>(camera_.get()); }

void Canvas::SetWorldCamera(render::Camera* camera) {
  camera_ = Ref<Component>(camera);
  UiSystem::NoteEditOnCurrent();
}

bool Canvas::isRootCanvas() const {
  // The search starts at the parent, as starting here would find this canvas itself.
  Transform* parent = transform().parent();
  return parent == nullptr || parent->gameObject().GetComponentInParent<Canvas>(true) == nullptr;
}

// Keeps climbing after a hit, so the topmost canvas wins even when several are nested.
Canvas& Canvas::rootCanvas() {
  Canvas* root = this;
  for (Transform* t = transform().parent(); t != nullptr; t = t->parent()) {
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) root = c;
  }
  return *root;
}

int Canvas::sortingOrder() const {
  // A nested canvas follows its root's order unless it overrides sorting.
  if (isRootCanvas() || overrideSorting_) return sortingOrder_;
  return const_cast<Canvas*>(this)->rootCanvas().sortingOrder_;
}

// The answer is always the root's, also for nested canvases. An enabled scaler on the root
// computes it from the screen; in world space, without a scaler or without a current device, the
// stored factor is used.
float Canvas::scaleFactor() const {
  Canvas& root = const_cast<Canvas*>(this)->rootCanvas();
  if (root.renderMode_ == RenderMode::WorldSpace) return root.scaleFactor_;
  const CanvasScaler* scaler = root.GetComponent<CanvasScaler>();
  if (scaler == nullptr || !scaler->enabled()) return root.scaleFactor_;
  Device* device = Device::Current();
  if (device == nullptr) return root.scaleFactor_;
  const render::Screen& screen = render::Screen::Of(*device);
  return scaler->FactorFor(static_cast<float>(screen.width()), static_cast<float>(screen.height()), screen.dpi());
}

// Camera mode without a camera falls back to overlay, matching PlaceRoot, which then uses the
// screen's pixels and an unrotated pose.
bool Canvas::drawsAsOverlay() const {
  const Canvas& root = const_cast<Canvas*>(this)->rootCanvas();
  return root.renderMode_ == RenderMode::ScreenSpaceOverlay ||
         (root.renderMode_ == RenderMode::ScreenSpaceCamera && root.worldCamera() == nullptr);
}

// Null means that screen points are used directly. A world-space root without a camera of its own
// falls back to the main camera, which may be null as well.
render::Camera* Canvas::eventCamera() const {
  const Canvas& root = const_cast<Canvas*>(this)->rootCanvas();
  if (drawsAsOverlay()) return nullptr;
  if (render::Camera* camera = root.worldCamera()) return camera;
  return render::Camera::main();
}

void Canvas::UpdateRoot() {
  if (!isRootCanvas() || renderMode_ == RenderMode::WorldSpace) return;
  if (Device::Current() == nullptr) return;
  PlaceRoot();
  RectOf(gameObject()).ApplyChildren();
}

// Returns true only if the root's anchors, pivot or size delta changed, not for a mere change of
// pose. The children are left to the caller, as UpdateRoot shows.
bool Canvas::PlaceRoot() {
  if (!isRootCanvas() || renderMode_ == RenderMode::WorldSpace) return false;
  Device* device = Device::Current();
  if (device == nullptr) return false;
  const render::Screen& screen = render::Screen::Of(*device);
  const float scale = scaleFactor();
  // The size is divided by this factor, so zero or less is replaced by 1.
  const float s = scale > 0.0f ? scale : 1.0f;
  RectTransform& rect = RectOf(gameObject());
  const std::array<Vector2, 4> before{rect.anchorMin_, rect.anchorMax_, rect.pivot_, rect.sizeDelta_};
  render::Camera* camera = worldCamera();
  Vector2 pixels{static_cast<float>(screen.width()), static_cast<float>(screen.height())};
  if (renderMode_ == RenderMode::ScreenSpaceCamera && camera != nullptr) {
    pixels = {static_cast<float>(camera->pixelWidth()), static_cast<float>(camera->pixelHeight())};
  }
  // Set directly instead of through the setters, which would report an edit and reapply the
  // children at every layout.
  rect.anchorMin_ = Vector2::zero;
  rect.anchorMax_ = Vector2::zero;
  rect.pivot_ = {0.5f, 0.5f};
  // The size is in canvas units: 1920 x 1080 pixels at factor 2 give 960 x 540, and the pose's
  // scale of 2 brings it back to full size.
  rect.sizeDelta_ = pixels / s;
  Transform& t = transform();
  // Placed every layout: a pose that would not change is left unwritten, so the canvas's pose
  // stamps (and everything that keeps what it read by them) stay as they are.
  const auto place = [&t](Vector3 position, Quaternion rotation, Vector3 scale) {
    // Normalised so that it can be compared with the stored rotation component by component.
    const Quaternion r = rotation.normalized();
    const Vector3 p = t.localPosition();
    const Quaternion q = t.localRotation();
    const Vector3 k = t.localScale();
    // The shortcut holds only without a parent, where local and world pose are the same; below a
    // parent the pose is written each time.
    if (t.parent() == nullptr && p.x == position.x && p.y == position.y && p.z == position.z && q.x == r.x &&
        q.y == r.y && q.z == r.z && q.w == r.w && k.x == scale.x && k.y == scale.y && k.z == scale.z) {
      return;
    }
    t.SetPositionAndRotation(position, rotation);
    t.SetLocalScale(scale);
  };
  if (renderMode_ == RenderMode::ScreenSpaceCamera && camera != nullptr) {
    const Rect view = camera->pixelRect();
    const Vector2 c = view.center();
    // Two points one pixel apart at the plane distance tell how many world units a pixel covers
    // there, so the canvas fills the view at that depth. If a pixel covers 0.01 units and the
    // factor is 2, the scale is 0.02.
    const Vector3 center = camera->ScreenToWorldPoint({c.x, c.y, planeDistance_});
    const Vector3 step = camera->ScreenToWorldPoint({c.x + 1.0f, c.y, planeDistance_});
    const float unitsPerPixel = (step - center).magnitude();
    place(center, camera->transform().rotation(), Vector3::one * (unitsPerPixel * s));
  } else {
    // Centred at half the pixel size, so the lower-left corner falls on the origin and world units
    // equal screen pixels.
    place({pixels.x * 0.5f, pixels.y * 0.5f, 0.0f}, Quaternion::identity, {s, s, s});
  }
  const Vector3 local = t.localPosition();
  // Recorded as this class's own write, so the next read does not take the placement for a move
  // from outside.
  rect.anchored_ = {local.x, local.y};
  rect.written_ = rect.anchored_;
  rect.hasWritten_ = true;
  const std::array<Vector2, 4> after{rect.anchorMin_, rect.anchorMax_, rect.pivot_, rect.sizeDelta_};
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Exactly: the approximate comparison of vectors would miss a small resize.
    if (before[i].x != after[i].x || before[i].y != after[i].y) return true;
  }
  return false;
}

void Canvas::ForceUpdateCanvases() {
  if (Device* device = Device::Current()) UiSystem::Of(*device).LayoutCanvases();
}

void Canvas::EnableStep() {
  RectOf(gameObject());  // children measure themselves against it
  UiSystem::Current().AddCanvas(*this);
}
void Canvas::DisableStep() {
  Device* device = Device::Current();
  // The lookup can come back empty, in which case there is nothing to leave.
  if (UiSystem* ui = device == nullptr ? nullptr : device->FindLocal<UiSystem>()) ui->RemoveCanvas(*this);
}

// Switching a raycaster on or off changes what pointers can hit, so it counts as an edit.
void GraphicRaycaster::EnableStep() { UiSystem::NoteEditOnCurrent(); }
void GraphicRaycaster::DisableStep() { UiSystem::NoteEditOnCurrent(); }

// --- CanvasScaler ------------------------------------------------------------------------------

float CanvasScaler::FactorFor(float width, float height, float dpi) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return constantScaleFactor;
    case ScaleMode::ScaleWithScreenSize: {
      // Guards the divisions and logarithms below, which need positive sizes.
      if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || width <= 0.0f || height <= 0.0f) {
        return 1.0f;
      }
      const float logW = std::log2(width / referenceResolution.x);
      const float logH = std::log2(height / referenceResolution.y);
      const float match = Mathf::Clamp01(matchWidthOrHeight);
      // Blending logarithms makes the mix multiplicative: a screen twice the reference width and
      // half its height gives 1 and -1, so a match of 0.5 yields a factor of exactly 1. Match 0
      // follows the width alone (2) and match 1 the height alone (0.5).
      return std::exp2(logW + (logH - logW) * match);
    }
    case ScaleMode::ConstantPhysicalSize: {
      // A density of zero or less means unknown and is replaced by the fallback.
      const float screenDpi = dpi > 0.0f ? dpi : fallbackScreenDPI;
      return defaultSpriteDPI > 0.0f ? screenDpi / defaultSpriteDPI : 1.0f;
    }
  }
  return 1.0f;
}

// --- CanvasGroup ---------------------------------------------------------------------------------

void CanvasGroup::RegisterMethods(MethodBuilder<CanvasGroup>& m) { m.Method("SetAlpha", &CanvasGroup::SetAlpha); }

void CanvasGroup::SetBlocksRaycasts(bool value) {
  blocksRaycasts_ = value;
  UiSystem::NoteEditOnCurrent();
}
void CanvasGroup::SetIgnoreParentGroups(bool value) {
  ignoreParentGroups_ = value;
  UiSystem::NoteEditOnCurrent();
}

CanvasGroup::Combined CanvasGroup::Of(const GameObject& object) {
  Combined out;
  for (const Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    bool stop = false;
    ForEachOwn<CanvasGroup>(t->gameObject(), [&](const CanvasGroup& group) {
      // A disabled group is skipped entirely, including its wish to ignore parents.
      if (!group.enabled()) return;
      out.alpha *= group.alpha_;
      out.interactable = out.interactable && group.interactable_;
      out.blocksRaycasts = out.blocksRaycasts && group.blocksRaycasts_;
      stop = stop || group.ignoreParentGroups_;
    });
    // Tested after all groups on the object, so a group that ignores its parents still contributes
    // its own values.
    if (stop) break;
  }
  return out;
}

// --- RectTransformUtility -------------------------------------------------------------------------

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                               const render::Camera* camera, Vector3& worldPoint) {
  // Without a camera the ray runs along +z from far in front, at the screen point taken as world x
  // and y, as overlay canvases are placed in pixels.
  Vector3 origin{screenPoint.x, screenPoint.y, -1.0e6f};
  Vector3 direction = Vector3::forward;
  if (camera != nullptr) {
    const Ray ray = camera->ScreenPointToRay({screenPoint.x, screenPoint.y, 0.0f});
    origin = ray.origin;
    direction = ray.direction;
  }
  const Transform& t = rect.transform();
  const Vector3 normal = t.rotation() * Vector3::back;
  const float denom = Vector3::Dot(direction, normal);
  // The ray runs along the rectangle's plane and meets it nowhere in particular; dividing would
  // blow up.
  if (std::fabs(denom) < 1e-7f) return false;
  const float distance = Vector3::Dot(t.position() - origin, normal) / denom;
  // Planes behind the ray's origin are refused; the negated test also catches NaN. On failure
  // worldPoint is left as it was.
  if (!(distance >= 0.0f) || !std::isfinite(distance)) return false;
  worldPoint = origin + direction * distance;
  return true;
}

// The result is relative to the pivot, the origin rect() uses too, so the two can be compared
// directly.
bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                               const render::Camera* camera, Vector2& localPoint) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  const Vector3 local = rect.transform().InverseTransformPoint(world);
  localPoint = {local.x, local.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                         const render::Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  const Rect r = rect.rect();
  const Vector2 lo = r.min();
  const Vector2 hi = r.max();
  // Both borders are included, so a point on the edge shared by two rectangles lies in both.
  return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

Vector2 RectTransformUtility::WorldToScreenPoint(const render::Camera* camera, Vector3 world) {
  // Without a camera, world x and y already are pixels.
  if (camera == nullptr) return {world.x, world.y};
  const Vector3 screen = camera->WorldToScreenPoint(world);
  return {screen.x, screen.y};
}

}  // namespace engine::ui
