#pragma once
// The navigation of one device: the tiled mesh and its tile cache, the query object, and the
// state of every registered link, agent and obstacle. Components reach it through
// NavWorld::Of(device); the device's AfterFrame slot runs Update.

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include "engine/core/device.h"
#include "engine/nav/nav.h"

namespace engine::nav {

// Source triangles for a build, in world space, with their Recast area (0: not walkable).
struct BuildInput {
  std::vector<float> vertices;            // x, y, z per vertex
  std::vector<int> triangles;             // three vertex indices per triangle
  std::vector<unsigned char> areas;       // per triangle: area + 1, or 0

  // Corner k (0-2) of triangle t, as x, y, z.
  const float* corner(int t, int k) const {
    return vertices.data() + triangles[static_cast<std::size_t>(t * 3 + k)] * 3;
  }
};

// The Recast area of geometry on `object`: its nearest NavMeshArea marker (on it or an
// ancestor) plus one, or 0 (not walkable) for area 1 and areas out of range.
unsigned char RecastAreaOf(const GameObject* object);

// Gathers the static colliders of the layers in `layerMask` (empty when physics is absent).
void CollectColliderSources(Device& device, std::uint32_t layerMask, BuildInput& out);

class NavWorld {
 public:
  explicit NavWorld(Device& device);
  ~NavWorld();
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  static NavWorld& Of(Device& device) { return device.Local<NavWorld>(); }
  // The current device's navigation, made on first use; a defect without a current device.
  static NavWorld& Current();

  // --- Mesh ----------------------------------------------------------------------------
  void Build();
  // Builds when no mesh is up to date with the running scenes; false when there is none.
  bool EnsureBuilt();
  bool SamplePosition(Vector3 p, NavMeshHit& hit, float maxDistance, int areaMask);
  bool CalculatePath(Vector3 a, Vector3 b, int areaMask, NavMeshPath& path);
  // The height of the walkable source surface under `p` nearest below the mesh height p.y
  // (the mesh keeps heights only to a voxel and lifts polygons to shared kerb vertices);
  // p.y where no source triangle lies under it.
  float SurfaceY(Vector3 p) const;
  Vector3 OnSurface(Vector3 p) const { return {p.x, SurfaceY(p), p.z}; }

  // --- Components ----------------------------------------------------------------------
  void AddLink(NavMeshLink& link);
  void RemoveLink(NavMeshLink& link);
  void AddAgent(NavMeshAgent& agent);
  void RemoveAgent(NavMeshAgent& agent);
  void AddObstacle(NavMeshObstacle& obstacle);
  void RemoveObstacle(NavMeshObstacle& obstacle);

  struct AgentState;
  AgentState* StateOf(const NavMeshAgent& agent);
  const AgentState* StateOf(const NavMeshAgent& agent) const;
  bool SetDestination(NavMeshAgent& agent, Vector3 target);
  void ResetPath(NavMeshAgent& agent);
  void CompleteOffMeshLink(NavMeshAgent& agent);
  bool Warp(NavMeshAgent& agent, Vector3 position);

  // Applies link and carving changes, then moves the agents.
  void Update();

  // Off-mesh connections of the links, handed to every tile build.
  struct LinkState {
    Ref<NavMeshLink> link;
    unsigned int id = 0;
    float start[3] = {0, 0, 0};
    float end[3] = {0, 0, 0};
    int area = 0;
    int requestedArea = 0;  // as set on the link, when out of range
    bool bidirectional = true;
    bool placed = false;  // start, end, area taken at least once
  };
  const std::vector<LinkState>& links() const { return links_; }

  struct AgentState {
    Ref<NavMeshAgent> agent;
    dtPathCorridor corridor;
    bool onMesh = false;
    Vector3 pos;          // on the surface
    Vector3 written;      // the transform position last written by the navigation
    bool hasPath = false;
    Vector3 destination;
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    float remaining = Mathf::Infinity;
    Vector3 velocity;
    Vector3 desiredVelocity;
    bool onLink = false;
    bool linkWaited = false;  // one update has passed at the link's start
    float linkProgress = 0.0f;
    OffMeshLinkData link;
  };

 private:
  struct ObstacleState {
    Ref<NavMeshObstacle> obstacle;
    dtObstacleRef ref = 0;
    bool carved = false;
    Vector3 carvedCenter;
    float carvedYaw = 0.0f;
    Vector3 carvedExtents;
  };
  struct MeshProcess;
  struct Compressor;

  void Release();
  void BuildMesh();
  bool BuildTile(const BuildInput& input, const std::vector<int>& tris, int tx, int ty);
  dtQueryFilter Filter(int areaMask) const;
  bool FindNearest(Vector3 p, Vector3 halfExtents, int areaMask, dtPolyRef& ref, Vector3& nearest) const;
  // The polygons from start to end into `polys` (room for the longest path); their count, 0
  // when there is no path. A partial path sets `partial` and moves `end` to the nearest point
  // of its last polygon.
  int FindPolyPath(dtPolyRef startRef, Vector3 start, dtPolyRef endRef, Vector3& end, const dtQueryFilter& filter,
                   dtPolyRef* polys, bool& partial) const;
  // Plans from the corridor's position to `target`; sets the state's path fields.
  void Plan(AgentState& s, Vector3 target, int areaMask);
  bool Bind(AgentState& s, Vector3 position, int areaMask);
  void WriteTransform(AgentState& s, float dt);
  // A game write to the agent's transform since the navigation last wrote it: binds the
  // agent there, and with `replan` plans its destination again.
  void TakeTransformWrite(AgentState& s, bool replan);
  void MoveAgent(AgentState& s, float dt);
  void RefreshRemaining(AgentState& s);
  void SyncLinks();
  void SyncObstacles();
  void RevalidateAgents();
  // Binds every agent again where it stands after a build, planning its destination anew.
  void RebindAgents();
  // The tile under `p`; false outside the mesh's tiles.
  bool TileOf(Vector3 p, int& tx, int& tz) const;
  void RebuildTilesAt(Vector3 p);
  void FlushTileCache();
  Ref<Component> LinkOwner(unsigned int userId) const;

  Device& device_;
  NavigationSettings settings_;
  int handler_ = 0;
  bool built_ = false;
  bool stale_ = true;  // a scene was loaded since the last build
  bool meshChanged_ = false;
  float origin_[3] = {0, 0, 0};
  float tileWorld_ = 1.0f;
  int tilesX_ = 0, tilesZ_ = 0;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  dtTileCache* cache_ = nullptr;
  dtObstacleAvoidanceQuery* avoidance_ = nullptr;
  // Circles an agent's avoidance may consider; beyond this the nearest are kept.
  static constexpr int kMaxNeighbours = 16;
  struct Neighbour {
    float distance = 0.0f;
    Vector3 position, velocity, desiredVelocity;
    float radius = 0.0f;
  };
  std::vector<Neighbour> neighbours_;  // reused by every agent's avoidance
  std::unique_ptr<dtTileCacheAlloc> alloc_;
  std::unique_ptr<Compressor> compressor_;
  std::unique_ptr<MeshProcess> process_;
  std::set<std::pair<int, int>> dirtyTiles_;
  BuildInput source_;                        // the last build's triangles
  std::vector<std::vector<int>> buckets_;    // per tile: the triangles touching it
  unsigned int nextLinkId_ = 1;
  std::vector<LinkState> links_;
  std::vector<std::unique_ptr<AgentState>> agents_;  // by slot; null when free
  int agentCount_ = 0;
  std::vector<ObstacleState> obstacles_;            // by slot; null obstacle when free
  bool loggedAgentType_ = false;
};

}  // namespace engine::nav
