/*
 * Steps small physics scenes and checks the enter, stay and exit calls that components get as
 * pairs of colliders, triggers, bodies and controllers start, last and end. Scenes are built with
 * the fixture's helpers; probes log lines such as "zone:enter Mover" or keep collisions for the
 * test to compare. Take hands over the log and empties it, so a result covers just the steps since
 * the previous Take. A change made between two Steps calls acts before the next step, while
 * AtFrameEnd puts it behind a frame's steps, after one more stay.
 */
#include <cmath>
#include <functional>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using EventsTest = PhysicsTest;

// Keeps the handle it was entered with and compares the exit's handle to it.
class Holder : public Behaviour {
  BC_COMPONENT(Holder, Behaviour)
 public:
  // A handle and not a raw pointer, as it is compared after the collider it names has been
  // destroyed.
  Ref<Collider> entered;
  bool exitMatched = false;
  bool exitWasNull = false;
  void TriggerEnterStep(const Ref<Collider>& other) override { entered = other; }
  void TriggerExitStep(const Ref<Collider>& other) override {
    exitMatched = other == entered;
    exitWasNull = other == nullptr;
  }
};

int Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Runs `action` once, inside the next frame after its physics steps (where game code
// disables, deactivates and destroys).
void AtFrameEnd(Device& device, std::function<void()> action) {
  // Copies of the handler share one action through this pointer, so whichever runs first empties
  // it for all. The handler is not removed; in later frames it finds the slot empty and does
  // nothing.
  auto pending = std::make_shared<std::function<void()>>(std::move(action));
  device.AddPhaseHandler(Phase::AfterFrame, [pending](Device&) {
    if (*pending) std::exchange(*pending, nullptr)();
  });
}

// A static trigger zone and a mover (a kinematic sphere body) that steps into it; each case
// ends the pair its own way and expects exactly one exit on each live side.
TEST_F(EventsTest, EveryEnterGetsOneExitWhicheverWayThePairEnds) {
  struct Case {
    const char* name;
    std::function<void(GameObject& mover)> end;
    bool moverHears;   // the mover's side is still live to hear its exit
    const char* other;  // how the zone sees the mover at the exit
    bool reenters;     // a fresh pair starts (a trigger meets a trigger)
  };
  const Case cases[] = {
      {"moving apart", [](GameObject& m) { m.transform().SetPosition(Vector3{20, 0, 0}); }, true, "Mover", false},
      {"disabling its collider", [](GameObject& m) { m.GetComponent<SphereCollider>()->SetEnabled(false); }, true,
       "Mover", false},
      {"changing its layer", [](GameObject& m) { m.SetLayer(9); }, true, "Mover", true},
      {"flipping it to a trigger", [](GameObject& m) { m.GetComponent<SphereCollider>()->SetIsTrigger(true); }, true,
       "Mover", true},
      {"deactivating it", [](GameObject& m) { m.SetActive(false); }, false, "Mover", false},
      {"destroying it", [](GameObject& m) { Destroy(&m); }, false, "null", false},
  };
  // The cases reuse one world with the same names and places, so each must remove its objects and
  // drain the log before the next begins.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* zone = Box("Zone", Vector3::zero, Vector3::one * 2);
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    Probe(zone, "zone");
    GameObject* mover = Sphere("Mover", Vector3{-5, 0, 0}, 0.5f);
    // The last case destroys the mover, which leaves the raw pointer dangling; the handle tells
    // afterwards whether there is still an object to destroy.
    Ref<GameObject> moverRef(mover);
    Body(mover)->SetIsKinematic(true);
    Probe(mover, "mover");
    Steps(2);
    EXPECT_TRUE(Take().empty());
    mover->transform().SetPosition(Vector3::zero);
    Steps(3);
    auto lines = Take();
    EXPECT_EQ(Count(lines, "zone:enter Mover"), 1);
    EXPECT_EQ(Count(lines, "mover:enter Zone"), 1);
    EXPECT_EQ(Count(lines, "zone:stay Mover"), 2);
    AtFrameEnd(*device_, [&] { c.end(*mover); });
    Steps(3);
    lines = Take();
    EXPECT_EQ(Count(lines, std::string("zone:exit ") + c.other), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(Count(lines, "mover:exit Zone"), c.moverHears ? 1 : 0);
    EXPECT_EQ(Count(lines, "zone:enter Mover"), c.reenters ? 1 : 0);
    // The action runs after the first step, which still gives a stay; the second step brings the
    // exit. Where a fresh pair starts, its enter comes with that second step and the third adds
    // another stay.
    EXPECT_EQ(Count(lines, "zone:stay Mover"), c.reenters ? 2 : 1);  // one before the end
    if (GameObject* m = moverRef.get()) Destroy(m);
    Destroy(zone);
    Steps(1);
    Take();
  }
}

// A trigger taken out of a wall from its middle, straight along the side it was found
// touching: its exit comes on the next step, also in a world busy with other pairs (where
// far pairs leave the broadphase only a few at a time).
TEST_F(EventsTest, ATriggerMovedOutFromDeepInsideAWallExitsOnTheNextStep) {
  GameObject* crowd = Box("Crowd", Vector3{50, 0, 0}, Vector3::one * 10);
  crowd->GetComponent<BoxCollider>()->SetIsTrigger(true);
  for (int i = 0; i < 40; ++i) {
    // Rows of seven, one unit apart: i = 39 gives x 51 and z 2. All lie inside the crowd box (x 45
    // to 55, z -5 to 5) and, at radius 0.3, clear of each other.
    GameObject* c = Sphere("C" + std::to_string(i), Vector3{47.0f + static_cast<float>(i % 7), 0, (i / 7) - 3.0f}, 0.3f);
    Body(c)->SetIsKinematic(true);
  }
  GameObject* wall = Box("Wall", Vector3{0, 0, -4}, Vector3{4, 2, 0.5f});
  Probe(wall, "wall");
  GameObject* probe = Sphere("Probe", Vector3::zero, 0.2f, true);
  Probe(probe, "probe");
  Steps(3);
  // The wall spans z -4.25 to -3.75, so the probe's centre lands in its middle. Neither object is
  // given a body.
  probe->transform().SetPosition(Vector3{0, 0, -4});
  Steps(5);
  EXPECT_EQ(Count(Take(), "wall:enter Probe"), 1);
  probe->transform().SetPosition(Vector3::zero);
  Steps(1);
  auto lines = Take();
  EXPECT_EQ(lines, (std::vector<std::string>{"wall:exit Probe", "probe:exit Wall"}));
  Steps(30);
  EXPECT_TRUE(Take().empty());
}

TEST_F(EventsTest, ADestroyedOtherReadsNullButEqualsTheHeldHandle) {
  GameObject* zone = Box("Zone", Vector3::zero, Vector3::one * 2);
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto* holder = zone->AddComponent<Holder>();
  GameObject* mover = Sphere("Mover", Vector3::zero, 0.5f);
  Body(mover)->SetIsKinematic(true);
  Steps(1);
  ASSERT_TRUE(holder->entered);
  // Two steps follow: the mover is destroyed behind the first, and the exit arrives in the second.
  AtFrameEnd(*device_, [&] { Destroy(mover); });
  Steps(2);
  EXPECT_TRUE(holder->exitMatched);
  EXPECT_TRUE(holder->exitWasNull);
}

TEST_F(EventsTest, TriggersOnControllerCarriedObjectsAndCarChildrenPair) {
  // Two players, each a controller with a body-less child trigger, walk into each other.
  auto player = [&](const std::string& name, Vector3 at) {
    GameObject* root = GameObject::Create(name);
    root->transform().SetPosition(at);
    root->AddComponent<CharacterController>()->SetCenter(Vector3{0, 1, 0});
    GameObject* team = Sphere(name + "Trigger", Vector3::zero, 1.0f, true);
    team->transform().SetParent(&root->transform(), false);
    team->transform().SetLocalPosition(Vector3{0, 1, 0});
    team->SetLayer(8);
    Probe(team, name);
    return root;
  };
  Physics::IgnoreLayerCollision(8, 0);  // the team triggers do not see the capsules
  GameObject* police = player("Police", Vector3{-3, 0, 0});
  GameObject* gang = player("Gang", Vector3{3, 0, 0});
  Steps(1);
  EXPECT_TRUE(Take().empty());
  // The roots start 6 apart and each walks 10 x 0.2 = 2 inwards, ending 2 apart, where the team
  // triggers meet. Stepping after each move finds the pair as it forms.
  for (int i = 0; i < 10; ++i) {
    police->GetComponent<CharacterController>()->Move(Vector3{0.2f, 0, 0});
    gang->GetComponent<CharacterController>()->Move(Vector3{-0.2f, 0, 0});
    Steps(1);
  }
  auto lines = Take();
  EXPECT_EQ(Count(lines, "Police:enter GangTrigger"), 1);
  EXPECT_EQ(Count(lines, "Gang:enter PoliceTrigger"), 1);
  EXPECT_EQ(Count(lines, "Police:exit GangTrigger"), 0);

  // A car: a body root with a child trigger; both objects hear the trigger's pair.
  GameObject* car = Box("Car", Vector3{0, 0.5f, 20}, Vector3{2, 1, 4});
  Body(car, 1200)->SetIsKinematic(true);
  Probe(car, "car");
  GameObject* zone = Sphere("Detector", Vector3::zero, 2.0f, true);
  zone->transform().SetParent(&car->transform(), false);
  Probe(zone, "detector");
  // The cone spans x 1.35 to 1.85 and the car's side is at x 1, so they do not touch: the car's
  // enter can come just through its child trigger.
  GameObject* cone = Box("Cone", Vector3{1.6f, 0.5f, 20}, Vector3::one * 0.5f);
  Body(cone, 5)->SetUseGravity(false);
  Steps(2);
  lines = Take();
  EXPECT_EQ(Count(lines, "detector:enter Cone"), 1);
  EXPECT_EQ(Count(lines, "car:enter Cone"), 1);
}

TEST_F(EventsTest, DisablingAControllerEndsItsPairs) {
  GameObject* zone = Box("Zone", Vector3{0, 1, 0}, Vector3::one * 3);
  zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
  Probe(zone, "zone");
  GameObject* player = GameObject::Create("Player");
  player->transform().SetPosition(Vector3{-5, 0, 0});
  auto* cc = player->AddComponent<CharacterController>();
  cc->SetCenter(Vector3{0, 1, 0});
  Steps(1);
  // Moves from x -5 into the zone, which spans -1.5 to 1.5; two steps then give an enter and a
  // stay.
  cc->Move(Vector3{5, 0, 0});
  Steps(2);
  cc->SetEnabled(false);
  Steps(2);
  EXPECT_EQ(Take(), (std::vector<std::string>{"zone:enter Player", "zone:stay Player", "zone:exit Player"}));
}

TEST_F(EventsTest, StillBodylessTriggersNeverPair) {
  GameObject* a = Sphere("A", Vector3::zero, 1.0f, true);
  GameObject* b = Sphere("B", Vector3{0.5f, 0, 0}, 1.0f, true);
  Probe(a, "a");
  Probe(b, "b");
  Steps(5);
  EXPECT_TRUE(Take().empty());
}

TEST_F(EventsTest, ACrateIntoAWallEntersOnceWithItsImpactSpeed) {
  Physics::SetGravity(Vector3::zero);
  GameObject* wall = Box("Wall", Vector3{5, 0, 0}, Vector3{0.2f, 4, 4});
  ContactProbe* wallProbe = Probe(wall, "wall");
  GameObject* crate = Box("Crate", Vector3::zero, Vector3::one);
  // The crate's front at 0.5 meets the wall's face at 4.9 after 4.4 units, about 22 steps of 0.02
  // at speed 10. Without gravity nothing adds to that speed on the way.
  Body(crate, 1200)->SetVelocity(Vector3{10, 0, 0});
  ContactProbe* crateProbe = Probe(crate, "crate");
  Steps(100);
  ASSERT_EQ(crateProbe->enters.size(), 1u);
  const Collision& c = crateProbe->enters[0];
  // Other minus own velocity: 0 - 10 = -10 along x for the crate.
  EXPECT_NEAR(c.relativeVelocity.magnitude(), 10.0f, 0.5f);
  EXPECT_LT(c.relativeVelocity.x, 0.0f);  // the wall approaches the crate
  ASSERT_GE(c.contactCount(), 1);
  EXPECT_LT(c.GetContact(0).normal.x, -0.9f);  // towards the crate
  EXPECT_EQ(c.GetContact(0).thisCollider, Ref<Collider>(crate->GetComponent<BoxCollider>()));
  EXPECT_EQ(c.gameObject, Ref<GameObject>(wall));
  ASSERT_EQ(wallProbe->enters.size(), 1u);
  EXPECT_GT(wallProbe->enters[0].GetContact(0).normal.x, 0.9f);
}

TEST_F(EventsTest, ARestingCrateStaysInContactWhileItSleepsAndAMovingBodyWakesIt) {
  Box("Floor", Vector3{0, -0.5f, 0}, Vector3{20, 1, 20});
  GameObject* crate = Box("Crate", Vector3{0, 0.6f, 0}, Vector3::one);
  Rigidbody* rb = Body(crate, 20);
  ContactProbe* probe = Probe(crate, "crate");
  Steps(200);
  EXPECT_TRUE(rb->IsSleeping());
  // The crate starts 0.1 above the floor, drops and enters once; falling asleep must neither end
  // the contact nor start a new one.
  EXPECT_EQ(probe->enters.size(), 1u);
  EXPECT_EQ(probe->collisionExits, 0);
  // A moving body wakes it.
  GameObject* ball = Sphere("Ball", Vector3{-3, 0.5f, 0}, 0.4f);
  Body(ball, 20)->SetVelocity(Vector3{8, 0, 0});
  Steps(30);
  EXPECT_GT(crate->transform().position().x, 0.3f);
}

TEST_F(EventsTest, KinematicSweepsHitAtTheirSpeedAndTeleportsDoNot) {
  Physics::SetGravity(Vector3::zero);
  struct Case {
    const char* name;
    bool teleport;
    float minSpeed, maxSpeed;
  };
  for (const Case& c : {Case{"MovePosition at 12 m/s", false, 11.0f, 13.0f}, Case{"a 6 m teleport", true, 0.0f, 1.0f}}) {
    SCOPED_TRACE(c.name);
    GameObject* target = Box("Target", Vector3{6, 0, 0}, Vector3::one);
    Body(target, 80);
    ContactProbe* probe = Probe(target, "target");
    GameObject* ram = Box("Ram", Vector3{0, 0, 0}, Vector3::one);
    Rigidbody* rb = Body(ram, 1500);
    rb->SetIsKinematic(true);
    Steps(1);
    if (c.teleport) {
      // The ram's front lands at 5.6, 0.1 inside the target's face at 5.5: a real overlap, yet
      // with hardly any speed, as the ram was placed and not moved.
      ram->transform().SetPosition(Vector3{5.1f, 0, 0});
      Steps(3);
    } else {
      // Each step covers 12 x 0.02 = 0.24 of a gap of 5, so contact comes after about 21 steps.
      // Stopping at the first enter keeps later touches with the pushed target out of the count.
      for (int i = 0; i < 60 && probe->enters.empty(); ++i) {
        rb->MovePosition(ram->transform().position() + Vector3{12 * 0.02f, 0, 0});
        Steps(1);
      }
    }
    ASSERT_EQ(probe->enters.size(), 1u);
    const float speed = probe->enters[0].relativeVelocity.magnitude();
    EXPECT_GE(speed, c.minSpeed);
    EXPECT_LE(speed, c.maxSpeed);
    Destroy(target);
    Destroy(ram);
    Steps(1);
  }
}

TEST_F(EventsTest, IgnoredPairsAndLayersDoNotTouch) {
  Box("Floor", Vector3{0, -0.5f, 0}, Vector3{20, 1, 20});
  GameObject* floor2 = Box("Ledge", Vector3{5, -0.5f, 0}, Vector3{2, 1, 2});
  GameObject* ghost = Box("Ghost", Vector3{5, 2, 0}, Vector3::one);
  ghost->SetLayer(9);
  Body(ghost);
  Physics::IgnoreCollision(ghost->GetComponent<Collider>(), floor2->GetComponent<Collider>());
  Physics::IgnoreLayerCollision(9, 0);
  // Asked with the layers swapped, since the rule holds in either order.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(0, 9));
  Steps(100);
  // Resting on the floor or the ledge would leave the ghost at y 0.5. Falling freely for 100 steps
  // (2 s) takes it about 19.6 down from 2, far below both.
  EXPECT_LT(ghost->transform().position().y, -5.0f);
}

}  // namespace
}  // namespace physics_test
