/*
 * Puts a marker for its object on one or more maps and takes it off again. Project asks each map
 * for a marker object, which then passes through OnCreateProjection and OnApplyProjection, where
 * size, colour, sprite and blink are set. The blink routines are kept per map in blinks_, so one
 * map's blink can end while the others go on. CreationStep settles which maps are used, so it has
 * to run before the first projection.
 */
#include "game/hud/map_projectable.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/hud/brisk_korvane_minimap_controller.h"
#include "game/match/kz_game_controller.h"

namespace game {

// --- Lifecycle -----------------------------------------------------------------------------------

void MapProjectable::ClonedStep(const engine::CloneMap& map) {
  mainMap = map.Map(mainMap);
  for (auto& m : additionalMaps) m = map.Map(m);
  selfTransform = map.Map(selfTransform);
  // A copy has no markers of its own yet.
  IsProjeted = false;
  // The copied handles belong to the source object's routines, so they are dropped here and not
  // stopped.
  blinks_.clear();
}

void MapProjectable::CreationStep() {
  selfTransform = &transform();
  if (applyToAllMaps) {
    const kz_GameController* controller = kz_GameController::Instance();
    const Brisk::Korvane::MinimapController* holder =
        controller != nullptr ? controller->mapController.get() : nullptr;
    if (holder != nullptr) {
      // The holder's list replaces whatever the scene put in additionalMaps. mainMap is not looked
      // up in this mode; if unset, Project skips it.
      additionalMaps = holder->maps;
    } else {
      engine::Log::Warning("MapProjectable: '" + gameObject().name() +
                           "' asks for every map, but the scene has no match controller with a map holder");
    }
  } else if (!mainMap) {
    mainMap = engine::FindFirst<InteractiveMap>();
  }
  // A colour override set before creation is lost here, so it has to be set afterwards.
  CustomColor.reset();
}

void MapProjectable::EnableStep() {
  if (projectOnEnable) Project();
}

void MapProjectable::DisableStep() {
  if (IsProjeted) {
    StopProjection();
  } else {
    // Project on a single map can start a blink without setting IsProjeted, so routines are ended
    // in this case too.
    StopAllRoutines();
    blinks_.clear();
  }
}

// --- Projection ------------------------------------------------------------------------------------

void MapProjectable::Project() {
  if (mainMap) Project(mainMap.get());
  for (const auto& map : additionalMaps) Project(map.get());
  IsProjeted = true;
}

engine::GameObject* MapProjectable::Project(InteractiveMap* map) {
  if (map == nullptr) return nullptr;
  engine::GameObject* marker =
      customTemplate ? map->ProjectTransform(*this, customTemplate) : map->ProjectTransform(*this);
  if (marker == nullptr) return nullptr;
  OnCreateProjection(*marker);
  // OnApplyProjection receives only the marker, so the map is passed through this field, which
  // keys the blink routine.
  applyingMap_ = map;
  OnApplyProjection(*marker);
  applyingMap_ = {};
  return marker;
}

void MapProjectable::StopOn(InteractiveMap* map) {
  if (map == nullptr) return;
  StopBlink(map);
  map->StopTransformProjection(*this);
}

void MapProjectable::StopProjection() {
  StopAllRoutines();
  // Emptied before the StopOn calls, whose StopBlink then finds nothing and does not stop a
  // routine twice.
  blinks_.clear();
  StopOn(mainMap.get());
  for (const auto& map : additionalMaps) StopOn(map.get());
  IsProjeted = false;
}

void MapProjectable::Refresh() {
  if (!IsProjeted) return;
  StopProjection();
  Project();
}

void MapProjectable::OnCreateProjection(engine::GameObject& marker) { (void)marker; }

void MapProjectable::OnApplyProjection(engine::GameObject& marker) {
  marker.transform().SetLocalScale({markerScale, markerScale, markerScale});
  auto* image = marker.GetComponent<engine::ui::Image>();
  if (image == nullptr) image = marker.AddComponent<engine::ui::Image>();
  image->SetColor(CustomColor ? *CustomColor : color.Evaluate(1.0f));
  image->SetSprite(icon);
  if (isBlink) {
    // One blink per map: a marker projected again keeps a single routine in phase.
    StopBlink(applyingMap_.get());
    if (gameObject().activeInHierarchy() && !gameObject().pendingDestroy()) {
      // The image already has its final colour, so the first phase shows that colour and the
      // second BlinkColor. With a blinkPeriod of 0.5 a full cycle takes one second.
      blinks_.emplace_back(applyingMap_, StartRoutine(Blink(image, image->color(), BlinkColor)));
    }
  }
}

void MapProjectable::StopBlink(const InteractiveMap* map) {
  auto it = std::find_if(blinks_.begin(), blinks_.end(), [&](const auto& b) { return b.first.get() == map; });
  if (it == blinks_.end()) return;
  StopRoutine(it->second);
  blinks_.erase(it);
}

engine::Routine MapProjectable::Blink(engine::Ref<engine::ui::Image> image, engine::Color one, engine::Color two) {
  // Ends once the marker's image is gone.
  while (image) {
    image->SetColor(one);
    co_await engine::WaitSeconds(blinkPeriod);
    // The marker can be removed during the wait, so the reference is tested again before use.
    if (!image) break;
    image->SetColor(two);
    co_await engine::WaitSeconds(blinkPeriod);
  }
}

}  // namespace game
