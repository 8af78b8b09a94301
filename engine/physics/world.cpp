// The per-device world: membership, shapes, transform sync, stepping, trigger and collision
// events.

#include "engine/physics/world.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace engine::physics {

namespace {

// Bullet's constructor takes the rotation first, so the arguments swap places here.
btTransform Pose(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

// Calls `call` on the object and, when different, the body's object.
template <class F>
void SendToSide(const Ref<GameObject>& object, const Ref<GameObject>& bodyObject, std::uint32_t bits, F&& call) {
  // SideOf leaves bodyObject empty when the collider sits on the body's own object, so one object
  // does not hear the same event twice. The second Ref is resolved after the first hook has run,
  // so what that hook did to the body's object is seen by then.
  if (GameObject* go = object.get()) SendHook(*go, bits, call);
  if (GameObject* bo = bodyObject.get()) SendHook(*bo, bits, call);
}

}  // namespace

// --- Entries ---------------------------------------------------------------------------------

bool PoseChain::Changed(const Transform& t, bool* reparented) {
  // Walks from the transform up to the root, compares each link's local pose with the one stored
  // on the last call, and stores the new values in the same pass. A second call with nothing moved
  // therefore returns false: a caller gets one chance to act on a change.
  bool changed = false;
  std::size_t i = 0;
  for (const Transform* link = &t; link != nullptr; link = link->parent(), ++i) {
    const Vector3 p = link->localPosition();
    const Quaternion q = link->localRotation();
    const Vector3 s = link->localScale();
    if (i < links.size() && links[i].transform == link && Same(links[i].position, p) && Same(links[i].rotation, q) &&
        Same(links[i].scale, s)) {
      continue;
    }
    changed = true;
    // The flag is set here but not cleared, so callers start it at false. On the first call there
    // are no stored links and every link counts as reparented; SyncCollider and SyncBodyPose test
    // for that first read themselves.
    if (reparented != nullptr && (i >= links.size() || links[i].transform != link)) *reparented = true;
    if (i < links.size()) {
      links[i] = Link{link, p, q, s};
    } else {
      links.push_back(Link{link, p, q, s});
    }
  }
  // A chain that grew has pushed its new links above, so a mismatch here means it got shorter.
  // With 3 links stored and 2 walked, i is 2, the stale third is cut off, and the change counts as
  // a reparenting.
  if (i != links.size()) {
    links.resize(i);
    changed = true;
    if (reparented != nullptr) *reparented = true;
  }
  return changed;
}

// Expects a scale without negative parts. The wider of x and z scales the radius, and the height
// is kept at two radii or more so the cylinder between the caps cannot be negative: radius 0.5 and
// height 2 at scale (2, 1, 1) give radius 1 and height 2, which is a sphere.
ControllerCapsule CapsuleOf(const CharacterController& c, Vector3 s) {
  ControllerCapsule cap;
  cap.radius = std::max(1e-3f, std::fabs(c.radius()) * std::max(s.x, s.z));
  cap.height = std::max(std::fabs(c.height()) * s.y, 2.0f * cap.radius);
  cap.center = Vector3::Scale(c.center(), s);
  return cap;
}

// A collider on a body is placed from the body's cached pose and its own relative pose, so it
// follows the body without its transform being read. A controller's centre turns with the object
// but its capsule gets no rotation, so it stays upright in the world.
btTransform ColliderEntry::WorldShapePose() const {
  if (body != nullptr) return Pose(body->pos, body->rot) * relative * shapeLocal;
  if (controller) {
    const auto* cc = static_cast<const CharacterController*>(collider);
    return btTransform(btQuaternion::getIdentity(), ToBt(pos + rot * CapsuleOf(*cc, scale).center));
  }
  return ObjectPose() * shapeLocal;
}

// Bullet puts a rigid body's origin at its centre of mass, while the game's pose is that of the
// object. WriteBack undoes this offset with -com, so the two must change together.
btTransform BodyEntry::ComPose() const { return Pose(pos, rot) * btTransform(btQuaternion::getIdentity(), ToBt(com)); }

// --- Filters -------------------------------------------------------------------------------

bool FilteringDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
  // ObjectsMayMeet decides first in both worlds. Bullet's own test, which drops a pair when both
  // objects are inactive, is added only for the dynamics world.
  if (!world_->ObjectsMayMeet(a, b, colliderWorld_)) return false;
  if (!colliderWorld_) return btCollisionDispatcher::needsCollision(a, b);
  return true;
}

// With this callback installed, Bullet no longer compares the filter groups and masks given when
// objects are added. It is asked when a pair is about to be created, so a rule changed later
// reaches an existing pair through the dispatcher's needsCollision instead.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  return world_->ObjectsMayMeet(static_cast<const btCollisionObject*>(a->m_clientObject),
                                static_cast<const btCollisionObject*>(b->m_clientObject), colliderWorld_);
}

// --- World -------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Device& device) : device_(device) {
  // The settings file is optional: without it the defaults hold.
  std::error_code missing;
  const auto file = device.settings().contentDir / "resources" / "PhysicsSettings.json";
  // The error_code overload makes a failed lookup count as a missing file instead of throwing.
  if (std::filesystem::exists(file, missing)) {
    if (const PhysicsSettings* s = Resources::Load<PhysicsSettings>(device, "PhysicsSettings")) settings_ = *s;
  }
  gravity_ = settings_.gravity;
  queriesHitTriggers_ = settings_.queriesHitTriggers;
  for (const LayerPair& pair : settings_.ignoredLayerPairs) {
    const int a = LayerMask::NameToLayer(pair.a);
    const int b = LayerMask::NameToLayer(pair.b);
    // One unknown name skips its own pair; the pairs after it still apply.
    if (a < 0 || b < 0) {
      device.log().Write(LogLevel::Warning, "PhysicsSettings: unknown layer in ignored pair " + pair.a + " / " + pair.b);
      continue;
    }
    IgnoreLayers(a, b, true);
  }

  // Two Bullet worlds share this configuration. The dynamics world holds rigid bodies and the
  // solid shapes without a body and solves their contacts; the collider world holds one query
  // object per collider and finds trigger touches. Both keep raw pointers to the dispatcher,
  // broadphase and configuration, which must outlive them.
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dynDispatcher_ = std::make_unique<FilteringDispatcher>(config_.get(), this, false);
  dynBroadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  dynamicsWorld_ = std::make_unique<ContactWorld>(this, dynDispatcher_.get(), dynBroadphase_.get(), solver_.get(),
                                                  config_.get());
  dynamicsWorld_->setGravity(btVector3(0, 0, 0));  // per body, from gravity_
  dynamicsWorld_->getSolverInfo().m_numIterations = std::max(1, settings_.solverIterations);
  dynFilter_ = std::make_unique<PairFilter>(this, false);
  dynamicsWorld_->getPairCache()->setOverlapFilterCallback(dynFilter_.get());

  colDispatcher_ = std::make_unique<FilteringDispatcher>(config_.get(), this, true);
  colBroadphase_ = std::make_unique<btDbvtBroadphase>();
  colliderWorld_ = std::make_unique<btCollisionWorld>(colDispatcher_.get(), colBroadphase_.get(), config_.get());
  colliderWorld_->setForceUpdateAllAabbs(false);
  colFilter_ = std::make_unique<PairFilter>(this, true);
  colliderWorld_->getPairCache()->setOverlapFilterCallback(colFilter_.get());

  // The handler captures this, so its handle is kept for the destructor to unregister.
  phaseHandler_ = device.AddPhaseHandler(Phase::PhysicsWorld, [this](Device& d) {
    Step(static_cast<float>(d.time().dt));
  });
}

PhysicsWorld::~PhysicsWorld() {
  // The order matters. The step handler goes first, then constraints, because they refer to rigid
  // bodies, then colliders, because DestroyEntry still edits the body that carries them, and the
  // bodies last.
  device_.RemovePhaseHandler(phaseHandler_);
  for (auto& [id, j] : joints_) {
    if (j->constraint) dynamicsWorld_->removeConstraint(j->constraint.get());
    if (j->joint) j->joint->entry_ = nullptr;
  }
  joints_.clear();
  // DestroyEntry erases from colliders_, so the ids are copied out before the loop that calls it.
  std::vector<std::uint64_t> ids;
  for (auto& [id, e] : colliders_) ids.push_back(id);
  for (std::uint64_t id : ids) DestroyEntry(id);
  for (auto& [id, b] : bodies_) {
    if (b->rb) dynamicsWorld_->removeRigidBody(b->rb.get());
    if (b->body) b->body->entry_ = nullptr;
  }
  bodies_.clear();
  // What is left watched (bodies' transforms) stops hearing from a world that is gone.
  for (auto& [t, w] : watched_) const_cast<Transform*>(t)->SetWatcher(nullptr);
  watched_.clear();
}

PhysicsWorld& PhysicsWorld::Current() { return DeviceLocal<PhysicsWorld>::Current(); }

// Returns null when no device is current, and callers such as the wheel's setters test for that.
PhysicsWorld* WorldOfCurrentDevice() {
  Device* d = Device::Current();
  return d == nullptr ? nullptr : &PhysicsWorld::Of(*d);
}

// --- Rules ---------------------------------------------------------------------------------------

void PhysicsWorld::IgnoreLayers(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    device_.log().Write(LogLevel::Error, "IgnoreLayerCollision: layers must be 0-31, got " + std::to_string(a) + " and " +
                        std::to_string(b));
    return;
  }
  // Each row is a 32-bit mask with one bit per layer, hence the limit of 31. Both rows are written
  // so that the order of the arguments does not matter: layers 3 and 5 set bit 5 of row 3 and bit
  // 3 of row 5.
  if (ignore) {
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  } else {
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  }
}

bool PhysicsWorld::LayersIgnored(int a, int b) const {
  // A layer outside the matrix counts as not ignored, and the check keeps the shift below within
  // 32 bits.
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return (layerMatrix_[a] >> b) & 1u;
}

void PhysicsWorld::IgnorePair(Collider& a, Collider& b, bool ignore) {
  // The smaller id goes first, so colliders 9 and 4 give the key {4, 9} in either order. The key
  // uses collider ids and not entries, so the rule holds when ColliderChanged replaces an entry.
  const std::pair<std::uint64_t, std::uint64_t> key{std::min(a.colliderId(), b.colliderId()),
                                                     std::max(a.colliderId(), b.colliderId())};
  if (ignore) {
    ignoredPairs_.insert(key);
  } else {
    ignoredPairs_.erase(key);
  }
}

bool PhysicsWorld::PairIgnored(const Collider& a, const Collider& b) const {
  if (ignoredPairs_.empty()) return false;
  const std::pair<std::uint64_t, std::uint64_t> key{std::min(a.colliderId(), b.colliderId()),
                                                     std::max(a.colliderId(), b.colliderId())};
  return ignoredPairs_.count(key) > 0;
}

bool PhysicsWorld::MayMeet(const ColliderEntry& a, const ColliderEntry& b) const {
  return MayMeetOnLayers(a, a.layer, b, b.layer);
}

// The layers are passed in so that a caller can test with a layer other than the one cached in the
// entry. Two colliders of one body do not meet, whatever their layers.
bool PhysicsWorld::MayMeetOnLayers(const ColliderEntry& a, int layerA, const ColliderEntry& b, int layerB) const {
  if (&a == &b) return false;
  if (a.body != nullptr && a.body == b.body) return false;
  if (LayersIgnored(layerA, layerB)) return false;
  if (PairIgnored(*a.collider, *b.collider)) return false;
  return true;
}

bool PhysicsWorld::ObjectsMayMeet(const btCollisionObject* a, const btCollisionObject* b, bool colliderWorld) const {
  // In the collider world a pair needs a trigger on at least one side, must pass the layer, pair
  // and same-body rules, and needs one side that is lively.
  if (colliderWorld) {
    const auto* ea = static_cast<const ColliderEntry*>(a->getUserPointer());
    const auto* eb = static_cast<const ColliderEntry*>(b->getUserPointer());
    if (ea == nullptr || eb == nullptr) return false;
    if (!ea->trigger && !eb->trigger) return false;  // solid pairs are the dynamics world's
    if (!MayMeet(*ea, *eb)) return false;
    // Two still, body-less shapes never pair (static point spheres cost nothing).
    auto lively = [](const ColliderEntry& e) { return e.body != nullptr || e.controller || e.moved; };
    return lively(*ea) || lively(*eb);
  }
  // The user index tells what the user pointer is: a BodyEntry for kBodyObject, a ColliderEntry
  // for kColliderObject. It has to be read before either cast.
  const int ka = a->getUserIndex();
  const int kb = b->getUserIndex();
  // Solid pairs of colliders meet when any of their colliders may: the points of the pairs
  // that may not are dropped before the solver (PrepareContacts).
  auto solidsMeet = [this](const ColliderEntry& x, const ColliderEntry& y) {
    return !LayersIgnored(x.layer, y.layer) && !PairIgnored(*x.collider, *y.collider);
  };
  if (ka == kBodyObject && kb == kBodyObject) {
    const auto* ba = static_cast<const BodyEntry*>(a->getUserPointer());
    const auto* bb = static_cast<const BodyEntry*>(b->getUserPointer());
    // A body without solid colliders carries a placeholder shape and meets nothing. Two kinematic
    // bodies are skipped because the solver could move neither of them.
    if (ba->children.empty() || bb->children.empty()) return false;
    if (ba->kinematic && bb->kinematic) return false;
    for (const ColliderEntry* ca : ba->children) {
      for (const ColliderEntry* cb : bb->children) {
        if (solidsMeet(*ca, *cb)) return true;
      }
    }
    return false;
  }
  if (ka == kColliderObject && kb == kColliderObject) return false;  // statics and controllers
  const btCollisionObject* bodyObj = ka == kBodyObject ? a : b;
  const btCollisionObject* otherObj = ka == kBodyObject ? b : a;
  const auto* body = static_cast<const BodyEntry*>(bodyObj->getUserPointer());
  const auto* other = static_cast<const ColliderEntry*>(otherObj->getUserPointer());
  // Statics and controllers meet only bodies that the solver can move, so a kinematic body is
  // turned away here.
  if (body == nullptr || other == nullptr || body->children.empty() || body->kinematic) return false;
  for (const ColliderEntry* c : body->children) {
    if (solidsMeet(*c, *other)) return true;
  }
  return false;
}

// --- Contacts ------------------------------------------------------------------------------------

namespace {

// What one side brings to a contact. The modes are plain ints so that Combine can take the larger
// of the two.
struct Surface {
  float friction;
  float bounciness;
  int frictionCombine;
  int bounceCombine;
};

// Of two modes the later one in Average, Minimum, Multiply, Maximum applies.
float Combine(float a, float b, int modeA, int modeB) {
  // With 0.4 on Minimum and 0.8 on Maximum, Maximum is the later mode and the result is 0.8. With
  // Average on both sides it is 0.6. A mode outside 0 to 3 is clamped into that range.
  switch (static_cast<PhysicMaterialCombine>(std::clamp(std::max(modeA, modeB), 0, 3))) {
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
    case PhysicMaterialCombine::Average: break;
  }
  return 0.5f * (a + b);
}

}  // namespace

// Bullet calls this after finding the contacts and before solving them, which is the moment when
// points can still be dropped or given other friction and bounce.
void ContactWorld::solveConstraints(btContactSolverInfo& info) {
  world_->PrepareContacts(m_predictiveManifolds);
  btDiscreteDynamicsWorld::solveConstraints(info);
}

// Maps a contact point to a collider. On a body the index is the child's place in the compound, so
// children must keep the order in which RebuildCompound added them. An index out of range, such as
// -1, falls back to the first child; a body without children gives null.
ColliderEntry* PhysicsWorld::PointEntry(const btCollisionObject* o, int index) {
  if (o->getUserIndex() == kBodyObject) {
    auto* b = static_cast<BodyEntry*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(b->children.size())) index = 0;
    return b->children[static_cast<std::size_t>(index)];
  }
  return static_cast<ColliderEntry*>(o->getUserPointer());
}

void PhysicsWorld::PrepareContacts(const btAlignedObjectArray<btPersistentManifold*>& predictive) {
  // A collider without a material takes the default friction and bounce with mode 0, which cannot
  // outrank the mode of the other side.
  auto surface = [this](const ColliderEntry& e) {
    if (const PhysicMaterial* m = e.collider->sharedMaterial()) {
      return Surface{m->dynamicFriction, m->bounciness, m->frictionCombine, m->bounceCombine};
    }
    return Surface{settings_.defaultFriction, settings_.defaultBounciness, 0, 0};
  };
  btDispatcher* d = dynamicsWorld_->getDispatcher();
  const int n = d->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    // findLinearSearch returns the array's size when the item is not there.
    const bool isPredictive = predictive.findLinearSearch(m) < predictive.size();
    // Runs backwards because removeContactPoint moves the last point into the gap. With 4 points,
    // removing point 1 puts point 3 in its place, and point 3 has been handled already.
    for (int p = m->getNumContacts() - 1; p >= 0; --p) {
      btManifoldPoint& pt = m->getContactPoint(p);
      const ColliderEntry* a = PointEntry(m->getBody0(), pt.m_index0);
      const ColliderEntry* b = PointEntry(m->getBody1(), pt.m_index1);
      if (a == nullptr || b == nullptr) continue;

      if (!isPredictive && (LayersIgnored(a->layer, b->layer) || PairIgnored(*a->collider, *b->collider))) {
        m->removeContactPoint(p);
        continue;
      }
      const Surface sa = surface(*a), sb = surface(*b);
      pt.m_combinedFriction = std::clamp(Combine(sa.friction, sb.friction, sa.frictionCombine, sb.frictionCombine),
                                         0.0f, 10.0f);
      // Predictive points keep the restitution Bullet gave them; only their friction comes from
      // the materials.
      if (!isPredictive) {
        pt.m_combinedRestitution = Combine(sa.bounciness, sb.bounciness, sa.bounceCombine, sb.bounceCombine);
      }
    }
  }
}

// --- Membership ----------------------------------------------------------------------------------

void PhysicsWorld::AddCollider(Collider& c) {
  if (c.entry_ != nullptr) return;
  // Colliders that are not world shapes get no entry. Wheels are listed on their own, because they
  // find the ground with a ray and need only the body that carries them.
  if (!c.isWorldShape()) {
    if (auto* w = dynamic_cast<WheelCollider*>(&c)) {
      if (std::find(wheels_.begin(), wheels_.end(), w) == wheels_.end()) wheels_.push_back(w);
      membershipDirty_ = true;
    }
    return;
  }
  auto e = std::make_unique<ColliderEntry>();
  e->world = this;
  e->collider = &c;
  e->ref = Ref<Collider>(&c);
  e->object = Ref<GameObject>(&c.gameObject());
  e->id = c.colliderId();
  // The registration is part of each pair's key. A collider that leaves and comes back under the
  // same id therefore makes a new pair, so the old one gets its exit and the new one its enter.
  e->registration = ++lastRegistration_;
  e->layer = c.gameObject().layer();
  e->trigger = c.isTrigger();
  e->controller = dynamic_cast<CharacterController*>(&c) != nullptr;
  e->pos = c.transform().position();
  e->rot = c.transform().rotation();
  e->query.setUserPointer(e.get());
  e->query.setUserIndex(kColliderObject);
  e->go = &c.gameObject();
  e->tr = &c.transform();
  c.entry_ = e.get();
  ColliderEntry* raw = e.get();
  // order_ stays sorted by id, so Sync visits colliders in the same order whatever the order in
  // which they were added.
  order_.insert(std::lower_bound(order_.begin(), order_.end(), raw,
                                 [](const ColliderEntry* a, const ColliderEntry* b) { return a->id < b->id; }),
                raw);
  colliders_[raw->id] = std::move(e);
  Watch(*raw->tr, raw, nullptr);
  // Before a query, Sync usually looks at queued colliders only, so a new one is queued although
  // its transform has not moved.
  movedColliders_.push_back(raw);
  membershipDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  if (auto* w = dynamic_cast<WheelCollider*>(&c)) {
    // A wheel has no entry, so it is taken off its own list before the test below returns.
    wheels_.erase(std::remove(wheels_.begin(), wheels_.end(), w), wheels_.end());
    membershipDirty_ = true;
  }
  if (c.entry_ == nullptr) return;
  DestroyEntry(static_cast<ColliderEntry*>(c.entry_)->id);
}

void PhysicsWorld::DestroyEntry(std::uint64_t id) {
  auto it = colliders_.find(id);
  if (it == colliders_.end()) return;
  ColliderEntry& e = *it->second;
  // Bullet's worlds and the body's compound hold raw pointers to objects and shapes that the entry
  // owns. All of them must let go before the entry is erased at the end.
  RemoveQuery(e);
  RemoveSolid(e);
  if (e.body != nullptr) {
    auto& ch = e.body->children;
    auto& mem = e.body->members;
    // The compound is rebuilt right here and not at the next Sync, because it still points at this
    // collider's shape, which is freed with the entry. Triggers are members but not children, so
    // losing one does not by itself force a rebuild.
    if (std::find(ch.begin(), ch.end(), &e) != ch.end()) e.body->compoundDirty = true;
    ch.erase(std::remove(ch.begin(), ch.end(), &e), ch.end());
    mem.erase(std::remove(mem.begin(), mem.end(), &e), mem.end());
    if (e.body->compoundDirty) RebuildCompound(*e.body);
  }
  if (e.collider != nullptr) e.collider->entry_ = nullptr;
  Unwatch(e.tr, &e, nullptr);
  if (e.poseDirty) movedColliders_.erase(std::remove(movedColliders_.begin(), movedColliders_.end(), &e), movedColliders_.end());
  if (e.body != nullptr) carried_.erase(std::remove(carried_.begin(), carried_.end(), &e), carried_.end());
  order_.erase(std::remove(order_.begin(), order_.end(), &e), order_.end());
  // This frees the entry, so e must not be used below this line.
  colliders_.erase(it);
  membershipDirty_ = true;
}

void PhysicsWorld::ColliderChanged(Collider& c) {
  if (c.entry_ == nullptr) return;
  // Leaving and entering again gives the collider a new registration, so its running pairs end and
  // begin anew.
  RemoveCollider(c);
  AddCollider(c);
}

void PhysicsWorld::ShapeChanged(Collider& c) {
  if (auto* e = EntryOf(c)) {
    // The shape is built at the next Sync, so several changes in a row cost one build.
    // shapesDirty_ is needed because the transform has not moved: without it, a Sync before a
    // query would look only at the moved colliders and miss this one.
    e->shapeDirty = true;
    shapesDirty_ = true;
  }
}

void PhysicsWorld::AddBody(Rigidbody& b) {
  if (b.entry_ != nullptr) return;
  auto e = std::make_unique<BodyEntry>();
  e->world = this;
  e->body = &b;
  e->ref = Ref<Rigidbody>(&b);
  e->id = ++lastBodyId_;
  e->pos = b.transform().position();
  e->rot = b.transform().rotation();
  e->kinematic = b.isKinematic();
  // Counts the ancestors: 0 for a root, 2 for a grandchild. WriteBack sorts by this to write
  // parents before their children.
  for (Transform* t = b.transform().parent(); t != nullptr; t = t->parent()) ++e->depth;
  // The empty shape and the inertia of 1 are placeholders that let the Bullet body exist before
  // RebuildCompound supplies the real shape and mass.
  e->empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(b.mass(), nullptr, e->empty.get(), btVector3(1, 1, 1));
  e->rb = std::make_unique<btRigidBody>(info);
  e->rb->setUserPointer(e.get());
  e->rb->setUserIndex(kBodyObject);
  // Bullet's damping and sleeping are switched off because Step applies drag and UpdateSleep
  // decides about sleep, both with the game's own values.
  e->rb->setDamping(0, 0);
  e->rb->setSleepingThresholds(0, 0);
  e->rb->setLinearVelocity(ToBt(b.velocity_));
  e->rb->setAngularVelocity(ToBt(b.angularVelocity_));
  b.entry_ = e.get();
  Watch(b.transform(), nullptr, e.get());
  movedBodies_.push_back(e.get());
  bodies_[e->id] = std::move(e);
  membershipDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody& b) {
  auto* e = EntryOf(b);
  if (e == nullptr) return;
  // A constraint refers to both of its bodies, so it must go before either is freed. The joint
  // keeps its entry, forgets both sides and is marked dirty.
  for (auto& [id, j] : joints_) {
    if (j->a == e || j->b == e) {
      if (j->constraint) dynamicsWorld_->removeConstraint(j->constraint.get());
      j->constraint.reset();
      j->a = j->b = nullptr;
      if (j->joint) j->joint->MarkDirty();
    }
  }
  // The members outlive the body, so their pointers to it are cleared. Their shapes are marked for
  // a rebuild because a mesh is forced to a convex hull on a body and may be a triangle mesh
  // without one.
  for (ColliderEntry* c : e->members) {
    RemoveQuery(*c);
    c->body = nullptr;
    c->childIndex = -1;
    c->shapeDirty = true;
  }
  if (e->rb->isInWorld()) dynamicsWorld_->removeRigidBody(e->rb.get());
  Unwatch(&b.transform(), nullptr, e);
  // The queue holds raw pointers, so a waiting body must leave it before it is freed.
  if (e->poseDirty) movedBodies_.erase(std::remove(movedBodies_.begin(), movedBodies_.end(), e), movedBodies_.end());
  b.entry_ = nullptr;
  bodies_.erase(e->id);
  membershipDirty_ = true;
}

void PhysicsWorld::BodyChanged(Rigidbody& b) {
  if (auto* e = EntryOf(b)) {
    e->compoundDirty = true;
    WakeBody(*e);
  }
}

// The timer restarts, so the body must be still for the whole sleep time again.
// DISABLE_DEACTIVATION is the normal awake state here: it keeps Bullet from putting bodies to
// sleep on its own.
void PhysicsWorld::WakeBody(BodyEntry& e) {
  e.sleepTimer = 0.0f;
  if (e.rb->getActivationState() == ISLAND_SLEEPING || e.rb->getActivationState() == WANTS_DEACTIVATION) {
    e.rb->forceActivationState(DISABLE_DEACTIVATION);
  }
}

void PhysicsWorld::AddTerrain(Terrain& t) {
  if (std::find(terrains_.begin(), terrains_.end(), &t) == terrains_.end()) terrains_.push_back(&t);
}
void PhysicsWorld::RemoveTerrain(Terrain& t) { terrains_.erase(std::remove(terrains_.begin(), terrains_.end(), &t), terrains_.end()); }
Terrain* PhysicsWorld::ActiveTerrain() const {
  // The first usable terrain in the order of registration wins.
  for (Terrain* t : terrains_) {
    if (!t->pendingDestroy() && t->isActiveAndEnabled()) return t;
  }
  return nullptr;
}

// --- Shapes --------------------------------------------------------------------------------------

void PhysicsWorld::BuildShape(ColliderEntry& e) {
  // The object's scale is baked into the shape, and the scaled centre goes into shapeLocal. The
  // query and solid objects must be out of their worlds before this call, as SyncCollider ensures,
  // because they point at the shape that is replaced at the end.
  Collider& c = *e.collider;
  e.scale = AbsScale(c.transform());
  const Vector3 s = e.scale;
  e.shapeLocal = btTransform::getIdentity();
  e.meshInterface.reset();
  std::unique_ptr<btCollisionShape> shape;
  auto meshShape = [&](const std::vector<Vector3>& verts, const std::vector<int>& idx, bool convex, Vector3 s) {
    // A mesh without a single triangle becomes an empty shape, so the collider keeps its entry but
    // touches nothing.
    if (verts.empty() || idx.size() < 3) {
      shape = std::make_unique<btEmptyShape>();
      return;
    }
    if (convex) {
      auto hull = std::make_unique<btConvexHullShape>();
      // Passing false skips the bounds update for each point; the single recalculation after the
      // loop does it for all of them. The hull uses the vertices alone and ignores the triangles.
      for (Vector3 v : verts) hull->addPoint(ToBt(Vector3::Scale(v, s)), false);
      hull->recalcLocalAabb();
      hull->setMargin(0.01f);
      shape = std::move(hull);
      return;
    }
    // Bullet's vertex array keeps pointers instead of copying, so the scaled vertices and the
    // indices are stored in the entry and must stay unchanged for as long as the shape lives.
    e.meshVertices.clear();
    for (Vector3 v : verts) {
      Vector3 w = Vector3::Scale(v, s);
      e.meshVertices.insert(e.meshVertices.end(), {w.x, w.y, w.z});
    }
    // Drops indices that do not fill a triangle: 8 indices become 6, which is 2 triangles.
    e.meshIndices.assign(idx.begin(), idx.end() - static_cast<long>(idx.size() % 3));
    btIndexedMesh mesh;
    mesh.m_numTriangles = static_cast<int>(e.meshIndices.size() / 3);
    mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(e.meshIndices.data());
    mesh.m_triangleIndexStride = 3 * sizeof(int);
    mesh.m_numVertices = static_cast<int>(verts.size());
    mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(e.meshVertices.data());
    mesh.m_vertexStride = 3 * sizeof(btScalar);
    mesh.m_indexType = PHY_INTEGER;
    // PHY_FLOAT and the btScalar stride agree only in Bullet's single-precision build.
    mesh.m_vertexType = PHY_FLOAT;
    e.meshInterface = std::make_unique<btTriangleIndexVertexArray>();
    e.meshInterface->addIndexedMesh(mesh, PHY_INTEGER);
    shape = std::make_unique<btBvhTriangleMeshShape>(e.meshInterface.get(), true);
  };

  if (auto* box = dynamic_cast<BoxCollider*>(&c)) {
    Vector3 half = Vector3::Scale(box->size(), s) * 0.5f;
    // A flat box keeps half extents of at least 0.0001, so no side of the shape is zero.
    half = Vector3::Max(Vector3{std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)}, Vector3::one * 1e-4f);
    auto b = std::make_unique<btBoxShape>(ToBt(half));
    // The margin must stay small against the thinnest side. A 10 by 0.1 by 10 box has a smallest
    // half extent of 0.05, so its margin is 0.01 and not 0.04.
    b->setMargin(std::min(0.04f, 0.2f * std::min(half.x, std::min(half.y, half.z))));
    shape = std::move(b);
    e.shapeLocal.setOrigin(ToBt(Vector3::Scale(box->center(), s)));
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(&c)) {
    // The largest scale axis applies, so the sphere stays round: radius 0.5 at scale (1, 3, 2)
    // gives 1.5.
    shape = std::make_unique<btSphereShape>(std::max(1e-4f, std::fabs(sphere->radius()) * std::max({s.x, s.y, s.z})));
    e.shapeLocal.setOrigin(ToBt(Vector3::Scale(sphere->center(), s)));
  } else if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
    const ControllerCapsule cap = CapsuleOf(*cc, s);
    // Bullet's capsule takes the length between the cap centres, so height 2 with radius 0.5 is
    // passed as 1. The centre is left out of shapeLocal because WorldShapePose adds it for
    // controllers.
    shape = std::make_unique<btCapsuleShape>(cap.radius, cap.height - 2.0f * cap.radius);
  } else if (auto* cap = dynamic_cast<CapsuleCollider*>(&c)) {
    const int axis = cap->direction();
    const float along = s[axis];
    // The axis scales the length and the wider of the other two scales the radius. Along x at
    // scale (2, 1, 3), radius 0.5 and height 4 give r = 1.5 and a cylinder of 8 - 3 = 5.
    const float across = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
    const float r = std::max(1e-4f, std::fabs(cap->radius()) * across);
    const float cyl = std::max(0.0f, std::fabs(cap->height()) * along - 2.0f * r);
    if (axis == 0) {
      shape = std::make_unique<btCapsuleShapeX>(r, cyl);
    } else if (axis == 2) {
      shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
    } else {
      shape = std::make_unique<btCapsuleShape>(r, cyl);
    }
    e.shapeLocal.setOrigin(ToBt(Vector3::Scale(cap->center(), s)));
  } else if (auto* mesh = dynamic_cast<MeshCollider*>(&c)) {
    const MeshData empty;
    const MeshData* data = mesh->sharedMesh() ? mesh->sharedMesh().get() : &empty;
    // Bullet's triangle mesh shape is meant for objects that do not move, so a mesh on a body
    // becomes a hull even when it is not marked convex. This is why a collider that changes bodies
    // needs its shape rebuilt.
    const bool convex = mesh->convex() || e.body != nullptr;
    meshShape(data->vertices, data->indices, convex, s);
  } else if (dynamic_cast<TerrainCollider*>(&c) != nullptr) {
    std::vector<Vector3> verts;
    std::vector<int> idx;
    if (const Terrain* t = c.GetComponent<Terrain>()) {
      const int n = t->heightmapResolution();
      const Vector3 size = t->size();
      // At least two samples per side are needed, since positions divide by n - 1. With n = 3
      // there are 9 vertices and 4 cells, and so 8 triangles.
      if (n >= 2) {
        for (int z = 0; z < n; ++z) {
          for (int x = 0; x < n; ++x) {
            verts.push_back(Vector3{size.x * float(x) / float(n - 1), t->GetHeight(x, z) * size.y,
                                    size.z * float(z) / float(n - 1)});
          }
        }
        for (int z = 0; z + 1 < n; ++z) {
          for (int x = 0; x + 1 < n; ++x) {
            // With n = 3, the cell at x = 1, z = 1 has i = 4 and gives the triangles 4, 7, 5 and
            // 5, 7, 8.
            const int i = z * n + x;
            // Counter-clockwise seen from above (+y).
            idx.insert(idx.end(), {i, i + n, i + 1, i + 1, i + n, i + n + 1});
          }
        }
      }
    }
    // Terrain sizes are absolute: the object's scale does not apply.
    meshShape(verts, idx, false, Vector3::one);
  } else {
    shape = std::make_unique<btEmptyShape>();
  }
  e.shape = std::move(shape);
  e.shapeDirty = false;
}

void PhysicsWorld::InsertQuery(ColliderEntry& e) {
  // Without a shape nothing happens. The collider stays out of the query world, and NeedsLook
  // keeps reporting it until it is in.
  if (e.inQueryWorld || !e.shape) return;
  e.query.setCollisionShape(e.shape.get());
  if (e.trigger) e.query.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
  else e.query.setCollisionFlags(0);
  e.query.setWorldTransform(e.WorldShapePose());
  colliderWorld_->addCollisionObject(&e.query, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  e.inQueryWorld = true;
}

void PhysicsWorld::RemoveQuery(ColliderEntry& e) {
  if (!e.inQueryWorld) return;
  colliderWorld_->removeCollisionObject(&e.query);
  e.inQueryWorld = false;
}

void PhysicsWorld::InsertSolid(ColliderEntry& e) {
  // Only solid colliders without a body get a static object. Those on a body meet others through
  // the body's compound, and a second object would duplicate them.
  if (e.solid || e.trigger || e.body != nullptr || !e.shape) return;
  e.solid = std::make_unique<btCollisionObject>();
  e.solid->setCollisionShape(e.shape.get());
  e.solid->setUserPointer(&e);
  e.solid->setUserIndex(kColliderObject);
  e.solid->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  e.solid->setWorldTransform(e.WorldShapePose());
  const PhysicMaterial* m = e.collider->sharedMaterial();
  // These are starting values: PrepareContacts sets the friction of each point from both
  // materials.
  e.solid->setFriction(m ? m->dynamicFriction : settings_.defaultFriction);
  e.solid->setRestitution(m ? m->bounciness : settings_.defaultBounciness);
  dynamicsWorld_->addCollisionObject(e.solid.get(), btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::RemoveSolid(ColliderEntry& e) {
  if (!e.solid) return;
  dynamicsWorld_->removeCollisionObject(e.solid.get());
  e.solid.reset();
}

void PhysicsWorld::SetQueryPose(ColliderEntry& e, const btTransform& pose) {
  if (!e.inQueryWorld) return;
  e.query.setWorldTransform(pose);
  // Refreshing the bounds now lets a query find the new pose without waiting for the next
  // detection pass.
  colliderWorld_->updateSingleAabb(&e.query);
}

// Which body each collider belongs to: the nearest Rigidbody at or above its object, stopping
// at the first one.
void PhysicsWorld::RebuildMembership() {
  membershipDirty_ = false;
  carried_.clear();
  for (auto& [id, b] : bodies_) {
    b->members.clear();
    b->wheels.clear();
  }
  for (auto& [id, e] : colliders_) {
    Rigidbody* rb = nullptr;
    for (Transform* t = &e->collider->transform(); t != nullptr && rb == nullptr; t = t->parent()) {
      rb = t->gameObject().GetComponent<Rigidbody>();
      // A Rigidbody without an entry in this world does not count, and the walk goes on to the
      // parents above it.
      if (rb != nullptr && EntryOf(*rb) == nullptr) rb = nullptr;
    }
    BodyEntry* be = rb != nullptr ? EntryOf(*rb) : nullptr;
    // A change of owner removes the collider's objects from both worlds, because their shape is
    // about to be replaced. The old body and the new one both need another compound.
    if (be != e->body) {
      RemoveQuery(*e);
      RemoveSolid(*e);
      if (e->body != nullptr) e->body->compoundDirty = true;
      e->body = be;
      e->shapeDirty = true;
      if (be != nullptr) be->compoundDirty = true;
    }
    if (be != nullptr) {
      be->members.push_back(e.get());
      // WriteBack goes through this list to refresh whatever rides on a body.
      carried_.push_back(e.get());
    }
  }
  // The length of each body's wheel list is what Step passes on as the wheel count, by which
  // StepWheel divides the body's mass.
  for (WheelCollider* w : wheels_) {
    Rigidbody* rb = w->GetComponentInParent<Rigidbody>();
    if (rb != nullptr && EntryOf(*rb) != nullptr) EntryOf(*rb)->wheels.push_back(w);
  }
}

void PhysicsWorld::RebuildCompound(BodyEntry& b) {
  b.compoundDirty = false;
  const bool inWorld = b.rb->isInWorld();
  // The body leaves the world while its shape, mass and flags change, and is added again at the
  // end, so Bullet sets up its broadphase entry from the new values.
  if (inWorld) dynamicsWorld_->removeRigidBody(b.rb.get());
  Rigidbody& body = *b.body;
  b.kinematic = body.isKinematic();
  b.children.clear();
  const btTransform inv = Pose(b.pos, b.rot).inverse();
  for (ColliderEntry* c : b.members) {
    // Relative poses are taken from the cached poses of the body and the collider. Triggers stay
    // members with index -1: they follow the body but are not part of its solid shape.
    c->relative = inv * c->ObjectPose();
    c->childIndex = -1;
    if (!c->trigger) b.children.push_back(c);
  }
  // Centre of mass: set by the game, else the volume-weighted centre of the solid shapes.
  if (body.comSet_) {
    b.com = body.com_;
  } else {
    btVector3 sum(0, 0, 0);
    btScalar weight = 0;
    for (ColliderEntry* c : b.children) {
      btVector3 mn, mx;
      const btTransform local = c->relative * c->shapeLocal;
      c->shape->getAabb(local, mn, mx);
      const btVector3 ext = mx - mn;
      // The weight is the volume of the shape's bounding box. Volume 1 at x = 0 and volume 3 at x
      // = 4 put the centre at x = 3. The lower limit keeps the sum above zero when a shape is
      // flat.
      const btScalar v = std::max<btScalar>(ext.x() * ext.y() * ext.z(), 1e-6f);
      sum += local.getOrigin() * v;
      weight += v;
    }
    b.com = weight > 0 ? FromBt(sum / weight) : Vector3::zero;
  }
  b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
  // Children are placed relative to the centre of mass, because that is the body's origin in
  // Bullet.
  const btTransform shift(btQuaternion::getIdentity(), ToBt(-b.com));
  for (std::size_t i = 0; i < b.children.size(); ++i) {
    ColliderEntry* c = b.children[i];
    // PointEntry reads this order back from contact points, so the index must equal the child's
    // place in the compound.
    c->childIndex = static_cast<int>(i);
    b.compound->addChildShape(shift * c->relative * c->shapeLocal, c->shape.get());
  }
  btRigidBody& rb = *b.rb;
  const btVector3 v = rb.getLinearVelocity();
  const btVector3 w = rb.getAngularVelocity();
  if (b.children.empty()) {
    rb.setCollisionShape(b.empty.get());
  } else {
    rb.setCollisionShape(b.compound.get());
  }
  if (b.kinematic) {
    rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                         ~btCollisionObject::CF_STATIC_OBJECT);
    // Mass 0 makes the body immovable to the solver. Its velocity comes from ApplyGathered when it
    // has a target to reach.
    rb.setMassProps(0, btVector3(0, 0, 0));
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    btVector3 inertia(0, 0, 0);
    // Bullet takes a mass of 0 for a static body, so a dynamic one keeps at least 0.0001.
    const btScalar mass = std::max(body.mass(), 1e-4f);
    if (b.children.empty()) {
      // With no shape to compute it from, the inertia is a tenth of the mass on each axis, so
      // torque can still turn the body.
      inertia = btVector3(1, 1, 1) * mass * 0.1f;
    } else {
      b.compound->calculateLocalInertia(mass, inertia);
    }
    rb.setMassProps(mass, inertia);
    rb.updateInertiaTensor();
    rb.setLinearVelocity(v);
    rb.setAngularVelocity(w);
    // Fast bodies sweep a sphere so they cannot cross thin walls.
    btVector3 mn, mx;
    rb.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 ext = (mx - mn) * 0.5f;
    // A body with bounds of 2 by 1 by 4 has a smallest half extent of 0.5. It sweeps a sphere of
    // radius 0.25 once it moves more than 0.25 in a step.
    const btScalar smallest = std::max<btScalar>(0.01f, std::min(ext.x(), std::min(ext.y(), ext.z())));
    rb.setCcdMotionThreshold(smallest * 0.5f);
    rb.setCcdSweptSphereRadius(smallest * 0.5f);
    // A sleeping body stays asleep through a rebuild; waking it is left to WakeBody.
    if (rb.getActivationState() != ISLAND_SLEEPING) rb.forceActivationState(DISABLE_DEACTIVATION);
  }
  const int c = body.constraints();
  // A factor of 0 keeps the solver from moving or turning the body on that axis. ApplyGathered
  // multiplies its own velocity changes by the same factors.
  rb.setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                               (c & kFreezePositionZ) ? 0 : 1));
  rb.setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                                (c & kFreezeRotationZ) ? 0 : 1));
  float friction = settings_.defaultFriction, bounce = settings_.defaultBounciness;
  if (!b.children.empty()) {
    if (const PhysicMaterial* m = b.children.front()->collider->sharedMaterial()) {
      friction = m->dynamicFriction;
      bounce = m->bounciness;
    }
  }
  rb.setFriction(friction);
  rb.setRestitution(bounce);
  const btTransform pose = b.ComPose();
  rb.setWorldTransform(pose);
  // The interpolation pose is set to the same value so that Bullet sees no movement between the
  // two. The call after it also refreshes the world inertia tensor for the new rotation.
  rb.setInterpolationWorldTransform(pose);
  rb.setCenterOfMassTransform(pose);
  dynamicsWorld_->addRigidBody(b.rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // The relative poses were computed anew above, so the query objects must follow them.
  for (ColliderEntry* m : b.members) {
    if (m->inQueryWorld) SetQueryPose(*m, m->WorldShapePose());
  }
}

// --- Sync ---------------------------------------------------------------------------------------

void PhysicsWorld::Watch(Transform& t, ColliderEntry* c, BodyEntry* b) {
  // One transform may carry several colliders as well as a body, so the entries share one record
  // and one watcher.
  Watchers& w = watched_[&t];
  if (c != nullptr) w.colliders.push_back(c);
  if (b != nullptr) w.bodies.push_back(b);
  t.SetWatcher(this);
}

// Takes only the transform's address: an entry may outlive its transform's watch (a freed
// transform has said so through TransformGone).
void PhysicsWorld::Unwatch(Transform* t, const ColliderEntry* c, const BodyEntry* b) {
  auto it = watched_.find(t);
  if (it == watched_.end()) return;
  Watchers& w = it->second;
  if (c != nullptr) w.colliders.erase(std::remove(w.colliders.begin(), w.colliders.end(), c), w.colliders.end());
  if (b != nullptr) w.bodies.erase(std::remove(w.bodies.begin(), w.bodies.end(), b), w.bodies.end());
  if (!w.colliders.empty() || !w.bodies.empty()) return;
  watched_.erase(it);
  // This is the one place that uses the transform itself, and it is reached only while watched_
  // still holds its address.
  t->SetWatcher(nullptr);
}

void PhysicsWorld::TransformMoved(Transform& moved) {
  // poseDirty marks an entry that is already queued, so many writes between two syncs queue it
  // once. Sync clears the flag before it reads the pose.
  auto it = watched_.find(&moved);
  if (it == watched_.end()) return;
  for (ColliderEntry* c : it->second.colliders) {
    if (c->poseDirty) continue;
    c->poseDirty = true;
    movedColliders_.push_back(c);
  }
  for (BodyEntry* b : it->second.bodies) {
    if (b->poseDirty) continue;
    b->poseDirty = true;
    movedBodies_.push_back(b);
  }
}

void PhysicsWorld::TransformGone(Transform& gone) { watched_.erase(&gone); }

bool PhysicsWorld::NeedsLook(const ColliderEntry& e) {
  // A cheap test that lets the step's sync pass over colliders at rest. The last part catches a
  // solid collider without a body that has no object in the dynamics world.
  return e.poseDirty || e.shapeDirty || !e.inQueryWorld || e.go->layer() != e.layer || e.collider->pendingDestroy() ||
         e.go->pendingDestroy() || (!e.solid && !e.trigger && e.body == nullptr);
}

void PhysicsWorld::SyncCollider(ColliderEntry& e, std::vector<std::uint64_t>& gone) {
  GameObject& go = *e.go;
  if (e.collider->pendingDestroy() || go.pendingDestroy()) {
    // The id is only noted here. Destroying the entry now would change the list that Sync is
    // walking.
    gone.push_back(e.id);
    return;
  }
  if (go.layer() != e.layer) {
    // A layer change ends the collider's pairs: it re-enters the world.
    e.layer = go.layer();
    e.registration = ++lastRegistration_;
    RemoveQuery(e);
    RemoveSolid(e);
  }
  bool movedNow = false;
  bool reparented = false;
  const bool first = e.chain.links.empty();
  if (e.chain.Changed(*e.tr, &reparented)) {
    // A collider moved into or out of a body's hierarchy changes hands (not on its first read).
    if (reparented && !first) membershipDirty_ = true;
    const Vector3 s = AbsScale(*e.tr);
    // Scale is part of the shape, so a new one means a rebuild, while a new position or rotation
    // only moves the objects.
    if (!Same(s, e.scale)) e.shapeDirty = true;
    const Vector3 p = e.tr->position();
    const Quaternion q = e.tr->rotation();
    // Compares world poses, because local changes along the chain can cancel out. After WriteBack
    // the cached pose is already the new one, so colliders carried by a body do not count as
    // moved.
    movedNow = !Same(p, e.pos) || !Same(q, e.rot);
    if (movedNow) {
      e.pos = p;
      e.rot = q;
      e.moved = true;
    }
  }
  if (e.shapeDirty) {
    RemoveQuery(e);
    RemoveSolid(e);
    BuildShape(e);
    if (e.body != nullptr) e.body->compoundDirty = true;
  }
  if (e.body != nullptr) {
    // A collider on the body's own object cannot move relative to it. For one on a child object
    // the relative pose is compared next, so when the whole body was moved and the offset stayed
    // the same, nothing is updated.
    if (movedNow && &go != &e.body->body->gameObject()) {
      const btTransform rel = Pose(e.body->pos, e.body->rot).inverse() * e.ObjectPose();
      const btTransform& old = e.relative;
      if (!(rel.getOrigin() - old.getOrigin()).fuzzyZero() ||
          std::fabs(rel.getRotation().dot(old.getRotation())) < 1.0f - 1e-7f) {
        e.relative = rel;
        // The child is moved inside the existing compound; centre of mass and inertia keep their
        // values until the next RebuildCompound. If a rebuild is already due, it will place the
        // child itself.
        if (!e.trigger && e.childIndex >= 0 && !e.body->compoundDirty) {
          const btTransform shift(btQuaternion::getIdentity(), ToBt(-e.body->com));
          e.body->compound->updateChildTransform(e.childIndex, shift * rel * e.shapeLocal);
          WakeBody(*e.body);
        }
        SetQueryPose(e, e.WorldShapePose());
      }
    }
    // The relative pose may still be an old one here. When the compound is due for a rebuild,
    // RebuildCompound sets the query pose again before Sync ends.
    if (!e.inQueryWorld) InsertQuery(e);
  } else {
    if (movedNow) {
      SetQueryPose(e, e.WorldShapePose());
      if (e.solid) {
        e.solid->setWorldTransform(e.WorldShapePose());
        dynamicsWorld_->updateSingleAabb(e.solid.get());
      }
    }
    if (!e.inQueryWorld) InsertQuery(e);
    if (!e.solid) InsertSolid(e);
  }
}

// A game write teleports the body (kinematic bodies stop).
void PhysicsWorld::SyncBodyPose(BodyEntry& b) {
  b.poseDirty = false;
  const bool firstRead = b.chain.links.empty();
  bool reparented = false;
  if (!b.chain.Changed(b.body->transform(), &reparented)) return;
  if (reparented) {
    // Write-back runs parents first; what the body carries may change hands.
    b.depth = static_cast<int>(b.chain.links.size()) - 1;
    if (!firstRead) membershipDirty_ = true;
  }
  const Vector3 p = b.body->transform().position();
  const Quaternion q = b.body->transform().rotation();
  // WriteBack and ApplyGathered read the pose back from the transform after writing it, so the
  // body's own motion compares equal here and is not taken for a teleport. A dynamic body that is
  // teleported keeps its velocity.
  if (!Same(p, b.pos) || !Same(q, b.rot)) {
    b.pos = p;
    b.rot = q;
    const btTransform pose = b.ComPose();
    b.rb->setWorldTransform(pose);
    b.rb->setCenterOfMassTransform(pose);
    b.rb->setInterpolationWorldTransform(pose);
    if (b.kinematic) {
      b.rb->setLinearVelocity(btVector3(0, 0, 0));
      b.rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    WakeBody(b);
    for (ColliderEntry* m : b.members) {
      if (m->inQueryWorld) SetQueryPose(*m, m->WorldShapePose());
    }
  }
}

void PhysicsWorld::Sync(bool forQuery) {
  // holdSync_ is set while Step walks the bodies and their wheels. A sync in the middle could
  // rebuild the very lists being walked.
  if (holdSync_ || (forQuery && querySyncHeld_)) return;
  // What is pending destruction leaves queries and contacts at once.
  std::vector<Rigidbody*> goneBodies;
  // RemoveBody erases from bodies_, so the bodies to remove are collected first.
  for (auto& [id, b] : bodies_) {
    if (b->body->pendingDestroy() || b->body->gameObject().pendingDestroy()) goneBodies.push_back(b->body);
  }
  for (Rigidbody* b : goneBodies) RemoveBody(*b);
  // Owners are settled before poses, because SyncCollider treats a collider with a body
  // differently from one without.
  if (membershipDirty_) RebuildMembership();

  // Game writes to bodies (a teleport), then to colliders, in id order either way. Only what
  // the watch heard of can have moved; a full sync also looks at every collider's layer,
  // destruction and membership in the worlds.
  const auto byId = [](const auto* a, const auto* b) { return a->id < b->id; };
  if (fullResync_) {
    for (auto& [id, b] : bodies_) SyncBodyPose(*b);
    movedBodies_.clear();
  } else if (!movedBodies_.empty()) {
    // The queue is swapped out first, so a move reported during the loop goes into a list that is
    // not being walked. The two vectors also keep their storage between steps.
    batchBodies_.swap(movedBodies_);
    std::sort(batchBodies_.begin(), batchBodies_.end(), byId);
    for (BodyEntry* b : batchBodies_) SyncBodyPose(*b);
    batchBodies_.clear();
  }

  std::vector<std::uint64_t> gone;
  if (fullResync_) {
    for (ColliderEntry* e : order_) {
      e->poseDirty = false;
      SyncCollider(*e, gone);
    }
    movedColliders_.clear();
    shapesDirty_ = false;
  } else if (!forQuery || membershipDirty_ || shapesDirty_) {
    // Every queued collider has poseDirty set or otherwise passes NeedsLook, so this walk covers
    // the queue as well and the queue can be dropped afterwards.
    for (ColliderEntry* e : order_) {
      if (!NeedsLook(*e)) continue;
      e->poseDirty = false;
      SyncCollider(*e, gone);
    }
    movedColliders_.clear();
    shapesDirty_ = false;
  } else if (!movedColliders_.empty()) {
    // Before a query a layer change or a destruction matters only as queries filter (they read
    // both live): they wait for the step's sync.
    batchColliders_.swap(movedColliders_);
    std::sort(batchColliders_.begin(), batchColliders_.end(), byId);
    for (ColliderEntry* e : batchColliders_) {
      e->poseDirty = false;
      SyncCollider(*e, gone);
    }
    batchColliders_.clear();
  }
  for (std::uint64_t id : gone) DestroyEntry(id);
  // Compounds come after all colliders, so a body with several changed children is rebuilt once,
  // from finished shapes.
  for (auto& [id, b] : bodies_) {
    if (b->compoundDirty) RebuildCompound(*b);
  }
  // A reparenting found in this pass changes owners, which needs one more pass. resyncing_ limits
  // that to a single nested call; a flag still set after it waits for the next Sync.
  if (membershipDirty_ && !resyncing_) {
    resyncing_ = true;
    Sync();
    resyncing_ = false;
  }
}

// --- Step -----------------------------------------------------------------------------------------

void PhysicsWorld::ApplyGathered(BodyEntry& b, float dt) {
  btRigidBody& rb = *b.rb;
  if (b.kinematic) {
    // Forces and impulses do not act on a kinematic body, so what was gathered is thrown away.
    b.force = b.torque = b.impulse = b.angularImpulse = b.deltaV = b.deltaW = btVector3(0, 0, 0);
    if (b.hasTarget) {
      // Sweep to the target: Bullet derives the velocity from the two poses.
      b.hasTarget = false;
      const btTransform from = rb.getWorldTransform();
      b.pos = b.targetPos;
      b.rot = b.targetRot;
      const btTransform to = b.ComPose();
      rb.setInterpolationWorldTransform(from);
      rb.setWorldTransform(to);
      btVector3 v, w;
      // The velocity lets the solver push and carry what the body touches: a target 0.1 away with
      // dt = 0.02 gives a speed of 5.
      btTransformUtil::calculateVelocity(from, to, dt > 0 ? dt : 1, v, w);
      rb.setLinearVelocity(v);
      rb.setAngularVelocity(w);
      b.body->transform().SetPositionAndRotation(b.targetPos, b.targetRot);
      // The pose is read back because the transform may return slightly different numbers than it
      // was given, and SyncBodyPose would take the difference for a teleport.
      b.pos = b.body->transform().position();
      b.rot = b.body->transform().rotation();
    } else {
      rb.setInterpolationWorldTransform(rb.getWorldTransform());
      rb.setLinearVelocity(btVector3(0, 0, 0));
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    return;
  }
  const bool any = !b.force.fuzzyZero() || !b.torque.fuzzyZero() || !b.impulse.fuzzyZero() ||
                   !b.angularImpulse.fuzzyZero() || !b.deltaV.fuzzyZero() || !b.deltaW.fuzzyZero();
  // Forces wake a sleeping body; on an awake one they do not stop it from falling asleep.
  if (any && rb.getActivationState() == ISLAND_SLEEPING) WakeBody(b);
  if (rb.getActivationState() == ISLAND_SLEEPING) {
    b.force = b.torque = b.impulse = b.angularImpulse = b.deltaV = b.deltaW = btVector3(0, 0, 0);
    return;
  }
  const btVector3 lf = rb.getLinearFactor();
  const btVector3 af = rb.getAngularFactor();
  btVector3 v = rb.getLinearVelocity();
  btVector3 w = rb.getAngularVelocity();
  // An impulse is divided by the mass while deltaV is added as it is: an impulse of 6 on mass 2
  // adds 3, a deltaV of 3 adds 3 on any mass. Frozen axes have factor 0 and take neither.
  v += (b.impulse * rb.getInvMass() + b.deltaV) * lf;
  w += (rb.getInvInertiaTensorWorld() * b.angularImpulse + b.deltaW) * af;
  rb.setLinearVelocity(v);
  rb.setAngularVelocity(w);
  rb.clearForces();
  rb.applyCentralForce(b.force);
  rb.applyTorque(b.torque);
  // Bullet's own gravity is zero, so it is added here as a force of mass times gravity for the
  // bodies that want it. It is not part of the test above, or no body could stay asleep.
  if (b.body->useGravity()) rb.applyCentralForce(ToBt(gravity_) * (1.0f / rb.getInvMass()));
  b.force = b.torque = b.impulse = b.angularImpulse = b.deltaV = b.deltaW = btVector3(0, 0, 0);
}

void PhysicsWorld::Step(float dt) {
  // Written this way the test also rejects a NaN step.
  if (!(dt > 0.0f)) return;
  Sync();
  UpdateJoints();
  // From here to the release below only forces are gathered, and the loops need the lists of
  // bodies and wheels to stay as they are.
  holdSync_ = true;
  ApplyDrives(dt);
  // Wheels and buoyancy add their forces through the bodies' gathered sums.
  for (auto& [id, b] : bodies_) {
    for (WheelCollider* w : b->wheels) {
      if (!w->pendingDestroy() && w->isActiveAndEnabled()) w->StepWheel(*this, *b->body, dt, static_cast<int>(b->wheels.size()));
    }
    if (b->kinematic) continue;
    for (Buoyancy* by : b->body->gameObject().GetComponents<Buoyancy>()) {
      if (!by->isActiveAndEnabled()) continue;
      Bounds bounds;
      bool first = true;
      for (ColliderEntry* c : b->children) {
        Bounds cb = c->collider->bounds();
        // The first box replaces the default bounds, which would otherwise stretch the union to
        // include their own position.
        if (first) bounds = cb;
        else bounds.Encapsulate(cb);
        first = false;
      }
      if (first) continue;
      const float height = bounds.size().y;
      // The share of the bounds' height that is under water: bounds from -1 to 1 with water at 0.5
      // give 0.75. Flat bounds count as fully in or fully out.
      const float submerged =
          height > 0 ? Mathf::Clamp01((by->waterHeight - bounds.min().y) / height) : (bounds.min().y < by->waterHeight ? 1.0f : 0.0f);
      if (submerged <= 0) continue;
      const float g = gravity_.magnitude();
      // Lift is twice the weight when fully under water, so a body with gravity floats at rest
      // with half its height submerged. The second force slows it in proportion to its speed and
      // depth.
      b->force += btVector3(0, 2.0f * g * submerged * b->body->mass(), 0);
      const btVector3 v = b->rb->getLinearVelocity();
      b->force -= v * (b->body->mass() * submerged);
    }
  }
  holdSync_ = false;
  for (auto& [id, b] : bodies_) {
    ApplyGathered(*b, dt);
    // Velocities are kept from just before the solver runs, because afterwards the approach speed
    // of a collision is gone. DetectCollisions builds relativeVelocity from them.
    b->preV = b->rb->getLinearVelocity();
    b->preW = b->rb->getAngularVelocity();
  }
  // With 0 substeps Bullet makes one step of exactly dt and carries no time over to the next call.
  dynamicsWorld_->stepSimulation(dt, 0, dt);
  for (auto& [id, b] : bodies_) {
    btRigidBody& rb = *b->rb;
    rb.clearForces();
    if (b->kinematic) continue;
    // Drag: v *= max(0, 1 - drag * dt); spin is capped.
    btVector3 v = rb.getLinearVelocity() * std::max(0.0f, 1.0f - b->body->drag() * dt);
    btVector3 w = rb.getAngularVelocity() * std::max(0.0f, 1.0f - b->body->angularDrag() * dt);
    const float maxW = b->body->maxAngularVelocity();
    // Scales the whole vector, so the axis of the spin stays the same: 14 with a limit of 7 is
    // halved.
    if (w.length() > maxW) w *= maxW / w.length();
    rb.setLinearVelocity(v);
    rb.setAngularVelocity(w);
  }
  // Sleep comes before the write-back so that transforms get the final state. The write-back comes
  // before trigger detection because it moves the query objects which that detection tests.
  UpdateSleep(dt);
  WriteBack();
  DetectCollisions();
  // Every trigger's bounds are refreshed here, moved or not: that keeps the broadphase's
  // pairs, and so when a touch ends, as they have always been.
  // A trigger pair only asks whether two shapes touch now, so its contact points are found
  // afresh on every step: a kept point is only moved along with its objects, and one kept from
  // deep inside a box reads as touching for as long as the pair lasts, however far its shapes
  // have gone apart (the broadphase drops far pairs only a few at a time).
  btDispatcher* triggerDispatcher = colliderWorld_->getDispatcher();
  for (int i = 0; i < triggerDispatcher->getNumManifolds(); ++i) {
    triggerDispatcher->getManifoldByIndexInternal(i)->clearManifold();
  }
  colliderWorld_->performDiscreteCollisionDetection();
  DetectTriggers();
}

void PhysicsWorld::UpdateSleep(float dt) {
  for (auto& [id, b] : bodies_) {
    if (b->kinematic) continue;
    btRigidBody& rb = *b->rb;
    const int state = rb.getActivationState();
    if (state == ISLAND_SLEEPING) continue;
    // Puts back the awake state if Bullet has changed it, so that this timer alone decides about
    // sleep.
    if (state == WANTS_DEACTIVATION || state == ACTIVE_TAG) rb.forceActivationState(DISABLE_DEACTIVATION);
    if (rb.getLinearVelocity().length() < settings_.sleepLinearThreshold &&
        rb.getAngularVelocity().length() < settings_.sleepAngularThreshold) {
      // Both speeds must stay under their limits without a break. With a sleep time of 0.5 and dt
      // = 0.02 that takes about 25 steps. The velocities are zeroed at the end so that the body
      // does not creep when it wakes.
      b->sleepTimer += dt;
      if (b->sleepTimer >= settings_.sleepTime) {
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        rb.forceActivationState(ISLAND_SLEEPING);
      }
    } else {
      b->sleepTimer = 0.0f;
    }
  }
}

void PhysicsWorld::WriteBack() {
  // Parents before children; bodies of one depth in id order.
  std::vector<BodyEntry*>& order = writeOrder_;
  order.clear();
  for (auto& [id, b] : bodies_) {
    if (!b->kinematic) order.push_back(b.get());
  }
  std::sort(order.begin(), order.end(),
            [](const BodyEntry* a, const BodyEntry* b) { return a->depth != b->depth ? a->depth < b->depth : a->id < b->id; });
  for (BodyEntry* b : order) {
    // Takes the centre-of-mass offset out again, the reverse of ComPose.
    const btTransform objectPose =
        b->rb->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-b->com));
    Transform& t = b->body->transform();
    t.SetPositionAndRotation(FromBt(objectPose.getOrigin()), FromBt(objectPose.getRotation()));
    // Stores what the transform returns and not what was written, so that the next sync finds an
    // equal pose.
    b->pos = t.position();
    b->rot = t.rotation();
  }
  // Everything carried by a moved body follows: its colliders' cached poses and query objects.
  for (ColliderEntry* e : carried_) {
    if (e->body == nullptr) continue;
    // Refreshing the cached pose here keeps the next SyncCollider from seeing the ride on the body
    // as a move of the collider's own.
    e->pos = e->collider->transform().position();
    e->rot = e->collider->transform().rotation();
    SetQueryPose(*e, e->WorldShapePose());
  }
}

// --- Events ----------------------------------------------------------------------------------------

namespace {

// Gathers the ordered pairs of a step and sends exits, enters and stays.
template <class Pairs, class Exit, class Enter, class Stay>
void Diff(Pairs& previous, Pairs& current, Exit exit, Enter enter, Stay stay) {
  // Exits go out before enters and enters before stays, and a pair that enters gets no stay in the
  // same step. With pairs A and B before and B and C now, the calls are exit A, enter C, stay B.
  // An exit receives the state from the last step in which the pair touched.
  for (std::size_t i = 0; i < previous.size; ++i) {
    if (current.Find(previous.items[i].first) == nullptr) exit(previous.items[i].second);
  }
  for (std::size_t i = 0; i < current.size; ++i) {
    if (previous.Find(current.items[i].first) == nullptr) enter(current.items[i].second);
  }
  for (std::size_t i = 0; i < current.size; ++i) {
    if (previous.Find(current.items[i].first) != nullptr) stay(current.items[i].second);
  }
  // The current list becomes the previous one. Setting the size to 0 keeps the old items as
  // storage for the next step.
  std::swap(previous, current);
  current.size = 0;
}

}  // namespace

PhysicsWorld::PairState* PhysicsWorld::PairList::Find(const PairKey& key) {
  // A binary search over the first size items; whatever lies behind them is spare storage. It
  // relies on Add being called in rising key order, which is why both detectors sort their points
  // first.
  const auto end = items.begin() + static_cast<std::ptrdiff_t>(size);
  const auto it = std::lower_bound(items.begin(), end, key, [](const auto& item, const PairKey& k) { return item.first < k; });
  return it != end && it->first == key ? &it->second : nullptr;
}

PhysicsWorld::PairState& PhysicsWorld::PairList::Add(const PairKey& key) {
  // Reuses an item from an earlier step when there is one. The returned reference holds until the
  // next Add, which may move the items.
  if (size == items.size()) items.emplace_back();
  auto& [k, st] = items[size++];
  k = key;
  for (Collision* c : {&st.forA, &st.forB}) {
    // The contact vector is moved out before the reset and put back empty, so its allocation is
    // kept from step to step.
    std::vector<ContactPoint> contacts = std::move(c->contacts);
    contacts.clear();
    *c = Collision{};
    c->contacts = std::move(contacts);
  }
  st.a = st.b = PairSide{};
  return st;
}

PhysicsWorld::PairSide PhysicsWorld::SideOf(const ColliderEntry& e) {
  PairSide s{e.ref, e.object, nullptr};
  if (e.body != nullptr && e.body->body != nullptr) {
    GameObject* bo = &e.body->body->gameObject();
    if (bo != e.object.get()) s.bodyObject = Ref<GameObject>(bo);
  }
  return s;
}

void PhysicsWorld::DetectTriggers() {
  std::vector<PairPoint>& found = pairPoints_;
  found.clear();
  btDispatcher* d = colliderWorld_->getDispatcher();
  const int n = d->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    bool touching = false;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      // Points with a positive distance are only near, so the pair touches when at least one point
      // is at zero or below.
      if (m->getContactPoint(p).getDistance() <= 0.0f) touching = true;
    }
    if (!touching) continue;
    auto* a = static_cast<ColliderEntry*>(m->getBody0()->getUserPointer());
    auto* b = static_cast<ColliderEntry*>(m->getBody1()->getUserPointer());
    if (a == nullptr || b == nullptr || !(a->trigger || b->trigger) || !MayMeet(*a, *b)) continue;
    // The lower id goes first, so the key is the same whichever way round Bullet lists the two.
    if (a->id > b->id) std::swap(a, b);
    PairPoint& f = found.emplace_back();
    f.key = PairKey{a->id, a->registration, b->id, b->registration};
    f.a = a;
    f.b = b;
  }
  std::sort(found.begin(), found.end(), [](const PairPoint& x, const PairPoint& y) { return x.key < y.key; });
  PairList& now = triggerNow_;
  now.size = 0;
  for (const PairPoint& f : found) {
    // A pair may come from more than one manifold. After sorting, such repeats are neighbours, and
    // one entry is enough.
    if (now.size > 0 && now.items[now.size - 1].first == f.key) continue;
    PairState& st = now.Add(f.key);
    st.a = SideOf(*f.a);
    st.b = SideOf(*f.b);
  }
  // The number selects the hook: 0 for exit, 1 for enter, anything else for stay. Both sides are
  // called, each with the other's collider.
  auto send = [](const PairState& st, int which) {
    auto call = [&](const PairSide& self, const PairSide& other) {
      SendToSide(self.object, self.bodyObject, kHookTrigger, [&](Behaviour& bh) {
        if (which == 0) bh.TriggerExitStep(other.collider);
        else if (which == 1) bh.TriggerEnterStep(other.collider);
        else bh.TriggerStayStep(other.collider);
      });
    };
    call(st.a, st.b);
    call(st.b, st.a);
  };
  Diff(triggerPairs_, now, [&](PairState& s) { send(s, 0); }, [&](PairState& s) { send(s, 1); },
       [&](PairState& s) { send(s, 2); });
}

void PhysicsWorld::DetectCollisions() {
  std::vector<PairPoint>& points = pairPoints_;
  points.clear();
  btDispatcher* d = dynamicsWorld_->getDispatcher();
  const int n = d->getNumManifolds();
  auto pointVelocity = [](const ColliderEntry* e, const btVector3& p) {
    if (e->body == nullptr) return btVector3(0, 0, 0);
    const btVector3 c = e->body->rb->getCenterOfMassPosition();
    // The speed of a point on a rigid body is the linear velocity plus the spin crossed with the
    // offset from the centre of mass. Both values are from before the solver ran.
    return e->body->preV + e->body->preW.cross(p - c);
  };
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = d->getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int p = 0; p < m->getNumContacts(); ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      // A gap of up to 0.01 still counts as contact, so a resting body whose distance wavers
      // around zero does not exit and enter repeatedly.
      if (pt.getDistance() > 0.01f) continue;
      ColliderEntry* a = PointEntry(o0, pt.m_index0);
      ColliderEntry* b = PointEntry(o1, pt.m_index1);
      if (a == nullptr || b == nullptr) continue;
      const bool dynA = a->body != nullptr && !a->body->kinematic;
      const bool dynB = b->body != nullptr && !b->body->kinematic;
      // At least one side must be a dynamic body; contacts between kinematic and static colliders
      // send no events.
      if (!dynA && !dynB) continue;
      // Normal on B, pointing towards A; Bullet's points on A and B.
      PairPoint& f = points.emplace_back();
      // std::sort does not keep equal items in order, so the sequence number does it within a
      // pair.
      f.seq = static_cast<std::uint32_t>(points.size());
      f.normalToA = pt.m_normalWorldOnB;
      f.point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
      // Other minus receiver: a ball a falling at (0, -5, 0) onto a still floor b gives (0, 5, 0).
      f.relToA = pointVelocity(b, f.point) - pointVelocity(a, f.point);
      f.impulseToA = f.normalToA * pt.getAppliedImpulse();
      f.distance = pt.getDistance();
      // For the receiver A (after the swap): normal towards A, other (B) minus receiver (A).
      if (a->id > b->id) {
        // After the swap the receiver is the other collider, so every directed value must change
        // sign with it. The point and the distance are the same from both sides.
        std::swap(a, b);
        f.normalToA = -f.normalToA;
        f.relToA = -f.relToA;
        f.impulseToA = -f.impulseToA;
      }
      f.a = a;
      f.b = b;
      f.key = PairKey{a->id, a->registration, b->id, b->registration};
    }
  }
  // By pair, each pair's points in the manifolds' order.
  std::sort(points.begin(), points.end(),
            [](const PairPoint& x, const PairPoint& y) { return x.key != y.key ? x.key < y.key : x.seq < y.seq; });
  PairList& now = collisionNow_;
  now.size = 0;
  PairState* st = nullptr;
  for (const PairPoint& f : points) {
    // The points are grouped by key, so a new key starts a new pair. The relative velocity comes
    // from the pair's first point, while contacts and impulses are gathered from all of them.
    if (st == nullptr || now.items[now.size - 1].first != f.key) {
      st = &now.Add(f.key);
      st->a = SideOf(*f.a);
      st->b = SideOf(*f.b);
      auto fill = [](Collision& c, const ColliderEntry& other) {
        c.collider = other.ref;
        // For a collider on a body, the rigidbody and transform are the body's, while gameObject
        // is still the object that holds the collider.
        c.rigidbody = other.body != nullptr ? other.body->ref : Ref<Rigidbody>();
        c.transform = other.body != nullptr ? Ref<Transform>(&other.body->body->transform())
                                            : Ref<Transform>(&other.collider->transform());
        c.gameObject = other.object;
      };
      fill(st->forA, *f.b);
      fill(st->forB, *f.a);
      st->forA.relativeVelocity = FromBt(f.relToA);
      st->forB.relativeVelocity = FromBt(-f.relToA);
    }
    st->forA.contacts.push_back(ContactPoint{FromBt(f.point), FromBt(f.normalToA), f.a->ref, f.b->ref, f.distance});
    st->forB.contacts.push_back(ContactPoint{FromBt(f.point), FromBt(-f.normalToA), f.b->ref, f.a->ref, f.distance});
    st->forA.impulse += FromBt(f.impulseToA);
    st->forB.impulse -= FromBt(f.impulseToA);
  }
  auto send = [](PairState& st, int which) {
    auto call = [&](const PairSide& self, const Collision& c) {
      // Controllers get no collision hooks.
      if (Collider* col = self.collider.get()) {
        if (dynamic_cast<CharacterController*>(col) != nullptr) return;
      }
      SendToSide(self.object, self.bodyObject, kHookCollision, [&](Behaviour& bh) {
        if (which == 0) bh.CollisionExitStep(c);
        else if (which == 1) bh.CollisionEnterStep(c);
        else bh.CollisionStayStep(c);
      });
    };
    call(st.a, st.forA);
    call(st.b, st.forB);
  };
  Diff(collisionPairs_, now, [&](PairState& s) { send(s, 0); }, [&](PairState& s) { send(s, 1); },
       [&](PairState& s) { send(s, 2); });
}

// --- Joints -------------------------------------------------------------------------------------

void PhysicsWorld::AddJoint(Joint& j) {
  if (j.entry_ != nullptr) return;
  auto e = std::make_unique<JointEntry>();
  e->joint = &j;
  j.entry_ = e.get();
  // No constraint is made here: the entry starts without one and the joint is marked dirty.
  j.MarkDirty();
  joints_[++lastJointId_] = std::move(e);
}

void PhysicsWorld::RemoveJoint(Joint& j) {
  for (auto it = joints_.begin(); it != joints_.end(); ++it) {
    if (it->second->joint == &j) {
      // Bullet must let go of the constraint before the entry that owns it is erased. The loop
      // ends right after, because the iterator is no longer valid.
      if (it->second->constraint) dynamicsWorld_->removeConstraint(it->second->constraint.get());
      joints_.erase(it);
      break;
    }
  }
  j.entry_ = nullptr;
}

}  // namespace engine::physics
