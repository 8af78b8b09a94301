// Agents: binding, planning, walking over the crosswalk link, braking, avoidance, carving,
// transform writes, the per-device capacity, and isolation between devices.

#include <vector>

#include "engine/core/template.h"
#include "nav_fixture.h"

namespace nav_test {
namespace {

TEST_F(NavTest, AgentStopsAtTheLinkReportsItAndCrossesByHandOrByItself) {
  NavMeshLink* link = BuildStreet(false);
  struct Case {
    const char* what;
    Vector3 from, to;
    bool autoTraverse;
    bool autoBraking;
    // Expected end of the link. The near kerb is its mirror image through the origin, so the start
    // is checked as -1 times this.
    Vector3 farKerb;
  };
  const Case cases[] = {
      {"left to right, completed by hand, braking", {-8, 0.2f, 5}, {8, 0.2f, 5}, false, true, kRightKerb},
      {"right to left, crossing by itself, not braking", {8, 0.2f, -5}, {-8, 0.2f, -5}, true, false, kLeftKerb},
  };
  for (const Case& c : cases) {
    NavMeshAgent* agent = AddAgent(c.from);
    agent->autoTraverseOffMeshLink = c.autoTraverse;
    agent->autoBraking = c.autoBraking;
    ASSERT_TRUE(agent->isOnNavMesh()) << c.what;
    ASSERT_TRUE(agent->SetDestination(c.to)) << c.what;
    EXPECT_TRUE(agent->hasPath()) << c.what;
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete) << c.what;
    EXPECT_GT(agent->remainingDistance(), 16.0f) << c.what;
    ASSERT_TRUE(FramesUntil([&] { return agent->isOnOffMeshLink(); })) << c.what;
    const OffMeshLinkData data = agent->currentOffMeshLinkData();
    EXPECT_TRUE(data.valid) << c.what;
    EXPECT_LT(Flat(data.endPos, c.farKerb), 0.3f) << c.what;
    EXPECT_LT(Flat(data.startPos, -1.0f * c.farKerb), 0.3f) << c.what;
    EXPECT_LT(Flat(agent->transform().position(), data.startPos), 0.05f) << c.what;
    EXPECT_TRUE(data.owner == Ref<Component>(link)) << c.what;
    Frames(1);
    EXPECT_TRUE(agent->isOnOffMeshLink()) << c.what << ": it stands there until the next update at least";
    if (!c.autoTraverse) {
      // Standing is not a matter of time here: without automatic crossing the agent waits for
      // CompleteOffMeshLink, which moves it on within the call, with no frame in between.
      Frames(10);
      EXPECT_TRUE(agent->isOnOffMeshLink()) << c.what;
      EXPECT_LT(Flat(agent->transform().position(), data.startPos), 0.05f) << c.what;
      agent->CompleteOffMeshLink();
      EXPECT_FALSE(agent->isOnOffMeshLink()) << c.what;
      EXPECT_LT(Flat(agent->transform().position(), data.endPos), 0.05f) << c.what << ": at the end at once";
    }
    // Unit direction of the last leg, with height removed so the kerb cannot tilt it. Projected
    // onto it, a position before the destination is negative and one beyond it positive, so the
    // maximum from 0 keeps only real overshoot.
    const Vector3 approach = Vector3::Scale(c.to - c.farKerb, {1, 0, 1}).normalized();
    float overshoot = 0.0f;  // beyond the end, along the last leg
    float lastSpeed = -1.0f;  // within 10 cm of the end
    // The predicate also samples the walk frame by frame. At 2 m/s and 0.02 s a step is 4 cm, so
    // the window from 1 to 10 cm is wide enough to catch a full-speed walker; the last sample in
    // it stays in lastSpeed.
    ASSERT_TRUE(FramesUntil([&] {
      const Vector3 past = Vector3::Scale(agent->transform().position() - c.to, {1, 0, 1});
      overshoot = std::max(overshoot, Vector3::Dot(past, approach));
      const float left = agent->remainingDistance();
      if (left > 0.01f && left < 0.1f && !agent->isOnOffMeshLink()) lastSpeed = agent->velocity().magnitude();
      return left < 0.01f && !agent->isOnOffMeshLink();
    })) << c.what;
    Frames(10);
    EXPECT_LT(Flat(agent->transform().position(), c.to), 0.05f) << c.what;
    EXPECT_NEAR(agent->transform().position().y, 0.2f, 0.01f) << c.what << ": standing on the kerb";
    EXPECT_LT(overshoot, 0.001f) << c.what << ": it stops at the end";
    if (c.autoBraking) EXPECT_LT(lastSpeed, 1.6f) << c.what << ": slowing down";
    else EXPECT_GT(lastSpeed, 1.95f) << c.what << ": at full speed to the end";
    EXPECT_LT(agent->velocity().magnitude(), 1e-3f) << c.what;
    EXPECT_TRUE(agent->hasPath()) << c.what << ": the path lasts until it is reset";
    agent->ResetPath();
    EXPECT_FALSE(agent->hasPath()) << c.what;
    Destroy(agent->gameObject());
    Frames(1);
  }
}

TEST_F(NavTest, AgentOffTheMeshOrDisabledRefusesDestinations) {
  BuildStreet();
  struct Case {
    const char* what;
    Vector3 at;
    bool enabled;
    // Expected answer for binding, for SetDestination and for hasPath alike; the warning is
    // expected exactly when it is false.
    bool onMesh;
  };
  const Case cases[] = {
      {"on the sidewalk, half a metre up", {-6, 0.7f, 0}, true, true},
      {"5 m beside the sidewalk", {-15, 0.2f, 0}, true, false},
      {"3 m above the sidewalk", {-6, 3.2f, 0}, true, false},
      {"disabled on the sidewalk", {-6, 0.2f, 0}, false, false},
  };
  for (const Case& c : cases) {
    NavMeshAgent* agent = AddAgent(c.at, kAllAreas);
    agent->SetEnabled(c.enabled);
    EXPECT_EQ(agent->isOnNavMesh(), c.onMesh) << c.what << ": binding happens at enable";
    log().ClearRecent();
    EXPECT_EQ(agent->SetDestination({6, 0.2f, 0}), c.onMesh) << c.what;
    EXPECT_EQ(log().Contains(LogLevel::Warning, "SetDestination"), !c.onMesh) << c.what;
    EXPECT_EQ(agent->hasPath(), c.onMesh) << c.what;
    Destroy(agent->gameObject());
    Frames(1);
  }
  NavMeshAgent* agent = AddAgent({-6, 0.2f, 0}, kAllAreas);
  ASSERT_TRUE(agent->SetDestination({6, 0.2f, 0}));
  // No frame runs between these calls or before the check, so the path must go within them rather
  // than in a later update.
  agent->SetEnabled(false);
  agent->SetEnabled(true);
  EXPECT_FALSE(agent->hasPath()) << "disabling drops the path";
}

TEST_F(NavTest, TransformWriteWarpsAndReplansSoTheDesiredVelocityFollowsThePath) {
  BuildStreet(false);
  NavMeshAgent* agent = AddAgent({-8, 0.2f, 5});
  // At 1 m/s a frame covers 2 cm, well inside the 0.1 m allowed below. The huge acceleration and
  // turning rate remove any run-up, so the desired velocity is not blurred by slow turning.
  agent->speed = 1.0f;
  agent->acceleration = 100000.0f;
  agent->angularSpeed = 100000.0f;
  ASSERT_TRUE(agent->SetDestination({8, 0.2f, -5}));
  // The first plan starts at z 5 and this place is at z -6, so a path kept from the old start
  // would lead elsewhere.
  const Vector3 placed{-8, 0.2f, -6};
  for (int i = 0; i < 5; ++i) {
    agent->transform().SetPosition(placed);  // placed by hand every frame
    Frames(1);
  }
  const Vector3 toLink = (kLeftKerb - placed).normalized();
  EXPECT_GT(Vector3::Dot(agent->desiredVelocity().normalized(), toLink), 0.95f);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_LT(Flat(agent->transform().position(), placed), 0.1f) << "it moved at most one frame from there";
  // No frame runs between the write and the request, so planning must take the new transform
  // position: from z 6 to z 8 is 2 m.
  agent->transform().SetPosition({-6, 0.2f, 6});
  ASSERT_TRUE(agent->SetDestination({-6, 0.2f, 8}));
  EXPECT_NEAR(agent->remainingDistance(), 2.0f, 0.05f) << "planned from where it was just put";
  agent->transform().SetPosition({-15, 0.2f, 0});
  Frames(1);
  EXPECT_FALSE(agent->isOnNavMesh()) << "written off the mesh";
}

TEST_F(NavTest, CarvingAcrossAWalkersPathMakesItPartialAndRemovingItRestoresIt) {
  BuildStreet();
  NavMeshAgent* agent = AddAgent({-8, 0, 31}, kAllAreas);
  ASSERT_TRUE(agent->SetDestination({8, 0, 31}));
  Frames(10);
  GameObject* box = GameObject::Create("StoppedCar");
  box->transform().SetPosition({0, 0.5f, 31});
  auto* obstacle = box->AddComponent<NavMeshObstacle>();
  obstacle->size = {1.5f, 1, 4};  // 4 m across the 2 m corridor
  obstacle->carving = true;
  Frames(1);
  EXPECT_TRUE(agent->isPathPartial()) << "the crossing agent planned again";
  // 8 s at 2 m/s would cover the whole 16 m, so still being short of the box means that the agent
  // waits, not that it is slow.
  Frames(400);
  EXPECT_LT(agent->transform().position().x, -0.75f) << "it waits before the carve";
  Destroy(*box);
  Frames(2);
  EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete);
  ASSERT_TRUE(FramesUntil([&] { return agent->remainingDistance() < 0.01f; }));
  EXPECT_LT(Flat(agent->transform().position(), {8, 0, 31}), 0.05f);
}

TEST_F(NavTest, StandingObstacleIsAvoidedWithoutCarvingEvenBesideACrowd) {
  BuildStreet();
  for (int crowd : {0, 24}) {
    GameObject* post = GameObject::Create("Pedestrian");
    post->transform().SetPosition({-6.5f, 1.2f, 0});
    auto* obstacle = post->AddComponent<NavMeshObstacle>();
    obstacle->shape = NavMeshObstacleShape::Capsule;
    obstacle->radius = 0.3f;
    std::vector<NavMeshAgent*> standing;  // three rows beside the way, all within reach
    for (int i = 0; i < crowd; ++i) {
      // i % 3 picks x from -8, -8.5 and -9, and i / 3, an integer division, the step along z from
      // -2 to 1.5. For i = 7 that is column 1, row 2: (-8.5, -1).
      standing.push_back(AddAgent({-8.0f - 0.5f * (i % 3), 0.2f, -2.0f + 0.5f * (i / 3)}));
    }
    NavMeshAgent* agent = AddAgent({-6.5f, 0.2f, -6}, kAllAreas);
    ASSERT_TRUE(agent->SetDestination({-6.5f, 0.2f, 6}));
    float nearest = Mathf::Infinity;
    ASSERT_TRUE(FramesUntil([&] {
      nearest = std::min(nearest, Flat(agent->transform().position(), post->transform().position()));
      return agent->remainingDistance() < 0.01f;
    })) << crowd;
    EXPECT_GT(nearest, 0.45f) << crowd << " standing: it went round (radii 0.25 + 0.3)";
    EXPECT_EQ(agent->pathStatus(), NavMeshPathStatus::PathComplete) << crowd << ": the mesh is not cut";
    Destroy(*post);
    Destroy(agent->gameObject());
    for (NavMeshAgent* a : standing) Destroy(a->gameObject());
    Frames(1);
  }
}

// A lower priority number matters more. An agent gives way to others whose number is equal or
// lower and ignores those with a higher one: with 50 against 10, A steps aside and B walks
// straight. Avoidance type 0 turns giving way off for that agent alone.
TEST_F(NavTest, HeadOnWalkersAvoidOnlyAgentsNotAboveTheirPriority) {
  BuildStreet();
  struct Case {
    const char* what;
    int typeA, priorityA, typeB, priorityB;
    bool aSwerves, bSwerves;
  };
  const Case cases[] = {
      {"equal priorities: both give way", 4, 50, 4, 50, true, true},
      {"A without avoidance walks straight", 0, 50, 4, 50, false, true},
      {"B's lower number: B ignores A", 4, 50, 4, 10, true, false},
      {"lowest quality still avoids", 1, 50, 1, 50, true, true},
  };
  for (const Case& c : cases) {
    // Both start on the line x = -6.5, 14 m apart and heading for each other's place, so without
    // giving way they would meet head on.
    NavMeshAgent* a = AddAgent({-6.5f, 0.2f, -7}, kSidewalk, "A");
    NavMeshAgent* b = AddAgent({-6.5f, 0.2f, 7}, kSidewalk, "B");
    a->obstacleAvoidanceType = c.typeA;
    a->avoidancePriority = c.priorityA;
    b->obstacleAvoidanceType = c.typeB;
    b->avoidancePriority = c.priorityB;
    ASSERT_TRUE(a->SetDestination({-6.5f, 0.2f, 7})) << c.what;
    ASSERT_TRUE(b->SetDestination({-6.5f, 0.2f, -7})) << c.what;
    float swerveA = 0.0f, swerveB = 0.0f;
    for (int i = 0; i < 600; ++i) {
      Frames(1);
      swerveA = std::max(swerveA, std::fabs(a->transform().position().x + 6.5f));
      swerveB = std::max(swerveB, std::fabs(b->transform().position().x + 6.5f));
    }
    // Swerving is a clear step aside; walking straight is not moving sideways at all.
    auto check = [&](float swerve, bool swerves, const char* who) {
      if (swerves) EXPECT_GT(swerve, 0.1f) << c.what << ": " << who;
      else EXPECT_LT(swerve, 0.01f) << c.what << ": " << who;
    };
    check(swerveA, c.aSwerves, "A");
    check(swerveB, c.bSwerves, "B");
    Destroy(a->gameObject());
    Destroy(b->gameObject());
    Frames(1);
  }
}

TEST_F(NavTest, OtherAgentTypesUseTypeZeroAndLogOnce) {
  BuildStreet();
  for (int i = 0; i < 2; ++i) {
    NavMeshAgent* agent = AddAgent({-6, 0.2f, 2.0f * i});
    // Binding happens at enable, so the type is changed while disabled and takes effect on
    // enabling.
    agent->SetEnabled(false);
    agent->agentTypeID = 7;
    agent->SetEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());
  }
  std::size_t lines = 0;
  for (const LogLine& l : log().Recent()) lines += l.text.find("agent type 7") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1u);
}

TEST_F(NavTest, AgentsMoveAndTurnOncePerFrameOnScaledTimeAtTheirBaseOffset) {
  BuildStreet();
  struct Case {
    double timeScale;
    float baseOffset;
    float walked;  // in 10 frames of 0.02 s at 2 m/s, from rest with a large acceleration
    float yaw;     // turned from facing +z towards +x at 120 degrees a second
  };
  // Scaled time is 10 x 0.02 s x scale. At scale 1 that is 0.2 s: 2 m/s gives 0.4 m and 120
  // degrees a second gives 24. Half the scale halves both, and 0 leaves the agent where it stood.
  // Moving twice a frame would give 0.8 m and 48 degrees.
  const Case cases[] = {{1.0, 0.0f, 0.4f, 24.0f}, {0.5, 1.0f, 0.2f, 12.0f}, {0.0, 0.5f, 0.0f, 0.0f}};
  float z = -8;
  for (const Case& c : cases) {
    NavMeshAgent* agent = AddAgent({-8, 0.2f + c.baseOffset, z});
    agent->baseOffset = c.baseOffset;
    agent->acceleration = 1e6f;
    ASSERT_TRUE(agent->SetDestination({-4, 0.2f, z}));
    device_->time().SetTimeScale(c.timeScale);
    Frames(10);
    EXPECT_NEAR(agent->transform().position().x, -8.0f + c.walked, 0.01f) << "time scale " << c.timeScale;
    EXPECT_NEAR(agent->transform().position().y, 0.2f + c.baseOffset, 0.01f) << "time scale " << c.timeScale;
    EXPECT_NEAR(agent->transform().eulerAngles().y, c.yaw, 0.1f) << "time scale " << c.timeScale;
    // Earlier agents are not destroyed, so each case gets its own lane 2 m further on.
    z += 2;
  }
}

TEST_F(NavTest, StoppingDistanceEndsTheWalkShortOfTheDestination) {
  BuildStreet();
  NavMeshAgent* agent = AddAgent({-8, 0.2f, -8});
  agent->stoppingDistance = 1.0f;
  ASSERT_TRUE(agent->SetDestination({-4, 0.2f, -8}));
  Frames(200);
  // The walk ends 1 m early, at -4 - 1 = -5, while remainingDistance still measures to the
  // destination and therefore stays at 1. Code that waits for it to reach 0 would not see this
  // walk end.
  EXPECT_NEAR(agent->transform().position().x, -5.0f, 0.1f);
  EXPECT_NEAR(agent->remainingDistance(), 1.0f, 0.1f);
  EXPECT_LT(agent->velocity().magnitude(), 1e-3f);
  EXPECT_TRUE(agent->hasPath());
}

TEST_F(NavTest, CopiedLinkUsesTheCopysEnds) {
  BuildStreet(false);
  GameObject* from = GameObject::Create("Crossing");
  from->transform().SetPosition({-3.5f, 0.2f, 30.5f});
  GameObject* to = GameObject::Create("FarKerb");
  // The end is a child of the link's object, so Instantiate copies both together.
  to->transform().SetParent(&from->transform());
  to->transform().SetLocalPosition({7, 0, 0});
  auto* link = from->AddComponent<NavMeshLink>();
  link->startTransform = &from->transform();
  link->endTransform = &to->transform();
  GameObject* copy = Instantiate(*from, {-3.5f, 0.2f, 6}, Quaternion::identity);
  from->SetActive(false);
  Frames(1);
  NavMeshLink* copied = copy->GetComponent<NavMeshLink>();
  ASSERT_NE(copied, nullptr);
  // A reference inside the copied tree must point at the copy's own child; still pointing at the
  // original's, the link would run from the new place to the old far end.
  EXPECT_TRUE(copied->endTransform == Ref<Transform>(copy->transform().GetChild(0)));
  NavMeshPath path;
  NavMesh::CalculatePath({-8, 0.2f, 6}, {8, 0.2f, 6}, kPedestrian, path);
  EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
}

TEST_F(NavTest, AgentsBeyondTheDeviceCapacityStayOffTheMesh) {
  BuildStreet();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 129; ++i) agents.push_back(AddAgent({-9.0f + 0.05f * i, 0.2f, -9.0f + 0.1f * i}));
  EXPECT_TRUE(agents[127]->isOnNavMesh());
  EXPECT_FALSE(agents[128]->isOnNavMesh());
  EXPECT_TRUE(log().Contains(LogLevel::Error, "agents"));
  agents[0]->SetEnabled(false);
  // Binding happens at enable, so the refused agent is switched off and on to try again. Its
  // success from the same position shows that capacity, not the place, kept it out.
  agents[128]->SetEnabled(false);
  agents[128]->SetEnabled(true);
  EXPECT_TRUE(agents[128]->isOnNavMesh()) << "a freed place is taken";
}

// Three walkers crossing the street towards each other, optionally with a fourth standing in
// the way; every walker's pose after every frame.
struct Crossing {
  // Held by reference, so the device has to outlive the Crossing.
  Device& device;
  std::vector<NavMeshAgent*> walkers;
  std::vector<Vector3> poses;

  // The scope makes the given device current while the street and agents are created, so they land
  // in it and not in another device; it ends with the constructor.
  Crossing(Device& d, bool blocker) : device(d) {
    Device::Scope scope(device);
    BuildStreet();
    walkers = {AddAgent({-8, 0.2f, 2}, kAllAreas), AddAgent({8, 0.2f, 2}, kAllAreas), AddAgent({-8, 0.2f, -2})};
    walkers[0]->SetDestination({8, 0.2f, 2});
    walkers[1]->SetDestination({-8, 0.2f, 2});
    walkers[2]->SetDestination({8, 0.2f, -2});
    // The blocker is left out of walkers, so the recorded poses have the same count with and
    // without it and can be compared one by one. It stands on walker 0's line.
    if (blocker) AddAgent({-4, 0.2f, 2}, kAllAreas, "Standing")->avoidancePriority = 0;
  }
  void Step() {
    device.Frame(0.02);
    for (NavMeshAgent* w : walkers) poses.push_back(w->transform().position());
  }
};

// Compares without tolerance, so the smallest difference in one frame of one walker makes two runs
// differ.
bool SamePoses(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  }
  return true;
}

TEST(NavScenes, EachLoadedLevelGetsItsOwnMesh) {
  auto content = NavContent();
  content->AddScene("Street", [] { BuildStreet(); });
  // Lies about 100 m from the street, so neither scene's mesh can answer for the other within the
  // 0.5 m search.
  content->AddScene("Yard", [] { Slab("Yard", {100, -1, 100}, {110, 0, 110}); });
  DeviceSettings settings;
  settings.consoleLogLevel = LogLevel::Off;
  Device device(settings, content);
  Device::Scope scope(device);
  NavMeshHit hit;
  SceneManager::LoadScene("Street");
  EXPECT_TRUE(NavMesh::SamplePosition({-6, 0.2f, 0}, hit, 0.5f, kAllAreas));
  SceneManager::LoadScene("Yard");
  EXPECT_FALSE(NavMesh::SamplePosition({-6, 0.2f, 0}, hit, 0.5f, kAllAreas)) << "the street is gone";
  EXPECT_TRUE(NavMesh::SamplePosition({105, 0, 105}, hit, 0.5f, kAllAreas));
}

TEST(NavDevices, DevicesNeverSeeEachOthersAgentsAndRunsRepeat) {
  auto first = MakeDevice(0);
  Crossing alone(*first, false);
  for (int i = 0; i < 500; ++i) alone.Step();  // 10 s

  auto a = MakeDevice(1);
  auto b = MakeDevice(2);
  Crossing again(*a, false);
  Crossing blocked(*b, true);  // same places, plus a standing agent on the other device
  // The two devices take turns frame by frame, so state leaking from blocked into again would show
  // as poses unlike the baseline's.
  for (int i = 0; i < 500; ++i) {
    again.Step();
    blocked.Step();
  }
  EXPECT_TRUE(SamePoses(again.poses, alone.poses)) << "a repeated run gives the same poses";
  EXPECT_FALSE(SamePoses(blocked.poses, alone.poses)) << "the standing agent is avoided on its own device";
  EXPECT_LT(Flat(again.walkers[0]->transform().position(), {8, 0.2f, 2}), 0.1f);
}

}  // namespace
}  // namespace nav_test
