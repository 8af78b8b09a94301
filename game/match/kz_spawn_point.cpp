/*
 * Ties spawn points to the level's spawn manager for as long as they exist, and lets trigger
 * volumes mark a point as occupied or empty. Each point remembers the manager it registered with
 * and unregisters from that same one. A SpawnTrigger writes only to its point's IsEmpty.
 */
#include "game/match/kz_spawn_point.h"

#include "engine/physics/physics.h"
#include "game/match/kz_game_controller.h"
#include "game/match/spawn_manager.h"
#include "game/match/spawn_trigger.h"

namespace game {

namespace {

// The level's spawn manager: the controller's, else the first one in the open scenes.
SpawnManager* LevelSpawnManager() {
  if (kz_GameController* controller = kz_GameController::Instance()) {
    if (controller->spawnManager) return controller->spawnManager.get();
  }
  return engine::FindFirst<SpawnManager>();
}

}  // namespace

void kz_SpawnPoint::CreationStep() {
  // A point without children keeps whatever position was assigned to it.
  if (transform().childCount() > 0) CarSpawnPosition = transform().GetChild(0);
  if (SpawnManager* manager = LevelSpawnManager()) {
    manager->RegisterSpawnPoint(*this);
    registeredWith_ = manager;
  }
}

void kz_SpawnPoint::DestroyStep() {
  // A manager that went with the scene needs no word.
  if (SpawnManager* manager = registeredWith_.get()) manager->UnRegisterSpawnPoint(*this);
  registeredWith_ = {};
}

void kz_SpawnPoint::ClonedStep(const engine::CloneMap& map) {
  CarSpawnPosition = map.Map(CarSpawnPosition);
  // A copy starts with no registration of its own; its CreationStep makes one.
  registeredWith_ = {};
}

void SpawnTrigger::CreationStep() {
  // A point assigned in the scene takes precedence over the search through the parents.
  if (!point) point = GetComponentInParent<kz_SpawnPoint>();
}

void SpawnTrigger::TriggerEnterStep(const engine::Ref<engine::physics::Collider>& other) {
  (void)other;
  if (point) point->IsEmpty = false;
}

void SpawnTrigger::TriggerExitStep(const engine::Ref<engine::physics::Collider>& other) {
  (void)other;
  if (point) point->IsEmpty = true;
}

void SpawnTrigger::ClonedStep(const engine::CloneMap& map) { point = map.Map(point); }

}  // namespace game
