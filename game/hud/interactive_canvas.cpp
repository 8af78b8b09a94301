/*
 * Keeps a list that pairs each shown thumb with the control created for it. ShowInteractive adds a
 * pair, DestroyInteractive removes it, and LateStep drops pairs whose thumb is gone before placing
 * the remaining controls over their thumbs' world positions. Separately, the fade routines change
 * one shared alpha and pass it to the listed thumbs, except those that ignore it.
 */
#include "game/hud/interactive_canvas.h"

#include <algorithm>

#include "engine/core/device.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/foundation/static_camera.h"
#include "game/hud/hud_calls.h"
#include "game/hud/interactive_thumb.h"

namespace game {

namespace {

// The canvas created last on this device.
struct InteractiveCanvasInstance {
  engine::Ref<InteractiveCanvas> canvas;
};

}  // namespace

InteractiveCanvas* InteractiveCanvas::Instance() {
  // The per-device store needs a current device, so this check has to precede the lookup.
  if (engine::Device::Current() == nullptr) return nullptr;
  return engine::DeviceLocal<InteractiveCanvasInstance>::Current().canvas.get();
}

void InteractiveCanvas::CreationStep() {
  // A later canvas replaces an earlier one as the instance.
  engine::DeviceLocal<InteractiveCanvasInstance>::Current().canvas = this;
  canvas = GetComponent<engine::ui::Canvas>();
}

void InteractiveCanvas::EnableStep() { SetInteractiveUIVisible(true); }

void InteractiveCanvas::DisableStep() { StopAllRoutines(); }

bool InteractiveCanvas::IsThumbShown(const InteractiveThumb& thumb) const {
  const engine::Ref<InteractiveThumb> key(&thumb);
  return std::any_of(objects.begin(), objects.end(), [&](const Entry& e) { return e.thumb == key; });
}

engine::GameObject* InteractiveCanvas::ShowInteractive(InteractiveThumb& thumb, const engine::TemplateRef& prefab) {
  const engine::Ref<InteractiveThumb> key(&thumb);
  for (const Entry& e : objects) {
    // A thumb has one entry at most: a repeated call returns the existing control and ignores the
    // prefab. If that control was destroyed elsewhere, the result is null and the entry remains.
    if (e.thumb == key) return e.control ? &e.control->gameObject() : nullptr;
  }
  engine::InstantiateOptions options;
  options.parent = container.get();
  options.keepWorld = false;
  engine::GameObject* control = engine::Instantiate(prefab.empty() ? defaultPrefab : prefab, options);
  // A failed creation adds no entry, so the thumb does not count as shown and a later call can try
  // again.
  if (control == nullptr) return nullptr;
  engine::ui::RectTransform& rect = engine::ui::RectOf(*control);
  // Lay the copy out against its new parent now, so the rect takes the first placement as a
  // move even when it lands where the template's own layout had put it.
  rect.Apply();
  objects.push_back({key, &rect});
  return control;
}

bool InteractiveCanvas::DestroyInteractive(InteractiveThumb& thumb) {
  const engine::Ref<InteractiveThumb> key(&thumb);
  auto it = std::find_if(objects.begin(), objects.end(), [&](const Entry& e) { return e.thumb == key; });
  if (it == objects.end()) return false;
  // The control may already be gone; the entry is removed all the same and the answer is still
  // true.
  if (it->control) engine::Destroy(&it->control->gameObject());
  objects.erase(it);
  return true;
}

void InteractiveCanvas::LateStep() {
  // A thumb destroyed without hiding leaves its control behind; a tap on it would reach a
  // freed thumb, so the control goes too.
  std::erase_if(objects, [](const Entry& e) {
    // This clean-up must run before the placing loop, which dereferences each thumb without a
    // check.
    if (e.thumb) return false;
    if (e.control) engine::Destroy(&e.control->gameObject());
    return true;
  });
  engine::render::Camera* camera = StaticCamera::Camera();
  if (camera == nullptr) return;
  const engine::Transform& eye = camera->transform();
  // Twice the screen height is beyond the edge: on a screen 1080 pixels high, y becomes 2160.
  const float offScreen = 2.0f * static_cast<float>(engine::render::Screen::Current().height());
  for (const Entry& e : objects) {
    const engine::Transform* anchor = e.thumb->selfTransform();
    // A thumb without an anchor leaves its control at its last position.
    if (anchor == nullptr || !e.control) continue;
    const engine::Vector3 world = anchor->position();
    position = camera->WorldToScreenPoint(world);
    // A negative dot product means the point is behind the camera, where its projection could
    // still land on the screen, so the control is pushed out of view.
    if (engine::Vector3::Dot(eye.forward(), world - eye.position()) < 0.0f) position.y = offScreen;
    e.control->transform().SetPosition(position);
  }
}

void InteractiveCanvas::SetInteractiveUIVisible(bool visible) {
  // Running fades are stopped first, or two of them would write the same alpha in turn. The new
  // one starts from the current value, so the view does not jump.
  StopAllRoutines();
  StartRoutine(Fade(interactiveUIAlpha, visible ? MAX_ALPHA : MIN_ALPHA, FADE_TIME));
}

void InteractiveCanvas::HighlightInteractiveElements() {
  // A second request during a highlight is dropped, so two sequences do not overlap.
  if (highlighted) return;
  StartRoutine(Highlight());
}

void InteractiveCanvas::ApplyAlpha() {
  for (const Entry& e : objects) {
    if (e.thumb && !e.thumb->ignoreCanvasAlpha) e.thumb->SetAlpha(interactiveUIAlpha);
  }
}

engine::Routine InteractiveCanvas::Fade(float from, float to, float fadeTime) {
  double timer = 0.0;
  while (timer <= fadeTime) {
    // The alpha follows elapsed time linearly: halfway through fadeTime it is midway between
    // `from` and `to`.
    interactiveUIAlpha = from + (to - from) * static_cast<float>(timer / fadeTime);
    // Applied at every step, so a thumb shown during a fade joins in at the next one.
    ApplyAlpha();
    co_await engine::WaitSeconds(engine::Device::Current()->time().dt);
    timer += engine::Device::Current()->time().dt;
  }
}

engine::Routine InteractiveCanvas::Highlight() {
  highlighted = true;
  co_await engine::NextFrame{};
  // Each fade is awaited, so the rise, the hold and the fall run in order. The rise starts at
  // MIN_ALPHA whatever the alpha was before.
  co_await Fade(MIN_ALPHA, MAX_ALPHA, FADE_TIME);
  co_await engine::WaitSeconds(HIGHLIGHT_TIME);
  co_await Fade(MAX_ALPHA, MIN_ALPHA, FADE_TIME);
  highlighted = false;
  co_await engine::NextFrame{};
}

void InteractiveCanvas::ClonedStep(const engine::CloneMap& map) { container = map.Map(container); }

void InteractiveCanvas::RegisterMethods(engine::MethodBuilder<InteractiveCanvas>& m) {
  m.Method(hud_calls::kHighlightInteractiveElements, &InteractiveCanvas::HighlightInteractiveElements);
}

}  // namespace game
