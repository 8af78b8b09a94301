#pragma once
// Three devices on the harness (A the master, then B and C), links 100 ms +- 30 ms each way,
// each with "PlatformYard" loaded.

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "game/foundation/game_data.h"
#include "tests/engine/net/harness_fixture.h"
#include "tests/game/world/platform_yard.h"

namespace world_test {

constexpr int kA = 0, kB = 1, kC = 2;

class YardScenario : public net_test::HarnessTest {
 protected:
  void SetUp() override {
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.1, 0.03, 0.0};
    Start(3, options, WorldContent());
    JoinAll(3);
    for (int d = 0; d < 3; ++d) {
      On(d, [] {
        game::GameData::Init();
        engine::SceneManager::LoadScene("PlatformYard");
      });
    }
    RunFor(0.5);
  }
  template <class T>
  T& Get(int d, const char* name) {
    return *On(d, [&] { return &Find<T>(name); });
  }
  Vector3 PositionOf(int d, const char* name) {
    return On(d, [&] { return GameObject::Find(name)->transform().position(); });
  }
  int Actor(int d) { return C(d).localActor(); }
};

}  // namespace world_test
