#include <cmath>

#include "engine/core/template.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

// A two-bone limb: a root bone with a capsule and a child bone joined to it by a character
// joint, both kinematic with trigger colliders while "alive".
class RagdollTest : public PhysicsTest {
 protected:
  RagdollTest() {
    Box("Floor", Vector3{0, -0.5f, 0}, Vector3{40, 1, 40});
    holder_ = GameObject::Create("Player");
    holder_->transform().SetPosition(Vector3{0, 2, 0});
    root_ = Bone("Hips", &holder_->transform(), Vector3::zero);
    arm_ = Bone("Arm", &root_->transform(), Vector3{0.6f, 0, 0});
    auto* joint = arm_->AddComponent<CharacterJoint>();
    joint->SetConnectedBody(root_->GetComponent<Rigidbody>());
    joint->SetAnchor(Vector3{-0.3f, 0, 0});
    joint->SetAxis(Vector3::right);
    joint->swing1Limit.limit = 30;
    joint->swing2Limit.limit = 30;
  }
  GameObject* Bone(const std::string& name, Transform* parent, Vector3 local) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(parent, false);
    go->transform().SetLocalPosition(local);
    auto* cap = go->AddComponent<CapsuleCollider>();
    cap->SetDirection(0);
    cap->SetRadius(0.1f);
    cap->SetHeight(0.6f);
    cap->SetIsTrigger(true);
    Rigidbody* rb = Body(go, 5);
    rb->SetIsKinematic(true);
    return go;
  }
  void SetRagdoll(bool on, Vector3 velocity = Vector3::zero) {
    for (GameObject* b : {root_, arm_}) {
      b->GetComponent<Rigidbody>()->SetIsKinematic(!on);
      b->GetComponent<CapsuleCollider>()->SetIsTrigger(!on);
    }
    if (on) {
      for (GameObject* b : {root_, arm_}) b->GetComponent<Rigidbody>()->SetVelocity(velocity);
      root_->transform().SetParent(nullptr);
    } else {
      root_->transform().SetParent(&holder_->transform(), false);
      root_->transform().SetLocalPosition(Vector3::zero);
      root_->transform().SetLocalRotation(Quaternion::identity);
    }
  }
  GameObject* holder_;
  GameObject* root_;
  GameObject* arm_;
};

TEST_F(RagdollTest, BonesFollowTheAnimationThenFallWithinTheirLimitsAndReattach) {
  // Alive: the animation writes the bones and they stay where written.
  for (int i = 0; i < 10; ++i) {
    arm_->transform().SetLocalRotation(Quaternion::Euler(0, 0, 5.0f * i));
    holder_->transform().SetPosition(Vector3{0.1f * i, 2, 0});
    Steps(1);
  }
  EXPECT_NEAR(root_->transform().position().x, 0.9f, 1e-4f);
  EXPECT_NEAR(arm_->transform().localEulerAngles().z, 45.0f, 1e-2f);
  EXPECT_TRUE(Physics::Raycast(Vector3{0.9f, 5, 0}, Vector3::down, 10.0f));  // live bones are hit as triggers

  // Ragdoll: dynamic, keeping the player's velocity.
  arm_->transform().SetLocalRotation(Quaternion::identity);
  SetRagdoll(true, Vector3{4, 0, 0});
  Steps(1);
  EXPECT_NEAR(root_->GetComponent<Rigidbody>()->velocity().x, 4.0f, 0.3f);
  EXPECT_EQ(root_->transform().parent(), nullptr);
  Steps(150);
  EXPECT_LT(root_->transform().position().y, 0.3f);
  EXPECT_GT(root_->transform().position().x, 1.5f);
  // The joint holds: the arm stays attached at its anchor and within its swing.
  const Vector3 hinge = root_->transform().TransformPoint(Vector3{0.3f, 0, 0});
  const Vector3 armEnd = arm_->transform().TransformPoint(Vector3{-0.3f, 0, 0});
  EXPECT_LT(Vector3::Distance(hinge, armEnd), 0.05f);
  EXPECT_LT(Vector3::Angle(root_->transform().right(), arm_->transform().right()), 45.0f);

  // Back alive: kinematic, re-attached at local zero, still.
  SetRagdoll(false);
  Steps(3);
  EXPECT_EQ(root_->transform().position(), holder_->transform().position());
  EXPECT_EQ(root_->GetComponent<Rigidbody>()->velocity(), Vector3::zero);
  EXPECT_TRUE(root_->GetComponent<Rigidbody>()->isKinematic());
}

// A copied limb is joined within itself, never to the original's bone.
TEST_F(RagdollTest, ACopiedLimbIsJoinedToItsOwnBone) {
  GameObject* copy = Instantiate(*holder_, Vector3{5, 2, 0}, Quaternion::identity);
  ASSERT_NE(copy, nullptr);
  auto* joint = copy->transform().Find("Hips/Arm")->gameObject().GetComponent<CharacterJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->connectedBody().get(), copy->transform().Find("Hips")->gameObject().GetComponent<Rigidbody>());
  EXPECT_EQ(arm_->GetComponent<CharacterJoint>()->connectedBody().get(), root_->GetComponent<Rigidbody>());
}

TEST_F(RagdollTest, ADriveJointPullsABodyToAKinematicHandle) {
  GameObject* handle = Sphere("Handle", Vector3{10, 3, 0}, 0.1f, true);
  Body(handle)->SetIsKinematic(true);
  GameObject* crate = Box("Crate", Vector3{10, 0.5f, 0}, Vector3::one);
  Body(crate, 20);
  auto* drag = crate->AddComponent<ConfigurableJoint>();
  drag->SetConnectedBody(handle->GetComponent<Rigidbody>());
  drag->SetAutoConfigureConnectedAnchor(false);
  drag->SetConnectedAnchor(Vector3::zero);
  drag->xDrive = drag->yDrive = drag->zDrive = JointDrive{600, 6};
  Steps(200);
  EXPECT_LT(Vector3::Distance(crate->transform().position(), Vector3{10, 3, 0}), 0.6f);
  // Removing the handle's body frees the crate: it falls back.
  Destroy(handle->GetComponent<Rigidbody>());
  Steps(150);
  EXPECT_LT(crate->transform().position().y, 0.6f);
}

using DriveTest = PhysicsTest;

// A body held to the world by a joint with its anchor at the body's centre.
ConfigurableJoint* WorldJoint(GameObject* go) {
  auto* joint = go->AddComponent<ConfigurableJoint>();
  joint->SetAxis(Vector3::up);
  joint->SetSecondaryAxis(Vector3::forward);
  return joint;
}

TEST_F(DriveTest, TheMaximumForceCapsWhatADriveCanLift) {
  struct Case {
    float maxForce;
    float height;
  };
  // 100 kg weighs 981 N: a 500 N drive cannot lift it; 5,000 N and unlimited ones raise it to
  // 3 m less the spring's sag.
  const Case cases[] = {{500.0f, 0.5f}, {5000.0f, 2.8f}, {Mathf::Infinity, 2.8f}};
  Box("Floor", Vector3{0, -0.5f, 0}, Vector3{40, 1, 40});
  std::vector<GameObject*> crates;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GameObject* crate = Box("Crate", Vector3{-5.0f + 5.0f * float(i), 0.5f, 0}, Vector3::one);
    Body(crate, 100);
    auto* joint = WorldJoint(crate);
    joint->targetPosition = Vector3{-2.5f, 0, 0};  // the joint's x is up
    joint->xDrive = JointDrive{5000, 1000, cases[i].maxForce};
    crates.push_back(crate);
  }
  Steps(250);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_NEAR(crates[i]->transform().position().y, cases[i].height, 0.15f) << "max force " << cases[i].maxForce;
  }
}

TEST_F(DriveTest, AVelocityDriveFollowsTheJointAxesOrTheWorldAxes) {
  Physics::SetGravity(Vector3::zero);
  struct Case {
    bool worldSpace;
    Vector3 velocity;
  };
  // The joint's x is the world's up; in world space the drive's x is the world's x.
  const Case cases[] = {{false, Vector3{0, -2, 0}}, {true, Vector3{-2, 0, 0}}};
  std::vector<Rigidbody*> bodies;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    GameObject* go = Sphere("Ball", Vector3{0, 0, 5.0f * float(i)}, 0.5f);
    bodies.push_back(Body(go, 10));
    auto* joint = WorldJoint(go);
    joint->configuredInWorldSpace = cases[i].worldSpace;
    joint->targetVelocity = Vector3{2, 0, 0};
    joint->xDrive = JointDrive{0, 500};
  }
  Steps(50);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_LT(Vector3::Distance(bodies[i]->velocity(), cases[i].velocity), 0.05f)
        << "world space " << cases[i].worldSpace;
  }
}

TEST_F(DriveTest, ASlerpDriveTurnsAboutTheAxisOfTheWholeTurn) {
  Physics::SetGravity(Vector3::zero);
  GameObject* ball = Sphere("Ball", Vector3::zero, 0.5f);
  Body(ball, 10);
  auto* joint = WorldJoint(ball);
  joint->SetAxis(Vector3::right);  // the joint's frame is the world's
  joint->SetSecondaryAxis(Vector3::up);
  const Vector3 axis = Vector3{1, 1, 0}.normalized();
  joint->targetRotation = Quaternion::AngleAxis(120.0f, axis);
  joint->rotationDriveMode = RotationDriveMode::Slerp;
  joint->slerpDrive = JointDrive{40, 8};
  // The joint frame turns to the inverse of the target: -120 degrees about the axis, all the
  // way about that one axis.
  const Quaternion goal = Quaternion::Inverse(Quaternion::AngleAxis(120.0f, axis));
  for (int i = 0; i < 10; ++i) {
    Steps(5);
    const Quaternion q = ball->transform().rotation();
    const Vector3 turnAxis{q.x, q.y, q.z};
    if (turnAxis.magnitude() > 0.01f) {
      EXPECT_GT(std::fabs(Vector3::Dot(turnAxis.normalized(), axis)), 0.999f) << "step " << i * 5;
    }
  }
  Steps(250);
  EXPECT_LT(Quaternion::Angle(ball->transform().rotation(), goal), 1.0f);
}

}  // namespace
}  // namespace physics_test
