#pragma once
// A built navigation mesh: what Recast makes of a level's static geometry under the build
// settings, before any link or carve. It is a pure function of those inputs, so it is built
// once per process for every device with the same inputs, shared read-only behind a
// shared_ptr, and kept on disk in the device's data folder, keyed by a hash of the inputs.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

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

struct BuiltMesh {
  std::uint64_t key = 0;  // MeshKey of the inputs
  float origin[3] = {0, 0, 0};
  float tileWorld = 1.0f;  // metres per tile side
  int tilesX = 0, tilesZ = 0;
  // Height-field layers of the tiles (a tile cache layer header, then heights, areas and
  // connections), the input of every tile build; `tileLayers` gives each tile's (by
  // z * tilesX + x) indices into `layers`.
  std::vector<std::vector<unsigned char>> layers;
  std::vector<std::vector<int>> tileLayers;
  // Detour tiles built from the layers with no carve and no link, one per layer that has
  // polygons. Detour patches a tile in place when it joins a mesh, so devices copy them.
  std::vector<std::vector<unsigned char>> navTiles;
  // Walkable source triangles and, per tile, those touching it: surface heights.
  BuildInput source;
  std::vector<std::vector<int>> buckets;
};

// The hash of a build's inputs: the triangles, their areas, the settings the build reads
// and the versions of this format and of the libraries' data.
std::uint64_t MeshKey(const BuildInput& input, const NavigationSettings& settings);

// The cache file of `key` in `dataDir`.
std::filesystem::path MeshCachePath(const std::filesystem::path& dataDir, std::uint64_t key);

// Writes the mesh (a versioned file with a checksum); false, with `error` set, when it could
// not be written.
bool SaveBuiltMesh(const BuiltMesh& mesh, const std::filesystem::path& file, std::string& error);

// Reads the mesh of `key`; null, with `error` set, when the file is damaged or of another
// version or key.
std::shared_ptr<const BuiltMesh> LoadBuiltMesh(const std::filesystem::path& file, std::uint64_t key,
                                               std::string& error);

// The meshes of the process, by key. Devices stepped on several threads share it: a mutex
// guards the table, and one mutex per key makes a second device with the same inputs wait for
// the first one's build instead of building again. Meshes are immutable once made and live as
// long as a device holds them.
class SharedMeshes {
 public:
  static SharedMeshes& Process();

  // The live mesh of `key`, or the one `make` returns (null results are not kept).
  std::shared_ptr<const BuiltMesh> Get(std::uint64_t key,
                                       const std::function<std::shared_ptr<const BuiltMesh>()>& make);

 private:
  struct Entry {
    std::mutex building;
    std::weak_ptr<const BuiltMesh> mesh;
  };
  SharedMeshes() = default;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::shared_ptr<Entry>> entries_;
};

}  // namespace engine::nav
