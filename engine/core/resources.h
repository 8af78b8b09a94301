#pragma once
// Settings assets by name. Resources::Load<T>("Cars") reads content/resources/Cars.json once
// per device and caches the asset, which each device may change as its own. The file names
// its concrete type in "$type", so a subclass loads as itself; the app's resource type table
// makes and reads it (the JSON record reader lives above core). A missing, unparsable or
// wrongly typed file gives null and is logged once per name.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/core/device.h"

namespace engine {

class Device;
class TemplateRef;

// Base of every loadable asset.
class Asset {
 public:
  virtual ~Asset() = default;
  // The name it was loaded under.
  const std::string& assetName() const { return assetName_; }

 private:
  friend class Resources;
  std::string assetName_;
};

// One entry of the app's resource type table.
struct ResourceType {
  std::function<std::unique_ptr<Asset>()> create;
  // Reads the whole file's JSON text into `asset`; false with a message in `error`.
  std::function<bool(Asset& asset, std::string_view json, std::string& error)> read;
};

class Resources {
 public:
  // The cached asset `name` as T, or null. On the current device.
  template <class T>
  static T* Load(std::string_view name) {
    Device* device = CurrentOrLog(name);
    return device == nullptr ? nullptr : Load<T>(*device, name);
  }
  template <class T>
  static T* Load(Device& device, std::string_view name) {
    Asset* asset = LoadAsset(device, name);
    if (asset == nullptr) return nullptr;
    if (T* typed = dynamic_cast<T*>(asset)) return typed;
    WrongType(device, name, typeid(T).name());
    return nullptr;
  }
  // Untyped load (cached); null on failure.
  static Asset* LoadAsset(Device& device, std::string_view name);
  // Same as Templates::Get.
  static TemplateRef LoadTemplate(std::string_view name);

  // An area (audio clips, sprites, materials) resolves names of T itself on this device.
  template <class T>
  static void SetResolver(Device& device, std::function<T*(const std::string&)> resolve) {
    SetResolverRaw(device, std::type_index(typeid(T)),
                   [resolve = std::move(resolve)](const std::string& n) -> void* { return resolve(n); });
  }
  // The registered resolver's result for T, or Load<T> when there is none.
  template <class T>
  static T* Resolve(const std::string& name);

 private:
  static Device* CurrentOrLog(std::string_view name);
  static void WrongType(Device& device, std::string_view name, const char* wanted);
  static void SetResolverRaw(Device& device, std::type_index type, std::function<void*(const std::string&)> resolve);
  // Null when no resolver is registered for `type`; `resolved` says whether one was.
  static void* ResolveRaw(Device& device, std::type_index type, const std::string& name, bool& resolved);
};

// A reference to an asset, stored as its name (the serialiser writes refName()).
template <class T>
class AssetRef {
 public:
  AssetRef() = default;
  explicit AssetRef(std::string name) : name_(std::move(name)) {}
  const std::string& refName() const { return name_; }
  void SetRefName(std::string name) { name_ = std::move(name); }
  bool empty() const { return name_.empty(); }

  // The asset on the current device, or null.
  T* get() const { return name_.empty() ? nullptr : Resources::Resolve<T>(name_); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const AssetRef& a, const AssetRef& b) { return a.name_ == b.name_; }

 private:
  std::string name_;
};

template <class T>
T* Resources::Resolve(const std::string& name) {
  Device* device = CurrentOrLog(name);
  if (device == nullptr) return nullptr;
  bool resolved = false;
  void* p = ResolveRaw(*device, std::type_index(typeid(T)), name, resolved);
  if (resolved) return static_cast<T*>(p);
  if constexpr (std::is_base_of_v<Asset, T>) {
    return Load<T>(*device, name);
  } else {
    return nullptr;
  }
}

}  // namespace engine
