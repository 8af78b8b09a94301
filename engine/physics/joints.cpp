// Joints: Bullet's 6-degree-of-freedom constraint holds the limits and is rebuilt when a
// joint's settings or bodies change; the drives are our own forces, applied every step.

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/world.h"

namespace engine::physics {

// Copies the settings but not entry_: the registration belongs to the source joint, and the copy
// registers itself in EnableStep.
Joint::Joint(const Joint& other)
    : Behaviour(other),
      connectedBody_(other.connectedBody_),
      anchor_(other.anchor_),
      connectedAnchor_(other.connectedAnchor_),
      autoConnected_(other.autoConnected_),
      axis_(other.axis_),
      secondaryAxis_(other.secondaryAxis_),
      enableCollision_(other.enableCollision_) {}

// Handles a joint destroyed while still registered. Without a current device or a physics world
// there is nothing to remove it from.
Joint::~Joint() {
  if (entry_ != nullptr) {
    if (PhysicsWorld* w = Device::Current() ? Device::Current()->FindLocal<PhysicsWorld>() : nullptr) w->RemoveJoint(*this);
  }
}

// Only registers the joint; UpdateJoints builds the constraint, once the body entries can be
// looked up.
void Joint::EnableStep() {
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->AddJoint(*this);
}

void Joint::DisableStep() {
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->RemoveJoint(*this);
}

namespace {

// The joint's frame in a body's object space: x along `axis`, y along `secondary`.
btMatrix3x3 JointBasis(Vector3 axis, Vector3 secondary) {
  // A zero axis falls back to right, since it cannot be normalized.
  Vector3 x = axis.sqrMagnitude() > 1e-12f ? axis.normalized() : Vector3::right;
  // Removes the part of secondary along x, so the axes are perpendicular: axis (1,0,0) with
  // secondary (1,1,0) gives y = (0,1,0).
  Vector3 y = secondary - x * Vector3::Dot(secondary, x);
  // A secondary parallel to the axis leaves nothing, so y is derived from up, or from forward when
  // x is itself nearly vertical.
  if (y.sqrMagnitude() < 1e-12f) y = std::fabs(x.y) < 0.9f ? Vector3::up - x * x.y : Vector3::forward - x * x.z;
  y = y.normalized();
  const Vector3 z = Vector3::Cross(x, y);
  // btMatrix3x3 takes its elements row by row, so this order puts the axes in the columns.
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// Lower > upper leaves an axis free.
void Range(ConfigurableJointMotion m, float lo, float hi, btScalar& outLo, btScalar& outHi) {
  if (m == ConfigurableJointMotion::Locked) {
    outLo = outHi = 0;
  } else if (m == ConfigurableJointMotion::Limited) {
    // Sorted because a reversed pair would read as free: limits of 30 and -20 become -20 to 30.
    outLo = std::min(lo, hi);
    outHi = std::max(lo, hi);
  } else {
    outLo = 1;
    outHi = -1;
  }
}

bool Active(const JointDrive& d) { return d.positionSpring > 0.0f || d.positionDamper > 0.0f; }

// The spring-damper force along one axis of effective mass `m`, solved implicitly over the
// step (so any stiffness is stable), capped at the drive's maximum force.
float DriveForce(const JointDrive& d, float error, float velocity, float targetVelocity, float m, float dt) {
  const float ks = d.positionSpring > 0.0f ? d.positionSpring : 0.0f;
  const float kd = d.positionDamper > 0.0f ? d.positionDamper : 0.0f;
  // EffectiveMass returns zero when neither body can be moved. The negated test also stops NaN.
  if (!(m > 0.0f)) return 0.0f;
  // Spring and damper are evaluated at the velocity the step will end with; the mass factor below
  // accounts for the force's own effect on it. With spring 100, no damper, error 1, mass 1, dt 0.1
  // and no velocity, the raw 100 is scaled by 1 / (1 + 1) to 50.
  float f = ks * (error - dt * velocity) + kd * (targetVelocity - velocity);
  // An infinite mass would give infinity over infinity, which is NaN; its limiting factor is 1, so
  // the scaling is skipped.
  if (std::isfinite(m)) f *= m / (m + dt * kd + dt * dt * ks);
  // A negative maximum counts as zero, which also keeps the clamp bounds in order.
  const float cap = d.maximumForce >= 0.0f ? d.maximumForce : 0.0f;
  return std::clamp(f, -cap, cap);
}

// The effective mass of two bodies against a push along `n` (inverse masses summed), or
// against a turn about `n` when `angular`.
float EffectiveMass(const BodyEntry* a, const BodyEntry* b, const btVector3& n, bool angular) {
  float inv = 0.0f;
  for (const BodyEntry* e : {a, b}) {
    if (e == nullptr || e->kinematic) continue;
    inv += angular ? float(n.dot(e->rb->getInvInertiaTensorWorld() * n)) : float(e->rb->getInvMass());
  }
  return inv > 0.0f ? 1.0f / inv : 0.0f;
}

}  // namespace

// Rebuilds only the constraints whose settings or body entries changed, and caches the bodies and
// frames that ApplyDrives reads, so it has to run before the drives.
void PhysicsWorld::UpdateJoints() {
  for (auto& [id, je] : joints_) {
    Joint* joint = je->joint;
    if (joint == nullptr) continue;
    Rigidbody* own = joint->GetComponent<Rigidbody>();
    BodyEntry* a = own != nullptr ? EntryOf(*own) : nullptr;
    Rigidbody* other = joint->connectedBody().get();
    BodyEntry* b = other != nullptr ? EntryOf(*other) : nullptr;
    // The reference is set but no longer yields a body. This is kept apart from a reference that
    // was never set, which would attach the joint to the world.
    const bool lostBody = other == nullptr && joint->connectedBody() != nullptr;
    // A joint with a body but no constraint is tried again on each call; one without a body of its
    // own counts as settled.
    if (!joint->dirty() && je->a == a && je->b == b && (je->constraint || a == nullptr)) continue;
    // Bullet's world holds a plain pointer, so the constraint must leave it before the reset
    // destroys it.
    if (je->constraint) dynamicsWorld_->removeConstraint(je->constraint.get());
    je->constraint.reset();
    je->a = a;
    je->b = b;
    joint->ClearDirty();
    // A joint whose body (or connected body) is gone holds nothing.
    if (a == nullptr || lostBody || (other != nullptr && b == nullptr)) continue;

    const btMatrix3x3 basis = JointBasis(joint->axis(), joint->secondaryAxis());
    // Bullet puts a body's origin at its centre of mass, so the anchor is shifted: anchor (0,1,0)
    // with com (0,0.5,0) becomes (0,0.5,0).
    btTransform frameA(basis, ToBt(joint->anchor() - a->com));
    const btTransform worldA = a->rb->getWorldTransform() * frameA;
    btTransform frameB;
    if (joint->autoConfigureConnectedAnchor()) {
      const Vector3 anchorWorld = FromBt(worldA.getOrigin());
      // Stored in the joint itself, in the connected transform's space, or in world space when
      // there is no connected body.
      joint->connectedAnchor_ = b != nullptr ? b->body->transform().InverseTransformPoint(anchorWorld) : anchorWorld;
    }
    if (b != nullptr) {
      frameB.setOrigin(ToBt(joint->connectedAnchor() - b->com));
      // Chosen so both joint frames have the same orientation now. Angles are therefore measured
      // from the pose at build time, and a rebuild makes the current pose the new zero.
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
    // Equal linear limits of zero pin the anchors together. Twist is about the joint's x, the
    // swings about y and z; a swing limit of 30 degrees becomes plus or minus 0.524 radians.
    if (auto* cj = dynamic_cast<CharacterJoint*>(joint)) {
      c->setLinearLowerLimit(btVector3(0, 0, 0));
      c->setLinearUpperLimit(btVector3(0, 0, 0));
      c->setAngularLowerLimit(btVector3(cj->lowTwistLimit.limit * d2r, -cj->swing1Limit.limit * d2r,
                                        -cj->swing2Limit.limit * d2r));
      c->setAngularUpperLimit(btVector3(cj->highTwistLimit.limit * d2r, cj->swing1Limit.limit * d2r,
                                        cj->swing2Limit.limit * d2r));
    } else if (auto* cf = dynamic_cast<ConfigurableJoint*>(joint)) {
      const float l = cf->linearLimit.limit;
      // Slots 0 to 2 are the linear axes, 3 to 5 the angular ones in radians.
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
    }
    // ApplyDrives works from these copies, so they must match the frames given to the constraint.
    je->frameA = frameA;
    je->frameB = frameB;
    // Bullet's flag disables collision between the linked bodies, hence the negation.
    dynamicsWorld_->addConstraint(c.get(), !joint->enableCollision());
    // Sleeping bodies would not respond to the new limits.
    WakeBody(*a);
    if (b != nullptr) WakeBody(*b);
    // The entry owns the constraint; the pointer given to the world stays valid because the move
    // does not relocate the object.
    je->constraint = std::move(c);
  }
}

// Adds drive forces and torques to the body entries' accumulators, with the opposite on the
// connected body; the constraint's limits are untouched.
void PhysicsWorld::ApplyDrives(float dt) {
  for (auto& [id, je] : joints_) {
    auto* cf = dynamic_cast<ConfigurableJoint*>(je->joint);
    // Without a constraint, UpdateJoints did not attach the joint and the cached frames may be
    // stale.
    if (cf == nullptr || !je->constraint || je->a == nullptr) continue;
    const bool slerp = cf->rotationDriveMode == RotationDriveMode::Slerp;
    const bool linear = Active(cf->xDrive) || Active(cf->yDrive) || Active(cf->zDrive);
    const bool angular = slerp ? Active(cf->slerpDrive) : Active(cf->angularXDrive) || Active(cf->angularYZDrive);
    if (!linear && !angular) continue;
    BodyEntry* a = je->a;
    BodyEntry* b = je->b;
    const btTransform worldA = a->rb->getWorldTransform() * je->frameA;
    // With no connected body, frameB is already in world space.
    const btTransform worldB = b != nullptr ? b->rb->getWorldTransform() * je->frameB : je->frameB;
    // The drive axes: the connected side's joint frame, or the world's.
    const btMatrix3x3 axes = cf->configuredInWorldSpace ? btMatrix3x3::getIdentity() : worldB.getBasis();
    const btVector3 comA = a->rb->getCenterOfMassPosition();
    // Velocity of the body's material at world point p; a null entry is the world, at rest.
    auto pointVelocity = [](const BodyEntry* e, const btVector3& p) {
      if (e == nullptr) return btVector3(0, 0, 0);
      return e->rb->getLinearVelocity() + e->rb->getAngularVelocity().cross(p - e->rb->getCenterOfMassPosition());
    };
    // A force applied away from the centre of mass also turns the body, so its lever arm adds to
    // the torque.
    auto push = [&](const btVector3& force, const btVector3& torque, const btVector3& pa, const btVector3& pb) {
      a->force += force;
      a->torque += (pa - comA).cross(force) + torque;
      if (b != nullptr) {
        b->force -= force;
        b->torque -= (pb - b->rb->getCenterOfMassPosition()).cross(force) + torque;
      }
    };
    if (linear) {
      // The body's anchor is driven to the connected anchor minus targetPosition, at minus
      // targetVelocity, along each drive axis.
      const btVector3 pa = worldA.getOrigin();
      const btVector3 pb = worldB.getOrigin();
      const btVector3 offset = axes.transpose() * (pa - pb);
      // Both velocities are taken at pa, so two bodies turning together as one rigid piece show no
      // relative motion.
      const btVector3 vel = axes.transpose() * (pointVelocity(a, pa) - pointVelocity(b, pa));
      const JointDrive* drives[3] = {&cf->xDrive, &cf->yDrive, &cf->zDrive};
      btVector3 force(0, 0, 0);
      for (int i = 0; i < 3; ++i) {
        if (!Active(*drives[i])) continue;
        const btVector3 n = axes.getColumn(i);
        const float m = EffectiveMass(a, b, n, false);
        // With targetPosition.x 2 and an offset of -0.5 the error is -1.5, pushing towards an
        // offset of -2.
        const float f = DriveForce(*drives[i], -cf->targetPosition[i] - float(offset[i]), float(vel[i]),
                                   -cf->targetVelocity[i], m, dt);
        force += n * f;
      }
      push(force, btVector3(0, 0, 0), pa, pb);
    }
    if (angular) {
      // The body's joint frame is turned to the connected one's times the inverse of
      // targetRotation (in the world's frame when so configured).
      const btQuaternion qb = worldB.getRotation();
      const btQuaternion qa = worldA.getRotation();
      const btQuaternion target = ToBt(cf->targetRotation).inverse();
      const btQuaternion wanted = cf->configuredInWorldSpace ? target * qb : qb * target;
      // The world-space turn that, applied on the left of qa, gives wanted.
      btQuaternion error = wanted * qa.inverse();
      // q and -q are the same rotation; a non-negative w selects the shorter way, so 270 degrees
      // becomes 90 the other way.
      if (error.getW() < 0) error = -error;
      const btVector3 axis(error.getX(), error.getY(), error.getZ());
      const btScalar s = axis.length();
      // Turns the quaternion into axis times angle. With s 0.5 and w 0.866 the half angle is 30
      // degrees, giving 1.047 radians. A tiny s is treated as no turn, avoiding a division by
      // zero.
      const btVector3 rotation =
          s > 1e-9f ? axis / s * (2.0f * std::atan2(float(s), float(error.getW()))) : btVector3(0, 0, 0);
      btVector3 spin = a->rb->getAngularVelocity();
      if (b != nullptr) spin -= b->rb->getAngularVelocity();
      btVector3 torque(0, 0, 0);
      if (slerp) {
        // One drive about the axis of the whole turn, capped on the torque's size.
        const float angle = float(rotation.length());
        // At the target the error has no axis, so the spin's axis is used and the damper still
        // acts. With neither, the default axis yields no torque.
        btVector3 n(1, 0, 0);
        if (angle > 1e-9f) {
          n = rotation / angle;
        } else if (spin.length2() > 1e-12f) {
          n = spin.normalized();
        }
        const float m = EffectiveMass(a, b, n, true);
        const float along = float(spin.dot(n));
        // The drive about n, plus the damper alone against the spin across it.
        JointDrive unlimited = cf->slerpDrive;
        // The cap applies to the combined torque below; capping the two perpendicular parts
        // separately would let their sum exceed it.
        unlimited.maximumForce = Mathf::Infinity;
        JointDrive damperOnly = unlimited;
        damperOnly.positionSpring = 0.0f;
        torque = n * DriveForce(unlimited, angle, along, 0.0f, m, dt);
        const btVector3 across = spin - n * along;
        if (across.length2() > 1e-12f) {
          const btVector3 t = across.normalized();
          torque += t * DriveForce(damperOnly, 0.0f, float(across.length()), 0.0f, EffectiveMass(a, b, t, true), dt);
        }
        const float cap = std::max(0.0f, cf->slerpDrive.maximumForce);
        // Scales the vector without changing its direction: parts of 30 and 40 make 50, and a cap
        // of 25 halves both. The length is above zero here, so the division is defined.
        if (torque.length() > cap) torque *= cap / torque.length();
      } else {
        const btVector3 r = axes.transpose() * rotation;
        const btVector3 w = axes.transpose() * spin;
        for (int i = 0; i < 3; ++i) {
          // Y and z share one drive, but each axis is solved and capped separately.
          const JointDrive& d = i == 0 ? cf->angularXDrive : cf->angularYZDrive;
          if (!Active(d)) continue;
          const btVector3 n = axes.getColumn(i);
          torque += n * DriveForce(d, float(r[i]), float(w[i]), 0.0f, EffectiveMass(a, b, n, true), dt);
        }
      }
      // A pure torque: with zero force the two points have no effect.
      push(btVector3(0, 0, 0), torque, worldA.getOrigin(), worldB.getOrigin());
    }
  }
}

}  // namespace engine::physics
