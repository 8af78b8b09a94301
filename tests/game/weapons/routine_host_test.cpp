// The routine host of the weapon assets: the kick's timing at its edges, routines that end
// with their transform or their host, and which host `instance` names.

#include <gtest/gtest.h>

#include "engine/core/device.h"
#include "engine/core/routine.h"
#include "game/weapons/qek_asset_coroutine_helper.h"
#include "tests/game/weapons/weapons_arena.h"

namespace weapons_test {
namespace {

using engine::Quaternion;
using engine::Vector3;
using game::Qek_AssetCoroutineHelper;

// Runs kicks on the arena's own host against an object that starts turned 30 degrees about y.
class RoutineHostTest : public ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    host = Qek_AssetCoroutineHelper::instance();
    ASSERT_NE(host, nullptr);
    target = &GameObject::Create("Kicked")->transform();
    target->SetLocalRotation(Quaternion::Euler({0, 30, 0}));
    // The kick is multiplied on the right, so it turns the target in its own, already rotated
    // frame.
    end = Quaternion::Euler({0, 30, 0}) * Quaternion::Euler({-10, 4, 0});
  }
  engine::RoutineHandle Kick(float time) {
    return host->StartRoutine(Qek_AssetCoroutineHelper::Kick(target, {-10, 4, 0}, time));
  }
  bool Running(const engine::RoutineHandle& h) { return device().Local<engine::RoutineScheduler>().IsRunning(h); }
  // An exact comparison: a kick that only comes close to its end does not count.
  bool AtEnd() const { return target->localRotation() == end.normalized(); }

  Qek_AssetCoroutineHelper* host = nullptr;
  engine::Transform* target = nullptr;
  Quaternion end;
};

TEST_F(RoutineHostTest, AKickOfNoLengthEndsAtItsFirstStepAtAnyTimeScale) {
  // At scale 0 no game time passes, so a kick that waited for time could not end. Both scales must
  // finish inside StartRoutine, as no frame runs before the checks.
  for (double scale : {1.0, 0.0}) {
    SCOPED_TRACE(scale);
    device().time().SetTimeScale(scale);
    Frames(1);
    // The previous pass left the target at its end, which would make the check pass without a
    // kick.
    target->SetLocalRotation(Quaternion::Euler({0, 30, 0}));
    const engine::RoutineHandle h = Kick(0.0f);
    EXPECT_TRUE(AtEnd());
    EXPECT_FALSE(Running(h));
  }
}

TEST_F(RoutineHostTest, AKickLandsExactlyOnItsEnd) {
  Frames(1, 1.0 / 60.0);
  const engine::RoutineHandle h = Kick(0.1f);
  // Two frames are 0.033 s of the 0.1 s kick; the five after them make 7/60 = 0.117 s, past its
  // end.
  Frames(2, 1.0 / 60.0);
  EXPECT_FALSE(AtEnd());
  EXPECT_TRUE(Running(h));
  Frames(5, 1.0 / 60.0);
  EXPECT_TRUE(AtEnd());
  EXPECT_FALSE(Running(h));
}

TEST_F(RoutineHostTest, AKickEndsWithItsTransformAndEveryRoutineWithItsHost) {
  const engine::RoutineHandle orphan = Kick(1.0f);
  engine::Destroy(target->gameObject());
  Frames(2);
  EXPECT_FALSE(Running(orphan));

  target = &GameObject::Create("Kicked2")->transform();
  const engine::RoutineHandle stopped = Kick(1.0f);
  Frames(2);
  host->SetEnabled(false);
  // The rotation must stay as it is here, which shows that a stopped kick neither goes on nor
  // jumps to its end.
  const Quaternion held = target->localRotation();
  Frames(5);
  EXPECT_FALSE(Running(stopped));
  EXPECT_EQ(target->localRotation(), held);
}

TEST_F(RoutineHostTest, TheLastHostCreatedIsTheInstanceUntilItsSceneGoes) {
  auto* second = GameObject::Create("SecondHost")->AddComponent<Qek_AssetCoroutineHelper>();
  EXPECT_EQ(Qek_AssetCoroutineHelper::instance(), second);
  // Both hosts go with the old scene, so the instance must become null and not fall back to the
  // first host.
  engine::SceneManager::LoadScene("Bare");
  Frames(1);
  EXPECT_EQ(Qek_AssetCoroutineHelper::instance(), nullptr);
}

TEST(RoutineHostDevices, EachDeviceSeesItsOwnHost) {
  auto content = ArenaContent();
  engine::Device a({}, content), b({}, content);
  Qek_AssetCoroutineHelper* hostA = nullptr;
  Qek_AssetCoroutineHelper* hostB = nullptr;
  {
    engine::Device::Scope scope(a);
    hostA = GameObject::Create("Host")->AddComponent<Qek_AssetCoroutineHelper>();
  }
  {
    engine::Device::Scope scope(b);
    // Device a already has a host at this point, so a single process-wide instance would fail
    // here.
    EXPECT_EQ(Qek_AssetCoroutineHelper::instance(), nullptr);
    hostB = GameObject::Create("Host")->AddComponent<Qek_AssetCoroutineHelper>();
  }
  engine::Device::Scope scope(a);
  EXPECT_EQ(Qek_AssetCoroutineHelper::instance(), hostA);
  EXPECT_NE(hostA, hostB);
}

}  // namespace
}  // namespace weapons_test
