#pragma once
// The team match's level scenes and the layout record they are built from.
//
// One builder makes every city level from its layout ("Levels/<scene name>" under
// content/resources/, type "LevelLayout"): the static ground box first, then each section in
// a fixed order. AddLevelScenes registers the record's resource type and adds "City1" and
// "City2" to the build list; call it after AddStartUpScenes and before AddPreloaderScene, so
// the levels take build indices 2 and 3 and the preloader stays last.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "game/foundation/team.h"

namespace game {
class kz_GameController;
}  // namespace game

namespace content {

// A position and Euler angles (degrees, applied Z, X, Y).
struct LevelPose {
  engine::Vector3 position;
  engine::Vector3 rotation;

  template <class V>
  void Fields(V& v) {
    v("position", position);
    v("rotation", rotation);
  }
};

// One spawn point: its object name, team (as its number), place and heading (degrees about
// Y; 0 faces +Z).
struct SpawnEntry {
  std::string name;
  game::Team team = game::Team::Default;
  engine::Vector3 position;
  float yaw = 0.0f;

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("team", team);
    v("position", position);
    v("yaw", yaw);
  }
};

// One kill volume: a box of `size` (metres) centred at `position`.
struct KillVolumeEntry {
  engine::Vector3 position;
  engine::Vector3 size{1.0f, 1.0f, 1.0f};

  template <class V>
  void Fields(V& v) {
    v("position", position);
    v("size", size);
  }
};

class LevelLayout : public engine::Asset {
 public:
  // Extent of the map in metres along x and z, centred on the origin.
  engine::Vector2 size{400.0f, 400.0f};
  // The ground box covers `size`; its top face is at `groundTop`.
  float groundTop = 0.0f;
  float groundThickness = 1.0f;
  // The overview camera shown before the local player exists.
  LevelPose roomCamera{{0.0f, 80.0f, 0.0f}, {60.0f, 0.0f, 0.0f}};
  std::vector<SpawnEntry> spawns;
  // Boxes that bust a player who falls into them.
  std::vector<KillVolumeEntry> killVolumes;

  engine::Vector3 GroundCenter() const { return {0.0f, groundTop - groundThickness / 2.0f, 0.0f}; }
  engine::Vector3 GroundSize() const { return {size.x, groundThickness, size.y}; }

  template <class V>
  void Fields(V& v) {
    v("size", size);
    v("groundTop", groundTop);
    v("groundThickness", groundThickness);
    v("roomCamera", roomCamera);
    v("spawns", spawns);
    v("killVolumes", killVolumes);
  }
};

// Registers "LevelLayout" and adds "City1" and "City2".
void AddLevelScenes(engine::AppContent& app);

// Sections the level builder runs, in this order, after the ground box.
void AddMatchObjects(const LevelLayout& layout, std::string_view levelName);
void AddSpawnPoints(const LevelLayout& layout);
void AddRoomObjects();
// The weapons' objects of a level: the routine host "WeaponRoutines".
void AddWeaponObjects();
void AddKillVolumes(const LevelLayout& layout);
// The spectator camera on the level's "GhostCamera" object and its overlay on the HUD.
void AddSpectatorObjects();
// Called by the match section: the pursuit controller of the level, with its timer and
// danger label on the screen HUD `hud`.
void AddPursuit(game::kz_GameController& controller, engine::GameObject& hud);

}  // namespace content
