// Building the tiled mesh: source triangles are bucketed per tile, each tile is voxelised by
// Recast into height-field layers (kept uncompressed), and each layer becomes a Detour tile,
// with the carves marked into it and the links' connections added. The layers and the tiles
// without carves or links make the shared BuiltMesh; each device copies the tiles into its
// own mesh and rebuilds a tile from its layers when a link or a carve over it changes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_world.h"

namespace engine::nav {

// Layers are kept as they are: carving decodes them often, memory is cheap here.
struct NavWorld::Compressor : dtTileCacheCompressor {
  // Storing a layer takes exactly as many bytes as it holds, so the caller's buffer of this size
  // makes the check in compress pass.
  int maxCompressedSize(const int bufferSize) override { return bufferSize; }
  dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                    const int maxCompressedSize, int* compressedSize) override {
    // The size is tested before the copy, so a buffer that is too small is left untouched and the
    // caller gets a failure status.
    if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
  }
  // The exact reverse of compress: a plain copy that only reads its source, which lets
  // BuildNavTile pass in layers shared between devices.
  dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                      const int maxBufferSize, int* bufferSize) override {
    if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
  }
};

// Turns Recast areas (area + 1) into mesh areas and flags (area i is flag bit i), and hands
// every link to the tile; the mesh builder keeps those that start inside it.
struct NavWorld::MeshProcess : dtTileCacheMeshProcess {
  const std::vector<LinkState>* links = nullptr;  // null for the shared tiles: no link
  // Takes the place of a null links pointer, so the loop in process needs no case of its own for
  // tiles without links.
  const std::vector<LinkState> noLinks;

  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
    for (int i = 0; i < params->polyCount; ++i) {
      const int area = polyAreas[i];
      // Undoes the +1 of RecastAreaOf. Recast area 3 becomes mesh area 2 with flag 1 << 2 = 4.
      if (area >= 1 && area <= kMaxAreas) {
        polyAreas[i] = static_cast<unsigned char>(area - 1);
        polyFlags[i] = static_cast<unsigned short>(1u << (area - 1));
      } else {
        // A polygon with no flag bit set fails a Detour filter that wants at least one included
        // flag, so it takes no part in paths.
        polyAreas[i] = 0;
        polyFlags[i] = 0;
      }
    }
    // The arrays are members reused from tile to tile; without clearing, the links of the previous
    // tile would be added again.
    verts.clear();
    rads.clear();
    areas.clear();
    flags.clear();
    dirs.clear();
    ids.clear();
    if (links == nullptr) links = &noLinks;
    for (const LinkState& l : *links) {
      // Skipping a link here, before anything is pushed, keeps the arrays in step: a link that is
      // taken adds six floats to verts and one entry to each of the others.
      if (!l.placed) continue;
      verts.insert(verts.end(), l.start, l.start + 3);
      verts.insert(verts.end(), l.end, l.end + 3);
      rads.push_back(1.0f);  // ends snap within 1 m
      // A link stores its mesh area directly, without the Recast offset of one, so area and flag
      // are used as they are.
      areas.push_back(static_cast<unsigned char>(l.area));
      flags.push_back(static_cast<unsigned short>(1u << l.area));
      dirs.push_back(l.bidirectional ? DT_OFFMESH_CON_BIDIR : 0);
      ids.push_back(l.id);
    }
    // The pointers are taken after the last push_back, since growing a vector may move its
    // storage.
    params->offMeshConVerts = verts.data();
    params->offMeshConRad = rads.data();
    params->offMeshConAreas = areas.data();
    params->offMeshConFlags = flags.data();
    params->offMeshConDir = dirs.data();
    params->offMeshConUserID = ids.data();
    params->offMeshConCount = static_cast<int>(ids.size());
  }

  // The create params point into these vectors, so they must stay unchanged until
  // dtCreateNavMeshData has read them.
  std::vector<float> verts;
  std::vector<float> rads;
  std::vector<unsigned char> areas;
  std::vector<unsigned short> flags;
  std::vector<unsigned char> dirs;
  std::vector<unsigned int> ids;
};

namespace {

// Smallest number of bits whose power of two is at least v: 800 gives 10, as 512 is too small and
// 1024 is enough. Both 0 and 1 give 0.
int NextPow2Bits(unsigned int v) {
  int bits = 0;
  while ((1u << bits) < v) ++bits;
  return bits;
}

// Too steep to walk on, facing up or down (or degenerate).
bool TooSteep(const float* a, const float* b, const float* c, float walkableCos) {
  float e0[3], e1[3], n[3];
  dtVsub(e0, b, a);
  dtVsub(e1, c, a);
  dtVcross(n, e0, e1);
  const float len = dtVlen(n);
  // The length is tested first, so a triangle without area never reaches the division. With a 45
  // degree limit walkableCos is about 0.707: a surface tilted by 30 degrees has 0.866 and passes,
  // one tilted by 60 has 0.5 and is too steep.
  return len <= 0.0f || std::fabs(n[1]) / len < walkableCos;
}

// Appends to what the collider pass has already put in the input. Vertices are moved to world
// space, and the mesh's local indices are shifted by the number of vertices present before it.
void AddExplicitMeshes(BuildInput& input) {
  for (NavMeshSourceMesh* source : FindAll<NavMeshSourceMesh>()) {
    const Transform& t = source->transform();
    const int base = static_cast<int>(input.vertices.size() / 3);
    for (const Vector3& v : source->vertices) {
      const Vector3 w = t.TransformPoint(v);
      input.vertices.insert(input.vertices.end(), {w.x, w.y, w.z});
    }
    const unsigned char area = RecastAreaOf(&source->gameObject());
    const int count = static_cast<int>(source->vertices.size());
    // Leftover indices that do not fill a triangle are ignored: 7 indices give two triangles.
    // Adding to i, not subtracting from size(), keeps an empty list from wrapping around.
    for (std::size_t i = 0; i + 2 < source->indices.size(); i += 3) {
      const int a = source->indices[i], b = source->indices[i + 1], c = source->indices[i + 2];
      // Indices are tested before base is added, as a bad one could otherwise land on another
      // mesh's vertex. Only the faulty triangle is dropped.
      if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
        Log::Error("NavMeshSourceMesh '" + source->name() + "' has a triangle index out of range");
        continue;
      }
      input.triangles.insert(input.triangles.end(), {base + a, base + b, base + c});
      // One area goes in per accepted triangle, because areas is indexed by triangle number and
      // its size serves as the triangle count.
      input.areas.push_back(area);
    }
  }
}

}  // namespace

// The result is the area plus one, since Recast keeps 0 for RC_NULL_AREA. The marker is searched
// for on the object and its parents, inactive ones included; without one the area is 0.
unsigned char RecastAreaOf(const GameObject* object) {
  const NavMeshArea* marker = object == nullptr ? nullptr : object->GetComponentInParent<NavMeshArea>(true);
  const int area = marker == nullptr ? 0 : marker->area;
  if (area < 0 || area >= kMaxAreas) {
    // The marker cannot be null here: without one the area is 0, which is within range.
    Log::Error("NavMeshArea on '" + marker->gameObject().name() + "': area " + std::to_string(area) +
               " is out of range 0-15; not walkable");
    return RC_NULL_AREA;
  }
  if (area == kNotWalkableArea) return RC_NULL_AREA;
  return static_cast<unsigned char>(area + 1);
}

// Replaces any earlier geometry with a box of eight corners and twelve triangles. The bits of a
// corner's index choose its sides: corner 5 is binary 101, so it lies at +x, -y, +z.
void NavMeshSourceMesh::SetBox(Vector3 c, Vector3 s) {
  const Vector3 h = s * 0.5f;
  vertices.clear();
  for (int i = 0; i < 8; ++i) {
    vertices.push_back({c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)});
  }
  // Faces by corner bits (x 1, y 2, z 4); the winding does not matter to the build.
  indices = {2, 6, 7, 2, 7, 3,   // top
             0, 1, 5, 0, 5, 4,   // bottom
             0, 4, 6, 0, 6, 2,   // -x
             1, 3, 7, 1, 7, 5,   // +x
             0, 2, 3, 0, 3, 1,   // -z
             4, 5, 7, 4, 7, 6};  // +z
}

NavWorld::NavWorld(Device& device) : device_(device) {
  handler_ = device.AddPhaseHandler(Phase::AfterFrame, [this](Device&) { Update(); }, -100);
  avoidance_ = dtAllocObstacleAvoidanceQuery();
  // A failed allocation is tolerated here and in the destructor, so code using avoidance_ has to
  // expect null.
  if (avoidance_ != nullptr) avoidance_->init(kMaxNeighbours, 8);
  alloc_ = std::make_unique<dtTileCacheAlloc>();
  compressor_ = std::make_unique<Compressor>();
  process_ = std::make_unique<MeshProcess>();
  Device::Scope scope(device);
  // Even a build made while the scene was activating may have missed colliders enabled after
  // it, so every load makes the mesh stale.
  SceneManager::sceneLoaded().Subscribe([this](Scene&, LoadSceneMode) { stale_ = true; });
}

NavWorld::~NavWorld() {
  // The handler goes first, so that no Update can run on a world that is being taken apart; the
  // agents go before the mesh and query.
  device_.RemovePhaseHandler(handler_);
  agents_.clear();
  Release();
  if (avoidance_ != nullptr) dtFreeObstacleAvoidanceQuery(avoidance_);
}

// Drops what belongs to this device alone and resets the carve and rebuild state. The shared data_
// is left to the caller.
void NavWorld::Release() {
  // The query holds a pointer to the mesh, so it is freed before it.
  if (query_ != nullptr) dtFreeNavMeshQuery(query_);
  if (mesh_ != nullptr) dtFreeNavMesh(mesh_);
  query_ = nullptr;
  mesh_ = nullptr;
  // The next mesh starts from tiles without carves, so no obstacle may still count as carved into
  // it.
  for (ObstacleState& o : obstacles_) o.carved = false;
  carveCount_ = 0;
  carveQueue_.clear();
  carveQueued_.clear();
  dirtyTiles_.clear();
  tilesRebuilt_ = 0;
  built_ = false;
}

void NavWorld::Build() {
  BuildMesh();
  // Runs however BuildMesh ended, since the old mesh and query are gone even when the new build
  // failed.
  RebindAgents();
}

void NavWorld::BuildMesh() {
  // The mesh in use is kept until the new one is had: a rebuild from the same inputs shares it.
  const std::shared_ptr<const BuiltMesh> previous = std::move(data_);
  data_.reset();
  origin_kind_ = MeshOrigin::None;
  Release();
  // Cleared before anything can fail, so a failed build does not leave the mesh marked stale. The
  // change is flagged too, because Release has already dropped the old mesh.
  stale_ = false;
  meshChanged_ = true;
  // Without such an asset the settings already held stay in force.
  if (const NavigationSettings* loaded = Resources::Load<NavigationSettings>(device_, "NavigationSettings")) {
    settings_ = *loaded;
  }
  const NavigationSettings& st = settings_;
  // The cell sizes are divisors further on. The upper tile limit keeps a layer's width and height
  // within the single bytes of the layer header.
  if (st.cellSize <= 0.0f || st.cellHeight <= 0.0f || st.tileSize < 16 || st.tileSize > 240) {
    Log::Error("NavigationSettings: cell sizes must be positive and tileSize within 16-240");
    return;
  }

  BuildInput input;
  CollectColliderSources(device_, static_cast<std::uint32_t>(LayerMask::GetMask(st.layers)), input);
  AddExplicitMeshes(input);
  if (input.triangles.empty()) {
    // Counts as built although mesh_ and data_ are null, so built_ alone does not mean there is a
    // mesh; SurfaceY and RebuildTilesAt test the pointers themselves.
    built_ = true;  // an empty mesh: nothing is on it
    return;
  }

  // The key must be taken before the input is moved into a build.
  const std::uint64_t key = MeshKey(input, st);
  MeshOrigin origin = MeshOrigin::Built;
  std::shared_ptr<const BuiltMesh> mesh;
  // Without sharing, the mesh is always built afresh, and neither the process-wide store nor the
  // cache file is used.
  if (!sharing_) {
    mesh = BuildShared(std::move(input), key);
  } else if (previous != nullptr && previous->key == key) {
    mesh = previous;
    origin = MeshOrigin::Shared;
  } else {
    // Tells whether this call had to produce the mesh. If the store already had it the lambda
    // never runs, made stays false and the origin becomes Shared; otherwise LoadOrBuild has set
    // the origin to Loaded or Built.
    bool made = false;
    mesh = SharedMeshes::Process().Get(key, [&] {
      made = true;
      return LoadOrBuild(std::move(input), key, origin);
    });
    if (!made) origin = MeshOrigin::Shared;
  }
  if (mesh == nullptr) return;
  const std::filesystem::path& dir = device_.settings().dataDir;
  std::error_code ec;
  // A shared mesh did not pass through LoadOrBuild on this call, so this device's data directory
  // may still lack the cache file. Failing to write it costs only a warning.
  if (sharing_ && origin == MeshOrigin::Shared && !dir.empty() && !std::filesystem::exists(MeshCachePath(dir, key), ec)) {
    std::string error;
    if (!SaveBuiltMesh(*mesh, MeshCachePath(dir, key), error)) Log::Warning("Navigation: the mesh cache was not kept: " + error);
  }
  // Set before Instantiate, which reads the grid and the tiles from data_; on failure both the
  // partial mesh and the data are dropped again.
  data_ = mesh;
  if (!Instantiate()) {
    Release();
    data_.reset();
    return;
  }
  origin_kind_ = origin;
  built_ = true;
  for (LinkState& l : links_) l.placed = false;  // placed again by the next update
  SyncLinks();
}

// Tries the cache file first and builds when it is absent or unreadable. The fresh mesh is then
// saved to the same path, so a damaged file gets replaced. An empty data directory skips both the
// load and the save.
std::shared_ptr<const BuiltMesh> NavWorld::LoadOrBuild(BuildInput input, std::uint64_t key, MeshOrigin& origin) const {
  const std::filesystem::path& dir = device_.settings().dataDir;
  const std::filesystem::path file = dir.empty() ? std::filesystem::path{} : MeshCachePath(dir, key);
  std::error_code ec;
  if (!dir.empty() && std::filesystem::exists(file, ec)) {
    std::string error;
    if (auto mesh = LoadBuiltMesh(file, key, error)) {
      origin = MeshOrigin::Loaded;
      return mesh;
    }
    Log::Warning("Navigation: the mesh cache " + file.filename().string() + " is damaged (" + error +
                 "); the mesh is built again");
  }
  origin = MeshOrigin::Built;
  auto mesh = BuildShared(std::move(input), key);
  std::string error;
  if (mesh != nullptr && !dir.empty() && !SaveBuiltMesh(*mesh, file, error)) {
    Log::Warning("Navigation: the mesh cache was not kept: " + error);
  }
  return mesh;
}

// Works in passes that depend on each other: grid from the bounds, triangles into buckets, buckets
// into layers, layers into tiles, and last the buckets thinned for height lookups. It changes no
// member of the world, only the mesh it returns.
std::shared_ptr<const BuiltMesh> NavWorld::BuildShared(BuildInput input, std::uint64_t key) const {
  const NavigationSettings& st = settings_;
  auto m = std::make_shared<BuiltMesh>();
  m->key = key;
  float bmin[3], bmax[3];
  rcCalcBounds(input.vertices.data(), static_cast<int>(input.vertices.size() / 3), bmin, bmax);
  std::copy(bmin, bmin + 3, m->origin);
  m->tileWorld = static_cast<float>(st.tileSize) * st.cellSize;
  // The extra tile gives a point on the far edge an index inside the grid. With tiles of 10 m and
  // bounds 20 m wide, ceil gives 2, but the edge falls in tile 2, which needs a count of 3.
  m->tilesX = static_cast<int>(std::ceil((bmax[0] - bmin[0]) / m->tileWorld)) + 1;
  m->tilesZ = static_cast<int>(std::ceil((bmax[2] - bmin[2]) / m->tileWorld)) + 1;
  const std::size_t tiles = static_cast<std::size_t>(m->tilesX * m->tilesZ);

  // Bucket the triangles per tile (with the border the voxeliser needs).
  const float border = (std::ceil(st.agentRadius / st.cellSize) + 3.0f) * st.cellSize;
  std::vector<std::vector<int>> buckets(tiles);
  // Tiles are numbered z * tilesX + x here and in every per-tile array and queue of the world.
  for (int t = 0; t < static_cast<int>(input.areas.size()); ++t) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const float* p = input.corner(t, k);
      lo[0] = std::min(lo[0], p[0]);
      hi[0] = std::max(hi[0], p[0]);
      lo[1] = std::min(lo[1], p[2]);
      hi[1] = std::max(hi[1], p[2]);
    }
    // The border puts a triangle into neighbouring tiles as well. With 19.2 m tiles, a 1.5 m
    // border and the origin at 0, a triangle from x 10 to 18 reaches 19.5, so it goes into tiles 0
    // and 1. Clamping handles the reach past the outer edges.
    const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - border - m->origin[0]) / m->tileWorld)));
    const int x1 = std::min(m->tilesX - 1, static_cast<int>(std::floor((hi[0] + border - m->origin[0]) / m->tileWorld)));
    const int z0 = std::max(0, static_cast<int>(std::floor((lo[1] - border - m->origin[2]) / m->tileWorld)));
    const int z1 = std::min(m->tilesZ - 1, static_cast<int>(std::floor((hi[1] + border - m->origin[2]) / m->tileWorld)));
    for (int z = z0; z <= z1; ++z) {
      for (int x = x0; x <= x1; ++x) buckets[static_cast<std::size_t>(z * m->tilesX + x)].push_back(t);
    }
  }
  m->tileLayers.resize(tiles);
  for (int z = 0; z < m->tilesZ; ++z) {
    for (int x = 0; x < m->tilesX; ++x) {
      const std::size_t i = static_cast<std::size_t>(z * m->tilesX + x);
      const std::size_t first = m->layers.size();
      if (!buckets[i].empty()) BuildLayers(*m, input, buckets[i], x, z, m->layers);
      // Whatever BuildLayers appended since first belongs to this tile; a tile may get several
      // layers or none.
      for (std::size_t l = first; l < m->layers.size(); ++l) m->tileLayers[i].push_back(static_cast<int>(l));
    }
  }
  const std::vector<const Carve*> none;
  for (const auto& layer : m->layers) {
    unsigned char* data = nullptr;
    int size = 0;
    // A layer without polygons succeeds with null data and adds no tile, so navTiles does not run
    // parallel to layers.
    if (BuildNavTile(layer, none, nullptr, data, size) && data != nullptr) {
      m->navTiles.emplace_back(data, data + size);
      dtFree(data);
    }
  }
  // Walkable triangles only, kept for surface heights.
  const float walkableCos = std::cos(st.agentSlope * Mathf::Deg2Rad);
  // Thinned only now, because the voxeliser needs the steep and unwalkable triangles as obstacles.
  // It must also come before the input is moved away, as the test reads it.
  for (auto& tris : buckets) {
    std::erase_if(tris, [&](int t) {
      return input.areas[static_cast<std::size_t>(t)] == RC_NULL_AREA ||
             TooSteep(input.corner(t, 0), input.corner(t, 1), input.corner(t, 2), walkableCos);
    });
  }
  m->source = std::move(input);
  m->buckets = std::move(buckets);
  return m;
}

// Makes this device's own Detour mesh and query from data_. On failure it leaves partial objects
// behind, which the caller frees through Release.
bool NavWorld::Instantiate() {
  const BuiltMesh& m = *data_;
  std::copy(m.origin, m.origin + 3, origin_);
  tileWorld_ = m.tileWorld;
  tilesX_ = m.tilesX;
  tilesZ_ = m.tilesZ;
  const int maxLayers = 8;
  // Room for eight layers per tile, capped at 14 bits. A grid of 10 x 10 tiles needs 800 slots, so
  // 10 bits for tiles and 12 for polygons: 1024 tiles of up to 4096 polygons. The sum of 22 leaves
  // 10 bits of a 32-bit reference for the salt, the least Detour accepts.
  const int tileBits = std::min(NextPow2Bits(static_cast<unsigned>(tilesX_ * tilesZ_ * maxLayers)), 14);
  const int polyBits = 22 - tileBits;
  dtNavMeshParams mp{};
  std::copy(origin_, origin_ + 3, mp.orig);
  mp.tileWidth = tileWorld_;
  mp.tileHeight = tileWorld_;
  mp.maxTiles = 1 << tileBits;
  mp.maxPolys = 1 << polyBits;
  mesh_ = dtAllocNavMesh();
  query_ = dtAllocNavMeshQuery();
  if (mesh_ == nullptr || query_ == nullptr || dtStatusFailed(mesh_->init(&mp)) ||
      dtStatusFailed(query_->init(mesh_, 4096))) {
    Log::Error("Navigation: the mesh could not be set up (" + std::to_string(tilesX_) + " x " +
               std::to_string(tilesZ_) + " tiles)");
    return false;
  }
  for (const auto& tile : m.navTiles) {
    const int size = static_cast<int>(tile.size());
    // The mesh writes its links into the tile data and later frees it, so it gets its own copy and
    // the shared bytes stay unchanged.
    auto* copy = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
    if (copy == nullptr) continue;
    std::memcpy(copy, tile.data(), tile.size());
    // Ownership passes to the mesh only when the tile is added; after a failure the copy is still
    // ours to free.
    if (dtStatusFailed(mesh_->addTile(copy, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(copy);
  }
  carveQueued_.assign(static_cast<std::size_t>(tilesX_ * tilesZ_), 0);
  return true;
}

bool NavWorld::BuildLayers(const BuiltMesh& grid, const BuildInput& input, const std::vector<int>& tris, int tx,
                           int tz, std::vector<std::vector<unsigned char>>& layers) const {
  const NavigationSettings& st = settings_;
  rcContext ctx(false);
  // Rounding is on the strict side: with cells 0.2 high and 0.3 wide, a height of 1.9 needs 10
  // cells, a climb of 0.5 allows 2 and a radius of 0.5 takes 2.
  const int walkableHeight = static_cast<int>(std::ceil(st.agentHeight / st.cellHeight));
  const int walkableClimb = static_cast<int>(std::floor(st.agentClimb / st.cellHeight));
  const int walkableRadius = static_cast<int>(std::ceil(st.agentRadius / st.cellSize));
  // Must match the border used for the buckets in BuildShared. Without this margin, erosion would
  // treat the tile's edge as a wall and cut gaps between neighbouring tiles.
  const int borderSize = walkableRadius + 3;
  const int size = st.tileSize + borderSize * 2;
  const float* origin = grid.origin;
  const float tileWorld = grid.tileWorld;
  float bmin[3] = {origin[0] + tx * tileWorld - borderSize * st.cellSize, origin[1],
                   origin[2] + tz * tileWorld - borderSize * st.cellSize};
  float bmax[3] = {origin[0] + (tx + 1) * tileWorld + borderSize * st.cellSize, origin[1],
                   origin[2] + (tz + 1) * tileWorld + borderSize * st.cellSize};
  // Height range of the tile's triangles.
  float ymin = 1e30f, ymax = -1e30f;
  // Needs at least one triangle, or the range stays inverted; the caller skips empty buckets.
  for (int t : tris) {
    for (int k = 0; k < 3; ++k) {
      const float y = input.corner(t, k)[1];
      ymin = std::min(ymin, y);
      ymax = std::max(ymax, y);
    }
  }
  bmin[1] = ymin - 1.0f;
  bmax[1] = ymax + st.agentHeight + 1.0f;

  rcHeightfield* solid = rcAllocHeightfield();
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
  bool ok = solid != nullptr && chf != nullptr && lset != nullptr &&
            rcCreateHeightfield(&ctx, *solid, size, size, bmin, bmax, st.cellSize, st.cellHeight);
  const float walkableCos = std::cos(st.agentSlope * Mathf::Deg2Rad);
  for (std::size_t i = 0; ok && i < tris.size(); ++i) {
    const int t = tris[i];
    const float* a = input.corner(t, 0);
    const float* b = input.corner(t, 1);
    const float* c = input.corner(t, 2);
    // Either winding: a surface is walkable when it is flat enough facing up or down.
    const unsigned char area = TooSteep(a, b, c, walkableCos) ? RC_NULL_AREA : input.areas[static_cast<std::size_t>(t)];
    // Where the tops of two merged spans lie within the climb of each other, the higher area
    // number wins, so a walkable area beats the null area.
    ok = rcRasterizeTriangle(&ctx, a, b, c, area, *solid, walkableClimb);
  }
  if (ok) {
    // Comes before the other two filters: it makes spans walkable again, and run later it could
    // restore what they had removed.
    rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);
    ok = rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf) &&
         rcErodeWalkableArea(&ctx, walkableRadius, *chf) &&
         rcBuildHeightfieldLayers(&ctx, *chf, borderSize, walkableHeight, *lset);
  }
  bool added = false;
  // The limit of 8 goes with maxLayers in Instantiate, which sizes the tile table; change both
  // together.
  for (int i = 0; ok && i < std::min(lset->nlayers, 8); ++i) {
    const rcHeightfieldLayer& layer = lset->layers[i];
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = tx;
    header.ty = tz;
    header.tlayer = i;
    dtVcopy(header.bmin, layer.bmin);
    dtVcopy(header.bmax, layer.bmax);
    header.width = static_cast<unsigned char>(layer.width);
    header.height = static_cast<unsigned char>(layer.height);
    header.minx = static_cast<unsigned char>(layer.minx);
    header.maxx = static_cast<unsigned char>(layer.maxx);
    header.miny = static_cast<unsigned char>(layer.miny);
    header.maxy = static_cast<unsigned char>(layer.maxy);
    header.hmin = static_cast<unsigned short>(layer.hmin);
    header.hmax = static_cast<unsigned short>(layer.hmax);
    unsigned char* data = nullptr;
    int dataSize = 0;
    if (dtStatusFailed(dtBuildTileCacheLayer(compressor_.get(), &header, layer.heights, layer.areas, layer.cons,
                                             &data, &dataSize))) {
      // Only this layer is lost; the others of the tile are still kept.
      continue;
    }
    // The stored bytes begin with the header, which RebuildTile and QueueCarveTiles read back from
    // there.
    layers.emplace_back(data, data + dataSize);
    dtFree(data);
    added = true;
  }
  if (!ok) Log::Error("Navigation: tile " + std::to_string(tx) + "," + std::to_string(tz) + " failed to build");
  rcFreeHeightfieldLayerSet(lset);
  rcFreeCompactHeightfield(chf);
  rcFreeHeightField(solid);
  return added;

}

// Success with null navData means the layer has no polygon left. Otherwise the caller owns navData
// and must dtFree it or hand it to a mesh. The scratch members it uses are shared, so calls must
// not overlap.
bool NavWorld::BuildNavTile(const std::vector<unsigned char>& layerData, const std::vector<const Carve*>& carves,
                            const std::vector<LinkState>* links, unsigned char*& navData, int& navSize) const {
  const NavigationSettings& st = settings_;
  navData = nullptr;
  navSize = 0;
  dtTileCacheAlloc* alloc = alloc_.get();
  alloc->reset();
  dtTileCacheLayer* layer = nullptr;
  // The pass-through compressor only reads the shared layer.
  if (dtStatusFailed(dtDecompressTileCacheLayer(alloc, compressor_.get(), const_cast<unsigned char*>(layerData.data()),
                                                static_cast<int>(layerData.size()), &layer))) {
    return false;
  }
  const dtTileCacheLayerHeader& h = *layer->header;
  const float cs = st.cellSize, ch = st.cellHeight;
  // The layer's cells as bounds, as the carves are tested against them.
  const float lo[3] = {h.bmin[0] + h.minx * cs, h.bmin[1], h.bmin[2] + h.miny * cs};
  // maxx and maxy name the last cell in use, so one is added to reach its far side: cells 0 to 63
  // of 0.3 m span 19.2 m.
  const float hi[3] = {h.bmin[0] + (h.maxx + 1) * cs, h.bmax[1], h.bmin[2] + (h.maxy + 1) * cs};
  for (const Carve* c : carves) {
    if (!dtOverlapBounds(lo, hi, c->bmin, c->bmax)) continue;
    if (c->box) {
      // Area 0 marks cells as unwalkable. This has to happen before the regions are built, as
      // those leave such cells out and so form the hole.
      dtMarkBoxArea(*layer, h.bmin, cs, ch, c->center, c->half, c->rotAux, 0);
    } else {
      // For a cylinder, half[0] is the radius and half[1] half the height, while Detour takes the
      // full height.
      dtMarkCylinderArea(*layer, h.bmin, cs, ch, c->center, c->half[0], c->half[1] * 2.0f, 0);
    }
  }
  const int walkableClimbVx = static_cast<int>(st.agentClimb / st.cellHeight);
  dtTileCacheContourSet* contours = dtAllocTileCacheContourSet(alloc);
  dtTileCachePolyMesh* polys = dtAllocTileCachePolyMesh(alloc);
  bool ok = contours != nullptr && polys != nullptr &&
            dtStatusSucceed(dtBuildTileCacheRegions(alloc, *layer, walkableClimbVx)) &&
            dtStatusSucceed(dtBuildTileCacheContours(alloc, *layer, walkableClimbVx, 1.3f, *contours)) &&
            dtStatusSucceed(dtBuildTileCachePolyMesh(alloc, *contours, *polys));
  if (ok && polys->npolys > 0) {
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = DT_VERTS_PER_POLYGON;
    params.walkableHeight = st.agentHeight;
    params.walkableRadius = st.agentRadius;
    params.walkableClimb = st.agentClimb;
    params.tileX = h.tx;
    params.tileY = h.ty;
    params.tileLayer = h.tlayer;
    params.cs = cs;
    params.ch = ch;
    params.buildBvTree = false;
    dtVcopy(params.bmin, h.bmin);
    dtVcopy(params.bmax, h.bmax);
    // Set for every tile, since the processor is shared and would otherwise keep the links of the
    // previous call.
    process_->links = links;
    // Called by hand because no dtTileCache drives the build. It must run before
    // dtCreateNavMeshData, which reads the flags and link arrays it fills in.
    process_->process(&params, polys->areas, polys->flags);
    ok = dtCreateNavMeshData(&params, &navData, &navSize);
  }
  // Reached on failure too; the free functions accept a null contour set or polygon mesh.
  dtFreeTileCachePolyMesh(alloc, polys);
  dtFreeTileCacheContourSet(alloc, contours);
  dtFreeTileCacheLayer(alloc, layer);
  return ok;
}

// Fills in tx and tz even when the point is outside the grid; the carve methods rely on that and
// clamp them. Floor matters left of the origin: -0.5 must give tile -1, where a bare cast would
// give 0.
bool NavWorld::TileOf(Vector3 p, int& tx, int& tz) const {
  tx = static_cast<int>(std::floor((p.x - origin_[0]) / tileWorld_));
  tz = static_cast<int>(std::floor((p.z - origin_[2]) / tileWorld_));
  return tx >= 0 && tz >= 0 && tx < tilesX_ && tz < tilesZ_;
}

// Finds the highest walkable source triangle under or just above the point, and returns p.y when
// there is none. With p.y at 3, a climb of 0.4 and cells 0.2 high, heights from 2.2 to 3.05 are
// accepted, so a floor overhead is not picked.
float NavWorld::SurfaceY(Vector3 p) const {
  int tx = 0, tz = 0;
  if (data_ == nullptr || mesh_ == nullptr || !TileOf(p, tx, tz)) return p.y;
  const BuildInput& source = data_->source;
  const float above = p.y + 0.05f;
  const float below = p.y - settings_.agentClimb - 2.0f * settings_.cellHeight;
  float best = -Mathf::Infinity;
  const float pt[3] = {p.x, p.y, p.z};
  for (int t : data_->buckets[static_cast<std::size_t>(tz * tilesX_ + tx)]) {
    float h = 0.0f;
    if (!dtClosestHeightPointTriangle(pt, source.corner(t, 0), source.corner(t, 1), source.corner(t, 2), h) ||
        h > above || h < below) {
      continue;
    }
    best = std::max(best, h);
  }
  return best == -Mathf::Infinity ? p.y : best;
}

void NavWorld::RebuildTilesAt(Vector3 p) {
  int tx = 0, tz = 0;
  if (mesh_ == nullptr || !TileOf(p, tx, tz)) return;
  const int i = tz * tilesX_ + tx;
  // Only notes the tile, and once, so several changes to one tile before the rebuild cost a single
  // pass.
  if (std::find(dirtyTiles_.begin(), dirtyTiles_.end(), i) == dirtyTiles_.end()) dirtyTiles_.push_back(i);
}

// Starts again from the untouched layers, so all current carves and links are applied, not just
// the new ones. This is also how a removed carve disappears. Needs both data_ and mesh_.
void NavWorld::RebuildTile(int tx, int tz) {
  const std::size_t i = static_cast<std::size_t>(tz * tilesX_ + tx);
  carves_.clear();
  for (const ObstacleState& o : obstacles_) {
    // These point into obstacles_, so the list is made anew on each rebuild.
    if (o.carved) carves_.push_back(&o.carve);
  }
  for (int l : data_->tileLayers[i]) {
    const std::vector<unsigned char>& layer = data_->layers[static_cast<std::size_t>(l)];
    dtTileCacheLayerHeader header;
    // Copied out because a byte vector's contents are not typed as a header.
    std::memcpy(&header, layer.data(), sizeof header);
    unsigned char* data = nullptr;
    int size = 0;
    if (!BuildNavTile(layer, carves_, &links_, data, size)) continue;  // the last built tile stays
    // Detour refuses a second tile at the same place and layer, so the old one goes first. If
    // there was none, the reference is 0 and the removal does nothing.
    mesh_->removeTile(mesh_->getTileRefAt(tx, tz, header.tlayer), nullptr, nullptr);
    if (data != nullptr && dtStatusFailed(mesh_->addTile(data, size, DT_TILE_FREE_DATA, 0, nullptr))) dtFree(data);
  }
  // Leaves the carve queue whichever way the rebuild was started, so the tile is not built twice;
  // BuildQueuedCarveTiles also relies on this to move on.
  if (carveQueued_[i] != 0) {
    carveQueued_[i] = 0;
    std::erase(carveQueue_, static_cast<int>(i));
  }
  ++tilesRebuilt_;
  meshChanged_ = true;
}

// Takes the tiles under the carve's bounds plus one on each side, then keeps those with a layer
// that really overlaps. A carve within tile 3 tests 2 to 4 along that axis.
void NavWorld::QueueCarveTiles(const Carve& c) {
  int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  TileOf({c.bmin[0], 0, c.bmin[2]}, x0, z0);
  TileOf({c.bmax[0], 0, c.bmax[2]}, x1, z1);
  // Layers are voxelised with a border; a carve at a tile's edge may reach the next one.
  for (int z = std::max(0, z0 - 1); z <= std::min(tilesZ_ - 1, z1 + 1); ++z) {
    for (int x = std::max(0, x0 - 1); x <= std::min(tilesX_ - 1, x1 + 1); ++x) {
      const std::size_t i = static_cast<std::size_t>(z * tilesX_ + x);
      // One entry is enough, since the rebuild reads the obstacles as they are when it runs.
      if (carveQueued_[i] != 0) continue;
      bool touched = false;
      const float cs = settings_.cellSize;
      for (int l : data_->tileLayers[i]) {
        dtTileCacheLayerHeader h;
        std::memcpy(&h, data_->layers[static_cast<std::size_t>(l)].data(), sizeof h);
        const float lo[3] = {h.bmin[0] + h.minx * cs, h.bmin[1], h.bmin[2] + h.miny * cs};
        const float hi[3] = {h.bmin[0] + (h.maxx + 1) * cs, h.bmax[1], h.bmin[2] + (h.maxy + 1) * cs};
        touched = touched || dtOverlapBounds(lo, hi, c.bmin, c.bmax);
      }
      if (!touched) continue;
      carveQueued_[i] = 1;
      carveQueue_.push_back(static_cast<int>(i));
    }
  }
}

// Looks at the same widened range as QueueCarveTiles but without the overlap test, so it may also
// answer true for a neighbouring tile queued by another carve.
bool NavWorld::CarveQueued(const Carve& c) const {
  int x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  TileOf({c.bmin[0], 0, c.bmin[2]}, x0, z0);
  TileOf({c.bmax[0], 0, c.bmax[2]}, x1, z1);
  for (int z = std::max(0, z0 - 1); z <= std::min(tilesZ_ - 1, z1 + 1); ++z) {
    for (int x = std::max(0, x0 - 1); x <= std::min(tilesX_ - 1, x1 + 1); ++x) {
      if (carveQueued_[static_cast<std::size_t>(z * tilesX_ + x)] != 0) return true;
    }
  }
  return false;
}

void NavWorld::BuildQueuedCarveTiles() {
  // At least one tile is built per call, so the queue still drains when the setting is zero or
  // negative.
  const int budget = std::max(1, settings_.carveTilesPerFrame);
  for (int built = 0; built < budget && !carveQueue_.empty(); ++built) {
    const int i = carveQueue_.front();
    // Splits the tile number again: with 10 tiles along x, 23 is tile 3,2. RebuildTile takes the
    // entry off the queue, so the next pass sees a new front.
    RebuildTile(i % tilesX_, i / tilesX_);
  }
}

}  // namespace engine::nav
