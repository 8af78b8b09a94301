/*
 * Drops a 10 kg crate with sides of 1 from y = 3 and checks that after 3 s it sleeps at y = 0.5,
 * half its height above the floor.
 */
#include <cmath>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using WorldTest = PhysicsTest;

TEST_F(WorldTest, ABoxFallsOntoTheFloorAndComesToRest) {
  Box("Floor", Vector3{0, -0.5f, 0}, Vector3{20, 1, 20});
  GameObject* box = Box("Crate", Vector3{0, 3, 0}, Vector3::one);
  Rigidbody* rb = Body(box, 10.0f);
  Steps(150);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);
  EXPECT_LT(rb->velocity().magnitude(), 0.05f);
  EXPECT_TRUE(rb->IsSleeping());
}

}  // namespace
}  // namespace physics_test
