#pragma once
// A map on an overlay canvas as a level would set it up: a square window (the mask) with the
// map picture and the arrow in it, the markers' container on the picture, and calibration
// points that put the world's (-500, -400)..(500, 600) on the picture's (-512, -512)..(512, 512).
// The content must hold the "MapMarker" template.

#include <string>

#include "content/ui_parts.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/template.h"
#include "engine/ui/canvas.h"
#include "game/hud/interactive_map.h"
#include "game/hud/map_projectable.h"

namespace hud_map_test {

using engine::GameObject;
using engine::Vector3;
using game::InteractiveMap;

struct MapRig {
  InteractiveMap* map = nullptr;
  engine::ui::RectTransform* picture = nullptr;
  engine::ui::RectTransform* arrow = nullptr;
  engine::ui::RectTransform* container = nullptr;
  GameObject* player = nullptr;
};

// `topRightHeight` raises the top-right world calibration object.
inline MapRig BuildMap(InteractiveMap::MapType type, float windowSize = 400.0f, float topRightHeight = 0.0f) {
  MapRig rig;
  GameObject* canvas = GameObject::Create("MapCanvas");
  engine::ui::RectOf(*canvas);
  canvas->AddComponent<engine::ui::Canvas>()->SetRenderMode(engine::ui::RenderMode::ScreenSpaceOverlay);
  GameObject* window = content::Child("Map", canvas);
  window->SetActive(false);
  content::Place(*window, {0.5f, 0.5f}, {0.0f, 0.0f}, {windowSize, windowSize});
  GameObject* picture = content::Child("Picture", window);
  content::Place(*picture, {0.5f, 0.5f}, {0.0f, 0.0f}, {1024.0f, 1024.0f});
  GameObject* markers = content::Child("Markers", picture);
  content::Place(*markers, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f});
  GameObject* arrow = content::Child("Arrow", window);
  content::Place(*arrow, {0.5f, 0.5f}, {0.0f, 0.0f}, {32.0f, 32.0f});

  auto* map = window->AddComponent<InteractiveMap>();
  map->type = type;
  map->maskRect = &engine::ui::RectOf(*window);
  map->minimapRect = &engine::ui::RectOf(*picture);
  map->positionRect = &engine::ui::RectOf(*arrow);
  map->container = &engine::ui::RectOf(*markers);
  map->objectTemplate = engine::TemplateRef("MapMarker");
  const struct {
    InteractiveMap::GPSPoint& point;
    Vector3 world;
    engine::Vector2 picture;
  } corners[] = {{map->bottomLeft, {-500.0f, 0.0f, -400.0f}, {-512.0f, -512.0f}},
                 {map->topRight, {500.0f, topRightHeight, 600.0f}, {512.0f, 512.0f}}};
  for (const auto& c : corners) {
    GameObject* world = GameObject::Create("Calibration");
    world->transform().SetPosition(c.world);
    c.point.pos3dTransform = &world->transform();
    GameObject* spot = content::Child("Spot", picture);
    content::Place(*spot, {0.5f, 0.5f}, c.picture, {8.0f, 8.0f});
    c.point.pos2dTransform = &engine::ui::RectOf(*spot);
  }
  rig.player = GameObject::Create("Player");
  map->target = &rig.player->transform();
  rig.map = map;
  rig.picture = map->minimapRect.get();
  rig.arrow = map->positionRect.get();
  rig.container = map->container.get();
  window->SetActive(true);
  return rig;
}

// A marker component on a new world object at `at`, not yet projected.
inline game::MapProjectable* AddMarker(const std::string& name, Vector3 at, InteractiveMap& map) {
  GameObject* go = GameObject::Create(name);
  go->SetActive(false);
  go->transform().SetPosition(at);
  auto* marker = go->AddComponent<game::MapProjectable>();
  marker->mainMap = &map;
  go->SetActive(true);
  return marker;
}

}  // namespace hud_map_test
