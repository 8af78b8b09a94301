// The mesh built from explicit source meshes: sampling by area mask, paths over the crosswalk
// link, and what carving and link changes do to paths.

#include "nav_fixture.h"

namespace nav_test {
namespace {

// These tests build the street from boxes, then ask the mesh questions through SamplePosition and
// CalculatePath. Links and obstacles reach the mesh in the device's update, so a change to one is
// followed by Frames(1) before the next query. Path status and corner positions serve as the
// evidence: a complete path shows a way across, a partial one shows where the walkable ground
// stops.
TEST_F(NavTest, SamplePositionHonoursMasksDistanceAndExcludedArea) {
  BuildStreet();
  // The box stands apart from the street with its top at y = 0.5. The sample at (22, 0.6, 2) is
  // only 0.1 above it with a reach of 1, so the area is the reason for the miss, not the distance.
  Slab("Planter", {20, -1, 0}, {24, 0.5f, 4}, kNotWalkableArea);
  struct Case {
    const char* what;
    Vector3 at;
    float max;
    int mask;
    bool found;
    float y;  // the surface height when found
  };
  // The first sample is 0.8 above the sidewalk at y = 0.2, within its reach of 2, while the one
  // from y = 5 is 4.8 away. The road sample at x = 0 is 3 m from either sidewalk, so a reach of 1
  // finds nothing once the mask leaves the road out.
  const Case cases[] = {
      {"sidewalk", {-6, 1, 0}, 2, kAllAreas, true, 0.2f},
      {"road, all areas", {0, 0.5f, 5}, 1, kAllAreas, true, 0.0f},
      {"road, road mask", {0, 0.5f, 5}, 1, kRoad, true, 0.0f},
      {"road, pedestrian mask, too far to the kerb", {0, 0.5f, 5}, 1, kPedestrian, false, 0},
      {"far above", {-6, 5, 0}, 2, kAllAreas, false, 0},
      {"not walkable area", {22, 0.6f, 2}, 1, kAllAreas, false, 0},
  };
  for (const Case& c : cases) {
    NavMeshHit hit;
    EXPECT_EQ(NavMesh::SamplePosition(c.at, hit, c.max, c.mask), c.found) << c.what;
    // The flag in the hit has to agree with the return value on a miss too.
    EXPECT_EQ(hit.hit, c.found) << c.what;
    if (c.found) {
      EXPECT_NEAR(hit.position.y, c.y, 0.01f) << c.what << ": the surface, not the voxel top";
      EXPECT_LE(hit.distance, c.max) << c.what;
    }
  }
}

TEST_F(NavTest, PedestrianMaskRoutesOverTheLinkAndTheRoadMaskCrossesTheRoad) {
  BuildStreet();
  Frames(1);  // the link joins the mesh at the update
  struct Case {
    const char* what;
    int mask;
    NavMeshPathStatus status;
    bool viaLink;  // the path passes both kerb points
  };
  // The sidewalks are 6 m apart, so the sidewalk bit alone gets a path that stops on the near
  // side. Adding the crosswalk bit opens the link, and adding the road bit opens the straight way.
  const Case cases[] = {
      {"pedestrian", kPedestrian, NavMeshPathStatus::PathComplete, true},
      {"sidewalk only", kSidewalk, NavMeshPathStatus::PathPartial, false},
      {"sidewalk and road", kSidewalk | kRoad, NavMeshPathStatus::PathComplete, false},
  };
  for (const Case& c : cases) {
    NavMeshPath path;
    // A partial path also returns true, so callers have to read the status to learn whether the
    // goal was reached. Only the start off the mesh, checked below, returns false here.
    ASSERT_TRUE(NavMesh::CalculatePath({-8, 0.2f, 6}, {8, 0.2f, 6}, c.mask, path)) << c.what;
    EXPECT_EQ(path.status, c.status) << c.what;
    ASSERT_GE(path.corners.size(), 2u) << c.what;
    bool onRoad = false;
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
      // The middle of each segment tells where it crosses. The straight way at z = 6 has its
      // middle at x = 0 on the road and counts, while the link's middle at z = 0 fails the test on
      // z.
      const Vector3 mid = (path.corners[i - 1] + path.corners[i]) * 0.5f;
      onRoad = onRoad || (std::fabs(mid.x) < 2.5f && std::fabs(mid.z) > 1.0f);
    }
    EXPECT_EQ(ViaCrosswalk(path), c.viaLink) << c.what;
    if (c.status == NavMeshPathStatus::PathComplete) {
      EXPECT_LT(Flat(path.corners.back(), {8, 0.2f, 6}), 0.05f) << c.what;
    } else {
      EXPECT_LT(path.corners.back().x, -3.0f) << c.what << ": ends on the near sidewalk";
    }
    EXPECT_EQ(onRoad, c.mask == (kSidewalk | kRoad)) << c.what << ": the road is walked only with its area";
  }
  NavMeshPath path;
  // The start is 20 m from the nearest sidewalk edge, at x = -10.
  EXPECT_FALSE(NavMesh::CalculatePath({-30, 0, 0}, {8, 0.2f, 6}, kAllAreas, path)) << "start off the mesh";
  EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
}

TEST_F(NavTest, CostlyAreaSendsThePathOverTheLink) {
  BuildStreet();
  auto crossesAtTheLink = [] {
    NavMeshPath path;
    NavMesh::CalculatePath({-8, 0.2f, 6}, {8, 0.2f, 6}, kAllAreas, path);
    return path.status == NavMeshPathStatus::PathComplete && ViaCrosswalk(path);
  };
  Frames(1);
  EXPECT_FALSE(crossesAtTheLink()) << "at cost 1 the road is the short way";
  auto* settings = Resources::Load<NavigationSettings>(*device_, "NavigationSettings");
  ASSERT_NE(settings, nullptr);
  // Filling the whole table first gives index 3 a place and leaves the road as the only area with
  // another cost. In rough figures the straight way is 16 m, 6 of them road, and the way over the
  // link is 7.5 + 7 + 7.5 = 22 m. At cost 20 the road part weighs 120, so the straight way comes
  // to 130 and the link wins.
  settings->areaCosts.assign(kMaxAreas, 1.0f);
  settings->areaCosts[3] = 20.0f;
  NavMesh::Build();
  EXPECT_TRUE(crossesAtTheLink());
}

TEST_F(NavTest, CarvingAcrossTheOnlyCorridorFollowsTheObstacleAndEndsWithIt) {
  BuildStreet();
  GameObject* box = GameObject::Create("ParkedCar");
  box->transform().SetPosition({0, 0.5f, 31});
  auto* obstacle = box->AddComponent<NavMeshObstacle>();
  obstacle->shape = NavMeshObstacleShape::Box;
  // The corridor spans z = 30 to 32 and the box is centred at 31, so a depth of 0.6 leaves 0.7 m
  // free on each side.
  obstacle->size = {4, 1, 0.6f};  // along the corridor: it leaves room to pass
  auto path = [] {
    NavMeshPath path;
    NavMesh::CalculatePath({-8, 0, 31}, {8, 0, 31}, kAllAreas, path);
    return path;
  };
  auto status = [&] { return path().status; };
  Frames(1);
  EXPECT_EQ(status(), NavMeshPathStatus::PathComplete) << "not carving: the mesh is whole";
  obstacle->carving = true;
  Frames(1);
  EXPECT_EQ(status(), NavMeshPathStatus::PathComplete) << "carved along the corridor";
  // Now the 4 m side spans z = 29 to 33, more than the corridor's whole width.
  box->transform().SetEulerAngles({0, 90, 0});  // turned across it
  Frames(1);
  EXPECT_EQ(status(), NavMeshPathStatus::PathPartial);
  // The partial path ends in front of the carved strip, so its last corner marks where the carve
  // begins.
  const float edge = path().corners.back().x;
  // Six steps of 5 cm move the box 0.3 m. The check asks for more than 0.1, which is more than two
  // steps, so a carve that followed just the first small move would fail.
  for (int i = 0; i < 6; ++i) {
    box->transform().SetPosition(box->transform().position() + Vector3{0.05f, 0, 0});
    Frames(1);
  }
  EXPECT_GT(path().corners.back().x - edge, 0.1f) << "creeping 5 cm a frame, the carve follows";
  obstacle->carving = false;
  Frames(1);
  EXPECT_EQ(status(), NavMeshPathStatus::PathComplete);
  obstacle->carving = true;
  Frames(1);
  // Carving stays switched on here, so only the object's inactive state can make the corridor
  // whole again.
  box->SetActive(false);
  Frames(1);
  EXPECT_EQ(status(), NavMeshPathStatus::PathComplete) << "deactivation removes the carve";
  box->SetActive(true);
  obstacle->shape = NavMeshObstacleShape::Capsule;
  // A radius of 1 covers the full 2 m width. The object is at y = 0.5 and the centre adds 0.5, so
  // a capsule 2 m high reaches down to y = 0.
  obstacle->radius = 1.0f;
  obstacle->height = 2.0f;
  obstacle->center = {0, 0.5f, 0};  // standing on the floor, like a pedestrian
  Frames(1);
  EXPECT_EQ(status(), NavMeshPathStatus::PathPartial) << "a capsule carves as well";
}

TEST_F(NavTest, AddedMovedChangedOrDisabledLinkRebuildsItsTiles) {
  // Without the road there is a gap between the sidewalks, so a complete path can only come over
  // the link.
  NavMeshLink* link = BuildStreet(false);
  // The goal mirrors the start: -8 walks from left to right, the link's own direction, and 8 walks
  // back.
  auto viaLink = [](float fromX = -8) {
    NavMeshPath path;
    NavMesh::CalculatePath({fromX, 0.2f, 6}, {-fromX, 0.2f, 6}, kPedestrian, path);
    return path.status == NavMeshPathStatus::PathComplete;
  };
  Frames(1);
  EXPECT_TRUE(viaLink());
  EXPECT_TRUE(viaLink(8)) << "both ways";
  link->bidirectional = false;
  Frames(1);
  EXPECT_TRUE(viaLink());
  EXPECT_FALSE(viaLink(8)) << "one way only";
  link->bidirectional = true;
  // The link holds an area index and the mask holds bits. Index 5 is the bit 1 << 5, while the
  // pedestrian mask has bits 0 and 2.
  link->area = 5;  // outside the pedestrian mask
  Frames(1);
  EXPECT_FALSE(viaLink());
  link->area = 2;
  Frames(1);
  EXPECT_TRUE(viaLink(8));
  link->endTransform->SetPosition({6, 0.2f, 0});  // still on the far sidewalk
  Frames(1);
  EXPECT_TRUE(viaLink());
  link->endTransform->SetPosition({2.5f, 0.2f, 0});  // 0.75 m short of the walkable edge: it snaps
  Frames(1);
  EXPECT_TRUE(viaLink());
  // The middle of the gap is 3 m from both sidewalks, too far to snap as the end point did from x
  // = 2.5.
  link->endTransform->SetPosition({0, 0.2f, 0});  // into the gap: nothing to land on
  Frames(1);
  EXPECT_FALSE(viaLink());
  link->endTransform->SetPosition(kRightKerb);
  Frames(1);
  EXPECT_TRUE(viaLink());
  link->SetEnabled(false);
  Frames(1);
  EXPECT_FALSE(viaLink());
  link->SetEnabled(true);  // added to a built mesh
  Frames(1);
  EXPECT_TRUE(viaLink());
  link->autoUpdatePositions = false;
  link->endTransform->SetPosition({0, 0.2f, 0});
  Frames(1);
  EXPECT_TRUE(viaLink()) << "moves are not followed";
  // The end point was moved into the gap earlier, but the link takes that up only with this call,
  // and the mesh shows it after the next frame.
  link->UpdateLink();
  Frames(1);
  EXPECT_FALSE(viaLink()) << "until asked";
}

}  // namespace
}  // namespace nav_test
