/*
 * Builds a four-wheeled car on a floor, steps it 0.02 s at a time and checks what the wheels
 * report: ground hit, slip, travel, rpm and pose. Each test calls Build once, lets the car settle
 * where it needs a steady start, then writes torques, steering or velocity and steps again. Most
 * results are held to a range; exact values are expected where a wheel has no contact or the body
 * is kinematic.
 */
#include <cmath>
#include <limits>

#include "physics_fixture.h"

namespace physics_test {
namespace {

// A 1,200 kg car on the usual suspension (spring 40000, damper 1500, target 0.5, distance
// 0.2, wheel mass body / 20) on a long floor, tilted by `slope` degrees about x.
class WheelTest : public PhysicsTest {
 protected:
  // At the default height the wheel mounts are at 0.76 - 0.3 = 0.46. A fully hanging wheel would
  // reach down to 0.46 - 0.2 - 0.35 = -0.09, below the floor top at 0, so the ground is within
  // reach from the start.
  void Build(float slope = 0.0f, float distance = 0.2f, Vector3 at = Vector3{0, 0.76f, 0}) {
    Box("Floor", Vector3{0, -0.5f, 0}, Vector3{200, 1, 1000}, Quaternion::Euler(slope, 0, 0));
    car_ = GameObject::Create("Car");
    car_->transform().SetPositionAndRotation(at, Quaternion::Euler(slope, 0, 0));
    car_->AddComponent<BoxCollider>()->SetSize(Vector3{1.8f, 0.5f, 4});
    body_ = Body(car_, 1200);
    body_->SetMaxAngularVelocity(6);
    const Vector3 corners[] = {{-0.8f, -0.3f, 1.4f}, {0.8f, -0.3f, 1.4f}, {-0.8f, -0.3f, -1.4f}, {0.8f, -0.3f, -1.4f}};
    // Wheels 0 and 1 are the front pair, 2 and 3 the rear; Rear and the steering in the tests rely
    // on these indices.
    for (int i = 0; i < 4; ++i) {
      GameObject* w = GameObject::Create(i < 2 ? "Front" : "Rear");
      w->transform().SetParent(&car_->transform(), false);
      w->transform().SetLocalPosition(corners[i]);
      WheelCollider* wc = w->AddComponent<WheelCollider>();
      wc->SetRadius(0.35f);
      wc->SetSuspensionDistance(distance);
      wc->SetSuspensionSpring(JointSpring{40000, 1500, 0.5f});
      wc->SetMass(1200.0f / 20.0f);
      wheels_[i] = wc;
    }
  }
  // Writes both torques, so Rear(0, 0) also releases a brake set earlier.
  void Rear(float motor, float brake) {
    for (int i = 2; i < 4; ++i) {
      wheels_[i]->SetMotorTorque(motor);
      wheels_[i]->SetBrakeTorque(brake);
    }
  }
  WheelHit Hit(int i) {
    WheelHit h;
    wheels_[i]->GetGroundHit(h);
    return h;
  }

  GameObject* car_ = nullptr;
  Rigidbody* body_ = nullptr;
  WheelCollider* wheels_[4] = {};
};

TEST_F(WheelTest, AtRestTheSlipsAreNilTheTravelIsInsideAndTheCarSleeps) {
  Build();
  Steps(150);
  for (int i = 0; i < 4; ++i) {
    WheelHit h;
    ASSERT_TRUE(wheels_[i]->GetGroundHit(h));
    EXPECT_LT(std::fabs(h.forwardSlip), 0.01f);
    EXPECT_LT(std::fabs(h.sidewaysSlip), 0.01f);
    EXPECT_GT(wheels_[i]->travel(), 0.0f);
    EXPECT_LT(wheels_[i]->travel(), 1.0f);
    // Each wheel carries a quarter of the 1,200 kg, about 2943 N.
    EXPECT_NEAR(h.force, 300 * 9.81f, 300.0f);
  }
  EXPECT_LT(body_->velocity().magnitude(), 0.01f);
  EXPECT_LT(body_->angularVelocity().magnitude(), 0.01f);
  EXPECT_TRUE(body_->IsSleeping());
  // A parked car rewriting the same inputs sleeps on; a new value wakes it.
  Rear(0, 0);
  Steps(1);
  EXPECT_TRUE(body_->IsSleeping());
  Rear(0, 100);
  // No step runs in between: writing the new torque has to wake the body at once.
  EXPECT_FALSE(body_->IsSleeping());
  Rear(0, 0);
  Steps(100);
  // Sixty seconds later nothing has gained energy.
  const float y = car_->transform().position().y;
  Steps(3000);
  EXPECT_NEAR(car_->transform().position().y, y, 0.01f);
  EXPECT_LT(body_->velocity().magnitude(), 0.01f);
}

TEST_F(WheelTest, DrivingBrakingAndTurningGiveTheSlipsTheAidsExpect) {
  Build();
  Steps(50);
  // Full throttle from rest spins the rear.
  Rear(3000, 0);
  float rearSlip = 0;
  for (int i = 0; i < 25; ++i) {
    Steps(1);
    rearSlip = std::max(rearSlip, Hit(2).forwardSlip);
  }
  EXPECT_GT(rearSlip, 0.25f);
  // Coasting at 20 m/s rolls without slip.
  Rear(0, 0);
  body_->SetVelocity(Vector3{0, 0, 20});
  Steps(150);
  const float speed = body_->velocity().magnitude();
  EXPECT_GT(speed, 15.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT(std::fabs(Hit(i).forwardSlip), 0.05f);
    EXPECT_LT(std::fabs(Hit(i).sidewaysSlip), 0.05f);
    // Turns rpm into the speed of the tread with the radius of 0.35; at 20 m/s a freely rolling
    // wheel makes about 546 rpm.
    EXPECT_NEAR(wheels_[i]->rpm() * 2 * Mathf::PI / 60 * 0.35f, speed, speed * 0.1f);
  }
  // Full brake locks the front.
  for (auto* w : wheels_) w->SetBrakeTorque(1e5f);
  Steps(5);
  EXPECT_LT(Hit(0).forwardSlip, -0.35f);
  // A handbrake turn slides the rear.
  for (auto* w : wheels_) w->SetBrakeTorque(0);
  // The velocity points along the car's own forward axis, so the slide measured below comes from
  // the turn and not from a sideways start.
  body_->SetVelocity(car_->transform().forward() * 15.0f);
  wheels_[0]->SetSteerAngle(30);
  wheels_[1]->SetSteerAngle(30);
  Rear(0, 1e5f);
  float side = 0;
  for (int i = 0; i < 50; ++i) {
    Steps(1);
    side = std::max(side, std::fabs(Hit(2).sidewaysSlip));
  }
  EXPECT_GT(side, 0.25f);
  // Reverse.
  Rear(0, 0);
  wheels_[0]->SetSteerAngle(0);
  wheels_[1]->SetSteerAngle(0);
  body_->SetVelocity(Vector3::zero);
  body_->SetAngularVelocity(Vector3::zero);
  Steps(50);
  Rear(-800, 0);
  Steps(50);
  EXPECT_LT(wheels_[2]->rpm(), 0.0f);
}

TEST_F(WheelTest, AirborneTheHitIsZeroAndTheWheelHangsOut) {
  Build(0, 0.2f, Vector3{0, 20, 0});
  Steps(2);
  WheelHit h;
  // A nonzero force beforehand shows that a miss overwrites the struct instead of leaving it as it
  // was.
  h.force = 1;
  EXPECT_FALSE(wheels_[0]->GetGroundHit(h));
  EXPECT_EQ(h.point, Vector3::zero);
  EXPECT_EQ(h.normal, Vector3::zero);
  EXPECT_EQ(h.force, 0.0f);
  EXPECT_EQ(h.forwardSlip, 0.0f);
  EXPECT_FALSE(h.collider);
  EXPECT_EQ(wheels_[0]->travel(), 1.0f);
  Vector3 pose;
  Quaternion rot;
  wheels_[0]->GetWorldPose(pose, rot);
  EXPECT_NEAR((wheels_[0]->transform().position() - pose).magnitude(), 0.2f, 1e-4f);
}

TEST_F(WheelTest, OnAKinematicBodyAWheelFindsTheGroundButNeitherPushesNorSpins) {
  // The mounts are at 0.4 and a wheel standing on the floor has its centre at 0.35, so the travel
  // is 0.05 / 0.2 = 0.25, inside the range checked below.
  Build(0, 0.2f, Vector3{0, 0.7f, 0});
  body_->SetIsKinematic(true);
  Rear(2000, 0);
  Steps(10);
  WheelHit h;
  EXPECT_TRUE(wheels_[2]->GetGroundHit(h));
  EXPECT_EQ(wheels_[2]->rpm(), 0.0f);
  EXPECT_EQ(car_->transform().position(), (Vector3{0, 0.7f, 0}));
  EXPECT_GT(wheels_[2]->travel(), 0.0f);
  EXPECT_LT(wheels_[2]->travel(), 0.5f);
}

TEST_F(WheelTest, ALongerSuspensionLiftsTheBody) {
  Build();
  Steps(100);
  const float low = car_->transform().position().y;
  for (auto* w : wheels_) w->SetSuspensionDistance(0.4f);
  Steps(100);
  EXPECT_NEAR(car_->transform().position().y - low, 0.1f, 0.02f);  // target 0.5 of 0.2 m more
}

TEST_F(WheelTest, ABrakedCarHoldsOnASlopeAndAHugeBrakeStaysFinite) {
  Build(-10, 0.2f, Vector3{0, 0.78f, 0});
  for (auto* w : wheels_) w->SetBrakeTorque(std::numeric_limits<float>::max());
  Steps(100);
  // Sampled after 2 s, so settling does not count as creep; the limit applies to the 10 s that
  // follow.
  const Vector3 start = car_->transform().position();
  Steps(500);
  EXPECT_LT((car_->transform().position() - start).magnitude(), 0.05f);
  for (auto* w : wheels_) {
    EXPECT_TRUE(std::isfinite(w->rpm()));
    Vector3 p;
    Quaternion q;
    w->GetWorldPose(p, q);
    // A NaN or infinity in any part makes the sum non-finite, so one check covers the whole pose.
    EXPECT_TRUE(std::isfinite(p.x + p.y + p.z + q.x + q.y + q.z + q.w));
  }
}

}  // namespace
}  // namespace physics_test
