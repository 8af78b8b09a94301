#pragma once
// Per-device shared copies of the render assets. Resources::Load gives the device's cached
// record; the library hands out one shared copy of it per name, so every renderer that names
// a material holds the same one and a write to it is seen by all of them. Assets made in code
// are registered under their name and found the same way. Once a library exists on a device,
// AssetRef<T> resolves through it (InstallRenderResolvers makes them all at once).

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/device.h"
#include "engine/core/resources.h"

namespace engine::render {

// The device being stepped; aborts without one (render state always belongs to a device).
inline Device& CurrentDevice() {
  Device* device = Device::Current();
  if (device == nullptr) AbortNoDevice("engine::render");
  return *device;
}

template <class T>
class Library {
 public:
  // Names of T in records (AssetRef<T>) resolve to the same shared copies on this device.
  explicit Library(Device& device) {
    Resources::SetResolver<T>(device, [&device](const std::string& name) { return Find(device, name).get(); });
  }

  // The device's shared T named `name`, read from content/resources on first use; null (with
  // the loader's message) when there is none.
  static std::shared_ptr<T> Find(Device& device, std::string_view name) {
    Library& lib = device.Local<Library>();
    auto it = lib.items_.find(name);
    if (it != lib.items_.end()) return it->second;
    T* loaded = Resources::Load<T>(device, name);
    if (loaded == nullptr) return nullptr;
    auto copy = std::make_shared<T>(*loaded);
    if (copy->name.empty()) copy->name = std::string(name);
    // What a file does not store but derives (a mesh's bounds).
    if constexpr (requires { copy->Loaded(); }) copy->Loaded();
    lib.items_.emplace(std::string(name), copy);
    return copy;
  }
  static std::shared_ptr<T> Find(std::string_view name) { return Find(CurrentDevice(), name); }

  // Makes `asset` the device's T under its name (replacing an earlier one).
  static void Register(Device& device, std::shared_ptr<T> asset) {
    if (asset == nullptr) return;
    device.Local<Library>().items_[asset->name] = std::move(asset);
  }

 private:
  std::map<std::string, std::shared_ptr<T>, std::less<>> items_;
};

}  // namespace engine::render
