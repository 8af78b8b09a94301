#pragma once
// The test yard of the player characters: a 40 x 40 m floor (top at 0) on "Default", a 30
// degree ramp, a 0.25 m step, a 1 m ledge, a ceiling 2.3 m up and a 1 m wall, all away from
// the middle where players stand. Tests and benchmarks build it as their "Level" scene.

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

namespace players_test {

inline engine::GameObject* Box(const char* name, engine::Vector3 center, engine::Vector3 size,
                               engine::Vector3 euler = engine::Vector3::zero) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform().SetPosition(center);
  go->transform().SetEulerAngles(euler);
  go->AddComponent<engine::physics::BoxCollider>()->SetSize(size);
  return go;
}

// Builds the yard in the current scene.
inline void BuildYard() {
  Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  Box("Ramp", {12, 1, 0}, {4, 0.2f, 6}, {0, 0, 30});
  Box("Step", {-8, 0.125f, 8}, {2, 0.25f, 2});
  Box("Ledge", {-8, 0.5f, -8}, {2, 1, 2});
  Box("Ceiling", {8, 2.4f, 12}, {4, 0.2f, 4});
  Box("Wall", {0, 0.5f, 15}, {6, 1, 0.3f});
}

}  // namespace players_test
