#pragma once
// The test scene "PlatformYard": a floor (top at -0.25 m), the scene's callback hub, a
// ping-pong platform (a 4 x 0.5 x 4 m slab at the origin with a 1 m high box trigger over its
// top, a scene view, stops (10, 0, 0) and (10, 5, 0) at 2 m/s with 1 s waits), a cube that
// streams its pose (its view is added when it is created) and a 20 kg draggable crate with a
// view. Players are created from "MPlayer3" by the tests, as the spawn does.

#include <memory>

#include "engine/core/object.h"
#include "engine/net/view.h"
#include "engine/physics/physics.h"
#include "game/match/kz_net_callbacks.h"
#include "game/world/kz_draggable_object.h"
#include "game/world/kz_move_platform.h"
#include "game/world/kz_sync_object.h"
#include "tests/game/players/player_fixture.h"

namespace world_test {

using engine::GameObject;
using engine::Vector3;

inline const Vector3 kCubeStart{-5, 0, 5};
inline const Vector3 kCrateStart{5, 0, 5};

inline void BuildPlatformYard() {
  GameObject::Create("NetHub")->AddComponent<game::kz_NetCallbacks>();
  players_test::Box("Floor", {0, -0.75f, 0}, {40, 1, 40});

  GameObject* platform = GameObject::Create("Platform");
  platform->AddComponent<engine::physics::BoxCollider>()->SetSize({4, 0.5f, 4});
  auto* deck = platform->AddComponent<engine::physics::BoxCollider>();
  deck->SetCenter({0, 0.75f, 0});
  deck->SetSize({4, 1, 4});
  deck->SetIsTrigger(true);
  platform->AddComponent<engine::net::NetView>();
  auto* mover = platform->AddComponent<game::kz_MovePlatform>();
  mover->Positions = {{{10, 0, 0}, 2.0f, 1.0f}, {{10, 5, 0}, 2.0f, 1.0f}};
  mover->PingPong = true;
  mover->Sync = true;

  GameObject* cube = players_test::Box("SyncCube", kCubeStart, {0.5f, 0.5f, 0.5f});
  cube->AddComponent<game::kz_SyncObject>();

  GameObject* crate = players_test::Box("Crate", kCrateStart, {0.5f, 0.5f, 0.5f});
  crate->AddComponent<engine::physics::Rigidbody>()->SetMass(20.0f);
  crate->AddComponent<engine::net::NetView>();
  crate->AddComponent<game::kz_DraggableObject>();
}

inline std::shared_ptr<engine::AppContent> WorldContent() {
  auto app = players_test::YardContent();
  app->AddScene("PlatformYard", BuildPlatformYard);
  return app;
}

template <class T>
T& Find(const char* name) {
  return *GameObject::Find(name)->GetComponent<T>();
}

}  // namespace world_test
