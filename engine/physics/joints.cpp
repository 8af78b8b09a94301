// Joints: Bullet's 6-degree-of-freedom spring constraint, rebuilt when a joint's settings or
// bodies change.

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <cmath>

#include "engine/physics/world.h"

namespace engine::physics {

Joint::Joint(const Joint& other)
    : Behaviour(other),
      connectedBody_(other.connectedBody_),
      anchor_(other.anchor_),
      connectedAnchor_(other.connectedAnchor_),
      autoConnected_(other.autoConnected_),
      axis_(other.axis_),
      secondaryAxis_(other.secondaryAxis_),
      enableCollision_(other.enableCollision_) {}

Joint::~Joint() {
  if (entry_ != nullptr) {
    if (PhysicsWorld* w = Device::Current() ? Device::Current()->FindLocal<PhysicsWorld>() : nullptr) w->RemoveJoint(*this);
  }
}

void Joint::EnableStep() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddJoint(*this);
}

void Joint::DisableStep() {
  if (PhysicsWorld* w = PhysicsWorld::Current()) w->RemoveJoint(*this);
}

namespace {

// The joint's frame in a body's object space: x along `axis`, y along `secondary`.
btMatrix3x3 JointBasis(Vector3 axis, Vector3 secondary) {
  Vector3 x = axis.sqrMagnitude() > 1e-12f ? axis.normalized() : Vector3::right;
  Vector3 y = secondary - x * Vector3::Dot(secondary, x);
  if (y.sqrMagnitude() < 1e-12f) y = std::fabs(x.y) < 0.9f ? Vector3::up - x * x.y : Vector3::forward - x * x.z;
  y = y.normalized();
  const Vector3 z = Vector3::Cross(x, y);
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// Lower > upper leaves an axis free.
void Range(ConfigurableJointMotion m, float lo, float hi, btScalar& outLo, btScalar& outHi) {
  if (m == ConfigurableJointMotion::Locked) {
    outLo = outHi = 0;
  } else if (m == ConfigurableJointMotion::Limited) {
    outLo = std::min(lo, hi);
    outHi = std::max(lo, hi);
  } else {
    outLo = 1;
    outHi = -1;
  }
}

void Drive(btGeneric6DofSpring2Constraint& c, int index, const JointDrive& d, btScalar target) {
  if (d.positionSpring <= 0.0f && d.positionDamper <= 0.0f) return;
  c.enableSpring(index, true);
  c.setStiffness(index, d.positionSpring);
  c.setDamping(index, d.positionDamper);
  c.setEquilibriumPoint(index, target);
}

}  // namespace

void PhysicsWorld::UpdateJoints() {
  for (auto& [id, je] : joints_) {
    Joint* joint = je->joint;
    if (joint == nullptr) continue;
    Rigidbody* own = joint->GetComponent<Rigidbody>();
    BodyEntry* a = own != nullptr ? EntryOf(*own) : nullptr;
    Rigidbody* other = joint->connectedBody().get();
    BodyEntry* b = other != nullptr ? EntryOf(*other) : nullptr;
    const bool lostBody = other == nullptr && joint->connectedBody() != nullptr;
    if (!joint->dirty() && je->a == a && je->b == b && (je->constraint || a == nullptr)) continue;
    if (je->constraint) dynamicsWorld_->removeConstraint(je->constraint.get());
    je->constraint.reset();
    je->a = a;
    je->b = b;
    joint->ClearDirty();
    // A joint whose body (or connected body) is gone holds nothing.
    if (a == nullptr || lostBody || (other != nullptr && b == nullptr)) continue;

    const btMatrix3x3 basis = JointBasis(joint->axis(), joint->secondaryAxis());
    btTransform frameA(basis, ToBt(joint->anchor() - a->com));
    const btTransform worldA = a->rb->getWorldTransform() * frameA;
    btTransform frameB;
    if (joint->autoConfigureConnectedAnchor()) {
      const Vector3 anchorWorld = FromBt(worldA.getOrigin());
      joint->connectedAnchor_ = b != nullptr ? b->body->transform().InverseTransformPoint(anchorWorld) : anchorWorld;
    }
    if (b != nullptr) {
      frameB.setOrigin(ToBt(joint->connectedAnchor() - b->com));
      frameB.setBasis(b->rb->getWorldTransform().getBasis().transpose() * worldA.getBasis());
    } else {
      frameB.setOrigin(ToBt(joint->connectedAnchor()));
      frameB.setBasis(worldA.getBasis());
    }
    std::unique_ptr<btGeneric6DofSpring2Constraint> c;
    if (b != nullptr) {
      c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, *b->rb, frameA, frameB);
    } else {
      // Against the world: Bullet takes the world frame as the single body's second frame.
      c = std::make_unique<btGeneric6DofSpring2Constraint>(*a->rb, frameA);
      c->setFrames(frameA, frameB);
    }
    const float d2r = Mathf::Deg2Rad;
    if (auto* cj = dynamic_cast<CharacterJoint*>(joint)) {
      c->setLinearLowerLimit(btVector3(0, 0, 0));
      c->setLinearUpperLimit(btVector3(0, 0, 0));
      c->setAngularLowerLimit(btVector3(cj->lowTwistLimit.limit * d2r, -cj->swing1Limit.limit * d2r,
                                        -cj->swing2Limit.limit * d2r));
      c->setAngularUpperLimit(btVector3(cj->highTwistLimit.limit * d2r, cj->swing1Limit.limit * d2r,
                                        cj->swing2Limit.limit * d2r));
    } else if (auto* cf = dynamic_cast<ConfigurableJoint*>(joint)) {
      const float l = cf->linearLimit.limit;
      btScalar lo[6], hi[6];
      Range(cf->xMotion, -l, l, lo[0], hi[0]);
      Range(cf->yMotion, -l, l, lo[1], hi[1]);
      Range(cf->zMotion, -l, l, lo[2], hi[2]);
      Range(cf->angularXMotion, cf->lowAngularXLimit.limit * d2r, cf->highAngularXLimit.limit * d2r, lo[3], hi[3]);
      Range(cf->angularYMotion, -cf->angularYLimit.limit * d2r, cf->angularYLimit.limit * d2r, lo[4], hi[4]);
      Range(cf->angularZMotion, -cf->angularZLimit.limit * d2r, cf->angularZLimit.limit * d2r, lo[5], hi[5]);
      c->setLinearLowerLimit(btVector3(lo[0], lo[1], lo[2]));
      c->setLinearUpperLimit(btVector3(hi[0], hi[1], hi[2]));
      c->setAngularLowerLimit(btVector3(lo[3], lo[4], lo[5]));
      c->setAngularUpperLimit(btVector3(hi[3], hi[4], hi[5]));
      Drive(*c, 0, cf->xDrive, cf->targetPosition.x);
      Drive(*c, 1, cf->yDrive, cf->targetPosition.y);
      Drive(*c, 2, cf->zDrive, cf->targetPosition.z);
      const Vector3 target = cf->targetRotation.eulerAngles();
      auto angle = [](float deg) { return Mathf::DeltaAngle(0.0f, deg) * Mathf::Deg2Rad; };
      const bool slerp = cf->rotationDriveMode == RotationDriveMode::Slerp;
      Drive(*c, 3, slerp ? cf->slerpDrive : cf->angularXDrive, angle(target.x));
      Drive(*c, 4, slerp ? cf->slerpDrive : cf->angularYZDrive, angle(target.y));
      Drive(*c, 5, slerp ? cf->slerpDrive : cf->angularYZDrive, angle(target.z));
    }
    dynamicsWorld_->addConstraint(c.get(), !joint->enableCollision());
    WakeBody(*a);
    if (b != nullptr) WakeBody(*b);
    je->constraint = std::move(c);
  }
}

}  // namespace engine::physics
