/*
 * Checks rays, sweeps and overlap queries against one small scene that the fixture builds anew for
 * each test. The tests call the static Physics functions right after the scene is built or
 * changed, mostly with no step in between, so they also show that queries see pending changes.
 * Hits are compared as lists of names, which makes their order part of the check. Expected
 * distances follow from the box sizes: wall A is 0.5 thick about x = 5, so its near face is at
 * 4.75.
 */
#include <cmath>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// Along +x from a shooter at (0, 1, 0): a trigger hitbox (sphere at x = 3), wall A (x = 5,
// cost 2), wall B (x = 10, cost 2), a one-sided mesh wall facing -x at x = 15, and a floor.
class QueriesTest : public PhysicsTest {
 protected:
  // Creation order matters: the overlap test expects floor, hitbox, wall A in this order. The
  // floor is 1 thick about y = -0.5, so its top is y = 0 and the walls stand on it.
  QueriesTest() {
    Box("Floor", Vector3{0, -0.5f, 0}, Vector3{60, 1, 60});
    hitbox_ = Sphere("Hitbox", Vector3{3, 1, 0}, 0.5f, true);
    hitbox_->SetLayer(8);
    wallA_ = Box("WallA", Vector3{5, 1.5f, 0}, Vector3{0.5f, 3, 4});
    wallB_ = Box("WallB", Vector3{10, 1.5f, 0}, Vector3{0.5f, 3, 4});
    auto mesh = std::make_shared<MeshData>();
    // A quad in the plane x = 0, counter-clockwise seen from -x.
    mesh->vertices = {{0, 0, -2}, {0, 0, 2}, {0, 3, 2}, {0, 3, -2}};
    // Two triangles share the diagonal from vertex 0 to vertex 2. Edges 0-1 and 0-2 have the cross
    // product (-12, 0, 0), so the front faces -x; reversing the order would turn the wall round.
    mesh->indices = {0, 1, 2, 0, 2, 3};
    meshWall_ = GameObject::Create("MeshWall");
    meshWall_->transform().SetPosition(Vector3{15, 0, 0});
    meshWall_->AddComponent<MeshCollider>()->SetSharedMesh(mesh);
  }
  static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.collider->gameObject().name());
    return out;
  }
  // Returns an empty string on a miss, so a test can expect no hit with the same comparison.
  // UseGlobal defers to SetQueriesHitTriggers.
  static std::string First(Vector3 origin, Vector3 dir, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
    RaycastHit hit;
    return Physics::Raycast(origin, dir, hit, Mathf::Infinity, kAllLayers, q) ? hit.collider->gameObject().name() : "";
  }
  GameObject* hitbox_;
  GameObject* wallA_;
  GameObject* wallB_;
  GameObject* meshWall_;
};

TEST_F(QueriesTest, RaysHitTriggersByDefaultSkipWhatTheyStartInAndSeeMeshesFromTheFrontOnly) {
  struct Case {
    const char* name;
    Vector3 origin;
    Vector3 dir;
    QueryTriggerInteraction q;
    std::string first;
  };
  // The rays that start inside a collider skip it, even the hitbox when Collide is asked for. From
  // x = 20 going left, the ray passes the back of the mesh at 15 and reaches wall B.
  const Case cases[] = {
      {"default hits the hitbox", {0, 1, 0}, Vector3::right, QueryTriggerInteraction::UseGlobal, "Hitbox"},
      {"ignore skips it", {0, 1, 0}, Vector3::right, QueryTriggerInteraction::Ignore, "WallA"},
      {"from inside the hitbox", {3, 1, 0}, Vector3::right, QueryTriggerInteraction::Collide, "WallA"},
      {"from inside wall A", {5, 1, 0}, Vector3::right, QueryTriggerInteraction::UseGlobal, "WallB"},
      {"mesh from the front", {12, 1, 0}, Vector3::right, QueryTriggerInteraction::UseGlobal, "MeshWall"},
      {"mesh from behind", {20, 1, 0}, Vector3::left, QueryTriggerInteraction::UseGlobal, "WallB"},
      {"down onto the floor", {1, 5, 1}, Vector3::down, QueryTriggerInteraction::UseGlobal, "Floor"},
      {"a zero direction", {0, 1, 0}, Vector3::zero, QueryTriggerInteraction::UseGlobal, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(First(c.origin, c.dir, c.q), c.first);
  }
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3{0, 1, 0}, Vector3::right, hit, 100, kAllLayers, QueryTriggerInteraction::Ignore));
  EXPECT_NEAR(hit.distance, 4.75f, 1e-3f);
  EXPECT_NEAR(hit.point.x, 4.75f, 1e-3f);
  EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast(Vector3{0, 1, 0}, Vector3::right, hit, 4.0f, kAllLayers, QueryTriggerInteraction::Ignore));
  Physics::SetQueriesHitTriggers(false);
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::right), "WallA");
}

TEST_F(QueriesTest, AllHitsAreSortedAndThePenetrationWalkStopsAtTheSecondWall) {
  EXPECT_EQ(Names(Physics::RaycastAll(Vector3{0, 1, 0}, Vector3::right)),
            (std::vector<std::string>{"Hitbox", "WallA", "WallB", "MeshWall"}));
  EXPECT_EQ(Names(Physics::RaycastAll(Vector3{0, 1, 0}, Vector3::right, Mathf::Infinity, ~(1 << 8))),
            (std::vector<std::string>{"WallA", "WallB", "MeshWall"}));
  // Budget 3 through walls of cost 2: through A, stopped by B.
  int budget = 3;
  Vector3 origin{0, 1, 0};
  std::vector<std::string> walk;
  RaycastHit hit;
  // The first hit leaves a budget of 1 and moves the origin to (4.75, 1, 0), on A's own face, so
  // the walk relies on the next ray not reporting A again. At B the budget is below 2 and the loop
  // ends with hit still holding B's point.
  for (int cast = 0; cast < 10; ++cast) {
    if (!Physics::Raycast(origin, Vector3::right, hit, 100, kAllLayers, QueryTriggerInteraction::Ignore)) break;
    walk.push_back(hit.collider->gameObject().name());
    origin = hit.point;
    if (budget < 2) break;
    budget -= 2;
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"WallA", "WallB"}));
  EXPECT_NEAR(hit.point.x, 9.75f, 1e-3f);
}

TEST_F(QueriesTest, SingleSweepsSkipStartOverlapsAndAllHitSweepsReportThemAtZero) {
  // A sphere of 0.5 at x = 2.4 overlaps the hitbox (centre x = 3) from outside it.
  RaycastHit hit;
  // The centres are 0.6 apart, less than the two radii together (1.0), so the sphere starts in the
  // hitbox. The sweep skips it and stops where its front touches A, after 4.75 - 2.4 - 0.5 = 1.85.
  ASSERT_TRUE(Physics::SphereCast(Vector3{2.4f, 1, 0}, 0.5f, Vector3::right, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "WallA");
  EXPECT_NEAR(hit.distance, 4.75f - 2.4f - 0.5f, 0.02f);
  const auto all = Physics::SphereCastAll(Vector3{2.4f, 1, 0}, 0.5f, Vector3::right, 20);
  ASSERT_EQ(Names(all), (std::vector<std::string>{"Hitbox", "WallA", "WallB", "MeshWall"}));
  EXPECT_EQ(all[0].distance, 0.0f);
  EXPECT_NEAR(all[0].point.x, 2.5f, 1e-3f);  // on the hitbox, nearest the start centre
  EXPECT_EQ(all[0].normal, Vector3::left);
  // A box that starts behind, touching wall A, reports it first at 0.
  const auto box = Physics::BoxCastAll(Vector3{4.6f, 1, 0}, Vector3{0.3f, 0.3f, 0.3f}, Vector3::right,
                                       Quaternion::identity, 3.0f, kAllLayers, QueryTriggerInteraction::Ignore);
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box[0].collider->gameObject().name(), "WallA");
  EXPECT_EQ(box[0].distance, 0.0f);
  EXPECT_TRUE(Physics::CapsuleCast(Vector3{0, 0.8f, 0}, Vector3{0, 1.6f, 0}, 0.3f, Vector3::right, hit, 100, kAllLayers,
                                   QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->gameObject().name(), "WallA");
}

TEST_F(QueriesTest, OverlapsComeOnceEachInCreationOrder) {
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject().name());
    return out;
  };
  // By distance the hitbox (0.5) and wall A (0.75) would come before the floor (1.0), so the
  // expected list can only be creation order. Raised to y = 1.6, the sphere ends at y = 0.1 and
  // misses the floor.
  EXPECT_EQ(names(Physics::OverlapSphere(Vector3{4, 1, 0}, 1.5f)),
            (std::vector<std::string>{"Floor", "Hitbox", "WallA"}));
  EXPECT_EQ(names(Physics::OverlapSphere(Vector3{4, 1.6f, 0}, 1.5f, kAllLayers, QueryTriggerInteraction::Ignore)),
            (std::vector<std::string>{"WallA"}));
  EXPECT_EQ(names(Physics::OverlapBox(Vector3{0, 0, 0}, Vector3{1, 0.1f, 1})), (std::vector<std::string>{"Floor"}));
  EXPECT_TRUE(Physics::CheckCapsule(Vector3{3, 0.6f, 0}, Vector3{3, 2, 0}, 0.1f));
  EXPECT_FALSE(Physics::CheckSphere(Vector3{0, 5, 0}, 1.0f));
}

TEST_F(QueriesTest, ThisFramesDisablesDestroysAndMovesAreSeen) {
  RaycastHit hit;
  const auto ignore = QueryTriggerInteraction::Ignore;
  wallA_->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::right, ignore), "WallB");
  wallA_->GetComponent<BoxCollider>()->SetEnabled(true);
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::right, ignore), "WallA");
  Destroy(wallA_);
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::right, ignore), "WallB");
  wallB_->transform().SetPosition(Vector3{0, 1.5f, 8});
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::right, ignore), "MeshWall");
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::forward, ignore), "WallB");
  hitbox_->SetActive(false);
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::right), "MeshWall");
  // So are a layer, a parent and a scale written this frame.
  RaycastHit far;
  meshWall_->SetLayer(9);
  EXPECT_FALSE(Physics::Raycast(Vector3{0, 1, 0}, Vector3::right, far, Mathf::Infinity, ~(1 << 9)));
  // The quad spans z = -2 to 2; scaled by 3 it spans -6 to 6, so a ray at z = 5 now meets it.
  meshWall_->transform().SetLocalScale(Vector3{1, 1, 3});
  EXPECT_EQ(First(Vector3{0, 1, 5}, Vector3::right), "MeshWall");
  GameObject* mover = GameObject::Create("Mover");
  mover->transform().SetPosition(Vector3{0, 0, -20});
  // Passing false keeps the local position (0, 1.5, 8), so the wall lands at z = -20 + 8, behind
  // the ray origin instead of ahead of it.
  wallB_->transform().SetParent(&mover->transform(), false);  // now at z = -12
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::forward, ignore), "");
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::back, ignore), "WallB");
  // A step afterwards must not bring back the destroyed, moved or inactive objects.
  Steps(1);
  EXPECT_EQ(First(Vector3{0, 1, 0}, Vector3::right), "MeshWall");
}

}  // namespace
}  // namespace physics_test
