// Rays, sweeps and overlaps over the collider world.

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/physics/world.h"

namespace engine::physics {

namespace {

// Sweeps and rays of "infinite" length stop here: far beyond any level.
constexpr float kFarthest = 20000.0f;

// An infinite maxDistance becomes 20000, so the end point built from it stays finite. Callers
// reject zero, negative and NaN distances before they get here.
float Reach(float maxDistance) { return std::min(maxDistance, kFarthest); }

// Yields null both for a proxy with no collision object and for an object with no collider entry
// behind it, so callers need one null test.
ColliderEntry* EntryOfProxy(btBroadphaseProxy* proxy) {
  auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
  return o == nullptr ? nullptr : static_cast<ColliderEntry*>(o->getUserPointer());
}

// A collider or game object already marked for destruction is skipped even though its entry can
// still sit in the query world.
bool Live(const ColliderEntry& e) {
  return !e.collider->pendingDestroy() && !e.collider->gameObject().pendingDestroy() && e.collider->isActiveAndEnabled();
}

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
  const Vector3 ab = b - a;
  const float len = ab.sqrMagnitude();
  // The projection of p is clamped to 0..1, so points beyond an end snap to that end. For
  // a=(0,0,0), b=(0,2,0), p=(1,3,0), t is 6/4, clamped to 1, which gives b. A zero-length segment
  // takes t=0 and returns a instead of dividing by zero.
  const float t = len > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len) : 0.0f;
  return a + ab * t;
}

// Finds which region of the triangle p projects into: a corner, an edge or the face. The tests
// must run in this order, since the face formula at the end holds only once all corners and edges
// are ruled out. For a=(0,0,0), b=(1,0,0), c=(0,1,0), p=(0.25,0.25,1), va, vb and vc come out as
// 0.5, 0.25 and 0.25, which gives (0.25,0.25,0).
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
  const Vector3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vector3 bp = p - b;
  const float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  // d1 - d3 equals the squared length of ab, so the quotient is p's projection along that edge as
  // a fraction from 0 to 1. The ac and bc edges below use the same identity.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vector3 cp = p - c;
  const float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // va, vb and vc are unnormalised barycentric weights; dividing by their sum makes them add up to
  // 1.
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// Segment ends of a capsule shape in its own frame.
void CapsuleSegment(const btCapsuleShape& c, Vector3& a, Vector3& b) {
  const int up = c.getUpAxis();
  Vector3 axis = Vector3::zero;
  // The half height runs from the centre to a cap's centre and leaves out the radius, so the
  // segment is the capsule's core line and callers add the radius themselves.
  axis[up] = c.getHalfHeight();
  a = -axis;
  b = axis;
}

// By distance, then collider id; a collider is reported once, at its nearest hit.
void SortNearestFirst(std::vector<RawHit>& hits) {
  // The id breaks ties, so hits at equal distances come out in the same order whatever order
  // Bullet reported them in.
  std::sort(hits.begin(), hits.end(), [](const RawHit& a, const RawHit& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.entry->id < b.entry->id;
  });
  std::size_t kept = 0;
  // Compacts in place: kept never passes i, so no unread hit is overwritten. As the list is
  // already sorted, the first hit seen for a collider is its nearest: A at 1, B at 2, A at 3
  // becomes A at 1, B at 2. The inner scan is quadratic in the number of colliders hit.
  for (std::size_t i = 0; i < hits.size(); ++i) {
    bool seen = false;
    for (std::size_t u = 0; u < kept; ++u) seen = seen || hits[u].entry == hits[i].entry;
    if (!seen) hits[kept++] = hits[i];
  }
  hits.resize(kept);
}

}  // namespace

// Decides whether a query may see a collider. Every ray, sweep and overlap here goes through it
// from its broadphase callback, so it runs once per candidate and must not change the world.
bool QueryFilter::Accepts(const PhysicsWorld& world, const ColliderEntry& e) const {
  if (&e == self) return false;
  // Leaves out every collider of the same body, not just the one asking, so a compound body does
  // not hit its own parts.
  if (ownBody != nullptr && e.body == ownBody) return false;
  if (e.trigger && !hitTriggers) return false;
  // Layers are read live: a query's sync leaves layer changes to the step's.
  const int layer = e.go->layer();
  // Bit n of the mask stands for layer n: mask 5 (binary 101) accepts layers 0 and 2. The cast to
  // unsigned keeps the shift free of sign extension when bit 31 is set. The layer must lie in
  // 0..31 for the shift to be defined.
  if (((static_cast<std::uint32_t>(layerMask) >> layer) & 1u) == 0) return false;
  // With meetWith set, the pair must also be allowed to meet by the world's layer rules, on top of
  // the mask.
  if (meetWith != nullptr && !world.MayMeetOnLayers(*meetWith, meetWith->go->layer(), e, layer)) return false;
  return Live(e);
}

// Tests p in the shape's own frame, where each primitive is centred on the origin. tol widens the
// shape by that much, so a point just outside the surface counts as inside.
bool ContainsPoint(const ColliderEntry& e, Vector3 p, float tol) {
  const btTransform& t = e.query.getWorldTransform();
  const Vector3 l = FromBt(t.invXform(ToBt(p)));
  const btCollisionShape* s = e.shape.get();
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      // Bullet keeps a box's collision margin apart from its inner extents; the version with
      // margin is the full size.
      const Vector3 h = FromBt(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin());
      return std::fabs(l.x) <= h.x + tol && std::fabs(l.y) <= h.y + tol && std::fabs(l.z) <= h.z + tol;
    }
    case SPHERE_SHAPE_PROXYTYPE:
      return l.magnitude() <= static_cast<const btSphereShape*>(s)->getRadius() + tol;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* c = static_cast<const btCapsuleShape*>(s);
      Vector3 a, b;
      CapsuleSegment(*c, a, b);
      return Vector3::Distance(ClosestOnSegment(a, b, l), l) <= c->getRadius() + tol;
    }
    default:
      return false;  // meshes are one-sided, terrain has no inside
  }
}

// Works in the shape's own frame and converts back at the end. For a box, sphere or capsule a
// point inside is its own closest point. A mesh has no inside here, so the answer lies on a
// triangle wherever p is.
Vector3 ClosestPointOn(const ColliderEntry& e, Vector3 p) {
  const btTransform& t = e.query.getWorldTransform();
  const Vector3 l = FromBt(t.invXform(ToBt(p)));
  const btCollisionShape* s = e.shape.get();
  auto world = [&](Vector3 v) { return FromBt(t * ToBt(v)); };
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const Vector3 h = FromBt(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin());
      // Clamping each axis to the half extents gives the nearest box point: with h=(1,1,1),
      // l=(3,0.5,-2) becomes (1,0.5,-1).
      return world(Vector3::Max(-h, Vector3::Min(h, l)));
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const float r = static_cast<const btSphereShape*>(s)->getRadius();
      const float d = l.magnitude();
      // Past the first test d is greater than r, so the division cannot meet zero even for a point
      // at the centre. The capsule case below relies on the same order.
      return d <= r ? p : world(l * (r / d));
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto* c = static_cast<const btCapsuleShape*>(s);
      Vector3 a, b;
      CapsuleSegment(*c, a, b);
      const Vector3 q = ClosestOnSegment(a, b, l);
      const float d = Vector3::Distance(q, l);
      return d <= c->getRadius() ? p : world(q + (l - q) * (c->getRadius() / d));
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE: {
      Vector3 best = p;
      float bestD = Mathf::Infinity;
      const auto& v = e.meshVertices;
      // Walks every triangle, so the cost grows with the mesh size. The bound i + 2 ignores an
      // incomplete trailing triple.
      for (std::size_t i = 0; i + 2 < e.meshIndices.size(); i += 3) {
        auto at = [&](int k) {
          // Vertices are a flat x, y, z array, so vertex k starts at element 3k.
          const std::size_t j = static_cast<std::size_t>(k) * 3;
          return Vector3{float(v[j]), float(v[j + 1]), float(v[j + 2])};
        };
        const Vector3 q = ClosestOnTriangle(l, at(e.meshIndices[i]), at(e.meshIndices[i + 1]), at(e.meshIndices[i + 2]));
        const float d = (q - l).sqrMagnitude();
        if (d < bestD) {
          bestD = d;
          best = q;
        }
      }
      // bestD stays infinite when there was no triangle to measure; p is then returned as it came,
      // without being pushed through the local-to-world transform.
      return std::isfinite(bestD) ? world(best) : p;
    }
    default: {
      // Other shapes are approximated by their world-space bounding box, so the result need not
      // lie on the surface.
      btVector3 mn, mx;
      s->getAabb(t, mn, mx);
      Bounds b;
      b.SetMinMax(FromBt(mn), FromBt(mx));
      return b.ClosestPoint(p);
    }
  }
}

// --- Rays ------------------------------------------------------------------------------------

namespace {

// Entry distance of a ray (unit direction) into a primitive in its own frame, or false.
bool RaySphere(Vector3 o, Vector3 d, Vector3 c, float r, float& t, Vector3& n) {
  const Vector3 m = o - c;
  const float b = Vector3::Dot(m, d);
  const float cc = Vector3::Dot(m, m) - r * r;
  // A start outside the sphere (cc > 0) heading away from the centre (b > 0) can never enter it.
  if (cc > 0.0f && b > 0.0f) return false;
  const float disc = b * b - cc;
  if (disc < 0.0f) return false;
  // Takes the nearer root of the quadratic. From (0,0,-5) along +z at a unit sphere on the origin,
  // b=-5, cc=24, disc=1, so t=4. A start inside has a negative nearer root, which becomes t=0.
  t = std::max(0.0f, -b - std::sqrt(disc));
  n = (o + d * t - c).normalized();
  return true;
}

// Slab test: intersects the ray's intervals between the three pairs of faces. tmin is the latest
// entry and tmax the earliest exit, and the box is missed once they cross. For h=(1,1,1),
// o=(-3,0,0), d=(1,0,0), the x slab gives 2 and 4, so t=2 with normal (-1,0,0).
bool RayBox(Vector3 o, Vector3 d, Vector3 h, float& t, Vector3& n) {
  float tmin = 0.0f, tmax = Mathf::Infinity;
  int axis = -1;
  float sign = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces either lies between them for its whole length or misses
    // the box. Handling it here also avoids dividing by almost zero.
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    const float inv = 1.0f / d[i];
    float t1 = (-h[i] - o[i]) * inv, t2 = (h[i] - o[i]) * inv;
    // The ray enters by the negative face unless the swap shows that it travels the other way; s
    // is the sign of the outward normal on the entry face.
    float s = -1.0f;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.0f;
    }
    // tmin starts at 0, so only a face ahead of the origin sets axis. A box entirely behind gives
    // a negative tmax and fails the test below.
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return false;
  }
  if (axis < 0) return false;  // starts inside
  t = tmin;
  n = Vector3::zero;
  n[axis] = sign;
  return true;
}

bool RayCapsule(Vector3 o, Vector3 d, Vector3 a, Vector3 b, float r, float& t, Vector3& n) {
  // The nearest of the two caps and the side.
  bool any = false;
  float best = Mathf::Infinity;
  Vector3 bestN;
  float ts;
  Vector3 ns;
  // RaySphere must run before ts is compared, as it fills ts only on a hit; the left-to-right
  // order of && guarantees that.
  if (RaySphere(o, d, a, r, ts, ns) && ts < best) best = ts, bestN = ns, any = true;
  if (RaySphere(o, d, b, r, ts, ns) && ts < best) best = ts, bestN = ns, any = true;
  const Vector3 ab = b - a;
  const float len2 = ab.sqrMagnitude();
  if (len2 > 0.0f) {
    const Vector3 axis = ab / std::sqrt(len2);
    const Vector3 ao = o - a;
    // Removing the part along the axis leaves a ray against a circle in the plane across the
    // capsule. qa near zero means the ray runs along the axis, where only the caps can be entered.
    const Vector3 dp = d - axis * Vector3::Dot(d, axis);
    const Vector3 op = ao - axis * Vector3::Dot(ao, axis);
    const float qa = Vector3::Dot(dp, dp), qb = Vector3::Dot(op, dp), qc = Vector3::Dot(op, op) - r * r;
    const float disc = qb * qb - qa * qc;
    if (qa > 1e-12f && disc >= 0.0f) {
      const float tc = (-qb - std::sqrt(disc)) / qa;
      if (tc >= 0.0f) {
        const Vector3 p = o + d * tc;
        const float along = Vector3::Dot(p - a, axis);
        // The quadratic describes an endless cylinder, so hits beyond either end of the segment
        // are dropped and left to the caps.
        if (along >= 0.0f && along * along <= len2 && tc < best) {
          best = tc;
          bestN = (p - (a + axis * along)).normalized();
          any = true;
        }
      }
    }
  }
  if (!any) return false;
  t = best;
  n = bestN;
  return true;
}

// Every proxy whose box the ray crosses, tested exactly (primitives) or by Bullet (meshes).
struct RayProxies : btBroadphaseRayCallback {
  // Pointers here are borrowed; RayAll fills every field before the traversal and keeps the
  // targets alive until it ends.
  const PhysicsWorld* world;
  const QueryFilter* filter;
  btVector3 from, to;
  float reach = 0.0f;
  Vector3 origin, dir;
  std::vector<RawHit>* hits;

  // Returns true on every path, so the traversal goes on and all colliders along the ray are
  // collected, not just the first.
  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    auto* e = static_cast<ColliderEntry*>(obj->getUserPointer());
    if (e == nullptr || !filter->Accepts(*world, *e) || !e->shape) return true;
    const btTransform& tr = obj->getWorldTransform();
    // The pose is a rotation plus a translation, so lengths survive the change of frame and the
    // local t is also the world distance. The transposed basis is the inverse rotation, which
    // turns the direction without moving it.
    const Vector3 lo = FromBt(tr.invXform(ToBt(origin)));
    const Vector3 ld = FromBt(tr.getBasis().transpose() * ToBt(dir));
    float t = 0.0f;
    Vector3 n;
    bool hit = false;
    const btCollisionShape* s = e->shape.get();
    switch (s->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        hit = RayBox(lo, ld, FromBt(static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin()), t, n);
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        hit = RaySphere(lo, ld, Vector3::zero, static_cast<const btSphereShape*>(s)->getRadius(), t, n);
        break;
      case CAPSULE_SHAPE_PROXYTYPE: {
        const auto* c = static_cast<const btCapsuleShape*>(s);
        Vector3 a, b;
        CapsuleSegment(*c, a, b);
        hit = RayCapsule(lo, ld, a, b, c->getRadius(), t, n);
        break;
      }
      default: {
        struct One : btCollisionWorld::ClosestRayResultCallback {
          using ClosestRayResultCallback::ClosestRayResultCallback;
        } one(from, to);
        // Triangles facing away from the ray are ignored, so a ray passes out through the back of
        // a mesh.
        one.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), obj, e->shape.get(), tr, one);
        if (one.hasHit()) {
          btVector3 wn = one.m_hitNormalWorld;
          // Bullet's normal may not have unit length, and a zero one cannot be normalised.
          if (wn.length2() > 0) wn.normalize();
          // Bullet reports a fraction of the from-to segment; times reach it is a distance like
          // the primitives' t: 0.25 of a reach of 8 is 2.
          hits->push_back(RawHit{e, float(one.m_closestHitFraction) * reach, FromBt(one.m_hitPointWorld), FromBt(wn)});
        }
        return true;
      }
    }
    // The primitive tests treat the ray as endless, so the length limit is applied here. Bullet's
    // own test already stops at the end point.
    if (hit && t <= reach) {
      hits->push_back(RawHit{e, t, origin + dir * t, FromBt(tr.getBasis() * ToBt(n))});
    }
    return true;
  }
};

}  // namespace

void RayAll(PhysicsWorld& world, Vector3 origin, Vector3 direction, float distance, const QueryFilter& filter,
            std::vector<RawHit>& out) {
  // Cleared before the input checks, so a rejected ray leaves an empty result and no stale hits.
  out.clear();
  // The negated comparison also rejects a NaN distance. Summing the origin's components makes one
  // test enough, since any NaN or infinity makes the sum non-finite.
  if (direction.sqrMagnitude() < 1e-12f || !(distance > 0.0f) || !std::isfinite(origin.x + origin.y + origin.z)) return;
  // Must come before the broadphase is read, so that the query sees current colliders.
  world.Sync(true);
  const Vector3 dir = direction.normalized();
  const float reach = Reach(distance);
  // Callers may pass an out leased from this same pool, so the pool has to hand out a separate
  // vector for each lease held. Nothing here clears it, so it also has to arrive empty.
  const ScratchPool<RawHit>::Lease lease(world.scratch().hits);
  std::vector<RawHit>& found = *lease;
  RayProxies cb;
  cb.world = &world;
  cb.filter = &filter;
  cb.from = ToBt(origin);
  cb.to = ToBt(origin + dir * reach);
  cb.reach = reach;
  cb.origin = origin;
  cb.dir = dir;
  cb.hits = &found;
  const btVector3 rd = ToBt(dir);
  for (int i = 0; i < 3; ++i) {
    // Bullet's tree traversal reads the inverse direction, signs and length from the callback, so
    // they must be set before rayTest. A zero component gets a huge inverse in place of a division
    // by zero.
    cb.m_rayDirectionInverse[i] = rd[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rd[i];
  }
  // The signs pick which corner of a bounding box the ray meets first on each axis. Direction
  // (0,0,-1) gives signs 0, 0, 1.
  cb.m_signs[0] = cb.m_rayDirectionInverse[0] < 0.0;
  cb.m_signs[1] = cb.m_rayDirectionInverse[1] < 0.0;
  cb.m_signs[2] = cb.m_rayDirectionInverse[2] < 0.0;
  cb.m_lambda_max = reach;
  world.colliderWorld().getBroadphase()->rayTest(cb.from, cb.to, cb);
  for (RawHit& h : found) {
    // A ray does not report a box, sphere or capsule it starts in, or within 0.001 of. This also
    // evens out the primitive tests, which give t=0 for a start inside a sphere but no hit inside
    // a box.
    if (ContainsPoint(*h.entry, origin, 1e-3f)) continue;
    out.push_back(h);
  }
  SortNearestFirst(out);
}

// --- Overlaps and sweeps ------------------------------------------------------------------------

namespace {

// What a probe shape touches: each collider once (in id order) with the deepest push out of it.
struct ProbeContacts : btCollisionWorld::ContactResultCallback {
  using Touch = QueryScratch::Touch;
  // touched refers to the leased vector, and members are built in declaration order, so lease has
  // to stay declared before it.
  explicit ProbeContacts(PhysicsWorld& w) : world(&w), lease(w.scratch().touches), touched(*lease) {}
  const PhysicsWorld* world = nullptr;
  const QueryFilter* filter = nullptr;
  // Points at RunProbe's local object, so it has meaning only while contactTest runs.
  const btCollisionObject* probe = nullptr;
  // Every contact's push as Bullet reports them; Collapse keeps one per collider.
  ScratchPool<Touch>::Lease lease;
  std::vector<Touch>& touched;
  // Replaces Bullet's group and mask test entirely: the filter alone decides.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    ColliderEntry* e = EntryOfProxy(proxy);
    return e != nullptr && filter->Accepts(*world, *e);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // A positive distance means the shapes are near but apart. Exactly zero counts as touching.
    if (cp.getDistance() > 0.0f) return 0;
    // Bullet may pass the pair in either order, so the probe's side is worked out for each
    // contact.
    const bool probeIsA = a->getCollisionObject() == probe;
    const btCollisionObject* other = probeIsA ? b->getCollisionObject() : a->getCollisionObject();
    auto* e = static_cast<ColliderEntry*>(other->getUserPointer());
    if (e == nullptr) return 0;
    // The normal on B points towards A: the probe moves out along it.
    const btVector3 push = (probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) * -cp.getDistance();
    // The sequence number records the order of arrival, which Collapse needs because std::sort
    // does not keep equal elements in order.
    touched.push_back(Touch{e, push, static_cast<std::uint32_t>(touched.size())});
    return 0;
  }
  // Each collider once, in id order, with its deepest push (the first of equal ones).
  void Collapse() {
    std::sort(touched.begin(), touched.end(), [](const Touch& a, const Touch& b) {
      return a.entry->id != b.entry->id ? a.entry->id < b.entry->id : a.seq < b.seq;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < touched.size();) {
      // Starts from a zero push, so a collider that is only just touched is still kept, with no
      // push. Pushes of lengths 0.1, 0.3 and 0.3 keep the second, as only a strictly longer one
      // replaces it.
      Touch best{touched[i].entry, btVector3(0, 0, 0), 0};
      std::size_t j = i;
      for (; j < touched.size() && touched[j].entry == best.entry; ++j) {
        if (touched[j].push.length2() > best.push.length2()) best.push = touched[j].push;
      }
      touched[kept++] = best;
      i = j;
    }
    touched.resize(kept);
  }
};

void RunProbe(PhysicsWorld& world, btCollisionShape& shape, const btTransform& pose, const QueryFilter& filter,
              ProbeContacts& cb) {
  // The sync comes before the contact test, and Collapse after it: until then touched holds one
  // item per contact, not per collider.
  world.Sync(true);
  // The probe is never added to the world, so other queries cannot see it and it needs no removal.
  btCollisionObject probe;
  probe.setCollisionShape(&shape);
  probe.setWorldTransform(pose);
  cb.world = &world;
  cb.filter = &filter;
  cb.probe = &probe;
  world.colliderWorld().contactTest(&probe, cb);
  cb.Collapse();
}

struct AllSweepHits : btCollisionWorld::ConvexResultCallback {
  // As in ProbeContacts, hits refers into lease, so their declaration order matters.
  explicit AllSweepHits(PhysicsWorld& w) : world(&w), lease(w.scratch().hits), hits(*lease) {}
  const PhysicsWorld* world;
  const QueryFilter* filter = nullptr;
  ScratchPool<RawHit>::Lease lease;
  std::vector<RawHit>& hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    ColliderEntry* e = EntryOfProxy(proxy);
    return e != nullptr && filter->Accepts(*world, *e);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    auto* e = static_cast<ColliderEntry*>(r.m_hitCollisionObject->getUserPointer());
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() > 0) n.normalize();
    // The distance field holds a fraction from 0 to 1 at this stage; SweepAll turns it into a
    // length.
    hits.push_back(RawHit{e, float(r.m_hitFraction), FromBt(r.m_hitPointLocal), FromBt(n)});
    // Returning the unchanged limit keeps Bullet from shortening the sweep to this hit, which
    // would lose colliders farther on.
    return m_closestHitFraction;
  }
};

}  // namespace

// The entries come out once each and in id order; SweepAll's binary search depends on that order.
void OverlapAll(PhysicsWorld& world, btCollisionShape& shape, const btTransform& pose, const QueryFilter& filter,
                std::vector<ColliderEntry*>& out) {
  out.clear();
  ProbeContacts cb(world);
  RunProbe(world, shape, pose, filter, cb);
  for (const ProbeContacts::Touch& touch : cb.touched) out.push_back(touch.entry);
}

// Adds up the deepest push of each collider touched: (0,0.2,0) from one and (0.1,0,0) from another
// give (0.1,0.2,0). Touching nothing gives zero.
Vector3 PushOut(PhysicsWorld& world, btCollisionShape& shape, const btTransform& pose, const QueryFilter& filter) {
  ProbeContacts cb(world);
  RunProbe(world, shape, pose, filter, cb);
  btVector3 total(0, 0, 0);
  for (const ProbeContacts::Touch& touch : cb.touched) total += touch.push;
  return FromBt(total);
}

void SweepAll(PhysicsWorld& world, const btConvexShape& shape, const btTransform& from, Vector3 direction,
              float distance, const QueryFilter& filter, std::vector<RawHit>& hits, std::vector<ColliderEntry*>& overlaps) {
  hits.clear();
  overlaps.clear();
  if (direction.sqrMagnitude() < 1e-12f || !(distance > 0.0f)) return;
  world.Sync(true);
  // Finds what the shape already touches at its start, so that the loop below can keep those
  // colliders out of hits. The cast is there because the contact test takes a non-const shape.
  OverlapAll(world, const_cast<btConvexShape&>(shape), from, filter, overlaps);
  const Vector3 dir = direction.normalized();
  const float reach = Reach(distance);
  btTransform to = from;
  to.setOrigin(from.getOrigin() + ToBt(dir * reach));
  AllSweepHits cb(world);
  cb.filter = &filter;
  world.colliderWorld().convexSweepTest(&shape, from, to, cb, 0.0f);
  for (RawHit& h : cb.hits) {
    // The comparison by id has to match the order in which Collapse sorted the overlaps.
    if (std::binary_search(overlaps.begin(), overlaps.end(), h.entry,
                           [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; })) {
      continue;
    }
    h.distance *= reach;
    hits.push_back(h);
  }
  SortNearestFirst(hits);
}

// --- Public calls ------------------------------------------------------------------------------

namespace {

RaycastHit ToHit(const RawHit& h) {
  RaycastHit out;
  out.collider = h.entry->ref;
  out.point = h.point;
  out.normal = h.normal;
  out.distance = h.distance;
  // For a collider on a rigidbody the hit reports the body's transform, which may belong to a
  // parent object; otherwise it reports the collider's own.
  if (h.entry->body != nullptr) {
    out.rigidbody = h.entry->body->ref;
    out.transform = Ref<Transform>(&h.entry->body->body->transform());
  } else {
    out.transform = Ref<Transform>(&h.entry->collider->transform());
  }
  return out;
}

// self, ownBody and meetWith keep their defaults, so the public queries filter by layer, trigger
// setting and liveness.
QueryFilter Filter(PhysicsWorld& w, int mask, QueryTriggerInteraction q) {
  QueryFilter f;
  f.layerMask = mask;
  f.hitTriggers = w.QueryHitsTriggers(q);
  return f;
}

// A sweep's hits: every one (what it starts in first) into `all`, else the nearest into `first`.
bool Cast(const btConvexShape& shape, const btTransform& from, Vector3 dir, float dist, int mask,
          QueryTriggerInteraction q, std::vector<RaycastHit>* all, RaycastHit* first) {
  PhysicsWorld* w = WorldOfCurrentDevice();
  if (w == nullptr) return false;
  const ScratchPool<RawHit>::Lease hits(w->scratch().hits);
  const ScratchPool<ColliderEntry*>::Lease overlaps(w->scratch().entries);
  SweepAll(*w, shape, from, dir, dist, Filter(*w, mask, q), *hits, *overlaps);
  if (all != nullptr) {
    const Vector3 centre = FromBt(from.getOrigin());
    for (ColliderEntry* e : *overlaps) {
      // A collider touched at the start has no entry point, so it gets distance 0, a normal facing
      // back along the sweep and its point closest to the shape's centre. With a zero direction
      // SweepAll leaves overlaps empty, so this is not reached.
      RawHit h{e, 0.0f, ClosestPointOn(*e, centre), -dir.normalized()};
      all->push_back(ToHit(h));
    }
    for (const RawHit& h : *hits) all->push_back(ToHit(h));
    return !all->empty();
  }
  // The single-hit form ignores what the shape starts in: a sphere cast that begins touching a
  // wall reports the next collider instead, or nothing.
  if (hits->empty()) return false;
  *first = ToHit(hits->front());
  return true;
}
std::vector<RaycastHit> CastAll(const btConvexShape& shape, const btTransform& from, Vector3 dir, float dist, int mask,
                                QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  Cast(shape, from, dir, dist, mask, q, &out, nullptr);
  return out;
}

// Normalises the rotation, so callers may pass a quaternion of slightly wrong length.
btTransform At(Vector3 p, Quaternion q = Quaternion::identity) { return btTransform(ToBt(q.normalized()), ToBt(p)); }

// A capsule between two points: its shape and its centre pose.
std::pair<btCapsuleShape, btTransform> CapsuleBetween(Vector3 a, Vector3 b, float radius) {
  // Bullet's capsule stands along y and its height excludes the caps, so it is turned from up to
  // the axis and given the distance between the points. Points (0,0,0) and (0,2,0) with radius 0.5
  // give height 2, centre (0,1,0) and a total length of 3. Points that coincide have no axis and
  // keep the identity rotation.
  const Vector3 axis = b - a;
  const float len = axis.magnitude();
  const Quaternion q = len > 1e-6f ? Quaternion::FromToRotation(Vector3::up, axis / len) : Quaternion::identity;
  return {btCapsuleShape(std::max(radius, 1e-4f), len), At((a + b) * 0.5f, q)};
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
  // Reset first, so a miss never leaves the caller with an earlier hit.
  hit = RaycastHit{};
  PhysicsWorld* w = WorldOfCurrentDevice();
  if (w == nullptr) return false;
  const ScratchPool<RawHit>::Lease hits(w->scratch().hits);
  RayAll(*w, origin, direction, maxDistance, Filter(*w, layerMask, q), *hits);
  if (hits->empty()) return false;
  // RayAll sorts nearest first, so the front is the closest hit.
  hit = ToHit(hits->front());
  return true;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  PhysicsWorld* w = WorldOfCurrentDevice();
  if (w == nullptr) return out;
  const ScratchPool<RawHit>::Lease hits(w->scratch().hits);
  RayAll(*w, origin, direction, maxDistance, Filter(*w, layerMask, q), *hits);
  for (const RawHit& h : *hits) out.push_back(ToHit(h));
  return out;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction q) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, q);
}

bool Physics::Linecast(Vector3 start, Vector3 end, int layerMask, QueryTriggerInteraction q) {
  RaycastHit hit;
  return Linecast(start, end, hit, layerMask, q);
}

// The direction needs no normalising, as RayAll does that; the length goes in separately as the
// limit. Equal start and end points give no hit.
bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask, QueryTriggerInteraction q) {
  return Raycast(start, end - start, hit, (end - start).magnitude(), layerMask, q);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction q) {
  hit = RaycastHit{};
  // A zero or negative radius is raised to 0.0001, so the shape never degenerates. The other
  // sphere and capsule calls do the same.
  btSphereShape s(std::max(radius, 1e-4f));
  return Cast(s, At(origin), direction, maxDistance, layerMask, q, nullptr, &hit);
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                         QueryTriggerInteraction q) {
  return SphereCast(ray.origin, radius, ray.direction, hit, maxDistance, layerMask, q);
}

std::vector<RaycastHit> Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                               int layerMask, QueryTriggerInteraction q) {
  btSphereShape s(std::max(radius, 1e-4f));
  return CastAll(s, At(origin), direction, maxDistance, layerMask, q);
}

bool Physics::CapsuleCast(Vector3 p1, Vector3 p2, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                          int layerMask, QueryTriggerInteraction q) {
  hit = RaycastHit{};
  auto [shape, pose] = CapsuleBetween(p1, p2, radius);
  return Cast(shape, pose, direction, maxDistance, layerMask, q, nullptr, &hit);
}

std::vector<RaycastHit> Physics::CapsuleCastAll(Vector3 p1, Vector3 p2, float radius, Vector3 direction,
                                                float maxDistance, int layerMask, QueryTriggerInteraction q) {
  auto [shape, pose] = CapsuleBetween(p1, p2, radius);
  return CastAll(shape, pose, direction, maxDistance, layerMask, q);
}

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit, Quaternion orientation,
                      float maxDistance, int layerMask, QueryTriggerInteraction q) {
  hit = RaycastHit{};
  // The minimum applies to each axis alone, so a flat box such as (1,0,1) keeps its width and
  // becomes 0.0001 thick.
  btBoxShape box(ToBt(Vector3::Max(halfExtents, Vector3::one * 1e-4f)));
  return Cast(box, At(center, orientation), direction, maxDistance, layerMask, q, nullptr, &hit);
}

std::vector<RaycastHit> Physics::BoxCastAll(Vector3 center, Vector3 halfExtents, Vector3 direction,
                                            Quaternion orientation, float maxDistance, int layerMask,
                                            QueryTriggerInteraction q) {
  btBoxShape box(ToBt(Vector3::Max(halfExtents, Vector3::one * 1e-4f)));
  return CastAll(box, At(center, orientation), direction, maxDistance, layerMask, q);
}

namespace {
// Returns plain pointers that do not keep the colliders alive, in id order. Without a current
// world the list is empty.
std::vector<Collider*> Overlap(btCollisionShape& shape, const btTransform& pose, int mask, QueryTriggerInteraction q) {
  std::vector<Collider*> out;
  PhysicsWorld* w = WorldOfCurrentDevice();
  if (w == nullptr) return out;
  const ScratchPool<ColliderEntry*>::Lease found(w->scratch().entries);
  OverlapAll(*w, shape, pose, Filter(*w, mask, q), *found);
  for (ColliderEntry* e : *found) out.push_back(e->collider);
  return out;
}
}  // namespace

std::vector<Collider*> Physics::OverlapSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  btSphereShape s(std::max(radius, 1e-4f));
  return Overlap(s, At(position), layerMask, q);
}

std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                                           QueryTriggerInteraction q) {
  btBoxShape box(ToBt(Vector3::Max(halfExtents, Vector3::one * 1e-4f)));
  return Overlap(box, At(center, orientation), layerMask, q);
}

std::vector<Collider*> Physics::OverlapCapsule(Vector3 p0, Vector3 p1, float radius, int layerMask,
                                               QueryTriggerInteraction q) {
  auto [shape, pose] = CapsuleBetween(p0, p1, radius);
  return Overlap(shape, pose, layerMask, q);
}

// Runs the full overlap and tests only whether it found anything, so it costs as much as
// OverlapSphere.
bool Physics::CheckSphere(Vector3 position, float radius, int layerMask, QueryTriggerInteraction q) {
  return !OverlapSphere(position, radius, layerMask, q).empty();
}
bool Physics::CheckBox(Vector3 center, Vector3 halfExtents, Quaternion orientation, int layerMask,
                       QueryTriggerInteraction q) {
  return !OverlapBox(center, halfExtents, orientation, layerMask, q).empty();
}
bool Physics::CheckCapsule(Vector3 start, Vector3 end, float radius, int layerMask, QueryTriggerInteraction q) {
  return !OverlapCapsule(start, end, radius, layerMask, q).empty();
}

// --- Collider calls ------------------------------------------------------------------------------

Vector3 Collider::ClosestPoint(Vector3 position) const {
  PhysicsWorld* w = WorldOfCurrentDevice();
  if (w == nullptr || entry_ == nullptr) return position;
  w->Sync();
  // entry_ is read again after Sync, so it is tested for null a second time. A collider that is
  // not in the query world returns the position unchanged.
  auto* e = static_cast<ColliderEntry*>(entry_);
  if (e == nullptr || !e->inQueryWorld) return position;
  return ClosestPointOn(*e, position);
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  hit = RaycastHit{};
  PhysicsWorld* w = WorldOfCurrentDevice();
  if (w == nullptr || entry_ == nullptr) return false;
  const ScratchPool<RawHit>::Lease hits(w->scratch().hits);
  QueryFilter f;
  // Triggers are let in so that a trigger collider can be hit by its own Raycast.
  f.hitTriggers = true;
  RayAll(*w, ray.origin, ray.direction, maxDistance, f, *hits);
  // The ray runs against the whole world and this collider is then picked out. Others in front do
  // not block it, because RayAll keeps every collider's nearest hit.
  for (const RawHit& h : *hits) {
    if (h.entry->collider == this) {
      hit = ToHit(h);
      return true;
    }
  }
  return false;
}

}  // namespace engine::physics
