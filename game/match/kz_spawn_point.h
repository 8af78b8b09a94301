#pragma once
// kz_SpawnPoint: a place of the level where a player of its team comes into the match. It
// registers with the level's spawn manager when it is created (taking its first child as the
// place of the player's car) and unregisters when it is destroyed. Players are scattered
// within `SpawnSpace` of it by the random selection; `IsEmpty` is kept by a SpawnTrigger on
// the point and is not read by the selection.

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/foundation/team.h"

namespace game {

class SpawnManager;

class kz_SpawnPoint : public engine::Behaviour {
  BC_COMPONENT(kz_SpawnPoint, engine::Behaviour)

 public:
  float SpawnSpace = 3.0f;     // metres: radius of the horizontal scatter
  float CarSpawnSpace = 4.0f;  // metres: room for the car around CarSpawnPosition
  Team team = Team::Default;
  // The first child, taken at creation: where the player's car is created.
  engine::Ref<engine::Transform> CarSpawnPosition;
  bool IsEmpty = true;

  float SpawnRadius() const { return SpawnSpace; }

  void CreationStep() override;
  void DestroyStep() override;
  void ClonedStep(const engine::CloneMap& map) override;

 private:
  engine::Ref<SpawnManager> registeredWith_;
};

}  // namespace game
