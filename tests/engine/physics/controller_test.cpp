#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// Records the controller hits of each move.
class HitLog : public Behaviour {
  BC_COMPONENT(HitLog, Behaviour)

 public:
  std::vector<ControllerColliderHit> hits;
  void ControllerHitStep(const ControllerColliderHit& hit) override { hits.push_back(hit); }
};

// Runs queries of every kind from inside each hit, as a game's hook may.
class QueryingHitLog : public HitLog {
  BC_COMPONENT(QueryingHitLog, HitLog)

 public:
  bool query = true;
  int seen = 0;
  void ControllerHitStep(const ControllerColliderHit& hit) override {
    HitLog::ControllerHitStep(hit);
    if (!query) return;
    RaycastHit ray;
    seen += Physics::Raycast(hit.point + Vector3::up, Vector3::down, ray, 3.0f) ? 1 : 0;
    seen += static_cast<int>(Physics::SphereCastAll(hit.point + Vector3::up, 0.2f, Vector3::down, 3.0f).size());
    seen += static_cast<int>(Physics::OverlapSphere(hit.point, 0.5f).size());
  }
};

// A floor with, along +x from the origin, lanes of obstacles 3 m apart in z: a 0.25 m step, a
// 0.6 m step, a 30 degree ramp, a 60 degree ramp; a ledge (a raised block ending at x = 5) and
// a low ceiling elsewhere.
class ControllerTest : public PhysicsTest {
 protected:
  ControllerTest() {
    Box("Floor", Vector3{0, -0.5f, 0}, Vector3{60, 1, 60});
    Box("LowStep", Vector3{3, 0.125f, 0}, Vector3{2, 0.25f, 2});
    Box("HighStep", Vector3{3, 0.3f, 4}, Vector3{2, 0.6f, 2});
    // Ramps of 4 m rising from the floor at x = 2.
    Box("Ramp30", Vector3{3.73f, 1.0f, 8}, Vector3{4, 0.02f, 2}, Quaternion::Euler(0, 0, 30));
    Box("Ramp60", Vector3{3.0f, 1.73f, 12}, Vector3{4, 0.02f, 2}, Quaternion::Euler(0, 0, 60));
    Box("Ledge", Vector3{0, 2.5f, -10}, Vector3{10, 5, 4});
    Box("Ceiling", Vector3{0, 2.6f, 16}, Vector3{4, 0.2f, 4});
  }

  CharacterController* Player(Vector3 feet) {
    GameObject* go = GameObject::Create("Player");
    go->transform().SetPosition(feet);
    auto* cc = go->AddComponent<CharacterController>();
    cc->SetCenter(Vector3{0, 1, 0});
    log_ = go->AddComponent<HitLog>();
    return cc;
  }
  // Walks along `dir` at 3 m/s with the 12 m/s push-down for `steps` physics steps.
  void Walk(CharacterController* cc, Vector3 dir, int steps) {
    for (int i = 0; i < steps; ++i) {
      cc->Move(dir * (3.0f * 0.02f) + Vector3{0, -12.0f * 0.02f, 0});
    }
  }
  HitLog* log_ = nullptr;
};

TEST_F(ControllerTest, ClimbsOnlyTheLowStepAndTheGentleRamp) {
  struct Case {
    const char* name;
    float z;
    bool climbs;
  };
  for (const Case& c : {Case{"low step", 0, true}, Case{"high step", 4, false}, Case{"30 degree ramp", 8, true},
                        Case{"60 degree ramp", 12, false}}) {
    SCOPED_TRACE(c.name);
    CharacterController* cc = Player(Vector3{0.5f, 0.02f, c.z});
    Walk(cc, Vector3::right, 40);  // 2.4 m towards +x
    const Vector3 p = cc->transform().position();
    if (c.climbs) {
      EXPECT_GT(p.x, 2.6f);
      EXPECT_GT(p.y, 0.2f);
    } else {
      EXPECT_LT(p.x, 2.1f);
      EXPECT_LT(p.y, 0.1f);
      EXPECT_TRUE(HasFlag(cc->collisionFlags(), CollisionFlags::Sides));
    }
    EXPECT_TRUE(cc->isGrounded());
    Destroy(cc->gameObject());
    Steps(1);
  }
}

TEST_F(ControllerTest, PushedDownItStaysGroundedAtRestAndReportsTheGround) {
  CharacterController* cc = Player(Vector3{-5, 0.02f, 4});
  for (int i = 0; i < 20; ++i) {
    log_->hits.clear();
    cc->Move(Vector3{0, -12.0f * 0.02f, 0});
  }
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_EQ(cc->collisionFlags(), CollisionFlags::Below);
  EXPECT_NEAR(cc->transform().position().y, 0.0f, 0.03f);
  // Blocked at once, the down pass still reports the floor under it.
  ASSERT_EQ(log_->hits.size(), 1u);
  EXPECT_EQ(log_->hits[0].gameObject->name(), "Floor");
  EXPECT_GT(log_->hits[0].normal.y, 0.99f);
  EXPECT_LT(log_->hits[0].moveDirection.y, 0.0f);
}

TEST_F(ControllerTest, VelocityIsTheAchievedDisplacementOverTheStep) {
  CharacterController* cc = Player(Vector3{-5, 0.02f, 4});
  device_->AddPhaseHandler(Phase::PhysicsWorld, [&](Device&) { cc->Move(Vector3{0.06f, -0.24f, 0}); }, -1);
  Steps(10);
  EXPECT_NEAR(cc->velocity().x, 3.0f, 0.01f);
  EXPECT_NEAR(cc->velocity().y, 0.0f, 0.05f);
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(ControllerTest, LeavesTheLedgeAirborneAtOnce) {
  CharacterController* cc = Player(Vector3{3, 5.02f, -10});
  Walk(cc, Vector3::right, 5);
  ASSERT_TRUE(cc->isGrounded());
  for (int steps = 0; cc->isGrounded() && steps < 100; ++steps) Walk(cc, Vector3::right, 1);
  // The first move with the capsule past the edge: it has not fallen far yet.
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_GT(cc->transform().position().x, 5.0f);
  EXPECT_LT(cc->transform().position().x, 5.6f);
  EXPECT_GT(cc->transform().position().y, 4.4f);
}

TEST_F(ControllerTest, TheCeilingStopsAJumpWithAbove) {
  CharacterController* cc = Player(Vector3{0, 0.02f, 16});
  const CollisionFlags flags = cc->Move(Vector3{0, 1.0f, 0});
  EXPECT_TRUE(HasFlag(flags, CollisionFlags::Above));
  EXPECT_LT(cc->transform().position().y + 2.0f, 2.5f + 0.001f);
}

TEST_F(ControllerTest, ADisabledControllerDoesNothing) {
  CharacterController* cc = Player(Vector3{-5, 0.02f, 4});
  cc->Move(Vector3{0, -0.2f, 0});
  ASSERT_TRUE(cc->isGrounded());
  cc->SetEnabled(false);
  log_->hits.clear();
  const Vector3 before = cc->transform().position();
  EXPECT_EQ(cc->Move(Vector3{1, -1, 0}), CollisionFlags::None);
  EXPECT_EQ(cc->transform().position(), before);
  EXPECT_TRUE(log_->hits.empty());
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_EQ(cc->velocity(), Vector3::zero);
}

TEST_F(ControllerTest, AnOverlapLeftByOthersResolvesOnTheNextMove) {
  CharacterController* cc = Player(Vector3{-5, 0.02f, 4});
  cc->Move(Vector3{0, -0.24f, 0});
  Box("Slab", Vector3{-4.3f, 1, 4}, Vector3{0.6f, 2, 2});  // 0.1 m into the capsule
  cc->Move(Vector3{0, -0.24f, 0});
  EXPECT_NEAR(cc->transform().position().x, -5.12f, 0.01f);  // out, plus the skin
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(ControllerTest, QueriesHitTheCapsuleAndBodiesCannotPushIt) {
  CharacterController* cc = Player(Vector3{-5, 0.02f, 4});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3{-8, 1, 4}, Vector3::right, hit));
  EXPECT_EQ(hit.collider, Ref<Collider>(cc));
  GameObject* crate = Box("Crate", Vector3{-7, 1, 4}, Vector3::one * 0.5f);
  Body(crate, 50)->SetVelocity(Vector3{10, 0, 0});
  Steps(20);
  EXPECT_NEAR(cc->transform().position().x, -5.0f, 1e-4f);
  EXPECT_LT(crate->transform().position().x, -5.4f);
}

TEST_F(ControllerTest, TheCapsuleScalesWithItsObject) {
  // Under a parent of scale 2 the 2 m by 0.5 m capsule, centred 1 m up, is 4 m tall, 1 m in
  // radius and centred 2 m up.
  GameObject* parent = GameObject::Create("Giant");
  parent->transform().SetPosition(Vector3{-10, 0.5f, 22});
  parent->transform().SetLocalScale(Vector3::one * 2.0f);
  CharacterController* cc = Player(Vector3::zero);
  cc->transform().SetParent(&parent->transform(), false);
  Box("Wall", Vector3{-6, 3, 22}, Vector3{0.2f, 6, 4});
  Walk(cc, Vector3::zero, 5);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(cc->transform().position().y, 0.0f, 0.03f);  // the feet on the floor

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(Vector3{-15, 3.5f, 22}, Vector3::right, hit));
  EXPECT_EQ(hit.collider, Ref<Collider>(cc));
  EXPECT_NEAR(hit.point.x, -10.0f - std::sqrt(0.75f), 0.03f);  // the top cap, 1 m in radius

  Walk(cc, Vector3::right, 100);
  EXPECT_NEAR(cc->transform().position().x, -6.1f - 1.0f, 0.05f);  // the wall's face less the radius
}


TEST_F(ControllerTest, QueriesFromInsideItsHitsLeaveTheMoveAsItWas) {
  // The same walk over the low step and into the high one, with and without the hook's own
  // queries: a query made inside a move must not disturb the move's own hits.
  struct Run {
    Vector3 end;
    CollisionFlags flags;
    std::vector<std::string> hits;
  };
  auto walk = [&](bool query, int* seen) {
    GameObject* go = GameObject::Create("Walker");
    go->transform().SetPosition(Vector3{0.5f, 0.02f, 2.0f});
    auto* cc = go->AddComponent<CharacterController>();
    cc->SetCenter(Vector3{0, 1, 0});
    auto* log = go->AddComponent<QueryingHitLog>();
    log->query = query;
    Run run;
    for (const Vector3 dir : {Vector3::right, Vector3::forward, Vector3{1, 0, 1}.normalized()}) Walk(cc, dir, 25);
    run.end = cc->transform().position();
    run.flags = cc->collisionFlags();
    for (const ControllerColliderHit& h : log->hits) run.hits.push_back(h.gameObject->name());
    *seen = log->seen;
    Destroy(*go);
    Steps(1);
    return run;
  };
  int quiet = 0, asking = 0;
  const Run reference = walk(false, &quiet);
  const Run queried = walk(true, &asking);
  EXPECT_GT(asking, 0);
  EXPECT_EQ(queried.end, reference.end);
  EXPECT_EQ(queried.flags, reference.flags);
  EXPECT_EQ(queried.hits, reference.hits);
  EXPECT_FALSE(reference.hits.empty());
}

}  // namespace
}  // namespace physics_test
