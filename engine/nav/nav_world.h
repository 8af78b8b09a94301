#pragma once
// The navigation of one device: its tiled mesh (built from the shared BuiltMesh, then changed
// by links and carves), the query object, and the state of every registered link, agent and
// obstacle. Components reach it through
// NavWorld::Of(device); the device's AfterFrame slot runs Update.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>
#include <DetourTileCacheBuilder.h>

#include "engine/core/device.h"
#include "engine/nav/built_mesh.h"
#include "engine/nav/nav.h"

namespace engine::nav {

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

  // --- Build origin and carving progress (tests and benchmarks) -----------------------
  enum class MeshOrigin { None, Built, Shared, Loaded };
  // Where the last build's mesh came from: built here, another device's, or the cache file.
  MeshOrigin meshOrigin() const { return origin_kind_; }
  const BuiltMesh* builtMesh() const { return data_.get(); }
  // With sharing off, every build is a full one and neither reads nor writes the cache file.
  void SetMeshSharing(bool on) { sharing_ = on; }
  // Tiles whose carve change waits for a later update.
  int pendingCarveTiles() const { return static_cast<int>(carveQueue_.size()); }
  // Tiles rebuilt since the last build, for links and carves.
  long tilesRebuilt() const { return tilesRebuilt_; }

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
  // A carve as the tiles mark it: an oriented box or an upright cylinder (from its bottom).
  struct Carve {
    bool box = true;
    float center[3] = {0, 0, 0};  // box centre, or cylinder bottom
    float half[3] = {0, 0, 0};    // box half extents; cylinder radius, half height
    float rotAux[2] = {0, 0};     // the box's yaw as the marking wants it
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
  };
  struct ObstacleState {
    Ref<NavMeshObstacle> obstacle;
    bool carved = false;  // `carve` is in the mesh, or queued for it
    Carve carve;
    Vector3 carvedCenter;
    float carvedYaw = 0.0f;
    Vector3 carvedExtents;
    // Motion: where it was when last seen to move past its threshold, and when.
    bool seen = false;
    Vector3 stillCenter;
    float stillYaw = 0.0f;
    double movedAt = 0.0;
  };
  struct MeshProcess;
  struct Compressor;

  void Release();
  void BuildMesh();
  // The full build of `input` into a shareable mesh; null when the mesh cannot be made.
  std::shared_ptr<const BuiltMesh> BuildShared(BuildInput input, std::uint64_t key) const;
  // The cache file's mesh when it is sound, else a full build written to the file.
  std::shared_ptr<const BuiltMesh> LoadOrBuild(BuildInput input, std::uint64_t key, MeshOrigin& origin) const;
  // Sets up this device's Detour mesh from the shared one; false when it cannot.
  bool Instantiate();
  // Voxelises one tile into height-field layers (appended to `layers`).
  bool BuildLayers(const BuiltMesh& grid, const BuildInput& input, const std::vector<int>& tris, int tx, int tz,
                   std::vector<std::vector<unsigned char>>& layers) const;
  // A Detour tile (allocated by Detour) from a layer, with `carves` marked and the links
  // given; null when the layer has no polygon, false on failure.
  bool BuildNavTile(const std::vector<unsigned char>& layer, const std::vector<const Carve*>& carves,
                    const std::vector<LinkState>* links, unsigned char*& navData, int& navSize) const;
  // Builds the tile at (tx, tz) now, with the current carves and links.
  void RebuildTile(int tx, int tz);
  void QueueCarveTiles(const Carve& carve);
  // Some tile under the carve waits in the queue.
  bool CarveQueued(const Carve& carve) const;
  void Uncarve(ObstacleState& o);
  void BuildQueuedCarveTiles();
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
  Ref<Component> LinkOwner(unsigned int userId) const;

  Device& device_;
  NavigationSettings settings_;
  int handler_ = 0;
  bool built_ = false;
  bool stale_ = true;  // a scene was loaded since the last build
  bool meshChanged_ = false;
  bool sharing_ = true;
  MeshOrigin origin_kind_ = MeshOrigin::None;
  std::shared_ptr<const BuiltMesh> data_;
  float origin_[3] = {0, 0, 0};
  float tileWorld_ = 1.0f;
  int tilesX_ = 0, tilesZ_ = 0;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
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
  std::vector<int> dirtyTiles_;      // tiles (z * tilesX + x) of link changes, built at once
  std::vector<int> carveQueue_;      // tiles of carve changes, oldest first
  std::vector<char> carveQueued_;    // per tile: in carveQueue_
  std::vector<const Carve*> carves_;  // reused by every tile build
  int carveCount_ = 0;
  long tilesRebuilt_ = 0;
  unsigned int nextLinkId_ = 1;
  std::vector<LinkState> links_;
  std::vector<std::unique_ptr<AgentState>> agents_;  // by slot; null when free
  int agentCount_ = 0;
  std::vector<ObstacleState> obstacles_;            // by slot; null obstacle when free
  bool loggedAgentType_ = false;
};

}  // namespace engine::nav
