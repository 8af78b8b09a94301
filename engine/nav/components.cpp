// The navigation components and NavMesh calls: thin forwards to the device's NavWorld.

#include <string>

#include "engine/core/scene.h"
#include "engine/nav/nav.h"
#include "engine/nav/nav_world.h"
#include "engine/prefs/json_resource.h"

namespace engine::nav {

// Connects the navigation components and the static NavMesh calls to the NavWorld that does the
// work. Static calls use the current device, while components use the device of their own scene,
// so they work whichever device is current. Components register when enabled and withdraw when
// disabled; in between, agent getters read the state kept by the world and fall back to neutral
// values when there is none.
void RegisterNavContent(AppContent& app) {
  app.AddResourceType("NavigationSettings", prefs::JsonResourceType<NavigationSettings>());
}

// --- NavMesh ---------------------------------------------------------------------------

namespace {
// The current device's navigation; without a current device the call logs and does nothing.
NavWorld* CurrentWorld(const char* caller) {
  // Tested first, so that NavWorld::Current is only asked when a device is current.
  if (Device::Current() == nullptr) {
    Log::Error(std::string(caller) + ": no device is current");
    return nullptr;
  }
  return &NavWorld::Current();
}
}  // namespace

void NavMesh::Build() {
  if (NavWorld* world = CurrentWorld("NavMesh.Build")) world->Build();
}

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask) {
  // Cleared before the world is looked up, so a call without a device leaves no result from an
  // earlier query in `hit`.
  hit = NavMeshHit{};
  NavWorld* world = CurrentWorld("NavMesh.SamplePosition");
  return world != nullptr && world->SamplePosition(sourcePosition, hit, maxDistance, areaMask);
}

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path) {
  // A fresh path is PathInvalid with no corners, which is what the caller sees when no device is
  // current.
  path = NavMeshPath{};
  NavWorld* world = CurrentWorld("NavMesh.CalculatePath");
  return world != nullptr && world->CalculatePath(source, target, areaMask, path);
}

namespace {
// The device an object lives on (set-up code and teardown need not make it current).
Device& DeviceOf(const Component& c) { return c.gameObject().scene()->device(); }
NavWorld& WorldOf(const Component& c) { return NavWorld::Of(DeviceOf(c)); }
// May return null, unlike WorldOf. The disable steps use it so that teardown passes quietly when
// the device has no navigation.
NavWorld* FindWorld(const Component& c) { return DeviceOf(c).FindLocal<NavWorld>(); }
}  // namespace

// --- NavMeshLink -------------------------------------------------------------------------

Vector3 NavMeshLink::worldStart() const {
  // Each end is chosen on its own: with only endTransform set, the start still comes from
  // startPoint, which follows the link's own transform.
  if (Transform* t = startTransform.get()) return t->position();
  return transform().TransformPoint(startPoint);
}

Vector3 NavMeshLink::worldEnd() const {
  if (Transform* t = endTransform.get()) return t->position();
  return transform().TransformPoint(endPoint);
}

// Passes the three object references through the clone map; the points and flags refer to no
// object and are left alone.
void NavMeshLink::ClonedStep(const CloneMap& map) {
  startTransform = map.Map(startTransform);
  endTransform = map.Map(endTransform);
  owner = map.Map(owner);
}

void NavMeshLink::EnableStep() { WorldOf(*this).AddLink(*this); }
void NavMeshLink::DisableStep() {
  if (NavWorld* world = FindWorld(*this)) world->RemoveLink(*this);
}

// --- NavMeshObstacle -----------------------------------------------------------------------

void NavMeshObstacle::EnableStep() { WorldOf(*this).AddObstacle(*this); }
void NavMeshObstacle::DisableStep() {
  if (NavWorld* world = FindWorld(*this)) world->RemoveObstacle(*this);
}

// --- NavMeshAgent --------------------------------------------------------------------------

namespace {
// Null when the device has no navigation or the world returns no state for the agent, so each
// getter tests it before reading.
const NavWorld::AgentState* StateOf(const NavMeshAgent& agent) {
  const NavWorld* world = FindWorld(agent);
  return world == nullptr ? nullptr : world->StateOf(agent);
}
}  // namespace

void NavMeshAgent::EnableStep() { WorldOf(*this).AddAgent(*this); }
void NavMeshAgent::DisableStep() {
  if (NavWorld* world = FindWorld(*this)) world->RemoveAgent(*this);
}

bool NavMeshAgent::isOnNavMesh() const {
  const auto* s = StateOf(*this);
  return s != nullptr && s->onMesh && isActiveAndEnabled();
}

Vector3 NavMeshAgent::destination() const {
  const auto* s = StateOf(*this);
  // Without a path this is the agent's own position, not the last target.
  return s != nullptr && s->hasPath ? s->destination : transform().position();
}

bool NavMeshAgent::hasPath() const {
  const auto* s = StateOf(*this);
  // A stored path with an invalid status counts as none here, although pathStatus still reports
  // PathInvalid for it.
  return s != nullptr && s->hasPath && s->status != NavMeshPathStatus::PathInvalid;
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
  const auto* s = StateOf(*this);
  // An agent without a path also reads PathComplete, so ask hasPath to tell the two apart.
  return s != nullptr && s->hasPath ? s->status : NavMeshPathStatus::PathComplete;
}

float NavMeshAgent::remainingDistance() const {
  const auto* s = StateOf(*this);
  // Zero also means that there is no path, so a test against stoppingDistance alone does not prove
  // arrival.
  return s != nullptr && s->hasPath ? s->remaining : 0.0f;
}

Vector3 NavMeshAgent::velocity() const {
  const auto* s = StateOf(*this);
  // Not tied to hasPath: the stored velocity is returned even when the agent has no path.
  return s != nullptr ? s->velocity : Vector3::zero;
}

Vector3 NavMeshAgent::desiredVelocity() const {
  const auto* s = StateOf(*this);
  return s != nullptr ? s->desiredVelocity : Vector3::zero;
}

bool NavMeshAgent::isOnOffMeshLink() const {
  const auto* s = StateOf(*this);
  return s != nullptr && s->onLink;
}

OffMeshLinkData NavMeshAgent::currentOffMeshLinkData() const {
  const auto* s = StateOf(*this);
  // Off a link the result is the default one, with `valid` false.
  return s != nullptr && s->onLink ? s->link : OffMeshLinkData{};
}

bool NavMeshAgent::SetDestination(Vector3 target) { return WorldOf(*this).SetDestination(*this, target); }
void NavMeshAgent::ResetPath() { WorldOf(*this).ResetPath(*this); }
void NavMeshAgent::CompleteOffMeshLink() { WorldOf(*this).CompleteOffMeshLink(*this); }
bool NavMeshAgent::Warp(Vector3 position) { return WorldOf(*this).Warp(*this, position); }

}  // namespace engine::nav
