// Keys, the cache file and the process's table of built meshes.
//
// File: "BCNAVMSH", u32 format version, u32 zero, u64 key, u64 payload size, u64 FNV-1a
// checksum of the payload; then the payload in this machine's byte order (the file never
// leaves the device that wrote it): the grid, the layers, the tiles' layer lists, the Detour
// tiles, the source triangles and the buckets, each list led by its u32 length.

#include "engine/nav/built_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <type_traits>

#include "engine/core/hash.h"

namespace engine::nav {

namespace {

// Stores built navigation meshes on disk and shares the live ones between devices. One hash of the
// build inputs names the cache file, is repeated in its header and indexes the in-memory table.
// Saving serialises the payload first, because the header carries its size and checksum; loading
// checks the header, then the checksum, then the contents before it hands out a mesh. Values carry
// no tags, so the write order and the read order must stay the same, and a change to either needs
// a new format version.
constexpr char kMagic[8] = {'B', 'C', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kFormatVersion = 1;
// 40 bytes in all: magic, version, zero, key, payload size and checksum. The sum must match the
// fields SaveBuiltMesh puts in `head`, since loading takes the payload to start here.
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8 + 8 + 8;

using Fnv = Fnv1a;

class Writer {
 public:
  std::vector<unsigned char> out;
  template <class T>
  void Value(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + sizeof v);
  }
  // A 32-bit count, then the raw elements with no padding: three ints take 4 + 12 bytes.
  template <class T>
  void List(const std::vector<T>& v) {
    Value(static_cast<std::uint32_t>(v.size()));
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    out.insert(out.end(), p, p + v.size() * sizeof(T));
  }
};

// Reads what Writer wrote; every read is checked against the end, and a failed read leaves
// `ok` false for good.
class Reader {
 public:
  Reader(const unsigned char* p, std::size_t n) : p_(p), end_(p + n) {}
  bool ok = true;
  template <class T>
  T Value() {
    T v{};
    // After a failure this returns a zero value without moving, so callers can read a run of
    // fields and test `ok` once at the end.
    if (!ok || static_cast<std::size_t>(end_ - p_) < sizeof v) {
      ok = false;
      return v;
    }
    // Copied rather than cast, because a byte list of odd length leaves the following values
    // unaligned.
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return v;
  }
  template <class T>
  std::vector<T> List() {
    const std::size_t n = Value<std::uint32_t>();
    // The count is checked before anything is allocated, and by division so that no product can
    // overflow. With 16 bytes left, a list of ints may claim 4 elements; a claim of 5 fails.
    if (!ok || static_cast<std::size_t>(end_ - p_) / sizeof(T) < n) {
      ok = false;
      return {};
    }
    std::vector<T> v(n);
    if (n > 0) std::memcpy(v.data(), p_, n * sizeof(T));
    p_ += n * sizeof(T);
    return v;
  }
  bool AtEnd() const { return p_ == end_; }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

// An empty list passes. Negatives are tested before the cast, which would turn them into huge
// positive numbers.
bool IndicesBelow(const std::vector<int>& v, std::size_t limit) {
  for (int i : v) {
    if (i < 0 || static_cast<std::size_t>(i) >= limit) return false;
  }
  return true;
}

// A layer as the tile build reads it: a header of this format and the three cell arrays.
bool LayerIsSound(const std::vector<unsigned char>& layer) {
  const std::size_t headerSize = static_cast<std::size_t>(dtAlign4(sizeof(dtTileCacheLayerHeader)));
  if (layer.size() < headerSize) return false;
  dtTileCacheLayerHeader header;
  std::memcpy(&header, layer.data(), sizeof header);
  // The three arrays hold one byte per cell each, so a 48 by 48 layer needs the aligned header
  // plus 6912 bytes.
  return header.magic == DT_TILECACHE_MAGIC && header.version == DT_TILECACHE_VERSION &&
         layer.size() >= headerSize + 3u * header.width * header.height;
}

std::string Hex(std::uint64_t v) {
  // Sixteen digits and the terminator. Zero padding keeps the names equally long: 255 becomes
  // 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

}  // namespace

std::uint64_t MeshKey(const BuildInput& input, const NavigationSettings& s) {
  Fnv fnv;
  // The versions go into the key as well, so a change of format or library data leads to another
  // file name instead of a stale cache.
  fnv.Value(kFormatVersion);
  fnv.Value(DT_NAVMESH_VERSION);
  fnv.Value(DT_TILECACHE_VERSION);
  // Area costs and the agent, obstacle and carve limits stay out of the key, so devices that
  // differ only in those share a mesh. A new setting that alters the built mesh must be added
  // here.
  for (float v : {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight}) fnv.Value(v);
  fnv.Value(s.tileSize);
  fnv.List(input.vertices);
  fnv.List(input.triangles);
  fnv.List(input.areas);
  return fnv.value;
}

std::filesystem::path MeshCachePath(const std::filesystem::path& dataDir, std::uint64_t key) {
  return dataDir / ("navmesh-" + Hex(key) + ".cache");
}

bool SaveBuiltMesh(const BuiltMesh& m, const std::filesystem::path& file, std::string& error) {
  Writer w;
  for (float v : m.origin) w.Value(v);
  w.Value(m.tileWorld);
  w.Value(m.tilesX);
  w.Value(m.tilesZ);
  // Nested lists are an outer count followed by lists with their own counts: two layers of 3 and 5
  // bytes take 4 + (4 + 3) + (4 + 5) = 20 bytes.
  w.Value(static_cast<std::uint32_t>(m.layers.size()));
  for (const auto& layer : m.layers) w.List(layer);
  w.Value(static_cast<std::uint32_t>(m.tileLayers.size()));
  for (const auto& list : m.tileLayers) w.List(list);
  w.Value(static_cast<std::uint32_t>(m.navTiles.size()));
  for (const auto& tile : m.navTiles) w.List(tile);
  w.List(m.source.vertices);
  w.List(m.source.triangles);
  w.List(m.source.areas);
  w.Value(static_cast<std::uint32_t>(m.buckets.size()));
  for (const auto& bucket : m.buckets) w.List(bucket);

  Fnv checksum;
  // The checksum covers the payload only; loading compares the header fields one by one.
  checksum.Bytes(w.out.data(), w.out.size());
  Writer head;
  for (char c : kMagic) head.Value(c);
  head.Value(kFormatVersion);
  head.Value(std::uint32_t{0});
  head.Value(m.key);
  head.Value(static_cast<std::uint64_t>(w.out.size()));
  head.Value(checksum.value);

  // Written aside and renamed, so a reader never meets half a file.
  std::error_code ec;
  // The result is not tested here, because a folder that could not be made shows up as a failed
  // write below.
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path temp = file;
  // The temporary file sits in the same folder, so the rename stays within one file system.
  temp += ".tmp";
  {
    // The enclosing block closes the stream before the rename, which some platforms refuse for an
    // open file.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.out.data()), static_cast<std::streamsize>(head.out.size()));
    out.write(reinterpret_cast<const char*>(w.out.data()), static_cast<std::streamsize>(w.out.size()));
    if (!out) {
      error = "cannot write " + temp.string();
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    error = "cannot rename " + temp.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

std::shared_ptr<const BuiltMesh> LoadBuiltMesh(const std::filesystem::path& file, std::uint64_t key,
                                               std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "missing";
    return nullptr;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Limited to the header's bytes, so a short file clears `ok` instead of reading on. Once `ok`
  // has been tested, the file is known to hold at least kHeaderSize bytes and the subtractions
  // below cannot wrap.
  Reader head(bytes.data(), std::min(bytes.size(), kHeaderSize));
  char magic[8];
  for (char& c : magic) c = head.Value<char>();
  const auto version = head.Value<std::uint32_t>();
  head.Value<std::uint32_t>();
  const auto fileKey = head.Value<std::uint64_t>();
  const auto size = head.Value<std::uint64_t>();
  const auto sum = head.Value<std::uint64_t>();
  if (!head.ok || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    error = "not a navigation mesh cache";
    return nullptr;
  }
  if (version != kFormatVersion) {
    error = "format version " + std::to_string(version) + ", not " + std::to_string(kFormatVersion);
    return nullptr;
  }
  if (fileKey != key) {
    error = "made from other inputs";
    return nullptr;
  }
  if (size != bytes.size() - kHeaderSize) {
    error = "truncated or extended";
    return nullptr;
  }
  Fnv checksum;
  checksum.Bytes(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize);
  if (checksum.value != sum) {
    error = "checksum mismatch";
    return nullptr;
  }

  auto m = std::make_shared<BuiltMesh>();
  m->key = key;
  Reader r(bytes.data() + kHeaderSize, bytes.size() - kHeaderSize);
  for (float& v : m->origin) v = r.Value<float>();
  m->tileWorld = r.Value<float>();
  m->tilesX = r.Value<int>();
  m->tilesZ = r.Value<int>();
  // Reads what the nested writes in SaveBuiltMesh produce, taking the element type from the
  // target. Testing `r.ok` on each round ends the loop at the first failed read, however large the
  // count claims to be.
  const auto readLists = [&r](auto& lists) {
    const std::size_t n = r.Value<std::uint32_t>();
    for (std::size_t i = 0; r.ok && i < n; ++i) {
      lists.push_back(r.List<typename std::remove_reference_t<decltype(lists)>::value_type::value_type>());
    }
  };
  readLists(m->layers);
  readLists(m->tileLayers);
  readLists(m->navTiles);
  m->source.vertices = r.List<float>();
  m->source.triangles = r.List<int>();
  m->source.areas = r.List<unsigned char>();
  readLists(m->buckets);

  // Negative counts are clamped to 0 before the cast, which would otherwise make them enormous. A
  // grid of 4 by 3 gives 12 tiles.
  const std::size_t tiles = static_cast<std::size_t>(std::max(0, m->tilesX)) * static_cast<std::size_t>(std::max(0, m->tilesZ));
  // Leftover bytes count as damage too. With 10 areas there must be 30 indices, and with 24 vertex
  // floats each index must be below 8.
  bool sound = r.ok && r.AtEnd() && m->tilesX > 0 && m->tilesZ > 0 && m->tileWorld > 0.0f &&
               m->tileLayers.size() == tiles && m->buckets.size() == tiles &&
               m->source.triangles.size() == m->source.areas.size() * 3 &&
               IndicesBelow(m->source.triangles, m->source.vertices.size() / 3);
  // Runs only while `sound` holds, when both per-tile lists are known to have exactly `tiles`
  // entries.
  for (std::size_t i = 0; sound && i < tiles; ++i) {
    sound = IndicesBelow(m->tileLayers[i], m->layers.size()) && IndicesBelow(m->buckets[i], m->source.areas.size());
  }
  for (std::size_t i = 0; sound && i < m->layers.size(); ++i) sound = LayerIsSound(m->layers[i]);
  if (!sound) {
    error = "inconsistent contents";
    return nullptr;
  }
  return m;
}

SharedMeshes& SharedMeshes::Process() {
  // The one process-wide table of the engine: it holds only immutable meshes, behind a mutex.
  static SharedMeshes meshes;
  return meshes;
}

std::shared_ptr<const BuiltMesh> SharedMeshes::Get(std::uint64_t key,
                                                   const std::function<std::shared_ptr<const BuiltMesh>()>& make) {
  std::shared_ptr<Entry> entry;
  {
    // Guards the table only and is released before the build, so different keys can build at the
    // same time.
    std::lock_guard lock(mutex_);
    // Entries that no caller holds (so none is being built) and whose mesh no device holds go.
    std::erase_if(entries_, [&](const auto& e) {
      // A count of 1 means that only the table holds the entry. Callers copy entries under this
      // same mutex, so the count cannot rise during the sweep. The requested key is spared because
      // its slot is used next.
      return e.first != key && e.second.use_count() == 1 && e.second->mesh.expired();
    });
    auto& slot = entries_[key];
    if (slot == nullptr) slot = std::make_shared<Entry>();
    // This copy keeps the entry alive after the table is unlocked and marks it as in use for
    // sweeps by other threads.
    entry = slot;
  }
  std::lock_guard building(entry->building);
  // A caller that waited for another's build finds the finished mesh here and skips its own.
  if (auto mesh = entry->mesh.lock()) return mesh;
  // Runs with this key's lock held, so `make` must not ask for the same key again.
  auto mesh = make();
  // Only a weak reference is kept, so the table does not prolong a mesh's life. A null result
  // leaves it expired, and the next call builds again.
  entry->mesh = mesh;
  return mesh;
}

}  // namespace engine::nav
