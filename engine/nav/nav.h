#pragma once
// Navigation: a tiled mesh per device, built from the level's static geometry, with areas,
// links between separate surfaces, agents that follow paths and obstacles that carve it.
//
// The mesh is built on first use (or by NavMesh::Build) from every static collider on the
// NavigationSettings layers plus every NavMeshSourceMesh, and again after a scene load.
// Area i of the mesh is bit i of an area mask; area 1 is never walkable. One agent type (0)
// serves every agent; its radius, height, climb and slope come from the settings.
// Calls go to the current device's mesh; failures log and return a neutral result.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"

namespace engine {
struct AppContent;
}

namespace engine::nav {

inline constexpr int kMaxAreas = 16;

namespace detail {
// Index of a component's state in the device's navigation; copies start unbound.
struct SlotIndex {
  int index = -1;
  SlotIndex() = default;
  SlotIndex(const SlotIndex&) {}
  SlotIndex& operator=(const SlotIndex&) { return *this; }
};
}  // namespace detail

inline constexpr int kAllAreas = -1;
inline constexpr int kNotWalkableArea = 1;

// The settings asset "NavigationSettings".
struct NavigationSettings : Asset {
  // Layers whose static colliders feed the mesh.
  std::vector<std::string> layers{"Default"};
  // Agent type 0.
  float agentRadius = 0.25f;
  float agentHeight = 2.0f;
  float agentClimb = 0.4f;
  float agentSlope = 45.0f;
  // Voxels and tiles.
  float cellSize = 0.15f;
  float cellHeight = 0.1f;
  int tileSize = 96;  // cells per tile side (links must be shorter than a tile)
  // Cost per area (missing entries cost 1).
  std::vector<float> areaCosts;
  // Per device.
  int maxAgents = 128;
  int maxObstacles = 256;
  // Tiles rebuilt for carves per navigation update (at least 1); the rest wait for the next
  // updates, oldest first, and agents use the tiles as last built meanwhile.
  int carveTilesPerFrame = 4;

  template <class V>
  void Fields(V& v) {
    v("layers", layers);
    v("agentRadius", agentRadius);
    v("agentHeight", agentHeight);
    v("agentClimb", agentClimb);
    v("agentSlope", agentSlope);
    v("cellSize", cellSize);
    v("cellHeight", cellHeight);
    v("tileSize", tileSize);
    v("areaCosts", areaCosts);
    v("maxAgents", maxAgents);
    v("maxObstacles", maxObstacles);
    v("carveTilesPerFrame", carveTilesPerFrame);
  }
};

// Registers the "NavigationSettings" resource type.
void RegisterNavContent(AppContent& app);

// Gives the geometry of its object and descendants an area (the nearest marker wins).
class NavMeshArea : public Component {
  BC_COMPONENT(NavMeshArea, Component)
  int area = 0;
};

// Explicit source geometry: triangles in the object's local space.
class NavMeshSourceMesh : public Component {
  BC_COMPONENT(NavMeshSourceMesh, Component)
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  // Replaces the mesh by a box of `size` around `center`.
  void SetBox(Vector3 center, Vector3 size);
};

// A connection between two surfaces that paths may use (a crosswalk, a jump). Its ends snap
// to the mesh within 1 m. Changes reach the mesh at the next navigation update.
class NavMeshLink : public Behaviour {
  BC_COMPONENT(NavMeshLink, Behaviour)
  // Ends: the transforms when set, else the points in the link's local space.
  Ref<Transform> startTransform;
  Ref<Transform> endTransform;
  Vector3 startPoint = Vector3::zero;
  Vector3 endPoint = Vector3::forward;
  int area = 0;
  bool bidirectional = true;
  // Moves of the ends over 0.1 m are followed each update; otherwise after UpdateLink().
  bool autoUpdatePositions = false;
  // Reported in OffMeshLinkData; null stands for the link itself.
  Ref<Component> owner;

  // Takes the current ends at the next update.
  void UpdateLink() { updateRequested_ = true; }
  Vector3 worldStart() const;
  Vector3 worldEnd() const;

  void EnableStep() override;
  void DisableStep() override;
  void ClonedStep(const CloneMap& map) override;

 private:
  friend class NavWorld;
  bool updateRequested_ = false;
};

enum class NavMeshPathStatus { PathComplete = 0, PathPartial = 1, PathInvalid = 2 };

struct NavMeshPath {
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  std::vector<Vector3> corners;
};

struct NavMeshHit {
  Vector3 position;
  Vector3 normal;
  float distance = Mathf::Infinity;
  int mask = 0;  // the area bit of the polygon found
  bool hit = false;
};

struct OffMeshLinkData {
  bool valid = false;
  Vector3 startPos;
  Vector3 endPos;        // the far end, in the direction of travel
  Ref<Component> owner;  // the link's owner, or the link
};

struct NavMesh {
  // Rebuilds the current device's mesh from the running scenes now.
  static void Build();
  // The nearest mesh point within maxDistance on an area of areaMask.
  static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance, int areaMask);
  // A path from source (within 1 m horizontally, 2 m vertically of the mesh) to target, or
  // to the reachable point closest to it (partial). False when the status is invalid.
  static bool CalculatePath(Vector3 source, Vector3 target, int areaMask, NavMeshPath& path);
};

// Moves its object along paths on the mesh, once per frame on scaled time after FrameStep
// (before animation), writing its position (surface + baseOffset) and yaw.
//   - Enabling binds it at once to the nearest polygon of its mask within 1 m across and 2 m
//     up or down, else it is off the mesh; disabling drops its path. Beyond the device's
//     capacity (settings) an agent logs and stays off the mesh.
//   - A game write to its transform places it there and plans its destination again.
//   - SetDestination plans at once; the path lasts until ResetPath or disable.
//   - At a link's start it stops, on the link, until the next update at least; then it
//     crosses by itself (autoTraverseOffMeshLink) or waits for CompleteOffMeshLink.
class NavMeshAgent : public Behaviour {
  BC_COMPONENT(NavMeshAgent, Behaviour)
  // Settings, read at each update.
  int agentTypeID = 0;
  float baseOffset = 0.0f;
  float speed = 3.5f;
  float angularSpeed = 120.0f;  // degrees per second
  float acceleration = 8.0f;
  float stoppingDistance = 0.0f;
  bool autoBraking = true;
  float radius = 0.5f;
  float height = 2.0f;
  int obstacleAvoidanceType = 4;  // 0 none .. 4 high quality
  int avoidancePriority = 50;     // avoids agents whose number is not above its own
  bool autoTraverseOffMeshLink = true;
  bool autoRepath = true;
  int areaMask = kAllAreas;

  // State.
  bool isOnNavMesh() const;
  Vector3 destination() const;
  bool hasPath() const;
  NavMeshPathStatus pathStatus() const;
  bool isPathPartial() const { return pathStatus() == NavMeshPathStatus::PathPartial; }
  float remainingDistance() const;
  Vector3 velocity() const;
  Vector3 desiredVelocity() const;
  bool isOnOffMeshLink() const;
  OffMeshLinkData currentOffMeshLinkData() const;

  // Plans at once; false (with a log) when the agent is disabled or off the mesh.
  bool SetDestination(Vector3 target);
  void ResetPath();
  // Places the agent at the far end of the link it stands on.
  void CompleteOffMeshLink();
  // Moves the agent to the mesh point nearest `position`; false when there is none.
  bool Warp(Vector3 position);

  void EnableStep() override;
  void DisableStep() override;

 private:
  friend class NavWorld;
  detail::SlotIndex slot_;
};

enum class NavMeshObstacleShape { Capsule = 0, Box = 1 };

// Something agents go around: carving cuts it out of the mesh, otherwise (and while its carve
// is not yet in the mesh) agents avoid it like a standing agent.
//   - It moves when it goes further than carvingMoveThreshold or turns more than 5 degrees
//     from where it last moved. A moving obstacle does not carve; it carves once it has not
//     moved for carvingTimeToStationary seconds of game time (counted from when carving
//     started, for a new carve).
//   - A carve follows the obstacle only after a move past the threshold (or a change of size).
class NavMeshObstacle : public Behaviour {
  BC_COMPONENT(NavMeshObstacle, Behaviour)
  NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
  Vector3 center = Vector3::zero;  // local
  Vector3 size = Vector3::one;     // box: full size, local
  float radius = 0.5f;             // capsule
  float height = 2.0f;             // capsule
  bool carving = false;
  float carvingMoveThreshold = 0.1f;     // metres
  float carvingTimeToStationary = 0.0f;  // seconds; 0 carves at once

  void EnableStep() override;
  void DisableStep() override;

 private:
  friend class NavWorld;
  detail::SlotIndex slot_;
};

}  // namespace engine::nav
