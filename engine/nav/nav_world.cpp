// Queries, links, carving and agent motion of one device's navigation.

#include "engine/nav/nav_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <DetourCommon.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine::nav {

namespace {

// Binding an agent or a path start: 1 m across, 2 m up or down.
constexpr Vector3 kBindExtents{1.0f, 2.0f, 1.0f};
// Looking for a destination on the mesh.
constexpr Vector3 kTargetExtents{5.0f, 5.0f, 5.0f};
// Sizes both the polygon buffers here and every agent's corridor (AddAgent passes it to init), so
// a path that FindPolyPath returns fits the corridor that Plan hands it to.
constexpr int kMaxPath = 512;
// A straight path that fills this buffer may have been cut short; RefreshRemaining then reports an
// infinite distance instead of a sum that is too small.
constexpr int kMaxCorners = 64;
constexpr float kLinkReach = 0.1f;       // an agent this near a link's start is at it
constexpr float kLinkMove = 0.1f;        // link ends moved further rebuild their tiles
constexpr float kCarveMove = 0.1f;       // carving follows motion beyond this
constexpr float kCarveTurn = 5.0f;       // or this many degrees
constexpr float kNeighbourRange = 3.0f;  // local avoidance looks this far beyond the radii

// Relies on x, y and z lying one after the other as floats. The pointer lives as long as `v`: a
// temporary such as F(s.pos + step) lasts for the call it is passed to and must not be stored.
const float* F(const Vector3& v) { return &v.x; }
Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }
float Dist2D(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
float YawOf(const Transform& t) { return t.eulerAngles().y; }

}  // namespace

NavWorld& NavWorld::Current() { return DeviceLocal<NavWorld>::Current(); }

// A result of false after a build means there is no mesh to query, so callers check it before they
// touch mesh_ or query_.
bool NavWorld::EnsureBuilt() {
  if (!built_ || stale_) Build();
  return mesh_ != nullptr;
}

// The low 16 bits of the mask become Detour's include flags: a mask of -1 gives 0xffff, and a mask
// of 5 admits polygons that carry flag 1 or flag 4.
dtQueryFilter NavWorld::Filter(int areaMask) const {
  dtQueryFilter filter;
  filter.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned int>(areaMask) & 0xffffu));
  filter.setExcludeFlags(0);
  for (int i = 0; i < kMaxAreas; ++i) {
    const float cost = i < static_cast<int>(settings_.areaCosts.size()) ? settings_.areaCosts[static_cast<std::size_t>(i)] : 1.0f;
    // Areas without a configured cost, and costs of zero or less, count as 1, so crossing ground
    // never becomes free or negative for the path search.
    filter.setAreaCost(i, cost > 0.0f ? cost : 1.0f);
  }
  return filter;
}

// Detour can succeed with a ref of 0 when no polygon touches the box, so both are checked.
// `nearest` stays unwritten on failure. Polygons are picked by overlap with the box, so the point
// found can lie outside it; callers that need a true distance must measure it themselves.
bool NavWorld::FindNearest(Vector3 p, Vector3 halfExtents, int areaMask, dtPolyRef& ref, Vector3& nearest) const {
  ref = 0;
  if (query_ == nullptr) return false;
  const dtQueryFilter filter = Filter(areaMask);
  float out[3];
  if (dtStatusFailed(query_->findNearestPoly(F(p), F(halfExtents), &filter, &ref, out)) || ref == 0) return false;
  nearest = V(out);
  return true;
}

// When the goal cannot be reached, Detour still succeeds with a path to the polygon it found
// closest, so a last polygon other than `endRef` is what marks a partial path. `partial` is left
// untouched when 0 is returned.
int NavWorld::FindPolyPath(dtPolyRef startRef, Vector3 start, dtPolyRef endRef, Vector3& end,
                           const dtQueryFilter& filter, dtPolyRef* polys, bool& partial) const {
  int npolys = 0;
  const dtStatus status = query_->findPath(startRef, endRef, F(start), F(end), &filter, polys, &npolys, kMaxPath);
  if (dtStatusFailed(status) || npolys == 0) return 0;
  partial = polys[npolys - 1] != endRef;
  if (partial) {
    float closest[3];
    // The requested end is not on the last polygon of a partial path, so it is pulled onto it; the
    // straight path and the corridor both need a target inside their final polygon.
    query_->closestPointOnPoly(polys[npolys - 1], F(end), closest, nullptr);
    end = V(closest);
  }
  return npolys;
}

bool NavWorld::SamplePosition(Vector3 p, NavMeshHit& hit, float maxDistance, int areaMask) {
  hit = NavMeshHit{};
  // Written as a negated comparison so that a NaN distance is refused along with zero and negative
  // ones.
  if (!EnsureBuilt() || !(maxDistance > 0.0f)) return false;
  // Caps the search box, so an infinite maxDistance still gives Detour finite extents.
  const float reach = std::min(maxDistance, 1000.0f);
  dtPolyRef ref = 0;
  Vector3 nearest;
  if (!FindNearest(p, {reach, reach, reach}, areaMask, ref, nearest)) return false;
  const float d = Vector3::Distance(p, nearest);
  // The box reaches further at its corners than the radius: with maxDistance 2, a point 1.9 m away
  // on both x and z is about 2.7 m off and is refused here.
  if (d > maxDistance) return false;
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  // The unchecked lookup is enough because `ref` has just come from a query on this same mesh.
  mesh_->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
  hit.position = OnSurface(nearest);
  hit.normal = Vector3::up;
  hit.distance = d;
  // The area index becomes a mask bit, so area 3 reports 8 and can be tested against an areaMask.
  hit.mask = 1 << poly->getArea();
  hit.hit = true;
  return true;
}

bool NavWorld::CalculatePath(Vector3 a, Vector3 b, int areaMask, NavMeshPath& path) {
  path = NavMeshPath{};
  if (!EnsureBuilt()) return false;
  dtPolyRef startRef = 0, endRef = 0;
  Vector3 start, end;
  // The start must be close to the mesh while the goal may be several metres off it. Either one
  // missing leaves `path` freshly reset and the result false.
  if (!FindNearest(a, kBindExtents, areaMask, startRef, start) ||
      !FindNearest(b, kTargetExtents, areaMask, endRef, end)) {
    return false;
  }
  dtPolyRef polys[kMaxPath];
  bool partial = false;
  // `end` may come back moved to the last reachable polygon, so the straight path below must use
  // it after this call.
  const int npolys = FindPolyPath(startRef, start, endRef, end, Filter(areaMask), polys, partial);
  if (npolys == 0) return false;
  float straight[kMaxCorners * 3];
  int n = 0;
  query_->findStraightPath(F(start), F(end), polys, npolys, straight, nullptr, nullptr, &n, kMaxCorners);
  for (int i = 0; i < n; ++i) path.corners.push_back(OnSurface(V(straight + i * 3)));
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

// --- Links -----------------------------------------------------------------------------

void NavWorld::AddLink(NavMeshLink& link) {
  LinkState s;
  s.link = &link;
  s.id = nextLinkId_++;
  // Registering only records the link. Its ends are read and its tiles marked by the next
  // SyncLinks, as `placed` is still false.
  links_.push_back(s);
}

void NavWorld::RemoveLink(NavMeshLink& link) {
  for (auto it = links_.begin(); it != links_.end(); ++it) {
    if (it->link.get() != &link) continue;
    // Uses the stored start, not the link's present one, because that is where the connection was
    // built; it has to run before erase drops the entry.
    if (it->placed) RebuildTilesAt(V(it->start));
    links_.erase(it);
    return;
  }
}

// Maps the id stored in a Detour connection back to a component. A link without an owner stands
// for itself; an unknown id or a link that is gone gives null.
Ref<Component> NavWorld::LinkOwner(unsigned int userId) const {
  for (const LinkState& l : links_) {
    if (l.id != userId) continue;
    NavMeshLink* link = l.link.get();
    if (link == nullptr) return nullptr;
    return link->owner ? link->owner : Ref<Component>(link);
  }
  return nullptr;
}

// Compares each link with the values its connection was last built from, marks the affected tiles,
// and builds the marked tiles once at the end, so several links in one tile share one rebuild.
void NavWorld::SyncLinks() {
  for (LinkState& l : links_) {
    NavMeshLink* link = l.link.get();
    if (link == nullptr) continue;
    const Vector3 start = link->worldStart(), end = link->worldEnd();
    int area = link->area;
    if (area < 0 || area >= kMaxAreas) {
      // requestedArea remembers the last bad value, so an area of 20 is reported once and not
      // again on every update while it stays 20.
      if (!l.placed || area != l.requestedArea) {
        Log::Error("NavMeshLink '" + link->name() + "': area " + std::to_string(area) + " is out of range 0-15; 0 is used");
      }
      l.requestedArea = area;
      area = 0;
    }
    // Without automatic updates a placed link keeps its old ends however far its transform moves,
    // until an update is requested.
    const bool follow = !l.placed || link->autoUpdatePositions || link->updateRequested_;
    // The distance is taken from the ends in use, not from the last update, so slow drift adds up:
    // at 0.04 m per update the third one reaches 0.12 m and rebuilds.
    const bool moved = follow && (!l.placed || Vector3::Distance(start, V(l.start)) > kLinkMove ||
                                  Vector3::Distance(end, V(l.end)) > kLinkMove);
    link->updateRequested_ = false;
    if (!moved && l.placed && area == l.area && link->bidirectional == l.bidirectional) continue;
    // Marks the tiles of the old start before it is overwritten, or the old connection would
    // remain there; the call after the copy marks those of the new one.
    if (l.placed) RebuildTilesAt(V(l.start));
    if (moved) {
      std::copy(F(start), F(start) + 3, l.start);
      std::copy(F(end), F(end) + 3, l.end);
    }
    l.area = area;
    l.bidirectional = link->bidirectional;
    l.placed = true;
    RebuildTilesAt(V(l.start));
    // Detour joins a connection's far end only within the start's tile or a neighbouring one,
    // hence the comparison with the tile size.
    if (Dist2D(start, end) > tileWorld_) {
      Log::Warning("NavMeshLink '" + link->name() + "' is longer than a navigation tile and may not connect");
    }
  }
  // Leaves dirtyTiles_ filled, so the marked tiles are built once there is a mesh.
  if (mesh_ == nullptr) return;
  // Undoes z * tilesX + x: with 10 tiles across, index 23 is tile x 3, z 2.
  for (int i : dirtyTiles_) RebuildTile(i % tilesX_, i / tilesX_);
  dirtyTiles_.clear();
}

// --- Obstacles ---------------------------------------------------------------------------

void NavWorld::AddObstacle(NavMeshObstacle& obstacle) {
  for (std::size_t i = 0; i < obstacles_.size(); ++i) {
    // A slot whose obstacle is gone but whose carve is still recorded cannot be reused yet: its
    // `carve` is needed to find the tiles to restore.
    if (!obstacles_[i].obstacle && !obstacles_[i].carved) {
      obstacles_[i] = ObstacleState{};
      obstacles_[i].obstacle = &obstacle;
      obstacle.slot_.index = static_cast<int>(i);
      return;
    }
  }
  obstacle.slot_.index = static_cast<int>(obstacles_.size());
  obstacles_.push_back(ObstacleState{});
  obstacles_.back().obstacle = &obstacle;
}

void NavWorld::RemoveObstacle(NavMeshObstacle& obstacle) {
  // The entry is emptied, not erased, because the other obstacles hold their indices into this
  // vector. A second removal finds -1 and returns.
  const int i = obstacle.slot_.index;
  obstacle.slot_.index = -1;
  if (i < 0 || i >= static_cast<int>(obstacles_.size())) return;
  // The carve is undone at the next update; the slot stays taken until then.
  obstacles_[static_cast<std::size_t>(i)].obstacle = nullptr;
  obstacles_[static_cast<std::size_t>(i)].seen = false;
}

// Does nothing without a carve, so callers need not check and carveCount_ drops once per carve.
// The shape stays in `o.carve`, as its bounds tell which tiles to queue.
void NavWorld::Uncarve(ObstacleState& o) {
  if (!o.carved) return;
  o.carved = false;
  --carveCount_;
  QueueCarveTiles(o.carve);
}

// Takes each obstacle through moving, waiting and carved. stillCenter and stillYaw are the
// reference for noticing motion and restarting the wait; carvedCenter, carvedYaw and carvedExtents
// describe what the tiles were marked with.
void NavWorld::SyncObstacles() {
  if (mesh_ == nullptr || data_ == nullptr) return;
  const double now = device_.time().time;
  for (ObstacleState& o : obstacles_) {
    NavMeshObstacle* obstacle = o.obstacle.get();
    const bool want = obstacle != nullptr && obstacle->isActiveAndEnabled() && obstacle->carving;
    if (!want) {
      o.seen = false;
      Uncarve(o);
      continue;
    }
    const Transform& t = obstacle->transform();
    const Vector3 c = t.TransformPoint(obstacle->center);
    const Vector3 scale = t.lossyScale();
    const float yaw = YawOf(t);
    Vector3 extents;
    if (obstacle->shape == NavMeshObstacleShape::Box) {
      // Extents are half sizes, and mirrored scales count by their absolute value. The cylinder
      // below takes the larger of the x and z scales: radius 0.5 at scale (2, 1, 1) becomes 1.
      extents = Vector3::Scale(obstacle->size, {std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}) * 0.5f;
    } else {
      const float r = obstacle->radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
      extents = {r, obstacle->height * std::fabs(scale.y) * 0.5f, r};
    }
    // The carve keeps agents' centres a radius away, as the build does at walls.
    extents.x += settings_.agentRadius;
    extents.z += settings_.agentRadius;

    // A negative threshold counts as 0, so any displacement then restarts the wait.
    const float threshold = std::max(0.0f, obstacle->carvingMoveThreshold);
    auto beyond = [&](Vector3 at, float atYaw) {
      // DeltaAngle takes the short way round, so 359 and 1 degrees differ by 2. Tilt is not looked
      // at, as carves are upright.
      return Vector3::Distance(c, at) > threshold || std::fabs(Mathf::DeltaAngle(yaw, atYaw)) > kCarveTurn;
    };
    if (!o.seen || beyond(o.stillCenter, o.stillYaw)) {
      o.movedAt = now;  // a new carve waits as if the obstacle had just stopped
      o.stillCenter = c;
      o.stillYaw = yaw;
    }
    o.seen = true;
    // With a time of 0.5, an obstacle last seen moving at 10.0 carves from 10.5 on; with a time of
    // 0 it carves in the same update.
    if (now - o.movedAt < static_cast<double>(obstacle->carvingTimeToStationary)) {
      Uncarve(o);  // moving: no carve until it stands still long enough
      continue;
    }
    // Extents are compared here but not in `beyond`, so a mere change of size replaces the carve
    // without a new wait.
    if (o.carved && !beyond(o.carvedCenter, o.carvedYaw) && extents == o.carvedExtents) continue;
    // Must come before the capacity test, so that an obstacle replacing its own carve does not
    // count against itself, and before `o.carve` is overwritten, so that the old tiles are queued.
    Uncarve(o);
    // A refused obstacle stays uncarved and tries again on the next update, when another carve may
    // have gone.
    if (carveCount_ >= std::max(1, settings_.maxObstacles)) {
      Log::Warning("NavMeshObstacle '" + obstacle->name() + "' cannot carve: the obstacle capacity is full");
      continue;
    }
    Carve& carve = o.carve;
    carve = Carve{};
    carve.box = obstacle->shape == NavMeshObstacleShape::Box;
    if (carve.box) {
      std::copy(F(c), F(c) + 3, carve.center);
      std::copy(F(extents), F(extents) + 3, carve.half);
      const float half = 0.5f * yaw * Mathf::Deg2Rad;
      // By the double-angle formulas the two values are -sin(yaw)/2 and cos(yaw)/2: a yaw of 90
      // degrees gives -0.5 and 0.
      carve.rotAux[0] = std::cos(half) * std::sin(-half);
      carve.rotAux[1] = std::cos(half) * std::cos(half) - 0.5f;
      // About the square root of 2 times the longer half side, which bounds the box at whatever
      // yaw: half sides of 1 and 3 give 4.23, while the corner is 3.16 away.
      const float reach = 1.41f * std::max(extents.x, extents.z);
      const float lo[3] = {c.x - reach, c.y - extents.y, c.z - reach};
      const float hi[3] = {c.x + reach, c.y + extents.y, c.z + reach};
      std::copy(lo, lo + 3, carve.bmin);
      std::copy(hi, hi + 3, carve.bmax);
    } else {
      // A cylinder is stored from its bottom, so its top lies two half heights above `bottom`.
      const Vector3 bottom = c - Vector3::up * extents.y;
      std::copy(F(bottom), F(bottom) + 3, carve.center);
      carve.half[0] = extents.x;
      carve.half[1] = extents.y;
      const float lo[3] = {bottom.x - extents.x, bottom.y, bottom.z - extents.x};
      const float hi[3] = {bottom.x + extents.x, bottom.y + extents.y * 2.0f, bottom.z + extents.x};
      std::copy(lo, lo + 3, carve.bmin);
      std::copy(hi, hi + 3, carve.bmax);
    }
    o.carved = true;
    ++carveCount_;
    QueueCarveTiles(carve);
    o.carvedCenter = c;
    o.carvedYaw = yaw;
    o.carvedExtents = extents;
    o.stillCenter = c;  // standing here: later moves count from the carve
    o.stillYaw = yaw;
  }
  // One batch: each queued tile is built once for all of this update's changes, up to the
  // settings' budget; the rest wait for the next updates.
  BuildQueuedCarveTiles();
  // Slots of removed obstacles are free once their carve is gone.
  while (!obstacles_.empty() && !obstacles_.back().obstacle && !obstacles_.back().carved) obstacles_.pop_back();
}

// --- Agents ------------------------------------------------------------------------------

NavWorld::AgentState* NavWorld::StateOf(const NavMeshAgent& agent) {
  // The index alone is not proof, since slots are reused; the state must also point back at this
  // very agent. Null means the agent is not registered here.
  const int i = agent.slot_.index;
  if (i < 0 || i >= static_cast<int>(agents_.size())) return nullptr;
  AgentState* s = agents_[static_cast<std::size_t>(i)].get();
  return s != nullptr && s->agent.get() == &agent ? s : nullptr;
}

const NavWorld::AgentState* NavWorld::StateOf(const NavMeshAgent& agent) const {
  // Casting const away is harmless because the other overload only reads.
  return const_cast<NavWorld*>(this)->StateOf(agent);
}

void NavWorld::AddAgent(NavMeshAgent& agent) {
  if (agent.agentTypeID != 0 && !loggedAgentType_) {
    loggedAgentType_ = true;
    Log::Warning("NavMeshAgent '" + agent.name() + "': agent type " + std::to_string(agent.agentTypeID) +
                 " does not exist; type 0 is used");
  }
  // A refused agent gets no state, so StateOf returns null for it, and SetDestination and Warp
  // return false.
  if (agentCount_ >= std::max(0, settings_.maxAgents)) {
    Log::Error("NavMeshAgent '" + agent.name() + "': the device already has " + std::to_string(agentCount_) +
               " agents; this one stays off the navigation mesh");
    return;
  }
  std::size_t slot = 0;
  while (slot < agents_.size() && agents_[slot] != nullptr) ++slot;
  if (slot == agents_.size()) agents_.emplace_back();
  // States are held by pointer, so references to them stay valid when agents_ grows.
  agents_[slot] = std::make_unique<AgentState>();
  AgentState& s = *agents_[slot];
  // The corridor must have its buffer before Bind resets it.
  s.corridor.init(kMaxPath);
  s.agent = &agent;
  agent.slot_.index = static_cast<int>(slot);
  ++agentCount_;
  // Bind queries the mesh, so this comes first. The result can be ignored: without a mesh Bind
  // fails and the agent starts off it.
  EnsureBuilt();
  // The transform sits baseOffset above the ground: with an offset of 1 and a transform at y 3,
  // the agent is bound at y 2.
  const Vector3 at = agent.transform().position() - Vector3::up * agent.baseOffset;
  Bind(s, at, agent.areaMask);
  // Records the starting position, so the next TakeTransformWrite does not take it for a move by
  // the game.
  s.written = agent.transform().position();
}

void NavWorld::RemoveAgent(NavMeshAgent& agent) {
  if (StateOf(agent) != nullptr) {
    // Empties the slot without shifting the others, whose agents keep their indices. The check
    // above makes a repeated removal leave agentCount_ alone.
    agents_[static_cast<std::size_t>(agent.slot_.index)].reset();
    --agentCount_;
  }
  agent.slot_.index = -1;
}

// Puts the agent on the polygon nearest `position` with a one-polygon corridor. Link and velocity
// are cleared even on failure; hasPath and the destination are left for the caller to drop or to
// plan again.
bool NavWorld::Bind(AgentState& s, Vector3 position, int areaMask) {
  s.onLink = false;
  s.link = OffMeshLinkData{};
  s.velocity = Vector3::zero;
  dtPolyRef ref = 0;
  Vector3 nearest;
  // The nearest point may lie outside the search box, so the flat distance is checked too: 0.9 m
  // off on both axes is 1.27 m and fails.
  if (!FindNearest(position, kBindExtents, areaMask, ref, nearest) || Dist2D(nearest, position) > kBindExtents.x) {
    s.onMesh = false;
    s.pos = position;
    return false;
  }
  s.onMesh = true;
  s.pos = OnSurface(nearest);
  // The corridor keeps the mesh's own height, while s.pos has the source surface's height for
  // display; feeding one into the other's place would mix the two.
  s.corridor.reset(ref, F(nearest));
  return true;
}

// Expects a mesh and a bound corridor. The failure values are set first, so each early return
// leaves PathInvalid and an infinite distance. hasPath is true even then, which keeps the
// destination for a later repath.
void NavWorld::Plan(AgentState& s, Vector3 target, int areaMask) {
  s.destination = target;
  s.hasPath = true;
  s.status = NavMeshPathStatus::PathInvalid;
  s.remaining = Mathf::Infinity;
  // Starts from the corridor, not from s.pos: during a link crossing the corridor already stands
  // at the far end, and the new path must begin there.
  const dtPolyRef startRef = s.corridor.getFirstPoly();
  const Vector3 start = V(s.corridor.getPos());
  dtPolyRef endRef = 0;
  Vector3 end;
  if (startRef == 0 || !mesh_->isValidPolyRef(startRef) || !FindNearest(target, kTargetExtents, areaMask, endRef, end)) {
    s.corridor.reset(startRef, F(start));
    return;
  }
  dtPolyRef polys[kMaxPath];
  bool partial = false;
  const int npolys = FindPolyPath(startRef, start, endRef, end, Filter(areaMask), polys, partial);
  if (npolys == 0) {
    s.corridor.reset(startRef, F(start));
    return;
  }
  s.corridor.reset(startRef, F(start));
  // setCorridor replaces the target and the polygons but not the position, which the reset before
  // it provides.
  s.corridor.setCorridor(F(end), polys, npolys);
  s.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  RefreshRemaining(s);
}

void NavWorld::RefreshRemaining(AgentState& s) {
  if (!s.hasPath || s.status == NavMeshPathStatus::PathInvalid) {
    // No path means nothing left to walk, 0; a path that could not be planned has an unknown
    // length, infinity.
    s.remaining = s.hasPath ? Mathf::Infinity : 0.0f;
    return;
  }
  float straight[kMaxCorners * 3];
  int n = 0;
  query_->findStraightPath(s.corridor.getPos(), s.corridor.getTarget(), s.corridor.getPath(), s.corridor.getPathCount(),
                           straight, nullptr, nullptr, &n, kMaxCorners);
  float total = 0.0f;
  Vector3 prev = s.pos;
  // With 2 m of the link left and 5 m of path behind it, the total is 7. Summing from s.pos to the
  // first corner would count a leg that the agent does not walk.
  if (s.onLink) {  // the rest of the link, then the path from its end
    total = Vector3::Distance(s.pos, s.link.endPos);
    prev = s.link.endPos;
  }
  for (int i = 0; i < n; ++i) {
    const Vector3 c = OnSurface(V(straight + i * 3));
    total += Vector3::Distance(prev, c);
    prev = c;
  }
  s.remaining = n == kMaxCorners ? Mathf::Infinity : total;
}

bool NavWorld::SetDestination(NavMeshAgent& agent, Vector3 target) {
  AgentState* s = StateOf(agent);
  // A write to the transform earlier in the frame counts: the path starts where it was put.
  if (s != nullptr && agent.isActiveAndEnabled()) TakeTransformWrite(*s, false);
  if (s == nullptr || !agent.isActiveAndEnabled() || !s->onMesh) {
    Log::Warning("NavMeshAgent '" + agent.name() +
                 "': SetDestination needs an enabled agent that stands on the navigation mesh");
    return false;
  }
  Plan(*s, target, agent.areaMask);
  // A partial path counts as success. After a false from here the target is still remembered, and
  // a change of the mesh under the agent can lead to a new plan.
  return s->status != NavMeshPathStatus::PathInvalid;
}

void NavWorld::ResetPath(NavMeshAgent& agent) {
  AgentState* s = StateOf(agent);
  if (s == nullptr) return;
  // velocity is kept, so the agent slows down at its own acceleration in the following updates.
  s->hasPath = false;
  s->status = NavMeshPathStatus::PathInvalid;
  s->remaining = 0.0f;
  s->desiredVelocity = Vector3::zero;
  // Skipped on a link, where the corridor is at the far end and s.pos is still in the crossing.
  if (s->onMesh && !s->onLink) s->corridor.reset(s->corridor.getFirstPoly(), F(s->pos));
}

// Ends a crossing both when MoveAgent reaches the far end and when it is called from outside,
// which is how agents without automatic traversal leave a link.
void NavWorld::CompleteOffMeshLink(NavMeshAgent& agent) {
  AgentState* s = StateOf(agent);
  if (s == nullptr || !s->onLink) return;
  s->onLink = false;
  s->linkWaited = false;
  s->pos = OnSurface(V(s->corridor.getPos()));  // the corridor stands at the far end already
  s->link = OffMeshLinkData{};
  s->velocity = Vector3::zero;
  WriteTransform(*s, 0.0f);
  RefreshRemaining(*s);
}

bool NavWorld::Warp(NavMeshAgent& agent, Vector3 position) {
  AgentState* s = StateOf(agent);
  if (s == nullptr) return false;
  EnsureBuilt();
  if (!Bind(*s, position, agent.areaMask)) {
    // On failure the transform is not moved, and the agent counts as off the mesh with its path
    // dropped.
    s->hasPath = false;
    return false;
  }
  WriteTransform(*s, 0.0f);
  // The old destination survives a warp and is planned again from the new place.
  if (s->hasPath) Plan(*s, s->destination, agent.areaMask);
  return true;
}

// A dt of 0 places the agent without turning it, as warps and finished links want.
void NavWorld::WriteTransform(AgentState& s, float dt) {
  NavMeshAgent& agent = *s.agent;
  Transform& t = agent.transform();
  t.SetPosition(s.pos + Vector3::up * agent.baseOffset);
  const Vector3 flat{s.velocity.x, 0.0f, s.velocity.z};
  if (dt > 0.0f && flat.sqrMagnitude() > 1e-6f) {
    // Yaw 0 faces +z, hence x before z: a velocity along +x gives 90 degrees. At an angularSpeed
    // of 120 and a dt of 0.02 the agent turns at most 2.4 degrees towards it.
    const float want = std::atan2(flat.x, flat.z) * Mathf::Rad2Deg;
    const float yaw = Mathf::MoveTowardsAngle(YawOf(t), want, agent.angularSpeed * dt);
    t.SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
  }
  // Read back from the transform, not taken from the value set, so TakeTransformWrite compares
  // like with like.
  s.written = t.position();
}

// Moves one agent by one update: it either continues a link crossing, or steers for the next
// corner, limits the change of velocity, avoids neighbours, steps along the corridor and perhaps
// enters a link.
void NavWorld::MoveAgent(AgentState& s, float dt) {
  NavMeshAgent& agent = *s.agent;
  const dtQueryFilter filter = Filter(agent.areaMask);
  s.desiredVelocity = Vector3::zero;

  if (s.onLink) {
    s.velocity = Vector3::zero;
    if (!s.linkWaited) {
      s.linkWaited = true;  // stands at the start for at least this update
      return;
    }
    // Such an agent waits here until CompleteOffMeshLink is called for it.
    if (!agent.autoTraverseOffMeshLink) return;
    const float length = Vector3::Distance(s.link.startPos, s.link.endPos);
    // Progress is a fraction of the link: 4 m at speed 2 with a dt of 0.5 adds 0.25. A link of no
    // length is finished at once.
    s.linkProgress += length > 1e-4f ? agent.speed * dt / length : 1.0f;
    if (s.linkProgress >= 1.0f) {
      CompleteOffMeshLink(agent);
      return;
    }
    const Vector3 before = s.pos;
    s.pos = Vector3::Lerp(s.link.startPos, s.link.endPos, s.linkProgress);
    s.velocity = dt > 0.0f ? (s.pos - before) / dt : Vector3::zero;
    WriteTransform(s, dt);
    return;
  }

  float cornerVerts[3 * 3];
  unsigned char cornerFlags[3];
  dtPolyRef cornerPolys[3];
  int ncorners = 0;
  if (s.hasPath && s.status != NavMeshPathStatus::PathInvalid) {
    // Detour drops corners already reached and those after a link's start, so a single remaining
    // corner is either the path's end or a link.
    ncorners = s.corridor.findCorners(cornerVerts, cornerFlags, cornerPolys, 3, query_, &filter);
  }
  Vector3 steer = s.pos;
  bool stopAtCorner = false;  // the corner is the path's end or a link's start
  bool toLink = false;
  if (ncorners > 0) {
    steer = V(cornerVerts);
    toLink = (cornerFlags[0] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) != 0;
    stopAtCorner = toLink || ncorners == 1;
    // Steering at its own position makes `dist` 0, so the step is cut to nothing and the velocity
    // cleared further down: the agent stops within this update.
    if (!toLink && ncorners == 1 && s.remaining <= agent.stoppingDistance) steer = s.pos;
  }
  Vector3 toSteer = steer - s.pos;
  toSteer.y = 0.0f;
  const float dist = toSteer.magnitude();
  if (dist > 1e-4f) {
    float want = std::max(0.0f, agent.speed);
    if (agent.autoBraking && stopAtCorner && !toLink) {
      const float brake = std::max(0.0f, dist - agent.stoppingDistance);
      // The speed from which the agent can still stop in the distance left, sqrt(2 * a * s): with
      // acceleration 8 and 1 m to go it is 4 m/s.
      want = std::min(want, std::sqrt(2.0f * std::max(agent.acceleration, 1e-3f) * brake));
    }
    s.desiredVelocity = toSteer / dist * want;
  }

  Vector3 velocity = Vector3::MoveTowards(s.velocity, s.desiredVelocity, std::max(0.0f, agent.acceleration) * dt);
  if (agent.obstacleAvoidanceType > 0 && avoidance_ != nullptr && dt > 0.0f) {
    avoidance_->reset();
    neighbours_.clear();
    const float range = agent.radius + kNeighbourRange;
    // Agents are moved in slot order, so those in earlier slots already show this update's
    // position and those in later slots still show the last one.
    for (const auto& other : agents_) {
      if (other == nullptr || other.get() == &s || !other->onMesh) continue;
      NavMeshAgent* o = other->agent.get();
      // A lower number matters more: an agent with priority 20 ignores one with 50, while that one
      // avoids it. Equal priorities avoid each other.
      if (o == nullptr || o->avoidancePriority > agent.avoidancePriority) continue;
      const float d = Vector3::Distance(other->pos, s.pos);
      if (d > range + o->radius) continue;
      neighbours_.push_back({d - o->radius, other->pos, other->velocity, other->desiredVelocity, o->radius});
    }
    for (const ObstacleState& ob : obstacles_) {
      const NavMeshObstacle* o = ob.obstacle.get();
      // A finished carve keeps agents away through the mesh itself. Until its queued tiles are
      // built the obstacle still counts as a circle.
      if (o == nullptr || !o->isActiveAndEnabled() || (ob.carved && !CarveQueued(ob.carve))) continue;
      const Transform& t = o->transform();
      const Vector3 c = t.TransformPoint(o->center);
      const Vector3 scale = t.lossyScale();
      // A box is replaced by the circle through its corners: 3 by 4 m gives a radius of 2.5.
      const float r = o->shape == NavMeshObstacleShape::Box
                          ? 0.5f * std::hypot(o->size.x * scale.x, o->size.z * scale.z)
                          : o->radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
      const float d = Dist2D(c, s.pos);
      if (d > range + r) continue;
      neighbours_.push_back({d - r, {c.x, s.pos.y, c.z}, Vector3::zero, Vector3::zero, r});
    }
    // In a crowd the nearest edges matter; the sort is stable, so ties keep their order.
    if (neighbours_.size() > static_cast<std::size_t>(kMaxNeighbours)) {
      std::stable_sort(neighbours_.begin(), neighbours_.end(),
                       [](const Neighbour& a, const Neighbour& b) { return a.distance < b.distance; });
      neighbours_.resize(kMaxNeighbours);
    }
    for (const Neighbour& n : neighbours_) {
      avoidance_->addCircle(F(n.position), n.radius, F(n.velocity), F(n.desiredVelocity));
    }
    if (avoidance_->getObstacleCircleCount() > 0) {
      static constexpr unsigned char kDivs[4] = {5, 5, 7, 7};
      static constexpr unsigned char kRings[4] = {2, 2, 2, 3};
      static constexpr unsigned char kDepth[4] = {1, 2, 3, 3};
      // Types 1 to 4 pick table entries 0 to 3, and higher types use the last: type 3 samples with
      // 7 divisions, 2 rings and depth 3.
      const int q = std::min(agent.obstacleAvoidanceType, 4) - 1;
      dtObstacleAvoidanceParams params{};
      params.velBias = 0.4f;
      params.weightDesVel = 2.0f;
      params.weightCurVel = 0.75f;
      params.weightSide = 0.75f;
      params.weightToi = 2.5f;
      params.horizTime = 2.5f;
      params.gridSize = 33;
      params.adaptiveDivs = kDivs[q];
      params.adaptiveRings = kRings[q];
      params.adaptiveDepth = kDepth[q];
      float out[3];
      avoidance_->sampleVelocityAdaptive(F(s.pos), agent.radius, std::max(agent.speed, 1e-3f), F(velocity),
                                         F(s.desiredVelocity), out, &params, nullptr);
      velocity = V(out);
    }
  }
  velocity.y = 0.0f;
  s.velocity = velocity;

  Vector3 step = velocity * dt;
  // At speed 5 and a dt of 0.1 the step is 0.5 m; with 0.3 m to the corner it is shortened to end
  // there.
  if (stopAtCorner && step.magnitude() >= dist) step = toSteer;  // never past the end or a link
  if (step.sqrMagnitude() > 0.0f) {
    // The corridor slides the move along walkable polygons, so the position it reached is read
    // back instead of trusting s.pos + step.
    s.corridor.movePosition(F(s.pos + step), query_, &filter);
    s.pos = OnSurface(V(s.corridor.getPos()));
  }
  if (dt > 0.0f && stopAtCorner && !toLink && dist - step.magnitude() < 1e-4f) {
    s.velocity = Vector3::zero;  // arrived (without braking, at full speed)
  }

  if (toLink && Dist2D(s.pos, steer) <= kLinkReach) {
    dtPolyRef refs[2];
    float startPos[3], endPos[3];
    // On success the corridor jumps to the link's far end while s.pos stays at its start; the
    // crossing code and RefreshRemaining depend on this split. On failure nothing is entered, and
    // the next update tries again.
    if (s.corridor.moveOverOffmeshConnection(cornerPolys[0], refs, startPos, endPos, query_)) {
      const dtOffMeshConnection* con = mesh_->getOffMeshConnectionByRef(cornerPolys[0]);
      s.onLink = true;
      s.linkWaited = false;
      s.linkProgress = 0.0f;
      s.link.valid = true;
      s.link.startPos = OnSurface(V(startPos));
      s.link.endPos = OnSurface(V(endPos));
      s.link.owner = con != nullptr ? LinkOwner(con->userId) : nullptr;
      s.pos = s.link.startPos;
      s.velocity = Vector3::zero;
      s.desiredVelocity = Vector3::zero;
    }
  }
  WriteTransform(s, dt);
  // MoveAgent's stopping test reads this value on the next update.
  RefreshRemaining(s);
}

void NavWorld::RevalidateAgents() {
  for (auto& sp : agents_) {
    if (sp == nullptr || !sp->onMesh) continue;
    AgentState& s = *sp;
    NavMeshAgent* agent = s.agent.get();
    if (agent == nullptr) continue;
    // Rebuilding a tile gives its polygons new refs, so a corridor through it holds stale ones.
    // Checking the whole corridor leaves agents elsewhere undisturbed.
    bool valid = mesh_ != nullptr && mesh_->isValidPolyRef(s.corridor.getFirstPoly());
    for (int i = 0; valid && i < s.corridor.getPathCount(); ++i) valid = mesh_->isValidPolyRef(s.corridor.getPath()[i]);
    if (valid) continue;
    if (s.onLink) {
      // Finish the crossing from where it is heading; the path is planned again there.
      const OffMeshLinkData link = s.link;
      const float progress = s.linkProgress;
      const bool waited = s.linkWaited;
      // Bind clears the link state, which is why it was copied above and is restored below.
      if (!Bind(s, link.endPos, agent->areaMask)) continue;
      s.onLink = true;
      s.link = link;
      s.linkProgress = progress;
      s.linkWaited = waited;
      s.pos = Vector3::Lerp(link.startPos, link.endPos, progress);
    } else if (!Bind(s, s.pos, agent->areaMask)) {
      s.hasPath = false;
      continue;
    }
    if (s.hasPath && agent->autoRepath) {
      Plan(s, s.destination, agent->areaMask);
    } else if (s.hasPath) {
      // The destination is kept but not planned for; MoveAgent then finds no corners and lets the
      // agent slow down.
      s.status = NavMeshPathStatus::PathInvalid;
    }
  }
}

void NavWorld::TakeTransformWrite(AgentState& s, bool replan) {
  NavMeshAgent& agent = *s.agent;
  const Vector3 now = agent.transform().position();
  // A tenth of a millimetre of tolerance keeps rounding from passing for a move. A real one binds
  // the agent anew, which also cancels a link crossing.
  if (Vector3::Distance(now, s.written) <= 1e-4f) return;
  s.written = now;
  const bool had = s.hasPath;
  if (!Bind(s, now - Vector3::up * agent.baseOffset, agent.areaMask)) {
    s.hasPath = false;
  } else if (had && replan) {
    Plan(s, s.destination, agent.areaMask);
  }
}

void NavWorld::RebindAgents() {
  // Every registered agent is bound afresh here, so RevalidateAgents has nothing left to do for
  // this change.
  meshChanged_ = false;
  for (auto& sp : agents_) {
    if (sp == nullptr) continue;
    NavMeshAgent* agent = sp->agent.get();
    if (agent == nullptr) continue;
    const bool had = sp->hasPath;
    // Cleared first, so the path comes back only if the agent can be bound again; its old corridor
    // belongs to the previous mesh.
    sp->hasPath = false;
    if (Bind(*sp, agent->transform().position() - Vector3::up * agent->baseOffset, agent->areaMask) && had) {
      Plan(*sp, sp->destination, agent->areaMask);
    }
    sp->written = agent->transform().position();
  }
}

void NavWorld::Update() {
  if (agentCount_ == 0 && links_.empty() && obstacles_.empty() && !built_) return;
  if (stale_) Build();
  // Links and carves change tiles before any agent moves, and RevalidateAgents then repairs the
  // corridors, so MoveAgent does not walk on outdated polygons.
  SyncLinks();
  SyncObstacles();
  if (meshChanged_) {
    meshChanged_ = false;
    RevalidateAgents();
  }
  const float dt = static_cast<float>(device_.time().dt);
  for (std::size_t i = 0; i < agents_.size(); ++i) {
    AgentState* s = agents_[i].get();
    if (s == nullptr) continue;
    NavMeshAgent* agent = s->agent.get();
    if (agent == nullptr || !agent->isActiveAndEnabled()) continue;
    // Runs for agents off the mesh too: being moved near it by the game is how they get back on
    // without a warp or a new build.
    TakeTransformWrite(*s, true);
    if (!s->onMesh || mesh_ == nullptr) continue;
    MoveAgent(*s, dt);
  }
}

}  // namespace engine::nav
