#include <cmath>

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

}  // namespace
}  // namespace physics_test
