// Colliders, rigid bodies, terrain and the world's rule calls.

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/physics/world.h"
#include "engine/prefs/json_resource.h"

namespace engine::physics {

void RegisterPhysicsContent(AppContent& app) {
  app.AddResourceType("PhysicsSettings", prefs::JsonResourceType<PhysicsSettings>());
  app.AddResourceType("PhysicMaterial", prefs::JsonResourceType<PhysicMaterial>());
}


// --- Collider --------------------------------------------------------------------------------

Collider::Collider(const Collider& other)
    : Behaviour(other), isTrigger_(other.isTrigger_), material_(other.material_) {}

Collider::~Collider() {
  // A set entry_ means the world still holds this collider, so it must be taken out before the
  // memory goes. Without a current device or a world there is nothing to leave.
  if (entry_ != nullptr) {
    if (PhysicsWorld* w = Device::Current() ? Device::Current()->FindLocal<PhysicsWorld>() : nullptr) w->RemoveCollider(*this);
  }
}

void Collider::EnableStep() {
  PhysicsWorld* w = &PhysicsWorld::Current();
  // The id outlives disabling, and IgnoreCollision may have given one before the first enable.
  // Replacing it would cut the collider off from pair rules made under the old id.
  if (id_ == 0) id_ = w->NextColliderId();
  w->AddCollider(*this);
}

void Collider::DisableStep() {
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  if (auto* e = static_cast<ColliderEntry*>(entry_)) e->world->ColliderChanged(*this);
}

void Collider::SetSharedMaterial(PhysicMaterial* material) {
  material_ = material;
  // A new material takes the same route as a changed shape. Outside the world this does nothing,
  // and the stored pointer is there when the collider is enabled.
  MarkShapeDirty();
}

void Collider::MarkShapeDirty() {
  if (auto* e = static_cast<ColliderEntry*>(entry_)) e->world->ShapeChanged(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  if (auto* e = static_cast<ColliderEntry*>(entry_)) {
    e->world->Sync();
    // Sync may replace or drop the entry, so the pointer is read again instead of reusing the one
    // from before the call.
    e = static_cast<ColliderEntry*>(entry_);
    return e != nullptr && e->body != nullptr ? e->body->body : nullptr;
  }
  // With no entry to ask, the hierarchy answers for an ordinary or inactive collider. An active
  // world shape without an entry reports no body.
  if (!isWorldShape() || !isActiveAndEnabled()) return GetComponentInParent<Rigidbody>();
  return nullptr;
}

Bounds Collider::bounds() const {
  PhysicsWorld* w = WorldOfCurrentDevice();
  // Callers get a zero-size box at the transform's position when there is no world, no entry or no
  // place in the query world, so an empty size marks a collider without real bounds.
  if (w == nullptr || entry_ == nullptr) return Bounds(transform().position(), Vector3::zero);
  w->Sync();
  auto* e = static_cast<ColliderEntry*>(entry_);
  if (e == nullptr || !e->inQueryWorld) return Bounds(transform().position(), Vector3::zero);
  btVector3 mn, mx;
  e->shape->getAabb(e->query.getWorldTransform(), mn, mx);
  Bounds b;
  b.SetMinMax(FromBt(mn), FromBt(mx));
  return b;
}

// --- Rigidbody -------------------------------------------------------------------------------

Rigidbody::Rigidbody(const Rigidbody& other)
    : Behaviour(other),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      useGravity_(other.useGravity_),
      isKinematic_(other.isKinematic_),
      constraints_(other.constraints_),
      comSet_(other.comSet_),
      com_(other.com_),
      maxAngularVelocity_(other.maxAngularVelocity_),
      interpolation_(other.interpolation_) {}

Rigidbody::~Rigidbody() {
  if (entry_ != nullptr) {
    if (PhysicsWorld* w = Device::Current() ? Device::Current()->FindLocal<PhysicsWorld>() : nullptr) w->RemoveBody(*this);
  }
}

void Rigidbody::EnableStep() { PhysicsWorld::Current().AddBody(*this); }

void Rigidbody::DisableStep() {
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->RemoveBody(*this);
  // Leaving the world stops it: reactivated pooled objects start at rest.
  velocity_ = angularVelocity_ = Vector3::zero;
}

namespace {
// Null while the body is not in the world. Velocity accessors then fall back on the component's
// own fields, and pushes are dropped.
BodyEntry* Entry(const Rigidbody& b) { return PhysicsWorld::EntryOf(b); }
}  // namespace

void Rigidbody::SetMass(float mass) {
  // Zero or negative mass is raised to 1e-7, which keeps the inverse mass finite.
  mass_ = std::max(mass, 1e-7f);
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->BodyChanged(*this);
}
void Rigidbody::SetUseGravity(bool use) {
  useGravity_ = use;
  // A sleeping body is not integrated, so without the wake a change of gravity would show only
  // after something else disturbed it.
  if (BodyEntry* e = Entry(*this)) e->world->WakeBody(*e);
}
void Rigidbody::SetIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  isKinematic_ = kinematic;
  // Clears the velocity stored for use outside the world, so a body made kinematic there does not
  // enter with old motion.
  if (kinematic) velocity_ = angularVelocity_ = Vector3::zero;
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->BodyChanged(*this);
}
void Rigidbody::SetConstraints(int constraints) {
  // Bits outside kFreezeAll are dropped, so the stored mask holds known constraints only.
  constraints_ = constraints & kFreezeAll;
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->BodyChanged(*this);
}
void Rigidbody::SetFreezeRotation(bool freeze) {
  // Only the rotation bits change; frozen position axes stay as they were.
  SetConstraints(freeze ? (constraints_ | kFreezeRotation) : (constraints_ & ~kFreezeRotation));
}

Vector3 Rigidbody::centerOfMass() const {
  if (comSet_) return com_;
  if (BodyEntry* e = Entry(*this)) {
    // The automatic centre depends on the attached shapes, so pending changes are applied before
    // it is read. A centre set by hand skips this and is returned as stored.
    e->world->Sync();
    return e->com;
  }
  return Vector3::zero;
}
void Rigidbody::SetCenterOfMass(Vector3 local) {
  // The early return needs comSet_ too: the first explicit centre must be recorded even if it
  // equals the old com_, because it switches the automatic centre off.
  if (comSet_ && Same(local, com_)) return;
  comSet_ = true;
  com_ = local;
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->BodyChanged(*this);
}
void Rigidbody::ResetCenterOfMass() {
  comSet_ = false;
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->BodyChanged(*this);
}
Vector3 Rigidbody::worldCenterOfMass() const { return transform().TransformPoint(centerOfMass()); }
Vector3 Rigidbody::inertiaTensor() const {
  BodyEntry* e = Entry(*this);
  if (e == nullptr || e->kinematic) return Vector3::zero;
  e->world->Sync();
  const btVector3 inv = e->rb->getInvInertiaDiagLocal();
  // Bullet keeps inverse inertia, so each axis is turned back: 0.5 becomes 2. An inverse of 0
  // means the axis cannot be turned by torque, and it is reported as 0 instead of dividing by
  // zero.
  auto f = [](btScalar v) { return v > 0 ? float(1.0 / v) : 0.0f; };
  return Vector3{f(inv.x()), f(inv.y()), f(inv.z())};
}

Vector3 Rigidbody::velocity() const {
  BodyEntry* e = Entry(*this);
  if (e == nullptr) return velocity_;
  // Adds velocity changes gathered but not yet handed to Bullet, so a caller sees its own push at
  // once: a linear velocity of 3 with a pending change of 2 reads as 5.
  return FromBt(e->rb->getLinearVelocity()) + FromBt(e->deltaV);
}
void Rigidbody::SetVelocity(Vector3 v) {
  if (!Finite(v)) return;
  BodyEntry* e = Entry(*this);
  if (e == nullptr) {
    // Outside the world the value is only stored. DisableStep clears it, so it lasts no longer
    // than the next time the body leaves the world.
    velocity_ = v;
    return;
  }
  if (isKinematic_) return;
  e->world->WakeBody(*e);
  // The linear factor scales each axis, so a blocked axis gets no speed: (3, 4, 5) with factor (1,
  // 0, 1) sets (3, 0, 5).
  e->rb->setLinearVelocity(ToBt(v) * e->rb->getLinearFactor());
}
Vector3 Rigidbody::angularVelocity() const {
  BodyEntry* e = Entry(*this);
  if (e == nullptr) return angularVelocity_;
  return FromBt(e->rb->getAngularVelocity());
}
void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (!Finite(w)) return;
  BodyEntry* e = Entry(*this);
  if (e == nullptr) {
    angularVelocity_ = w;
    return;
  }
  if (isKinematic_) return;
  e->world->WakeBody(*e);
  // As with linear velocity, an axis whose angular factor is 0 receives no spin.
  e->rb->setAngularVelocity(ToBt(w) * e->rb->getAngularFactor());
}
Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  // Spin adds the cross product of angular velocity and the arm from the centre of mass. With spin
  // (0, 2, 0) and arm (1, 0, 0) it adds (0, 0, -2).
  return velocity() + Vector3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}
Vector3 Rigidbody::GetRelativePointVelocity(Vector3 localPoint) const {
  return GetPointVelocity(transform().TransformPoint(localPoint));
}

Vector3 Rigidbody::position() const { return transform().position(); }
void Rigidbody::SetPosition(Vector3 p) { transform().SetPosition(p); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }
void Rigidbody::SetRotation(Quaternion q) { transform().SetRotation(q); }

void Rigidbody::MovePosition(Vector3 p) {
  BodyEntry* e = Entry(*this);
  // Only a kinematic body in the world gets a movement target; any other is placed through its
  // transform at once.
  if (e == nullptr || !isKinematic_) {
    transform().SetPosition(p);
    return;
  }
  e->world->Sync();
  // The first move request fills in the current rotation, so a position-only move does not turn
  // the body. If MoveRotation came first, its target is kept. Sync runs before this so that e->rot
  // is current.
  if (!e->hasTarget) e->targetRot = e->rot;
  e->hasTarget = true;
  e->targetPos = p;
}
void Rigidbody::MoveRotation(Quaternion q) {
  BodyEntry* e = Entry(*this);
  if (e == nullptr || !isKinematic_) {
    transform().SetRotation(q);
    return;
  }
  e->world->Sync();
  // Mirror of MovePosition: the current position becomes the target unless one is already waiting,
  // so both calls can be combined in either order.
  if (!e->hasTarget) e->targetPos = e->pos;
  e->hasTarget = true;
  e->targetRot = q.normalized();
}

bool Rigidbody::IsSleeping() const {
  BodyEntry* e = Entry(*this);
  return e != nullptr && !e->kinematic && e->rb->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::Sleep() {
  BodyEntry* e = Entry(*this);
  if (e == nullptr || isKinematic_) return;
  e->rb->setLinearVelocity(btVector3(0, 0, 0));
  e->rb->setAngularVelocity(btVector3(0, 0, 0));
  // Pending sums are cleared along with the velocities; otherwise a push gathered before Sleep
  // would still act later.
  e->force = e->torque = e->impulse = e->angularImpulse = e->deltaV = e->deltaW = btVector3(0, 0, 0);
  // The forced variant is needed because Bullet's setActivationState leaves a body alone when its
  // deactivation is disabled.
  e->rb->forceActivationState(ISLAND_SLEEPING);
}
void Rigidbody::WakeUp() {
  if (BodyEntry* e = Entry(*this)) e->world->WakeBody(*e);
}

namespace {
// Gathers a linear push on the body's sums.
void GatherLinear(BodyEntry& e, const Rigidbody& b, Vector3 f, ForceMode mode) {
  // Forces and impulses are summed apart, since a force acts over time and an impulse at once.
  // Acceleration is multiplied by mass so that mass cancels out later: 3 on a body of mass 2 adds
  // a force of 6. VelocityChange bypasses mass altogether.
  switch (mode) {
    case ForceMode::Force: e.force += ToBt(f); break;
    case ForceMode::Acceleration: e.force += ToBt(f * b.mass()); break;
    case ForceMode::Impulse: e.impulse += ToBt(f); break;
    case ForceMode::VelocityChange: e.deltaV += ToBt(f); break;
  }
}
void GatherAngular(BodyEntry& e, Vector3 t, ForceMode mode) {
  switch (mode) {
    case ForceMode::Force: e.torque += ToBt(t); break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I * alpha in world space.
      const btMatrix3x3& invI = e.rb->getInvInertiaTensorWorld();
      // Bullet offers the inverse tensor, so it is inverted back first. About an axis with inertia
      // 4, an angular acceleration of 3 adds a torque of 12.
      btMatrix3x3 I = invI.inverse();
      e.torque += I * ToBt(t);
      break;
    }
    case ForceMode::Impulse: e.angularImpulse += ToBt(t); break;
    case ForceMode::VelocityChange: e.deltaW += ToBt(t); break;
  }
}
}  // namespace

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  BodyEntry* e = Entry(*this);
  // A vector with a non-finite component is refused whole, because one NaN would spoil the sum for
  // every other push gathered with it.
  if (e == nullptr || isKinematic_ || !Finite(force)) return;
  GatherLinear(*e, *this, force, mode);
}
void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(transform().TransformDirection(force), mode); }
void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  BodyEntry* e = Entry(*this);
  if (e == nullptr || isKinematic_ || !Finite(torque)) return;
  GatherAngular(*e, torque, mode);
}
void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { AddTorque(transform().TransformDirection(torque), mode); }
void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
  BodyEntry* e = Entry(*this);
  if (e == nullptr || isKinematic_ || !Finite(force) || !Finite(position)) return;
  GatherLinear(*e, *this, force, mode);
  // The arm is measured from the centre of mass, so a push through that point gives no torque, and
  // one further out turns the body more.
  const Vector3 arm = position - worldCenterOfMass();
  Vector3 t = Vector3::Cross(arm, force);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // Per unit mass: the angular part is the torque of f * m, applied as the same mode's torque.
    const Vector3 tm = t * mass_;
    // Mass times acceleration is a force and mass times velocity change is an impulse, hence the
    // switch of mode. Passing the original mode on would make GatherAngular read the value as a
    // direct angular change and ignore inertia. With mass 2, a per-mass torque of 3 becomes 6.
    GatherAngular(*e, tm, mode == ForceMode::Acceleration ? ForceMode::Force : ForceMode::Impulse);
  } else {
    GatherAngular(*e, t, mode);
  }
}

void Rigidbody::AddExplosionForce(float force, Vector3 centre, float radius, float upwards, ForceMode mode) {
  BodyEntry* e = Entry(*this);
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones.
  if (e == nullptr || isKinematic_ || !(radius > 0.0f)) return;
  e->world->Sync();
  // The closest point over the body's solid colliders.
  Vector3 best = worldCenterOfMass();
  // Stays infinite if the body has no colliders, which the check after the loop uses to fall back
  // on the centre of mass.
  float bestD = Mathf::Infinity;
  for (ColliderEntry* c : e->children) {
    const Vector3 p = c->collider->ClosestPoint(centre);
    const float d = Vector3::Distance(p, centre);
    if (d < bestD) {
      bestD = d;
      best = p;
    }
  }
  if (!std::isfinite(bestD)) bestD = Vector3::Distance(best, centre);
  if (bestD > radius) return;
  // Lowering the origin tilts the push upwards. Only the direction uses it; reach and falloff
  // still go by the real centre.
  Vector3 from = centre - Vector3::up * upwards;
  Vector3 dir = (best - from);
  // When the origin and the closest point coincide there is no direction to normalize, so the push
  // goes straight up.
  dir = dir.sqrMagnitude() > 1e-12f ? dir.normalized() : Vector3::up;
  // Strength falls linearly to 0 at the radius: force 100, radius 10 and distance 4 give 60.
  // Pushing at the closest point rather than the centre of mass also lets the blast spin the body.
  AddForceAtPosition(dir * (force * (1.0f - bestD / radius)), best, mode);
}

// --- Terrain ----------------------------------------------------------------------------------

Terrain* Terrain::Active() {
  PhysicsWorld* w = WorldOfCurrentDevice();
  return w == nullptr ? nullptr : w->ActiveTerrain();
}
Vector3 Terrain::position() const { return transform().position(); }
void Terrain::EnableStep() { PhysicsWorld::Current().AddTerrain(*this); }
void Terrain::DisableStep() {
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->RemoveTerrain(*this);
}
void Terrain::SetHeights(int resolution, std::vector<float> heights) {
  // The grid is square, so resolution 3 needs 9 samples. Widening before the multiplication keeps
  // a large resolution from overflowing int. A rejected call leaves the old heights in place.
  if (resolution < 0 || heights.size() != static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution)) {
    if (Device* d = Device::Current()) d->log().Write(LogLevel::Error, "Terrain.SetHeights: need resolution x resolution samples");
    return;
  }
  resolution_ = resolution;
  heights_ = std::move(heights);
  // A collider on the same object builds its shape from these heights, so it must be told of the
  // new ones.
  if (auto* c = GetComponent<TerrainCollider>()) {
    if (PhysicsWorld* w = WorldOfCurrentDevice()) w->ShapeChanged(*c);
  }
}
float Terrain::GetHeight(int x, int z) const {
  if (resolution_ <= 0) return 0.0f;
  x = std::clamp(x, 0, resolution_ - 1);
  z = std::clamp(z, 0, resolution_ - 1);
  // Rows run along x: at resolution 3, sample (1, 2) is at index 2 * 3 + 1 = 7. The result is the
  // raw sample; SampleHeight applies the vertical size.
  return heights_[static_cast<std::size_t>(z * resolution_ + x)];
}
float Terrain::SampleHeight(Vector3 world) const {
  if (resolution_ < 2) return 0.0f;
  const Vector3 o = position();
  // Maps the world offset to grid units: 30 along a side of 100 at resolution 5 gives 0.3 * 4 =
  // 1.2, so column 1 with a blend of 0.2. Points outside the terrain take the height at its edge.
  const float fx = Mathf::Clamp01((world.x - o.x) / size_.x) * float(resolution_ - 1);
  const float fz = Mathf::Clamp01((world.z - o.z) / size_.z) * float(resolution_ - 1);
  const int x0 = static_cast<int>(std::floor(fx)), z0 = static_cast<int>(std::floor(fz));
  const float tx = fx - float(x0), tz = fz - float(z0);
  const float h0 = Mathf::LerpUnclamped(GetHeight(x0, z0), GetHeight(x0 + 1, z0), tx);
  // On the far edge x0 + 1 or z0 + 1 lies past the grid; GetHeight clamps it, and the blend there
  // is 0 anyway. The result is a height above the terrain's own position, not a world y.
  const float h1 = Mathf::LerpUnclamped(GetHeight(x0, z0 + 1), GetHeight(x0 + 1, z0 + 1), tx);
  return Mathf::LerpUnclamped(h0, h1, tz) * size_.y;
}
Vector3 Terrain::GetInterpolatedNormal(float u, float v) const {
  if (resolution_ < 2) return Vector3::up;
  const Vector3 o = position();
  const float step = size_.x / float(resolution_ - 1);
  const Vector3 p{o.x + u * size_.x, 0, o.z + v * size_.z};
  const float hl = SampleHeight(p - Vector3::right * step), hr = SampleHeight(p + Vector3::right * step);
  const float hd = SampleHeight(p - Vector3::forward * step), hu = SampleHeight(p + Vector3::forward * step);
  // Central differences over two steps: the normal leans away from the higher side. With a step of
  // 1, left 1, right 3 and equal depth samples, it is (-2, 2, 0) before normalizing.
  return Vector3{hl - hr, 2.0f * step, hd - hu}.normalized();
}
void Terrain::SetAlphamaps(int width, int height, int layers, std::vector<float> weights) {
  if (width < 0 || height < 0 || layers < 0 ||
      weights.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(layers)) {
    if (Device* d = Device::Current()) d->log().Write(LogLevel::Error, "Terrain.SetAlphamaps: need width x height x layers weights");
    return;
  }
  alphaWidth_ = width;
  alphaHeight_ = height;
  alphaLayers_ = layers;
  alpha_ = std::move(weights);
}
float Terrain::GetAlphamap(int x, int z, int layer) const {
  // An unknown layer has no weight and reads as 0, while x and z outside the map are clamped to
  // the nearest cell.
  if (alphaWidth_ <= 0 || alphaHeight_ <= 0 || layer < 0 || layer >= alphaLayers_) return 0.0f;
  x = std::clamp(x, 0, alphaWidth_ - 1);
  z = std::clamp(z, 0, alphaHeight_ - 1);
  // The layers of one cell lie together. With width 4 and 3 layers, cell (1, 2) layer 1 is at (2 *
  // 4 + 1) * 3 + 1 = 28.
  return alpha_[(static_cast<std::size_t>(z) * alphaWidth_ + x) * alphaLayers_ + layer];
}
std::vector<float> Terrain::GetAlphamaps(int x, int z, int width, int height) const {
  std::vector<float> out;
  if (width <= 0 || height <= 0) return out;
  out.reserve(static_cast<std::size_t>(width) * height * alphaLayers_);
  for (int dz = 0; dz < height; ++dz) {
    for (int dx = 0; dx < width; ++dx) {
      // Values come out by row, then cell, then layer, the layout SetAlphamaps takes, so a block
      // can be edited and used as a map of its own size. Cells beyond the edge repeat the edge.
      for (int l = 0; l < alphaLayers_; ++l) out.push_back(GetAlphamap(x + dx, z + dz, l));
    }
  }
  return out;
}

// --- Rules and settings ---------------------------------------------------------------------------

Vector3 Physics::gravity() {
  PhysicsWorld* w = WorldOfCurrentDevice();
  // Without a world callers still get a usable default; SetGravity in that state stores nothing.
  return w == nullptr ? Vector3{0, -9.81f, 0} : w->gravity();
}
void Physics::SetGravity(Vector3 g) {
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->SetGravity(g);
}
bool Physics::queriesHitTriggers() {
  PhysicsWorld* w = WorldOfCurrentDevice();
  // Queries count as hitting triggers when no world exists to say otherwise.
  return w == nullptr || w->queriesHitTriggers();
}
void Physics::SetQueriesHitTriggers(bool hit) {
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->SetQueriesHitTriggers(hit);
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->IgnoreLayers(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsWorld* w = WorldOfCurrentDevice();
  return w != nullptr && w->LayersIgnored(a, b);
}
void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  PhysicsWorld* w = WorldOfCurrentDevice();
  if (w == nullptr) return;
  if (a == nullptr || b == nullptr) {
    w->device().log().Write(LogLevel::Error, "Physics.IgnoreCollision: both colliders are needed");
    return;
  }
  // A collider gets its id on first entry into the world; give one now so the rule holds
  // from the start.
  for (Collider* c : {a, b}) {
    if (c->id_ == 0) c->id_ = w->NextColliderId();
  }
  w->IgnorePair(*a, *b, ignore);
}
bool Physics::GetIgnoreCollision(Collider* a, Collider* b) {
  PhysicsWorld* w = WorldOfCurrentDevice();
  // Unlike IgnoreCollision, a null collider is not logged here; the answer is simply false.
  return w != nullptr && a != nullptr && b != nullptr && w->PairIgnored(*a, *b);
}
void Physics::SyncTransforms() {
  // Applies pending transform changes now. Readers such as Collider::bounds call Sync themselves,
  // so they do not need this first.
  if (PhysicsWorld* w = WorldOfCurrentDevice()) w->Sync();
}

}  // namespace engine::physics
