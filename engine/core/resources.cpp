/*
 * Loads JSON assets by name and keeps them in a cache held by the device's runtime. LoadAsset
 * tries the cache first, then checks the name, then reads the file through the app's type table;
 * success and failure both end as a cache entry. WrongType marks that same entry, so LoadAsset
 * must have run for the name before it. Resolvers live in a separate map on the runtime, which the
 * Resolve template asks before it falls back to Load.
 */
#include "engine/core/resources.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/device_runtime.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// Names come from content and from peers: none may leave the resources folder.
bool SafeName(std::string_view name) {
  // A '/' further in passes, so ui/Theme maps to resources/ui/Theme.json.
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos) return false;
  // Matches anywhere in the name, so a..b is refused as well.
  if (name.find("..") != std::string_view::npos) return false;
  return true;
}

// Reads the file and makes its asset; null with a logged reason.
std::unique_ptr<Asset> ReadAsset(Device& device, const std::string& name) {
  const std::filesystem::path path = device.settings().contentDir / "resources" / (name + ".json");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("Resource '" + name + "' not found (" + path.string() + ")");
    return nullptr;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();

  std::string typeName;
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    // A document that is not an object takes the same path as one without the key.
    auto it = doc.is_object() ? doc.find("$type") : doc.end();
    if (it == doc.end() || !it->is_string()) {
      Log::Error("Resource '" + name + "' does not name its type in \"$type\"");
      return nullptr;
    }
    typeName = it->get<std::string>();
  } catch (const std::exception& e) {
    Log::Error("Resource '" + name + "' is not valid JSON: " + e.what());
    return nullptr;
  }

  const auto& types = device.content().resourceTypes;
  auto type = types.find(typeName);
  // An entry with either function unset counts as unknown, since calling an empty std::function
  // throws.
  if (type == types.end() || !type->second.create || !type->second.read) {
    Log::Error("Resource '" + name + "' is of the unknown type " + typeName);
    return nullptr;
  }
  std::unique_ptr<Asset> asset = type->second.create();
  if (!asset) {
    Log::Error("Resource '" + name + "': its type " + typeName + " made nothing");
    return nullptr;
  }
  std::string error;
  if (!type->second.read(*asset, text, error)) {
    Log::Error("Resource '" + name + "' cannot be read: " + error);
    return nullptr;
  }
  return asset;
}

}  // namespace

Device* Resources::CurrentOrLog(std::string_view name) {
  Device* device = Device::Current();
  if (device == nullptr) Log::Error("Resource '" + std::string(name) + "' asked for with no current device");
  return device;
}

Asset* Resources::LoadAsset(Device& device, std::string_view name) {
  auto& cache = device.runtime().resources();
  const std::string key(name);
  auto it = cache.find(key);
  // A cached failure returns null here without touching the disk again.
  if (it != cache.end()) return it->second.asset.get();
  DeviceRuntime::ResourceEntry entry;
  if (!SafeName(name)) {
    Log::Error("Resource name '" + key + "' is refused (no '..', leading '/' or '\\')");
  } else {
    entry.asset = ReadAsset(device, key);
    if (entry.asset) entry.asset->assetName_ = key;
  }
  // Failures are cached too: each is logged once.
  Asset* out = entry.asset.get();
  // Moving the entry moves only the unique_ptr; the asset keeps its address, so `out` stays valid.
  cache.emplace(key, std::move(entry));
  return out;
}

// The flag belongs to the name, not to the requested type: after one message, a request for a
// second wrong type gives null silently.
void Resources::WrongType(Device& device, std::string_view name, const char* wanted) {
  auto& cache = device.runtime().resources();
  auto it = cache.find(std::string(name));
  if (it == cache.end() || it->second.wrongTypeLogged) return;
  it->second.wrongTypeLogged = true;
  Log::Error("Resource '" + std::string(name) + "' is not of the requested type (" + wanted + ")");
}

// A later registration for the same type replaces the earlier one.
void Resources::SetResolverRaw(Device& device, std::type_index type, std::function<void*(const std::string&)> resolve) {
  device.runtime().resolvers()[type] = std::move(resolve);
}

// `resolved` separates a resolver that found nothing from a type that has none; Resolve falls back
// to Load only for the latter.
void* Resources::ResolveRaw(Device& device, std::type_index type, const std::string& name, bool& resolved) {
  auto& resolvers = device.runtime().resolvers();
  auto it = resolvers.find(type);
  resolved = it != resolvers.end() && it->second;
  return resolved ? it->second(name) : nullptr;
}

}  // namespace engine
