// A ray hit across three devices: the shooter's device shows it and sends "WeaponRaycastHit";
// the others show the same effect at the same point, and the message from anyone but the
// shooter shows nothing.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "game/foundation/prefab_pool.h"
#include "game/players/qek_player_behaviour.h"
#include "game/weapons/impacts.h"
#include "game/weapons/weapons_calls.h"
#include "tests/game/players/player_fixture.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {
namespace {

using engine::Vector3;
using players_test::CopyOf;
using players_test::CreatePlayer;

// Runs three simulated clients in one room, gives a player to A alone, and counts the pooled metal
// effects at a point on each device. A casts a ray and passes the hit through its own player's
// hub, which shows the effect at once and lets the others show it when the message arrives. A
// second send, made by C through its copy of A's view, must leave no effect. Pool reads go through
// On, since each device has its own pool.
constexpr int kA = 0, kB = 1, kC = 2;

// The shown copies of "ImpactMetal" standing at `at`, and whether any of them has a parent.
struct Shown {
  int count = 0;
  bool parented = false;
};
// The pool is keyed by the template's prototype, so a template not yet taken from it gives a count
// of 0. A returned copy stays listed but inactive, which is why inactive copies are skipped along
// with destroyed ones.
Shown MetalEffectsAt(Vector3 at) {
  Shown shown;
  GameObject* prototype = engine::Templates::Get("ImpactMetal").prototype();
  auto it = game::PrefabPool::entrys().find(engine::Ref<GameObject>(prototype));
  if (it == game::PrefabPool::entrys().end()) return shown;
  for (const auto& copy : it->second) {
    if (!copy || !copy->activeSelf() || Vector3::Distance(copy->transform().position(), at) > 1e-3f) continue;
    ++shown.count;
    shown.parented = shown.parented || copy->transform().parent() != nullptr;
  }
  return shown;
}

class ImpactScenario : public net_test::HarnessTest {
 protected:
  void SetUp() override {
    auto app = ArenaContent();
    app->AddScene("Level", [] { GameObject::Create("Waiting"); });
    sim::HarnessOptions options;
    options.up = options.down = netservice::LinkConditions{0.05, 0.01, 0.0};
    net_test::HarnessTest::Start(3, options, app);
    JoinAll(3);
    for (int i = 0; i < 3; ++i) {
      On(i, [&] {
        game::GameData::Init();
        players_test::WriteChoice(0, game::Team::Police);
        engine::SceneManager::LoadScene("WeaponsArena");
      });
    }
    RunFor(0.3);
    On(kA, [&] { ASSERT_NE(CreatePlayer({0, 0, 0}, 1), nullptr); });
    // A's player reaches B and C over delayed links, so the wait asks each device for its own
    // copy. HubOfA dereferences that copy unchecked and may be called only after this.
    Until([&] {
      for (int d = 0; d < 3; ++d) {
        if (!On(d, [&] { return CopyOf(C(kA).localActor()) != nullptr; })) return false;
      }
      return true;
    });
    RunFor(0.5);
  }
  game::Qek_PlayerBehaviour* HubOfA(int d) {
    return On(d, [&] { return CopyOf(C(kA).localActor())->GetComponent<game::Qek_PlayerBehaviour>(); });
  }
};

TEST_F(ImpactScenario, AHitOnTheShootersDeviceShowsTheSameEffectOnEveryDevice) {
  Vector3 point;
  On(kA, [&] {
    engine::physics::RaycastHit hit;
    ASSERT_TRUE(engine::physics::Physics::Raycast({0, 1, 0}, {0, 0, -1}, hit, 50.0f,
                                                  engine::LayerMask::GetMask({"Default"})));
    // Confirms that the metal surface was met first; another collider would give another material
    // and make the metal counts meaningless.
    ASSERT_EQ(hit.collider->gameObject().name(), "MetalWall");
    point = hit.point;
    game::Qek_SimpleImpactProcessor::Impact(*HubOfA(kA), hit);
    // Counted before any time passes, so the shooter's effect does not wait for a message to
    // return.
    EXPECT_EQ(MetalEffectsAt(point).count, 1);
  });
  RunFor(0.5);
  for (int d : {kB, kC}) {
    SCOPED_TRACE(d);
    const Shown shown = On(d, [&] { return MetalEffectsAt(point); });
    EXPECT_EQ(shown.count, 1);
    EXPECT_FALSE(shown.parented);
  }
  // Still 1 on the shooter: its own message must not add a second effect there.
  EXPECT_EQ(On(kA, [&] { return MetalEffectsAt(point).count; }), 1);

  // The same message from C on A's view: no device shows it.
  const Vector3 forged = point + Vector3{1, 0, 0};
  // The point is moved by 1 along x so that the first effect, which may still be shown, is not
  // counted. The call itself is well formed and uses a known material, leaving the sender as the
  // reason to refuse it.
  On(kC, [&] {
    HubOfA(kC)->NetworkView()->Call(game::weapons_calls::kWeaponRaycastHit,
                                    engine::net::CallOptions(engine::net::Target::Others), forged, Vector3{0, 0, 1},
                                    std::int32_t{2});
  });
  // The same wait was long enough for the accepted message above, so a count of 0 means refused
  // and not merely late.
  RunFor(0.5);
  for (int d : {kA, kB}) EXPECT_EQ(On(d, [&] { return MetalEffectsAt(forged).count; }), 0) << d;
}

}  // namespace
}  // namespace weapons_test
