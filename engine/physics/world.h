#pragma once
// The per-device physics world (internal to engine/physics).
//
// Two Bullet worlds share the shapes: the dynamics world holds one rigid body per Rigidbody
// (a compound of its solid colliders), one static object per body-less solid collider and one
// immovable object per character controller; the collider world holds one object per
// collider, triggers and controllers included, for queries and trigger pairs. Entries are kept
// in maps keyed by creation ids, so every walk over them is in a fixed order.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/scratch_pool.h"
#include "engine/physics/physics.h"

namespace engine::physics {

inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 FromBt(const btVector3& v) { return Vector3{float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) {
  return Quaternion{float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}
inline bool Same(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool Same(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
inline bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The world scale of a transform, made positive: what shape sizes scale by.
inline Vector3 AbsScale(const Transform& t) {
  const Vector3 s = t.lossyScale();
  return Vector3{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

struct BodyEntry;

// The local poses of a transform and its ancestors when last read: while they are unchanged,
// the world pose is too, and reading them is much cheaper than composing it.
struct PoseChain {
  struct Link {
    const Transform* transform;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
  };
  std::vector<Link> links;
  // True (and refreshed) when any link differs from what was read last time; `reparented`
  // is set when the chain of transforms itself differs.
  bool Changed(const Transform& t, bool* reparented = nullptr);
};

// A controller's capsule in world sizes: the radius scales with the larger horizontal scale,
// the height with the vertical one, and the centre with the scale (still in the object's
// rotation).
struct ControllerCapsule {
  float radius;
  float height;  // caps included, at least 2 * radius
  Vector3 center;
};
ControllerCapsule CapsuleOf(const CharacterController& c, Vector3 absScale);

// Kinds of Bullet objects, in their user index.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct ColliderEntry {
  PhysicsWorld* world = nullptr;
  Collider* collider = nullptr;
  Ref<Collider> ref;
  Ref<GameObject> object;
  GameObject* go = nullptr;      // the collider's object and transform, read on every sync
  Transform* tr = nullptr;
  std::uint64_t id = 0;          // the collider's id
  std::uint64_t registration = 0; // new on every (re)entry into the world: pairs end with it
  int layer = 0;
  bool trigger = false;
  bool controller = false;
  bool moved = false;            // written by the game since it joined the world
  bool poseDirty = true;         // its transform or one above it was written since the last look
  // Shape, in the object's frame (without scale): shapeLocal places it.
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
  std::vector<btScalar> meshVertices;
  std::vector<int> meshIndices;
  btTransform shapeLocal = btTransform::getIdentity();
  bool shapeDirty = true;
  Vector3 scale = Vector3::one;
  // The object's world pose when last seen.
  Vector3 pos;
  Quaternion rot;
  PoseChain chain;
  btCollisionObject query;                        // in the collider world
  std::unique_ptr<btCollisionObject> solid;       // static or controller object in the dynamics world
  BodyEntry* body = nullptr;
  int childIndex = -1;                            // in the body's compound
  btTransform relative = btTransform::getIdentity();  // object pose relative to the body object
  bool inQueryWorld = false;

  btTransform ObjectPose() const { return btTransform(ToBt(rot), ToBt(pos)); }
  // Where the shape stands in the world: carried by its body when it has one.
  btTransform WorldShapePose() const;
};

struct BodyEntry {
  PhysicsWorld* world = nullptr;
  Rigidbody* body = nullptr;
  Ref<Rigidbody> ref;
  std::uint64_t id = 0;
  int depth = 0;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<ColliderEntry*> children;  // solid children, in compound order
  std::vector<ColliderEntry*> members;   // every collider of the body (triggers too)
  std::vector<WheelCollider*> wheels;
  bool compoundDirty = true;
  Vector3 pos;
  Quaternion rot;
  PoseChain chain;
  Vector3 com = Vector3::zero;  // local centre of mass in use
  bool poseDirty = true;        // its transform or one above it was written since the last look
  // Gathered until the step.
  btVector3 force{0, 0, 0}, torque{0, 0, 0}, impulse{0, 0, 0}, angularImpulse{0, 0, 0};
  btVector3 deltaV{0, 0, 0}, deltaW{0, 0, 0};
  bool hasTarget = false;
  Vector3 targetPos;
  Quaternion targetRot;
  float sleepTimer = 0.0f;
  bool kinematic = false;
  // Velocities at the start of the step (for contact relative velocities).
  btVector3 preV{0, 0, 0}, preW{0, 0, 0};

  btTransform ComPose() const;  // the Bullet body pose from the object pose
};

struct JointEntry {
  Joint* joint = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyEntry* a = nullptr;
  BodyEntry* b = nullptr;
  // The joint frames in each body's centre-of-mass frame (b's in the world without a body).
  btTransform frameA = btTransform::getIdentity();
  btTransform frameB = btTransform::getIdentity();
};

// Bullet's dispatcher with the layer's pair rules.
class FilteringDispatcher : public btCollisionDispatcher {
 public:
  FilteringDispatcher(btCollisionConfiguration* config, PhysicsWorld* world, bool colliderWorld)
      : btCollisionDispatcher(config), world_(world), colliderWorld_(colliderWorld) {}
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;

 private:
  PhysicsWorld* world_;
  bool colliderWorld_;
};

class PairFilter : public btOverlapFilterCallback {
 public:
  PairFilter(PhysicsWorld* world, bool colliderWorld) : world_(world), colliderWorld_(colliderWorld) {}
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;

 private:
  PhysicsWorld* world_;
  bool colliderWorld_;
};

// Bullet's dynamics world with the layer's contact rules applied between the narrow phase
// and the solver: ignored collider pairs inside compounds lose their points, and every point
// gets the friction and bounciness its two materials combine to.
class ContactWorld : public btDiscreteDynamicsWorld {
 public:
  ContactWorld(PhysicsWorld* world, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
               btConstraintSolver* solver, btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config), world_(world) {}

 protected:
  void solveConstraints(btContactSolverInfo& info) override;

 private:
  PhysicsWorld* world_;
};

struct RawHit {
  ColliderEntry* entry = nullptr;
  float distance = 0.0f;
  Vector3 point;
  Vector3 normal;
};

struct QueryScratch {
  ScratchPool<RawHit> hits;
  ScratchPool<ColliderEntry*> entries;
  ScratchPool<const ColliderEntry*> seen;
  struct Touch {
    ColliderEntry* entry;
    btVector3 push;
    std::uint32_t seq;  // the order Bullet reported it in
  };
  ScratchPool<Touch> touches;
};

class PhysicsWorld final : public TransformWatcher {
 public:
  explicit PhysicsWorld(Device& device);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The current device's world, made on first use; a defect without a current device.
  static PhysicsWorld& Current();
  static PhysicsWorld& Of(Device& device) { return device.Local<PhysicsWorld>(); }

  Device& device() { return device_; }
  const PhysicsSettings& settings() const { return settings_; }
  Vector3 gravity() const { return gravity_; }
  void SetGravity(Vector3 g) { gravity_ = g; }
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

  // --- Rules --------------------------------------------------------------------------------
  void IgnoreLayers(int a, int b, bool ignore);
  bool LayersIgnored(int a, int b) const;
  void IgnorePair(Collider& a, Collider& b, bool ignore);
  bool PairIgnored(const Collider& a, const Collider& b) const;
  // May the two colliders meet (contacts, triggers, blocking)?
  bool MayMeet(const ColliderEntry& a, const ColliderEntry& b) const;
  bool MayMeetOnLayers(const ColliderEntry& a, int layerA, const ColliderEntry& b, int layerB) const;
  bool ObjectsMayMeet(const btCollisionObject* a, const btCollisionObject* b, bool colliderWorld) const;
  // Drops the points of pairs that may not meet and sets the combined friction and
  // bounciness of the others; predictive points (continuous detection) keep theirs but get
  // the combined friction.
  void PrepareContacts(const btAlignedObjectArray<btPersistentManifold*>& predictive);
  // The collider a manifold point belongs to on one side (a body's compound child by index).
  static ColliderEntry* PointEntry(const btCollisionObject* o, int index);

  // --- Membership -----------------------------------------------------------------------------
  std::uint64_t NextColliderId() { return ++lastColliderId_; }
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderChanged(Collider& c);  // trigger flag: leaves and re-enters
  void ShapeChanged(Collider& c);
  void AddBody(Rigidbody& b);
  void RemoveBody(Rigidbody& b);
  void BodyChanged(Rigidbody& b);  // kinematic, mass, constraints
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);
  void AddTerrain(Terrain& t);
  void RemoveTerrain(Terrain& t);
  Terrain* ActiveTerrain() const;

  // The records of a collider and of a body in whichever world holds them, or null.
  static ColliderEntry* EntryOf(const Collider& c) { return static_cast<ColliderEntry*>(c.entry_); }
  static BodyEntry* EntryOf(const Rigidbody& b) { return static_cast<BodyEntry*>(b.entry_); }

  // Picks up game writes, membership and shape changes. `forQuery`: only what a query can
  // see (the rest waits for the next full sync, before the step).
  void Sync(bool forQuery = false);
  // While held, query syncs do nothing: the holder knows no game code ran since its own.
  void HoldQuerySync(bool hold) { querySyncHeld_ = hold; }
  // Normally a sync looks only at what was written, created or changed since the last one;
  // set, every sync reads every pose: the reference the incremental path is compared with.
  void SetFullResync(bool full) { fullResync_ = full; }
  bool querySyncHeld() const { return querySyncHeld_; }
  // One fixed step of `dt` seconds.
  void Step(float dt);

  // Writes the body's pending pose or velocity into Bullet at once (setters of Rigidbody).
  void WakeBody(BodyEntry& e);

  btCollisionWorld& colliderWorld() { return *colliderWorld_; }
  // Buffers for queries, controller moves and wheel rays.
  QueryScratch& scratch() { return scratch_; }
  // Should a query with this setting see triggers?
  bool QueryHitsTriggers(QueryTriggerInteraction q) const {
    return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
  }

 private:
  void BuildShape(ColliderEntry& e);
  void RebuildMembership();
  void RebuildCompound(BodyEntry& b);
  void InsertQuery(ColliderEntry& e);
  void RemoveQuery(ColliderEntry& e);
  void InsertSolid(ColliderEntry& e);
  void RemoveSolid(ColliderEntry& e);
  void DestroyEntry(std::uint64_t id);
  void SetQueryPose(ColliderEntry& e, const btTransform& objectPose);
  // A body's share of a sync: a game write teleports it.
  void SyncBodyPose(BodyEntry& b);
  // Whether a full sync has anything to do for the collider beyond its pose.
  static bool NeedsLook(const ColliderEntry& e);
  // The transform watch: entries hear of writes to their own transforms and those above.
  void TransformMoved(Transform& moved) override;
  void TransformGone(Transform& gone) override;
  void Watch(Transform& t, ColliderEntry* c, BodyEntry* b);
  void Unwatch(Transform* t, const ColliderEntry* c, const BodyEntry* b);
  // One collider's share of a sync; pending destruction adds it to `gone`.
  void SyncCollider(ColliderEntry& e, std::vector<std::uint64_t>& gone);
  void ApplyGathered(BodyEntry& b, float dt);
  void WriteBack();
  void UpdateJoints();
  // The drives of configurable joints, as forces gathered on their bodies.
  void ApplyDrives(float dt);
  void UpdateSleep(float dt);
  void DetectTriggers();
  void DetectCollisions();

  Device& device_;
  PhysicsSettings settings_;
  Vector3 gravity_;
  bool queriesHitTriggers_ = true;
  std::array<std::uint32_t, 32> layerMatrix_{};  // bit b of row a: a and b ignored
  std::set<std::pair<std::uint64_t, std::uint64_t>> ignoredPairs_;
  std::uint64_t lastColliderId_ = 0;
  std::uint64_t lastRegistration_ = 0;
  std::uint64_t lastBodyId_ = 0;
  bool membershipDirty_ = true;
  bool holdSync_ = false;  // inside the step, before any game code runs again
  bool resyncing_ = false;
  int phaseHandler_ = 0;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<FilteringDispatcher> dynDispatcher_;
  std::unique_ptr<btDbvtBroadphase> dynBroadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<ContactWorld> dynamicsWorld_;
  std::unique_ptr<PairFilter> dynFilter_;
  std::unique_ptr<FilteringDispatcher> colDispatcher_;
  std::unique_ptr<btDbvtBroadphase> colBroadphase_;
  std::unique_ptr<btCollisionWorld> colliderWorld_;
  std::unique_ptr<PairFilter> colFilter_;

  std::map<std::uint64_t, std::unique_ptr<ColliderEntry>> colliders_;
  std::vector<ColliderEntry*> order_;    // the same entries by id, for walks
  std::vector<ColliderEntry*> carried_;  // those with a body, by id (membership's)
  // What the watch heard of since the last sync, each once (its poseDirty set).
  std::vector<ColliderEntry*> movedColliders_;
  std::vector<BodyEntry*> movedBodies_;
  std::vector<ColliderEntry*> batchColliders_;  // scratch of a sync
  std::vector<BodyEntry*> batchBodies_;
  struct Watchers {
    std::vector<ColliderEntry*> colliders;
    std::vector<BodyEntry*> bodies;
  };
  std::unordered_map<const Transform*, Watchers> watched_;
  bool fullResync_ = false;
  bool shapesDirty_ = false;
  bool querySyncHeld_ = false;
  std::map<std::uint64_t, std::unique_ptr<BodyEntry>> bodies_;
  std::map<std::uint64_t, std::unique_ptr<JointEntry>> joints_;
  std::uint64_t lastJointId_ = 0;
  std::vector<WheelCollider*> wheels_;
  std::vector<Terrain*> terrains_;

  // Pairs seen touching at the last step.
  struct PairSide {
    Ref<Collider> collider;
    Ref<GameObject> object;      // the collider's object
    Ref<GameObject> bodyObject;  // its body's object when that differs, else null
  };
  struct PairKey {
    std::uint64_t idA, regA, idB, regB;
    auto operator<=>(const PairKey&) const = default;
  };
  struct PairState {
    PairSide a, b;
    Collision forA, forB;  // collisions only
  };
  // The side of a pair as the hooks address it.
  static PairSide SideOf(const ColliderEntry& e);
  // The pairs of one step in key order. Slots past `size` keep their storage (a collision's
  // contacts) for the next step, so a steady step reuses them.
  struct PairList {
    std::vector<std::pair<PairKey, PairState>> items;
    std::size_t size = 0;
    PairState* Find(const PairKey& key);
    // Appends a cleared state; keys are added in increasing order.
    PairState& Add(const PairKey& key);
  };
  // A touching point of a step as the manifolds list it: `seq` keeps that order within a pair.
  struct PairPoint {
    PairKey key;
    std::uint32_t seq;
    ColliderEntry* a;
    ColliderEntry* b;
    btVector3 point, normalToA, relToA, impulseToA;
    float distance;
  };
  PairList triggerPairs_, triggerNow_;
  PairList collisionPairs_, collisionNow_;
  std::vector<PairPoint> pairPoints_;
  std::vector<BodyEntry*> writeOrder_;
  QueryScratch scratch_;

  friend class FilteringDispatcher;
  friend class PairFilter;
};

// The current device's world, or null when no device is current: component calls made
// outside every device (teardown, plain set-up code) do nothing.
PhysicsWorld* WorldOfCurrentDevice();

// --- Queries over the collider world (queries.cpp) --------------------------------------------

struct QueryFilter {
  int layerMask = kAllLayers;
  bool hitTriggers = true;
  const ColliderEntry* self = nullptr;   // never reported
  const BodyEntry* ownBody = nullptr;    // its colliders are never reported
  const ColliderEntry* meetWith = nullptr;  // only what may meet it (matrix, ignore rules)
  bool Accepts(const PhysicsWorld& world, const ColliderEntry& e) const;
};


// Hits along a ray, sorted by distance then id, without what the ray starts inside or on.
void RayAll(PhysicsWorld& world, Vector3 origin, Vector3 direction, float distance, const QueryFilter& filter,
            std::vector<RawHit>& out);
// Hits of a swept convex shape, sorted; `overlaps` gets what it starts in (sorted by id).
void SweepAll(PhysicsWorld& world, const btConvexShape& shape, const btTransform& from, Vector3 direction,
              float distance, const QueryFilter& filter, std::vector<RawHit>& hits,
              std::vector<ColliderEntry*>& overlaps);
// Colliders overlapping the shape at `pose`, by id.
void OverlapAll(PhysicsWorld& world, btCollisionShape& shape, const btTransform& pose, const QueryFilter& filter,
                std::vector<ColliderEntry*>& out);
// How far to move the shape at `pose` so that it overlaps nothing the filter accepts (the
// deepest push out of each collider, summed).
Vector3 PushOut(PhysicsWorld& world, btCollisionShape& shape, const btTransform& pose, const QueryFilter& filter);
// The nearest point of the entry's shape to `p` (p itself when inside).
Vector3 ClosestPointOn(const ColliderEntry& e, Vector3 p);
bool ContainsPoint(const ColliderEntry& e, Vector3 p, float tolerance);

}  // namespace engine::physics
