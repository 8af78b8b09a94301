// The character controller: an upright capsule moved by sweeps in three passes (up, side,
// down), keeping a skin gap from what it touches.

#include <algorithm>
#include <cmath>

#include "engine/physics/world.h"

namespace engine::physics {

namespace {

float SlopeOf(Vector3 normal) { return Vector3::Angle(normal, Vector3::up); }

}  // namespace

Vector3 CharacterController::velocity() const { return isActiveAndEnabled() ? velocity_ : Vector3::zero; }

bool CharacterController::isGrounded() const {
  return isActiveAndEnabled() && HasFlag(flags_, CollisionFlags::Below);
}

void CharacterController::DisableStep() {
  Collider::DisableStep();
  flags_ = CollisionFlags::None;
  velocity_ = Vector3::zero;
  simpleFall_ = 0.0f;
}

CollisionFlags CharacterController::Move(Vector3 motion) {
  // A disabled controller is a silent no-op.
  if (!isActiveAndEnabled() || pendingDestroy() || gameObject().pendingDestroy()) return CollisionFlags::None;
  PhysicsWorld* world = WorldOfCurrentDevice();
  if (world == nullptr) return CollisionFlags::None;
  if (!Finite(motion)) {
    world->device().log().Write(LogLevel::Error, "CharacterController.Move: the motion is not finite");
    return CollisionFlags::None;
  }
  // Between its own sweeps no game code runs but the hit hooks, so the move syncs once at its
  // start and again after each hook that ran; queries made by the hooks sync as usual.
  const bool outerHeld = world->querySyncHeld();
  world->HoldQuerySync(false);
  world->Sync(true);
  ColliderEntry* self = world->EntryOf(*this);
  if (self == nullptr) {
    world->HoldQuerySync(outerHeld);
    return CollisionFlags::None;
  }
  world->HoldQuerySync(true);

  const ControllerCapsule size = CapsuleOf(*this, AbsScale(transform()));
  const float r = size.radius;
  const float h = size.height;
  const float skin = skinWidth_;
  btCapsuleShape capsule(r, h - 2.0f * r);
  QueryFilter filter;
  filter.hitTriggers = false;
  filter.self = self;
  filter.meetWith = self;

  const Quaternion rot = transform().rotation();
  const Vector3 offset = rot * size.center;
  const Vector3 start = transform().position() + offset;
  // Overlaps left by others (a wall moved onto the capsule) resolve now: out of them, plus
  // the skin.
  Vector3 pos = start;
  {
    Vector3 total = Vector3::zero;
    for (int i = 0; i < 4; ++i) {
      const Vector3 push = PushOut(*world, capsule, btTransform(btQuaternion::getIdentity(), ToBt(pos)), filter);
      if (push.sqrMagnitude() < 1e-8f) break;
      pos += push;
      total += push;
    }
    if (total.sqrMagnitude() > 1e-12f) pos += total.normalized() * skin;
  }
  CollisionFlags flags = CollisionFlags::None;
  const ScratchPool<RawHit>::Lease hitsLease(world->scratch().hits);
  const ScratchPool<ColliderEntry*>::Lease overlapsLease(world->scratch().entries);
  const ScratchPool<const ColliderEntry*>::Lease reportedLease(world->scratch().seen);
  std::vector<RawHit>& hits = *hitsLease;
  std::vector<ColliderEntry*>& overlaps = *overlapsLease;
  std::vector<const ColliderEntry*>& reported = *reportedLease;
  Ref<CharacterController> me(this);

  auto report = [&](const RawHit& hit, Vector3 dir, float length) {
    if (std::find(reported.begin(), reported.end(), hit.entry) != reported.end()) return;
    reported.push_back(hit.entry);
    ControllerColliderHit info;
    info.controller = me;
    info.collider = hit.entry->ref;
    info.rigidbody = hit.entry->body != nullptr ? hit.entry->body->ref : Ref<Rigidbody>();
    info.transform = Ref<Transform>(&hit.entry->collider->transform());
    info.gameObject = hit.entry->object;
    info.point = hit.point;
    info.normal = hit.normal;
    info.moveDirection = dir;
    info.moveLength = length;
    bool ran = false;
    world->HoldQuerySync(false);
    SendHook(gameObject(), kHookControllerHit, [&](Behaviour& b) {
      ran = true;
      b.ControllerHitStep(info);
    });
    if (ran) world->Sync(true);
    world->HoldQuerySync(true);
  };
  // The first surface the capsule meets from `from` along `dir` within `dist` (plus the skin),
  // facing the motion.
  auto sweep = [&](Vector3 from, Vector3 dir, float dist, RawHit& hit) {
    if (!(dist > 1e-7f)) return false;
    SweepAll(*world, capsule, btTransform(btQuaternion::getIdentity(), ToBt(from)), dir, dist + skin, filter, hits,
             overlaps);
    for (const RawHit& candidate : hits) {
      if (Vector3::Dot(candidate.normal, dir) < -1e-4f) {
        hit = candidate;
        return true;
      }
    }
    return false;
  };
  auto walkable = [&](Vector3 n) { return n.y > 0.0f && SlopeOf(n) <= slopeLimit_ + 0.01f; };

  const float feet = start.y - h * 0.5f;
  const Vector3 horizontal{motion.x, 0.0f, motion.z};
  const bool movingSideways = horizontal.sqrMagnitude() > 1e-12f;
  const float rise = std::max(motion.y, 0.0f);
  const float fall = std::max(-motion.y, 0.0f);

  // Up: the rising part, plus the step offset when moving sideways.
  float stepLift = 0.0f;
  {
    reported.clear();
    const float up = rise + (movingSideways ? stepOffset_ : 0.0f);
    RawHit hit;
    if (up > 0.0f && sweep(pos, Vector3::up, up, hit)) {
      const float d = std::max(0.0f, hit.distance - skin);
      if (d < rise) flags = flags | CollisionFlags::Above;
      report(hit, Vector3::up, up);
      pos.y += d;
      stepLift = std::max(0.0f, d - rise);
    } else {
      pos.y += up;
      stepLift = up - rise;
    }
  }

  // Side and down; run again without the step offset when the step lands on a steep slope.
  const Vector3 afterUp = pos;
  const CollisionFlags upFlags = flags;
  for (int attempt = 0; attempt < 2; ++attempt) {
    pos = afterUp;
    flags = upFlags;
    if (attempt == 1) pos.y -= stepLift;
    const float lift = attempt == 0 ? stepLift : 0.0f;

    reported.clear();
    Vector3 remaining = horizontal;
    for (int i = 0; i < 4 && remaining.sqrMagnitude() > 1e-12f; ++i) {
      const float dist = remaining.magnitude();
      const Vector3 dir = remaining / dist;
      RawHit hit;
      if (!sweep(pos, dir, dist, hit)) {
        pos += remaining;
        break;
      }
      const float d = std::max(0.0f, hit.distance - skin);
      pos += dir * d;
      report(hit, dir, dist);
      remaining = dir * (dist - d);
      const Vector3 n = hit.normal;
      // An edge higher than the step offset is a wall, whatever the round bottom makes of it.
      const bool climbable = hit.point.y <= feet + stepOffset_ + skin;
      if (walkable(n) && climbable) {
        remaining = remaining - n * Vector3::Dot(remaining, n);  // up a slope or over an edge
      } else {
        flags = flags | CollisionFlags::Sides;
        Vector3 nh{n.x, 0.0f, n.z};
        if (nh.sqrMagnitude() < 1e-12f) break;
        nh = nh.normalized();
        remaining = remaining - nh * Vector3::Dot(remaining, nh);
        remaining.y = 0.0f;
      }
    }

    reported.clear();
    const float down = fall + lift;
    RawHit hit;
    bool steepLanding = false;
    if (down > 0.0f && sweep(pos, Vector3::down, down, hit)) {
      const float d = std::max(0.0f, hit.distance - skin);
      report(hit, Vector3::down, down);
      pos.y -= d;
      flags = flags | CollisionFlags::Below;
      // Landing higher than the step offset allows means the round bottom rode up an edge.
      if (hit.point.y > feet + stepOffset_ + skin) steepLanding = true;
      if (!steepLanding && !walkable(hit.normal)) {
        // Standing on an edge is fine; what lies below the centre decides.
        const ScratchPool<RawHit>::Lease under(world->scratch().hits);
        QueryFilter rayFilter = filter;
        RayAll(*world, pos, Vector3::down, h * 0.5f + stepOffset_ + 2.0f * skin, rayFilter, *under);
        steepLanding = !under->empty() && !walkable(under->front().normal);
      }
    } else {
      pos.y -= down;
    }
    if (!(attempt == 0 && lift > 0.0f && steepLanding && movingSideways)) break;
  }

  world->HoldQuerySync(outerHeld);
  const Vector3 achieved = pos - start;
  transform().SetPosition(pos - offset);
  flags_ = flags;
  const double dt = world->device().time().dt;
  velocity_ = dt > 0.0 ? achieved / static_cast<float>(dt) : Vector3::zero;
  return flags;
}

bool CharacterController::SimpleMove(Vector3 speed) {
  if (!isActiveAndEnabled()) return false;
  PhysicsWorld* world = WorldOfCurrentDevice();
  if (world == nullptr) return false;
  const float dt = static_cast<float>(world->device().time().dt);
  simpleFall_ = isGrounded() ? 0.0f : simpleFall_ + world->gravity().y * dt;
  Move(Vector3{speed.x * dt, simpleFall_ * dt, speed.z * dt});
  return isGrounded();
}

}  // namespace engine::physics
