// The wheel collider: a ray suspension with a preloaded spring and damper, and a tyre whose
// forces follow slip curves, on top of the body's gathered forces.
//
// Geometry: the wheel object's position is the wheel centre at full compression; a -up ray of
// suspensionDistance + radius finds the ground. Extension e in [0, distance] gives the travel
// e / distance. Spin: I = mass * r^2 / 2. The patch force never exceeds what cancels the patch
// velocity within the step, so slow wheels hold like static friction and fast ones follow the
// curves; wheel spin and patch are solved together so a light wheel stays stable.

#include <algorithm>
#include <cmath>

#include "engine/physics/world.h"

namespace engine::physics {

namespace {

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// Smooth rise (a sine quarter) from (0, 0) to the extremum; smooth move to the asymptote; flat.
float CurveValue(const WheelFrictionCurve& c, float slip) {
  slip = std::fabs(slip);
  const float ex = std::max(c.extremumSlip, 1e-4f);
  if (slip <= ex) return c.extremumValue * std::sin(0.5f * Mathf::PI * slip / ex);
  const float as = std::max(c.asymptoteSlip, ex + 1e-4f);
  if (slip >= as) return c.asymptoteValue;
  return Mathf::SmoothStep(c.extremumValue, c.asymptoteValue, (slip - ex) / (as - ex));
}

void WakeParentBody(Component& wheel) {
  PhysicsWorld* w = WorldOfCurrentDevice();
  if (w == nullptr) return;
  if (Rigidbody* rb = wheel.GetComponentInParent<Rigidbody>()) {
    if (BodyEntry* e = w->EntryOf(*rb)) w->WakeBody(*e);
  }
}

}  // namespace

float WheelFrictionCurve::Evaluate(float slip) const { return CurveValue(*this, slip); }

// Inputs wake a sleeping car only when they change: parked cars rewrite the same values.
void WheelCollider::SetMotorTorque(float t) {
  if (!std::isfinite(t) || t == motorTorque_) return;
  motorTorque_ = t;
  WakeParentBody(*this);
}
void WheelCollider::SetBrakeTorque(float t) {
  if (std::isnan(t)) return;
  t = std::max(0.0f, t);
  if (t == brakeTorque_) return;
  brakeTorque_ = t;
  WakeParentBody(*this);
}
void WheelCollider::SetSteerAngle(float degrees) {
  if (!std::isfinite(degrees) || degrees == steerAngle_) return;
  steerAngle_ = degrees;
  WakeParentBody(*this);
}

void WheelCollider::SetSuspensionDistance(float d) {
  if (std::isnan(d)) return;
  d = std::max(0.0f, d);
  if (d == suspensionDistance_) return;
  suspensionDistance_ = d;
  WakeParentBody(*this);
}

float WheelCollider::rpm() const { return omega_ * 60.0f / (2.0f * Mathf::PI); }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_ || !isActiveAndEnabled()) {
    hit = WheelHit{};
    return false;
  }
  hit = hit_;
  return true;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
  const Transform& t = transform();
  const float sy = std::fabs(t.lossyScale().y);
  const float extension = travel_ * suspensionDistance_ * sy;
  position = t.position() - t.up() * extension;
  rotation = t.rotation() * Quaternion::AngleAxis(steerAngle_, Vector3::up) *
             Quaternion::AngleAxis(spinAngle_, Vector3::right);
}

void WheelCollider::DisableStep() {
  Collider::DisableStep();
  omega_ = 0.0f;  // leaving the world stops the spin
  grounded_ = false;
  hit_ = WheelHit{};
}

void WheelCollider::StepWheel(PhysicsWorld& world, Rigidbody& body, float dt, int wheelCount) {
  BodyEntry* be = world.EntryOf(body);
  if (be == nullptr || !(dt > 0.0f)) return;
  // A sleeping car keeps its pose, hit and torques until something wakes it.
  if (!be->kinematic && body.IsSleeping()) return;

  const Transform& t = transform();
  const float sy = std::fabs(t.lossyScale().y);
  const float r = radius_ * sy;
  const float dist = suspensionDistance_ * sy;
  const Vector3 up = t.up();
  const Vector3 origin = t.position();
  const Vector3 forward = Quaternion::AngleAxis(steerAngle_, up) * t.forward();

  // The ground: the nearest solid hit that is not the car's own and meets the wheel's layer.
  const ScratchPool<RawHit>::Lease hits(world.scratch().hits);
  QueryFilter filter;
  filter.hitTriggers = false;
  filter.ownBody = be;
  RayAll(world, origin, -up, dist + r, filter, *hits);
  const RawHit* ground = nullptr;
  for (const RawHit& h : *hits) {
    if (world.LayersIgnored(gameObject().layer(), h.entry->layer)) continue;
    if (world.PairIgnored(*this, *h.entry->collider)) continue;
    ground = &h;
    break;
  }

  const float inertia = std::max(0.5f * mass_ * r * r, 1e-6f);
  const float share = std::max(body.mass() / float(std::max(1, wheelCount)), 1e-3f);
  const bool drives = !be->kinematic;

  // Spin from the motor, then the brake (which never reverses the rotation), then damping.
  float omega = omega_;
  bool locked = false;
  if (drives) {
    omega += motorTorque_ / inertia * dt;
    const double brakeStep = double(brakeTorque_) / inertia * dt;
    if (brakeTorque_ > 0.0f && double(std::fabs(omega)) <= brakeStep) {
      omega = 0.0f;
      locked = true;
    } else if (brakeTorque_ > 0.0f) {
      omega -= Sign(omega) * float(brakeStep);
    }
    omega *= std::max(0.0f, 1.0f - dampingRate_ / inertia * dt);
  }

  if (ground == nullptr) {
    grounded_ = false;
    hit_ = WheelHit{};
    travel_ = 1.0f;
    compression_ = 0.0f;
    if (drives) {
      omega_ = omega;
      spinAngle_ = std::fmod(spinAngle_ + omega_ * dt * Mathf::Rad2Deg, 360.0f);
    }
    return;
  }

  // Suspension.
  const float extension = std::clamp(ground->distance - r, 0.0f, dist);
  const float overrun = std::max(0.0f, r - ground->distance);  // past the hard stop
  const float compression = dist - extension;
  const float rest = (1.0f - spring_.targetPosition) * dist;
  const Vector3 contact = ground->point;
  const Vector3 pointVelocity = body.GetPointVelocity(contact);
  Vector3 groundVelocity = Vector3::zero;
  if (BodyEntry* other = ground->entry->body) groundVelocity = other->body->GetPointVelocity(contact);
  // The compression rate is the wheel's approach to the ground along the suspension.
  const float compressionSpeed = ground->distance > r ? -Vector3::Dot(pointVelocity - groundVelocity, up) : 0.0f;
  const float g = world.gravity().magnitude();
  float load = share * g + spring_.spring * (compression - rest) + spring_.damper * compressionSpeed;
  if (overrun > 0.0f) {
    // The hard stop carries what the spring cannot: stop the approach and push out.
    const float approach = std::max(0.0f, -Vector3::Dot(pointVelocity, up));
    load += share * (approach / dt + overrun / (dt * dt) * 0.2f);
  }
  load = std::max(0.0f, load);
  compression_ = compression;
  travel_ = dist > 0.0f ? extension / dist : 0.0f;

  // Tyre frame on the ground plane.
  const Vector3 n = ground->normal;
  Vector3 fwd = forward - n * Vector3::Dot(forward, n);
  fwd = fwd.sqrMagnitude() > 1e-8f ? fwd.normalized() : forward;
  const Vector3 side = Vector3::Cross(n, fwd).normalized();
  const float vx = Vector3::Dot(pointVelocity, fwd);
  const float vy = Vector3::Dot(pointVelocity, side);
  // Slip along the tyre at a given spin, and across it.
  auto forwardSlipAt = [&](float spin) {
    return (spin * r - vx) / std::max({std::fabs(vx), std::fabs(spin * r), 1.0f});
  };
  const float sideSlip = std::atan2(vy, std::max(std::fabs(vx), 2.0f));

  // The car's inverse effective mass at the patch along a direction, shared among its wheels
  // (they all push at once).
  const btRigidBody& rb = *be->rb;
  const btVector3 rel = ToBt(contact) - rb.getCenterOfMassPosition();
  auto inverseMass = [&](Vector3 dir) {
    const btVector3 d = ToBt(dir);
    const btVector3 arm = rel.cross(d);
    const btScalar k = rb.getInvMass() + (rb.getInvInertiaTensorWorld() * arm).cross(rel).dot(d);
    return std::max(float(k), 1e-6f) * float(std::max(1, wheelCount));
  };
  float fx = 0.0f, fy = 0.0f;
  if (drives) {
    const float invCarF = inverseMass(fwd);
    const float invCarS = inverseMass(side);
    const float invFree = r * r / inertia + invCarF;
    const float u = omega * r - vx;  // patch speed, positive when the tyre pushes forward
    const float forwardSlip = forwardSlipAt(omega);
    // Grip per unit load: the curve, or the peak while the patch is nearly still.
    const float gripF = forward_.stiffness * std::max(CurveValue(forward_, forwardSlip),
                                                      forward_.extremumValue * Mathf::Clamp01(1.0f - std::fabs(u)));
    const float gripS = sideways_.stiffness * std::max(CurveValue(sideways_, sideSlip),
                                                       sideways_.extremumValue * Mathf::Clamp01(1.0f - std::fabs(vy)));
    // Never more than what cancels the patch speed in this step (a locked wheel moves with
    // the car, a free one turns as well).
    // Gravity's pull along the ground during this step is cancelled as well, so a braked car
    // holds on a slope, and so is the suspension's own push along the ground when the body
    // leans (a parked car sits a little nose-down or nose-up on its springs): left to the next
    // step, either would leave a steady creep.
    const Vector3 gv = world.gravity() * dt;
    const float pushF = load * Vector3::Dot(up, fwd) * invCarF * dt;
    const float pushS = load * Vector3::Dot(up, side) * invCarS * dt;
    const float uNext = u - Vector3::Dot(gv, fwd) - pushF;
    const float vyNext = vy + Vector3::Dot(gv, side) + pushS;
    auto longitudinal = [&](bool lockedWheel) {
      const float target = std::fabs(u) < 1.0f ? uNext : u;
      const float cancel = std::fabs(target) / (lockedWheel ? invCarF : invFree) / dt;
      return Sign(target) * std::min(gripF * load, cancel);
    };
    fx = longitudinal(locked);
    bool overpowered = false;
    if (locked && std::fabs(fx) * r > brakeTorque_) {
      overpowered = true;  // the ground turns the braked wheel
      fx = longitudinal(false);
    }
    const float vyTarget = std::fabs(vy) < 1.0f ? vyNext : vy;
    fy = -Sign(vyTarget) * std::min(gripS * load, std::fabs(vyTarget) / invCarS / dt);
    // One contact patch: a tyre sliding along its length pushes against the patch's motion,
    // with no grip to spare sideways.
    const float limit = load * std::max(gripF, gripS);
    const float total = std::sqrt(fx * fx + fy * fy);
    const bool sliding = locked || std::fabs(forwardSlip) > forward_.extremumSlip;
    if (total > limit && total > 0.0f) {
      const float px = -u, py = vy;
      const float pm = std::sqrt(px * px + py * py);
      if (sliding && pm > 1e-4f) {
        fx = -limit * px / pm;
        fy = -limit * py / pm;
      } else {
        fx *= limit / total;
        fy *= limit / total;
      }
    }
    if (!locked) {
      omega -= fx * r / inertia * dt;
    } else if (overpowered) {
      omega -= (fx * r - Sign(fx) * brakeTorque_) / inertia * dt;
    }
    omega_ = omega;
    spinAngle_ = std::fmod(spinAngle_ + omega_ * dt * Mathf::Rad2Deg, 360.0f);
    const Vector3 force = up * load + fwd * fx + side * fy;
    body.AddForceAtPosition(force, contact + up * (forceAppPointDistance_ * sy));
  }

  grounded_ = true;
  hit_.point = contact;
  hit_.normal = n;
  hit_.forwardDir = fwd;
  hit_.sidewaysDir = side;
  hit_.force = load;
  hit_.collider = ground->entry->ref;
  hit_.forwardSlip = drives ? forwardSlipAt(omega_) : 0.0f;
  hit_.sidewaysSlip = drives ? sideSlip : 0.0f;
}

}  // namespace engine::physics
