#pragma once
// InteractiveMap: the city map in the HUD, either the full-screen map (STATIC), panned by
// dragging and zoomed in powers of two, or the minimap (DYNAMIC), which keeps its target in
// the middle and may zoom by the target's speed. World positions reach the map picture through
// two calibration points; every registered marker (MapProjectable) is placed each refresh.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace game {

class MapProjectable;

class InteractiveMap : public engine::Behaviour {
  BC_COMPONENT(InteractiveMap, engine::Behaviour)

 public:
  enum class MapType : std::int32_t { STATIC = 0, DYNAMIC = 1 };

  // A calibration point: a world object and the rectangle on the map picture it lies at.
  struct GPSPoint {
    engine::Ref<engine::Transform> pos3dTransform;
    engine::Ref<engine::ui::RectTransform> pos2dTransform;
    // The world position of the object; zero without one.
    engine::Vector3 pos3d() const;
    // The rectangle's local position; zero without one.
    engine::Vector3 pos2d() const;
  };

  // A registered marker and the rectangle of its marker object on this map.
  struct Projection {
    engine::Ref<MapProjectable> projectable;
    engine::Ref<engine::ui::RectTransform> marker;
  };

  // Speed (km/h) at which the speed zoom reaches maxZoom.
  static constexpr float MAX_ZOOM_SPEED = 200.0f;

  // --- Scene settings ---------------------------------------------------------------------
  engine::Ref<engine::Transform> target;  // the followed object, set by the map holder
  MapType type = MapType::STATIC;
  GPSPoint bottomLeft;
  GPSPoint topRight;
  engine::Vector3 rotationOffset = engine::Vector3::zero;  // y is added to the arrow's heading
  engine::Ref<engine::ui::RectTransform> maskRect;         // the visible window
  engine::Ref<engine::ui::RectTransform> minimapRect;      // the picture that is moved and scaled
  engine::Ref<engine::ui::RectTransform> positionRect;     // the target's arrow
  std::vector<engine::Ref<engine::ui::RectTransform>> legendIcons;  // keep their screen size
  float markerScaleFactor = 1.0f;
  engine::Ref<engine::ui::RectTransform> container;  // parent of the markers
  engine::TemplateRef objectTemplate;                // the default marker
  bool dynamicZoomFactor = false;
  int maxZoomFactor = 10;
  int defaultZoomFactor = 0;
  float zoomSpeed = 1.0f;
  float moveSpeed = 1.0f;
  float maxOffset = 200.0f;
  float zoomTime = 0.2f;
  bool calculateOnFixedUpdate = false;
  std::shared_ptr<engine::render::Sprite> mapSprite;  // not read

  // --- Run-time state -----------------------------------------------------------------------
  engine::Vector2 offset = engine::Vector2::zero;  // the pan
  engine::Vector3 bottomRight3d = engine::Vector3::zero;
  engine::Vector3 bottomRight2d = engine::Vector3::zero;
  float zoom = 1.0f;
  float defaultZoom = 1.0f;
  float maxZoom = 1.0f;
  float targetZoom = 1.0f;
  int zoomPow = 0;
  float legendZoom = 1.0f;
  engine::Vector3 mapScale = engine::Vector3::one;
  engine::Vector3 legendScale = engine::Vector3::one;
  float xDistance3d = 0.0f;
  float yDistance3d = 0.0f;
  float xDistance2d = 0.0f;
  float yDistance2d = 0.0f;
  engine::Vector2 mapLocalCenter = engine::Vector2::zero;
  float mapSize = 0.0f;
  bool moveToPlayerPosition = false;
  bool shownPaused = false;
  engine::Ref<engine::physics::Rigidbody> targetRig;
  engine::Ref<engine::ui::Canvas> canvas;  // not read
  // In the order registered. An entry whose projectable is gone is dropped, with its marker
  // object, at the next refresh.
  std::vector<Projection> mapProjectables;
  std::vector<engine::Ref<MapProjectable>> staticMarkers;

  void ClonedStep(const engine::CloneMap& map) override;
  void EnableStep() override;
  void DisableStep() override;
  void LateStep() override;
  void PhysicsStep() override;

  // The zoom buttons: one power of two in or out, animated over zoomTime of real time.
  void ZoomIn();
  void ZoomOut();
  // Bound to the map's drag trigger: pans by the drag's screen delta.
  void OnDrag(engine::ui::PointerEventData* data);
  void OnMove(engine::Vector2 swipe);
  // Pinch zoom, unbounded; nothing calls it.
  void Gesture_onZoom(float zoomDelta);
  void OnZoom(float value);
  // The full-map button: opens the map over a stopped game.
  void ShowPaused();

  float ZoomFactor() const { return zoom; }
  void SetZoomFactor(float value);

  // The map position of a world point.
  engine::Vector2 CalculateScreenPosition(engine::Vector3 world) const;

  // The marker object of `projectable` on this map, made from `markerTemplate` (or the map's
  // objectTemplate) under container when it has none yet. Null when the template is unknown.
  engine::GameObject* ProjectTransform(MapProjectable& projectable, const engine::TemplateRef& markerTemplate);
  engine::GameObject* ProjectTransform(MapProjectable& projectable) {
    return ProjectTransform(projectable, objectTemplate);
  }
  // Destroys the marker object of `projectable`; true when it had an entry.
  bool StopTransformProjection(const MapProjectable& projectable);
  // The entry of `projectable`, or null.
  const Projection* FindProjection(const MapProjectable& projectable) const;

  // One refresh of the arrow, the picture and every marker (each late step, or each physics
  // step with calculateOnFixedUpdate).
  void RefreshMap();

 private:
  void ApplyZoom(float value);
  void RefreshProjectable(const MapProjectable& projectable, engine::ui::RectTransform& marker);
  bool IsStaticListed(const MapProjectable& projectable) const;
  void RestartZoom();
  engine::Routine UpdateZoom();

  engine::RoutineHandle zoomRoutine_;
  // The calibration has a span of 0: projection gives the corner.
  bool degenerate_ = false;
};

}  // namespace game
