// The spawning objects of a city level: the spawn manager with its scene view, and one spawn
// point per entry of the layout, each with its car place 6 m to its right.

#include <string>

#include "content/match_scenes.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/template.h"
#include "engine/net/view.h"
#include "game/match/kz_game_controller.h"
#include "game/match/kz_spawn_point.h"
#include "game/match/spawn_manager.h"

namespace content {

namespace {

using engine::GameObject;

constexpr float kSpawnSpace = 3.0f;
constexpr float kCarSpawnSpace = 4.0f;
constexpr float kCarOffset = 6.0f;  // metres to the right of the point

// The controller the match objects section made in this scene, or null.
game::kz_GameController* LevelController() {
  for (GameObject* root : engine::SceneManager::CreationScene().roots()) {
    if (auto* controller = root->GetComponent<game::kz_GameController>()) return controller;
  }
  return nullptr;
}

}  // namespace

void AddSpawnPoints(const LevelLayout& layout) {
  GameObject* managerObject = GameObject::Create("SpawnManager");
  managerObject->AddComponent<engine::net::NetView>();
  auto* manager = managerObject->AddComponent<game::SpawnManager>();
  // The ring rule puts each player on a free point of his team with his car at its car place.
  manager->Type = game::SpawnManager::SpawnType::RoundRobin;
  manager->PlayerPrefab = engine::Templates::Get("MPlayer3");
  manager->checkLayers = engine::LayerMask::GetMask({"Player", "Car"});
  if (game::kz_GameController* controller = LevelController()) controller->spawnManager = manager;

  for (const SpawnEntry& entry : layout.spawns) {
    GameObject* go = GameObject::Create(entry.name);
    go->transform().SetPositionAndRotation(entry.position, engine::Quaternion::Euler(0.0f, entry.yaw, 0.0f));
    GameObject* car = GameObject::Create("CarSpawnPosition");
    car->transform().SetParent(&go->transform(), false);
    car->transform().SetLocalPosition({kCarOffset, 0.0f, 0.0f});
    auto* point = go->AddComponent<game::kz_SpawnPoint>();
    point->team = entry.team;
    point->SpawnSpace = kSpawnSpace;
    point->CarSpawnSpace = kCarSpawnSpace;
  }
}

}  // namespace content
