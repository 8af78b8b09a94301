// The draggable crate across three devices: B takes it (the view, a spring joint at the drag
// point) while A and C hold their copy still; dragging the joint too far drops it everywhere;
// and a member who does not own the crate cannot freeze it on the others.

#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "game/world/world_calls.h"
#include "tests/game/world/world_fixture.h"

namespace world_test {
namespace {

using game::kz_DraggableObject;

class DragScenario : public YardScenario {
 protected:
  kz_DraggableObject& Crate(int d) { return Get<kz_DraggableObject>(d, "Crate"); }
  engine::physics::Rigidbody& Body(int d) { return *Crate(d).body; }
  int Owner(int d) { return On(d, [&] { return Crate(d).view()->ownerActor(); }); }
  bool Held(int d) { return Body(d).isKinematic() && !Body(d).useGravity(); }
};

TEST_F(DragScenario, TheDraggerTakesTheCrateTheOthersHoldItAndAFarDragDropsIt) {
  const Vector3 at = PositionOf(kB, "Crate") + Vector3{0, 0.25f, 0};  // its top
  On(kB, [&] {
    Crate(kB).CameraPoint = at;
    Crate(kB).Take();
  });
  EXPECT_EQ(Owner(kB), Actor(kB));
  EXPECT_TRUE(Crate(kB).isDrag);
  On(kB, [&] {
    ASSERT_TRUE(Crate(kB).Join);
    EXPECT_EQ(Crate(kB).Join->gameObject().name(), "DragJoin");
    EXPECT_EQ(Crate(kB).Join->parent(), nullptr);
    EXPECT_EQ(Crate(kB).Join->position(), at);
    auto* joint = Crate(kB).Join->gameObject().GetComponent<engine::physics::ConfigurableJoint>();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->connectedBody().get(), &Body(kB));
    EXPECT_TRUE(joint->configuredInWorldSpace);
    EXPECT_EQ(joint->rotationDriveMode, engine::physics::RotationDriveMode::Slerp);
    for (const engine::physics::JointDrive* drive : {&joint->xDrive, &joint->yDrive, &joint->zDrive, &joint->slerpDrive}) {
      EXPECT_EQ(drive->positionSpring, 600.0f);
      EXPECT_EQ(drive->positionDamper, 6.0f);
      EXPECT_EQ(drive->maximumForce, engine::Mathf::Infinity);
    }
    EXPECT_TRUE(Crate(kB).Join->gameObject().GetComponent<engine::physics::Rigidbody>()->isKinematic());
    EXPECT_FALSE(Body(kB).isKinematic());
    EXPECT_TRUE(Body(kB).useGravity());
  });
  Until([&] { return Held(kA) && Held(kC); }, 2.0);
  for (int d : {kA, kC}) {
    EXPECT_EQ(Owner(d), Actor(kB));
    EXPECT_TRUE(Crate(d).isDrag);
    EXPECT_EQ(On(d, [&] { return Crate(d).OwnerID(); }), "p1-id");
  }
  // The joint carries B's crate: raised 1 m, it lifts the crate, which hangs a little below
  // it on the 600 N/m spring (20 kg sag about a third of a metre).
  On(kB, [&] { Crate(kB).Drag(at + Vector3{0, 1, 0}); });
  RunFor(1.5);
  EXPECT_TRUE(Crate(kB).isDrag);
  EXPECT_GT(PositionOf(kB, "Crate").y, 0.5f);
  EXPECT_LT(PositionOf(kB, "Crate").y, 1.0f);

  // 2.1 m away: dropped here, and the others let theirs fall again.
  On(kB, [&] { Crate(kB).Drag(PositionOf(kB, "Crate") + Vector3{2.1f, 0, 0}); });
  EXPECT_FALSE(Crate(kB).isDrag);
  RunFor(0.05);
  EXPECT_FALSE(On(kB, [] { return GameObject::Find("DragJoin") != nullptr; }));
  Until([&] { return !Crate(kA).isDrag && !Crate(kC).isDrag; }, 2.0);
  for (int d : {kA, kC}) {
    EXPECT_FALSE(Body(d).isKinematic());
    EXPECT_TRUE(Body(d).useGravity());
  }
}

TEST_F(DragScenario, ACallFromAMemberWhoDoesNotOwnTheCrateIsIgnoredWithAWarning) {
  On(kB, [&] {
    Crate(kB).CameraPoint = PositionOf(kB, "Crate");
    Crate(kB).Take();
    Crate(kB).Drop();
  });
  Until([&] { return Owner(kA) == Actor(kB) && Owner(kC) == Actor(kB); }, 2.0);
  RunFor(0.5);
  On(kC, [&] { Crate(kC).view()->Call(game::world_calls::kRpcDraggable, engine::net::Target::Others, true); });
  RunFor(1.0);
  for (int d : {kA, kB}) {
    EXPECT_FALSE(Crate(d).isDrag) << "device " << d;
    EXPECT_FALSE(Body(d).isKinematic()) << "device " << d;
    EXPECT_TRUE(On(d, [&] { return D(d).log().Contains(engine::LogLevel::Warning, "RpcDraggable from actor " +
                                                                                       std::to_string(Actor(kC))); }))
        << "device " << d;
  }
}

}  // namespace
}  // namespace world_test
