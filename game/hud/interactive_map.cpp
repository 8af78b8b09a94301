/*
 * Turns world positions into places on a map picture and moves the picture, the target's arrow and
 * the markers to match. Enabling derives a linear world-to-picture mapping from the two
 * calibration points and resets zoom and pan, so those points must be in place by then. Buttons,
 * drags and the zoom routine change only the zoom and pan values; the next refresh writes them to
 * the transforms. A refresh works in a fixed order of zoom, window size, picture, arrow and
 * markers, because markers held inside the window are measured from the centre that the arrow
 * gives.
 */
#include "game/hud/interactive_map.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/device.h"
#include "engine/core/log.h"
#include "game/foundation/audio_settings.h"
#include "game/foundation/coroutine_utility.h"
#include "game/foundation/gui_group.h"
#include "game/foundation/network_object.h"
#include "game/hud/map_projectable.h"

namespace game {

using engine::Vector2;
using engine::Vector3;

namespace {

engine::Time& Clock() { return engine::Device::Current()->time(); }

}  // namespace

Vector3 InteractiveMap::GPSPoint::pos3d() const {
  const engine::Transform* t = pos3dTransform.get();
  return t != nullptr ? t->position() : Vector3::zero;
}

Vector3 InteractiveMap::GPSPoint::pos2d() const {
  const engine::ui::RectTransform* r = pos2dTransform.get();
  return r != nullptr ? r->transform().localPosition() : Vector3::zero;
}

void InteractiveMap::ClonedStep(const engine::CloneMap& map) {
  target = map.Map(target);
  for (GPSPoint* point : {&bottomLeft, &topRight}) {
    point->pos3dTransform = map.Map(point->pos3dTransform);
    point->pos2dTransform = map.Map(point->pos2dTransform);
  }
  maskRect = map.Map(maskRect);
  minimapRect = map.Map(minimapRect);
  positionRect = map.Map(positionRect);
  for (auto& icon : legendIcons) icon = map.Map(icon);
  container = map.Map(container);
  targetRig = map.Map(targetRig);
  canvas = map.Map(canvas);
  for (Projection& p : mapProjectables) {
    p.projectable = map.Map(p.projectable);
    p.marker = map.Map(p.marker);
  }
  for (auto& m : staticMarkers) m = map.Map(m);
  // The copy has started no zoom of its own, so it must not hold a handle that RestartZoom would
  // later try to stop.
  zoomRoutine_ = {};
}

// --- Enable and disable --------------------------------------------------------------------------

void InteractiveMap::EnableStep() {
  const Vector3 bl3 = bottomLeft.pos3d();
  const Vector3 tr3 = topRight.pos3d();
  const Vector3 bl2 = bottomLeft.pos2d();
  const Vector3 tr2 = topRight.pos2d();
  // The corner shares x with the top right and z with the bottom left, since world z runs up the
  // picture. Points at x -100, z -50 and x 300, z 150 give a corner at x 300, z -50 and spans of
  // 400 and 200.
  bottomRight3d = {tr3.x, tr3.y, bl3.z};
  bottomRight2d = {tr2.x, bl2.y, bl2.z};
  xDistance3d = std::abs(bottomRight3d.x - bl3.x);
  yDistance3d = std::abs(tr3.z - bottomRight3d.z);
  xDistance2d = std::abs(bottomRight2d.x - bl2.x);
  yDistance2d = std::abs(tr2.y - bottomRight2d.y);
  // Written as a negated comparison so that a NaN span counts as degenerate too;
  // CalculateScreenPosition divides by both spans.
  degenerate_ = !(xDistance3d > 0.0f) || !(yDistance3d > 0.0f);
  if (degenerate_) {
    engine::Log::Error("InteractiveMap: '" + gameObject().name() +
                       "' has calibration points with no world span; every position maps to its corner");
  }

  // The factors are exponents of two: a factor of 0 gives zoom 1, a factor of 3 gives zoom 8.
  zoomPow = defaultZoomFactor;
  defaultZoom = std::exp2(static_cast<float>(defaultZoomFactor));
  targetZoom = defaultZoom;
  ApplyZoom(defaultZoom);
  offset = Vector2::zero;
  maxZoom = std::exp2(static_cast<float>(maxZoomFactor));
  // Asks the next refresh that has a target to centre the pan on it; the flag stays set until
  // there is one.
  moveToPlayerPosition = true;
}

void InteractiveMap::DisableStep() {
  StopAllRoutines();
  zoomRoutine_ = {};
  engine::Time& clock = Clock();
  // Time restarts only if this map stopped it and it is still stopped. If something else has set
  // the clock running meanwhile, both its speed and the volume are left as they are.
  if (shownPaused && clock.timeScale < 0.1) {
    clock.SetTimeScale(1.0);
    // The saved sound switch decides, so a player who switched sound off keeps silence.
    engine::audio::AudioListener::SetVolume(AudioSettings::ListenerVolume());
  }
  // Cleared on every close: a later close must not release a stop that another holder made.
  shownPaused = false;
}

void InteractiveMap::LateStep() {
  if (!calculateOnFixedUpdate) RefreshMap();
}

void InteractiveMap::PhysicsStep() {
  if (calculateOnFixedUpdate) RefreshMap();
}

// --- Zoom and pan ----------------------------------------------------------------------------------

void InteractiveMap::ApplyZoom(float value) {
  zoom = value;
  mapScale = {value, value, value};
  // The reciprocal cancels the picture's scale for icons and markers below it: at zoom 4 they get
  // 0.25, so their size on screen stays the same. The value must therefore not be 0.
  legendZoom = 1.0f / value;
  legendScale = {legendZoom, legendZoom, legendZoom};
}

// Takes effect without an animation and leaves zoomPow alone, so the next button press steps from
// the last power of two, not from this value.
void InteractiveMap::SetZoomFactor(float value) { ApplyZoom(value); }

void InteractiveMap::ZoomIn() {
  // The exponent stays within 0 and maxZoomFactor, so the buttons never go below zoom 1. The inner
  // max keeps the upper bound from falling under the lower one, for which std::clamp is undefined.
  zoomPow = std::clamp(zoomPow + 1, 0, std::max(maxZoomFactor, 0));
  targetZoom = std::exp2(static_cast<float>(zoomPow));
  RestartZoom();
}

void InteractiveMap::ZoomOut() {
  zoomPow = std::clamp(zoomPow - 1, 0, std::max(maxZoomFactor, 0));
  targetZoom = std::exp2(static_cast<float>(zoomPow));
  RestartZoom();
}

void InteractiveMap::RestartZoom() {
  // Only one zoom routine may run at a time, as two would both write the zoom in every frame.
  if (zoomRoutine_) StopRoutine(zoomRoutine_);
  zoomRoutine_ = isActiveAndEnabled() ? StartRoutine(UpdateZoom()) : engine::RoutineHandle{};
}

engine::Routine InteractiveMap::UpdateZoom() {
  co_await engine::NextFrame{};
  float timer = zoomTime;
  // Read when the animation begins, so a press during a running zoom continues from the zoom
  // reached so far without a jump.
  const float start = zoom;
  while (true) {
    // No length (0 or less) would divide 0 by 0: the first step lands on the target.
    const float t = zoomTime > 0.0f ? engine::Mathf::Clamp01(timer / zoomTime) : 0.0f;
    // From the target (t = 0) to the start (t = 1), exact at both ends.
    ApplyZoom(targetZoom * (1.0f - t) + start * t);
    // The timer counts down and the loop ends only below 0, where the clamp has already made t 0
    // and the zoom exactly the target. With a zoomTime of 0.2, a start of 1 and a target of 2, a
    // timer of 0.1 gives 1.5. Real time is used because the map must also zoom while ShowPaused
    // holds the clock at 0.
    if (timer < 0.0f || !(zoomTime > 0.0f)) break;
    // The frame's own double length: a float one rounds up past the next frame and every
    // step would take two.
    const double step = Clock().unscaledDt;
    timer -= static_cast<float>(step);
    co_await engine::WaitRealSeconds(step);
  }
}

void InteractiveMap::OnDrag(engine::ui::PointerEventData* data) {
  if (data != nullptr) OnMove(data->delta);
}

void InteractiveMap::OnMove(Vector2 swipe) {
  // The pan is kept in picture units at zoom 1, and the refresh multiplies it by the zoom again.
  // At zoom 4 with moveSpeed 1, a swipe of 40 adds 10 and moves the picture by 40. The limit is a
  // circle of radius maxOffset, not a box.
  offset = Vector2::ClampMagnitude(offset + swipe * moveSpeed * (1.0f / zoom), maxOffset);
}

void InteractiveMap::Gesture_onZoom(float zoomDelta) { ApplyZoom(zoom + zoomSpeed * zoomDelta); }

void InteractiveMap::OnZoom(float value) { (void)value; }

// --- The full map over a stopped game --------------------------------------------------------------

void InteractiveMap::ShowPaused() {
  // Marks the stop as this map's own, which is what lets DisableStep release it.
  shownPaused = true;
  if (GUIGroup* panel = GetComponent<GUIGroup>()) panel->Show();
  Clock().SetTimeScale(0.0);
  // Silent only when there is no network connection; with one, the player's saved volume stays in
  // force.
  engine::audio::AudioListener::SetVolume(NetworkConnected() ? AudioSettings::ListenerVolume() : 0.0f);
  if (isActiveAndEnabled()) {
    CoroutineUtility::StartUnscaledTimeUpdate(*this, gameObject(), CoroutineUtility::UNSCALED_INTERVAL);
  }
}

// --- Projection --------------------------------------------------------------------------------------

Vector2 InteractiveMap::CalculateScreenPosition(Vector3 world) const {
  // Without this the division below would be by a span of 0.
  if (degenerate_) return {bottomRight2d.x, bottomRight2d.y};
  // The mapping runs linearly from the bottom-right corner and ignores world height. With the
  // corner at world x 300 and picture x 150, and spans of 400 and 200, world x 100 gives 150 - 200
  // * 200 / 400 = 50. The spans carry no sign, so the bottom-left point must have the smaller
  // coordinates in both spaces.
  return {bottomRight2d.x + (world.x - bottomRight3d.x) * xDistance2d / xDistance3d,
          bottomRight2d.y + (world.z - bottomRight3d.z) * yDistance2d / yDistance3d};
}

engine::GameObject* InteractiveMap::ProjectTransform(MapProjectable& projectable,
                                                     const engine::TemplateRef& markerTemplate) {
  // One marker per projectable: a repeated call returns the existing object, whatever template it
  // passes.
  auto it = std::find_if(mapProjectables.begin(), mapProjectables.end(),
                         [&](const Projection& p) { return p.projectable.get() == &projectable; });
  if (it != mapProjectables.end()) {
    if (engine::ui::RectTransform* marker = it->marker.get()) return &marker->gameObject();
    mapProjectables.erase(it);  // its marker object went by other means: make a new one
  }
  engine::InstantiateOptions options;
  options.parent = container ? &container->transform() : nullptr;
  options.keepWorld = false;
  engine::GameObject* copy = engine::Instantiate(markerTemplate, options);
  // No entry is stored on failure, so a later call can try again.
  if (copy == nullptr) return nullptr;
  // The new marker is placed by the next refresh, not here.
  mapProjectables.push_back({engine::Ref<MapProjectable>(&projectable), &engine::ui::RectOf(*copy)});
  if (projectable.staticMarker && !IsStaticListed(projectable)) staticMarkers.emplace_back(&projectable);
  return copy;
}

bool InteractiveMap::StopTransformProjection(const MapProjectable& projectable) {
  auto it = std::find_if(mapProjectables.begin(), mapProjectables.end(),
                         [&](const Projection& p) { return p.projectable.get() == &projectable; });
  if (it == mapProjectables.end()) return false;
  if (engine::ui::RectTransform* marker = it->marker.get()) engine::Destroy(marker->gameObject());
  // The static list is not touched: a static projectable stays in it until the object itself is
  // gone.
  mapProjectables.erase(it);
  return true;
}

const InteractiveMap::Projection* InteractiveMap::FindProjection(const MapProjectable& projectable) const {
  for (const Projection& p : mapProjectables) {
    // The pointer leads into the vector and is valid only until an entry is added or removed.
    if (p.projectable.get() == &projectable) return &p;
  }
  return nullptr;
}

bool InteractiveMap::IsStaticListed(const MapProjectable& projectable) const {
  return std::any_of(staticMarkers.begin(), staticMarkers.end(),
                     [&](const engine::Ref<MapProjectable>& m) { return m.get() == &projectable; });
}

// --- Refresh -----------------------------------------------------------------------------------------

void InteractiveMap::RefreshMap() {
  engine::Transform* followed = target.get();
  if (followed != nullptr) {
    const engine::physics::Rigidbody* rig = targetRig.get();
    // The body is cached and looked up again when the target has moved to another object. A target
    // without a body is asked anew at each refresh.
    if (rig == nullptr || &rig->gameObject() != &followed->gameObject()) {
      targetRig = followed->gameObject().GetComponent<engine::physics::Rigidbody>();
    }
  }

  const engine::physics::Rigidbody* rig = targetRig.get();
  if (dynamicZoomFactor && rig != nullptr && type == MapType::DYNAMIC) {
    const float kmh = rig->velocity().magnitude() * 3.6f;
    // With a defaultZoom of 1 and a maxZoom of 4, a speed of 100 km/h lies halfway and gives 2.5.
    const float desired = engine::Mathf::Lerp(defaultZoom, maxZoom, kmh / MAX_ZOOM_SPEED);
    targetZoom = desired;
    // Rising zoom is eased at half the rate of falling zoom: a frame of 0.02 s closes 10% of the
    // gap upward and 20% downward.
    const float rate = desired > zoom ? 5.0f : 10.0f;
    ApplyZoom(engine::Mathf::Lerp(zoom, desired, static_cast<float>(Clock().unscaledDt) * rate));
  }

  if (const engine::ui::RectTransform* mask = maskRect.get()) {
    const engine::Rect r = mask->rect();
    // Radius of the largest circle that fits the window; held markers are kept inside it.
    mapSize = 0.5f * std::min(r.width, r.height);
  }

  engine::ui::RectTransform* picture = minimapRect.get();
  // Without a picture the rest is skipped, including the removal of dead entries.
  if (picture == nullptr) return;
  engine::Transform& pictureTransform = picture->transform();
  engine::Transform* arrow = positionRect ? &positionRect->transform() : nullptr;

  const Vector2 t = followed != nullptr ? CalculateScreenPosition(followed->position()) : Vector2::zero;
  if (moveToPlayerPosition && followed != nullptr) {
    // Panning by the opposite of the target's map position brings the target to the middle.
    offset = -t;
    moveToPlayerPosition = false;
  }

  pictureTransform.SetLocalScale(mapScale);
  if (type == MapType::STATIC) {
    // The picture and the arrow share the pan, so the arrow stays on its map point: with t at (50,
    // 20) and a pan of (-50, -20), the arrow lands at (0, 0).
    pictureTransform.SetLocalPosition({zoom * offset.x, zoom * offset.y, 0.0f});
    if (followed != nullptr && arrow != nullptr) {
      arrow->SetLocalPosition({zoom * (t.x + offset.x), zoom * (t.y + offset.y), 0.0f});
    }
  } else {
    // Here the picture slides under a fixed arrow, and the pan is not used.
    pictureTransform.SetLocalPosition({-t.x * zoom, -t.y * zoom, 0.0f});
    if (followed != nullptr && arrow != nullptr) arrow->SetLocalPosition(Vector3::zero);
  }
  if (followed != nullptr && arrow != nullptr) {
    // The heading about the world's y becomes a turn about z with the opposite sign: 90 degrees
    // gives -90 when the offset is 0.
    arrow->SetLocalEulerAngles({0.0f, 0.0f, -(followed->eulerAngles().y + rotationOffset.y)});
  }

  if (arrow != nullptr) {
    // Must follow the moves above: it expresses the arrow's new place in the picture's own space,
    // where markers are clamped.
    const Vector3 centre = pictureTransform.InverseTransformPoint(arrow->position());
    mapLocalCenter = {centre.x, centre.y};
  }

  for (const auto& icon : legendIcons) {
    if (engine::ui::RectTransform* r = icon.get()) r->transform().SetLocalScale(legendScale);
  }

  // Entries whose marker is gone, or whose projectable is gone (with its marker), go first.
  std::erase_if(mapProjectables, [](const Projection& p) {
    if (p.projectable) return !p.marker;
    if (engine::ui::RectTransform* marker = p.marker.get()) engine::Destroy(marker->gameObject());
    return true;
  });
  std::erase_if(staticMarkers, [](const engine::Ref<MapProjectable>& m) { return !m; });
  // Both references can be followed because the pass above has just dropped entries lacking
  // either.
  for (const Projection& p : mapProjectables) RefreshProjectable(*p.projectable, *p.marker);
}

void InteractiveMap::RefreshProjectable(const MapProjectable& projectable, engine::ui::RectTransform& marker) {
  // An unlisted static marker stays where it is, unless it is held in the minimap's window. This
  // can happen when staticMarker is set after the marker was made.
  if (projectable.staticMarker && !IsStaticListed(projectable) &&
      !(projectable.holdInMap && type == MapType::DYNAMIC)) {
    return;
  }
  Vector2 s = CalculateScreenPosition(projectable.transform().position());
  const float scale = markerScaleFactor * projectable.markerScale;
  if (projectable.holdInMap && type == MapType::DYNAMIC) {
    const engine::Rect r = marker.rect();
    const float diagonal = std::sqrt(r.width * r.width + r.height * r.height);
    // A marker wider than the window would get a negative rim, which mirrors it through the
    // centre: it then stays at the centre.
    const float limit = std::max(0.0f, (mapSize - diagonal / scale) / zoom);
    // The limit is in picture units, hence the division by zoom: a mapSize of 100, a 30 by 40
    // marker at scale 1 and zoom 2 give (100 - 50) / 2 = 25. A marker nearer than that keeps its
    // true place.
    s = mapLocalCenter + Vector2::ClampMagnitude(s - mapLocalCenter, limit);
  }
  engine::Transform& m = marker.transform();
  m.SetLocalPosition({s.x, s.y, 0.0f});
  m.SetLocalScale(legendScale * scale);
  if (projectable.calculateRotation) {
    m.SetLocalEulerAngles({0.0f, 0.0f, -(projectable.transform().eulerAngles().y + projectable.rotationOffset)});
  } else {
    m.SetLocalEulerAngles(Vector3::zero);
  }
  // Held markers move to the end of their siblings; among several, the one registered last ends up
  // last.
  if (projectable.holdInMap) m.SetAsLastSibling();
}

}  // namespace game
